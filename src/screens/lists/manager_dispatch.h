#pragma once
// How a row reaches the object that owns it (its parent_manager): by the name of an event or
// method and its arguments. Managers share no type (lists, screens, the home feed), so the call
// goes by name; each argument is converted to the parameter's type. A manager without the member
// is left alone, with a log line.

#include <QObject>
#include <QVariantList>

namespace velmor::screens {

// True when the manager had a member of that name taking that many arguments.
bool dispatch_to_manager(QObject* manager, const char* name, const QVariantList& args);

}  // namespace velmor::screens
