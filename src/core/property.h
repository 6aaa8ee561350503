#pragma once
// The one setter of an observable property whose write has no side effect beyond its change
// signal: store the value and emit the signal only when it differs. Prefer MEMBER ... NOTIFY in
// the Q_PROPERTY itself; use this where C++ also sets the value (a READ/WRITE pair, or a
// read-only property set by the type's own logic).
//
//   void set_pressed(bool p) { set_property(this, pressed_, p, &NewIconButton::pressedChanged); }

#include <utility>

namespace velmor {

template <typename Owner, typename T, typename U, typename Signal>
bool set_property(Owner* owner, T& field, U&& value, Signal changed) {
    if (field == value) return false;
    field = std::forward<U>(value);
    (owner->*changed)();
    return true;
}

}  // namespace velmor
