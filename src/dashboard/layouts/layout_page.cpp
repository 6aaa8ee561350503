/*
 * Loads, edits and stores a dashboard page, leaving the arrangement of its widgets to the virtual
 * hooks. init_view picks a configuration and passes it to restore_from_config while is_loading_ is
 * set; later edits call schedule_save_config, whose trigger runs save_config once they pause.
 * is_loading_ starts out true, so no save is scheduled before init_view has built the page.
 */
#include "dashboard/layouts/layout_page.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/property.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "gauges/framework/gauge_config.h"
#include "uix/qml_factory.h"
#include "uix/toast/toast.h"

#include <QQmlEngine>

#include <QQuickWindow>

namespace velmor::dashboard {

void GaugeCellStandIn::set_gauge_config(Json config) {
    // Anything but an object becomes an empty one, so config_ can be read as an object throughout.
    config_ = config.is_object() ? std::move(config) : Json::object();
    emit gauge_configChanged();
}

QString GaugeCellStandIn::gauge_type() const {
    return QString::fromStdString(gauges::config_gauge_type(config_));
}

LayoutPage::LayoutPage(QQuickItem* parent) : QQuickItem(parent) {
    save_trigger_ = Clock::instance().create_trigger(this, UPDATE_CONFIG_DELAY, [this] { save_config(); });
}

LayoutPage::~LayoutPage() {
    // The trigger's callback holds this page, so it must not fire once the page is gone.
    if (save_trigger_) save_trigger_->cancel();
}

void LayoutPage::set_locked(bool locked) {
    if (locked_ == locked) return;
    locked_ = locked;
    // The layout passes the lock on before the signal, so listeners find the cells already
    // updated.
    locked_changed();
    emit lockedChanged();
    schedule_save_config();
}

UserPrefs* LayoutPage::prefs() const {
    // A store set directly wins over the settings root's; with neither the result is null, which
    // callers have to check.
    if (prefs_) return prefs_;
    return settings_ ? settings_->user_prefs() : nullptr;
}

void LayoutPage::set_is_loading(bool loading) { set_property(this, is_loading_, loading, &LayoutPage::is_loadingChanged); }

void LayoutPage::init_view() {
    guarded([&] {
        set_is_loading(true);
        Json config = Json::object();
        // A preset hides the stored configuration; with no preset and no store the page is built
        // from an empty object.
        if (preset_config_) config = *preset_config_;
        else if (auto* p = prefs()) config = p->get_pref_dict(prefs_section_.toStdString(), page_key_.toStdString());
        if (!config.is_object()) config = Json::object();
        if (auto it = config.find("dash_aspect_ratio"); it != config.end() && it->is_string())
            setProperty("dash_aspect_ratio", QString::fromStdString(it->get<std::string>()));
        restore_from_config(config);
        set_is_loading(false);
        // Has to follow the end of loading, as it would be ignored before. It also means that a
        // page built from a preset is written to the store.
        schedule_save_config();
    });
}

void LayoutPage::save_config() {
    guarded([&] {
        if (auto* p = prefs()) p->set_pref_dict(prefs_section_.toStdString(), page_key_.toStdString(), get_page_config());
        emit config_saved();
    });
}

void LayoutPage::schedule_save_config() {
    if (is_loading_) return;
    // Each call starts the delay anew: with 0.1, calls at 0, 0.05 and 0.08 give one save at 0.18,
    // holding the state of that moment.
    save_trigger_->restart();
}

void LayoutPage::add_new_gauge() {
    guarded([&] {
        if (locked_) {
            show_toast(DASHBOARD_LOCKED_MSG);
            return;
        }
        QQuickItem* widget = create_analysis_widget();
        if (!widget) return;
        place_new_widget(widget);
        schedule_save_config();
        // The widget may be deleted before the next frame, so the callback keeps a guarded pointer
        // and skips the editor if it is null.
        QPointer<QQuickItem> w = widget;
        Clock::instance().next_frame(this, [this, w] {
            if (w) show_customize_dialog(w);
        });
    });
}

void LayoutPage::remove_analysis_widget(QQuickItem* widget, bool save) {
    guarded([&] {
        // A placed widget sits in a cell that sits in the layout; without both ancestors there is
        // no cell to take out, and nothing is saved.
        if (!widget || !widget->parentItem() || !widget->parentItem()->parentItem()) return;
        remove_cell_of(widget);
        if (save) schedule_save_config();
    });
}

QQuickItem* LayoutPage::create_analysis_widget() {
    if (QQmlEngine* engine = qmlEngine(this))
        if (QQuickItem* cell = uix::create_qml_item(*engine, QStringLiteral("Velmor.Dashboard"),
                                                    QStringLiteral("GaugeCellStandIn"), nullptr))
            return cell;
    // Reached when the page has no QML engine or the engine yields no item. The widget has no
    // parent yet, so placing it must give it one.
    return new GaugeCellStandIn();
}

void LayoutPage::set_widget_gauge_config(QQuickItem* widget, const Json& config) {
    // Null or another kind of widget is skipped silently; a page with its own widgets overrides
    // this together with widget_gauge_config.
    if (auto* cell = qobject_cast<GaugeCellStandIn*>(widget)) cell->set_gauge_config(config);
}

Json LayoutPage::widget_gauge_config(const QQuickItem* widget) const {
    if (auto* cell = qobject_cast<const GaugeCellStandIn*>(widget)) return cell->gauge_config();
    return Json::object();
}

void LayoutPage::set_widget_locked(QQuickItem* widget, bool locked) {
    // Set by property name, so the widget can be of any class that has a locked property.
    if (widget) widget->setProperty("locked", locked);
}

void LayoutPage::show_customize_dialog(QQuickItem* widget) { emit customize_requested(widget); }

void LayoutPage::show_toast(const QString& text) {
    last_toast_ = text;
    if (window()) uix::toast(text, uix::Toast::kDefaultDuration, window());
}

Json LayoutPage::page_envelope() const {
    Json config = Json::object();
    config["locked"] = locked_;
    config["dash_type"] = dash_type().toStdString();
    config["dash_name"] = dash_name_.toStdString();
    // The default is left out; on loading, a missing key leaves the member as it was, which is
    // "unconstrained" on a new page.
    if (dash_aspect_ratio_ != QLatin1String("unconstrained")) config["dash_aspect_ratio"] = dash_aspect_ratio_.toStdString();
    return config;
}

}  // namespace velmor::dashboard
