/*
 * Calls a method of a QObject by name with a list of variants, through Qt's meta-object. A
 * candidate must match in name and argument count and take the converted arguments; the result
 * tells whether a call was made, not what the method returned.
 */
#include "screens/lists/manager_dispatch.h"

#include "core/log.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <array>

namespace velmor::screens {

bool dispatch_to_manager(QObject* manager, const char* name, const QVariantList& args) {
    if (!manager) return false;
    const QMetaObject* meta = manager->metaObject();
    const QByteArray wanted(name);
    // Inherited methods have the lower indexes, so counting down tries the most derived class
    // first.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != wanted || method.parameterCount() != args.size()) continue;
        if (args.size() > 4) break;
        // A fresh copy per candidate: a failed conversion leaves args intact for the next
        // overload, and generic points into this copy until the direct call returns.
        QVariantList converted = args;
        std::array<QGenericArgument, 4> generic{};
        bool fits = true;
        for (int a = 0; a < converted.size(); ++a) {
            const QMetaType type = method.parameterMetaType(a);
            if (type.id() != QMetaType::QVariant) {
                // A null argument becomes the parameter type's default value, such as 0 for an
                // int.
                if (!converted[a].isValid() || converted[a].isNull()) converted[a] = QVariant(type);
                else if (!converted[a].convert(type)) fits = false;
                generic[a] = QGenericArgument(type.name(), converted[a].constData());
            } else {
                generic[a] = QGenericArgument("QVariant", &converted[a]);
            }
        }
        if (!fits) continue;
        return method.invoke(manager, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3]);
    }
    log_warning("dispatch_to_manager: {} has no {} taking {} arguments",
                manager->metaObject()->className(), name, args.size());
    return false;
}

}  // namespace velmor::screens
