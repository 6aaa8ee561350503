/*
 * Holds the edited page name and aspect ratio behind setters that notify only when the look has
 * something to redraw.
 */
#include "dashboard/layouts/dashboard_page_settings.h"

#include "core/threading.h"
#include "core/utils.h"

namespace velmor::dashboard {

DashboardPageSettings::DashboardPageSettings(QQuickItem* parent) : QQuickItem(parent) {}

void DashboardPageSettings::set_dashboard_page_name(const QString& name) {
    // Counts UTF-16 units: of a 30-unit name the first 25 stay, and typing a 26th gives the same
    // cut text, so the branch below still notifies.
    const QString cut = name.left(MAX_NAME_LENGTH);
    if (cut == name_) {
        if (cut != name) emit dashboard_page_nameChanged();  // the field shows the cut text again
        return;
    }
    name_ = cut;
    emit dashboard_page_nameChanged();
}

void DashboardPageSettings::set_dashboard_aspect_ratio(const QString& ratio) {
    // Parsed before any field is written, so a value that throws leaves the old ratio and its text
    // together.
    const AspectRatio r = AspectRatio::from_string(ratio.toStdString());
    const QString text = QString::fromStdString(r.display_name());
    if (ratio == ratio_ && text == ratio_text_) return;
    ratio_ = ratio;
    ratio_text_ = text;
    emit dashboard_aspect_ratioChanged();
}

QVariantList DashboardPageSettings::aspect_ratio_options() const {
    QVariantList out;
    for (const AspectRatio& r : AspectRatio::members())
        out.push_back(QVariantMap{{"value", QString::fromStdString(r.string())},
                                  {"text", QString::fromStdString(r.display_name())}});
    return out;
}

void DashboardPageSettings::pick_aspect_ratio(const QString& ratio) {
    guarded([&] { set_dashboard_aspect_ratio(ratio); });
}

}  // namespace velmor::dashboard
