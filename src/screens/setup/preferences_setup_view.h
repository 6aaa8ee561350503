#pragma once
// The wizard's preferences page: the preferred units ("no conversion", "metric", "imperial"),
// read from user_prefs/preferred_units when the page receives the settings and written back on
// every change.

#include "screens/setup/info_view.h"

#include <QStringList>

namespace velmor::screens {

class PreferencesSetupView : public velmor::screens::InfoView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString preferred_units READ preferred_units WRITE set_preferred_units NOTIFY preferred_unitsChanged)
    // Written as QList<QString> (the same type) so that the looks see a list of strings.
    Q_PROPERTY(QList<QString> units_values READ units_values CONSTANT)

public:
    explicit PreferencesSetupView(QQuickItem* parent = nullptr);

    static QString default_units() { return QStringLiteral("no conversion"); }
    static QStringList units_values() {
        return {QStringLiteral("no conversion"), QStringLiteral("metric"), QStringLiteral("imperial")};
    }

    QString preferred_units() const { return preferred_units_; }
    // A change is written to the preference (when settings are known).
    void set_preferred_units(const QString& units);

signals:
    void preferred_unitsChanged();

protected:
    bool pulses_on_enter() const override { return false; }
    void settings_given() override;

private:
    QString preferred_units_ = default_units();
    bool reading_ = false;
};

}  // namespace velmor::screens
