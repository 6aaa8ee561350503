#pragma once
// The one helper that creates a type with its look: C++ code that needs an instance built with
// its look asks make_with_look<T> (or create_qml_item / create_qml_object for a look it does
// not cast) by module and type name (Qt 6.4 has no loadFromModule, so the file is
// found in the module's resources: qrc:/Velmor/Uix/NewIconButton.qml for ("Velmor.Uix",
// "NewIconButton")). No other code loads a component from qrc:/ and creates it.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <functional>
#include <type_traits>

class QQmlEngine;

namespace velmor::uix {

// The resource address of a type's QML file in a module.
QUrl qml_type_url(const QString& module, const QString& type);

// Creates the type through engine; the result is owned by parent when given (else by the
// caller; never by the QML engine), set before the look's bindings are evaluated. Returns
// nullptr and logs the QML errors when it cannot be created.
QObject* create_qml_object(QQmlEngine& engine, const QString& module, const QString& type,
                           QObject* parent = nullptr);

// Same for visual items: parent_item is the item's visual and object parent.
QQuickItem* create_qml_item(QQmlEngine& engine, const QString& module, const QString& type,
                            QQuickItem* parent_item);

// What make_with_look answers when the look cannot be built: null instead of a bare C++ type.
struct NoBareType {};

namespace detail {
// The look built through engine when it is one of wanted; else null (a look of another type is
// deleted and logged; without an engine, logged only when there is nothing to fall back on).
// prepare, when given, gets the made object before the look completes (a wanted one only).
QQuickItem* create_look_of(QQmlEngine* engine, const QString& module, const QString& type, QQuickItem* parent_item,
                           const QMetaObject& wanted, bool has_bare_type,
                           const std::function<void(QObject*)>& prepare = {});
}  // namespace detail

// The one way C++ makes a type of ours with its look: the look `type` of `module` built through
// engine (parented as create_qml_item does) when there is an engine and the look's root is a T;
// otherwise a bare Bare (T itself by default, a stand-in derived from T, or NoBareType for
// none: null) made with parent_item as its parent.
template <typename T, typename Bare = T>
T* make_with_look(QQmlEngine* engine, const QString& module, const QString& type, QQuickItem* parent_item = nullptr) {
    static_assert(std::is_base_of_v<QQuickItem, T>, "a look is a visual item");
    constexpr bool has_bare = !std::is_same_v<Bare, NoBareType>;
    if (QQuickItem* made = detail::create_look_of(engine, module, type, parent_item, T::staticMetaObject, has_bare))
        return static_cast<T*>(made);
    if constexpr (has_bare) {
        static_assert(std::is_base_of_v<T, Bare>, "the bare type stands in for T");
        return new Bare(parent_item);
    } else {
        return nullptr;
    }
}

// The look `type` of `module` built through engine as make_with_look<T, NoBareType> builds it,
// with prepare(T&) run on it before it completes: before componentComplete and before the
// look's bindings are evaluated, so what prepare hands the type (the collaborators a C++
// constructor would take) is there from the look's first binding on. Null without an engine
// (nothing logged) or when the look cannot be built.
template <typename T, typename Prepare>
T* make_look_prepared(QQmlEngine* engine, const QString& module, const QString& type, QQuickItem* parent_item,
                      Prepare&& prepare) {
    static_assert(std::is_base_of_v<QQuickItem, T>, "a look is a visual item");
    if (!engine) return nullptr;
    const std::function<void(QObject*)> hand = [&prepare](QObject* made) { prepare(*static_cast<T*>(made)); };
    return static_cast<T*>(detail::create_look_of(engine, module, type, parent_item, T::staticMetaObject, false, hand));
}

}  // namespace velmor::uix
