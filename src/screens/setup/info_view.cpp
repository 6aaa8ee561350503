#include "screens/setup/info_view.h"

#include "core/clock.h"
#include "core/log.h"
#include "screens/setup/velmor_login_setup_view.h"
#include "screens/setup/preferences_setup_view.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialog_factory.h"
#include "uix/qml_factory.h"
#include "uix/text/markup.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <array>

namespace velmor::screens {

InfoView::InfoView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
}

void InfoView::set_next_text(const QString& text) {
    if (text == next_text_) return;
    next_text_ = text;
    emit next_textChanged();
}

void InfoView::set_next_icon(const QString& icon) {
    if (icon == next_icon_) return;
    next_icon_ = icon;
    emit next_iconChanged();
}

void InfoView::set_background_source(const QString& source) {
    if (source == background_source_) return;
    background_source_ = source;
    emit background_sourceChanged();
}

void InfoView::set_title_text(const QString& text) {
    if (text == title_text_) return;
    title_text_ = text;
    emit title_textChanged();
}

void InfoView::set_info_text(const QString& text) {
    if (text == info_text_) return;
    info_text_ = text;
    emit info_textChanged();
}

QString InfoView::info_rich_text() const { return uix::markup_to_rich_text(info_text_); }

void InfoView::set_is_last(bool last) {
    is_last_ = last;
    set_next_text(last ? QStringLiteral("Done") : QStringLiteral("Next"));
    set_next_icon(last ? done_glyph() : next_glyph());
    emit is_lastChanged();
}

void InfoView::set_settings(SystemSettings* settings) {
    if (settings == settings_) return;
    settings_ = settings;
    settings_given();
    emit settingsChanged();
}

void InfoView::set_velmor_connection(QObject* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
}

void InfoView::set_next_disabled(bool disabled) {
    if (disabled == next_disabled_) return;
    next_disabled_ = disabled;
    emit next_disabledChanged();
}

void InfoView::set_next_pulsing(bool pulsing) {
    if (pulsing == next_pulsing_) return;
    next_pulsing_ = pulsing;
    emit next_pulsingChanged();
}

void InfoView::set_reveal(qreal reveal) {
    if (qFuzzyCompare(reveal, reveal_)) return;
    reveal_ = reveal;
    emit revealChanged();
}

std::optional<Json> InfoView::get_setup_step(const QString& key) const {
    const auto steps = setup_config_.find("steps");
    if (steps == setup_config_.end() || !steps->is_array()) return std::nullopt;
    const std::string wanted = key.toStdString();
    for (const Json& step : *steps) {
        if (!step.is_object()) continue;
        const auto k = step.find("key");
        if (k != step.end() && k->is_string() && k->get<std::string>() == wanted) return step;
    }
    return std::nullopt;
}

void InfoView::set_texts(const QString& title, const QString& background_file, const QString& info) {
    set_title_text(title);
    set_background_source(QStringLiteral("resource/setup/") + background_file);
    set_info_text(info);
}

void InfoView::enter() {
    shown_ = true;
    set_next_pulsing(false);
    if (pulses_on_enter()) set_next_pulsing(true);
    handle_enter();
}

void InfoView::leave() {
    shown_ = false;
    set_next_pulsing(false);
    handle_leave();
}

void InfoView::next_released() { emit on_next(); }

uix::ResponsiveDialog* InfoView::info_popup(const QString& message, std::function<void()> callback) {
    QQuickWindow* win = window() ? window() : uix::current_window();
    if (!win) return nullptr;
    QQuickItem* label = uix::create_in_window(win, QStringLiteral("DialogMessage"));
    if (label) label->setProperty("text", message);
    uix::DialogOptions options;
    options.size = QSizeF(600, 200);
    options.content = label;
    options.auto_delete = true;
    options.open = true;
    uix::ResponsiveDialog* dialog = uix::create_dialog(options, win);
    if (!dialog) return nullptr;
    QPointer<uix::ResponsiveDialog> guard(dialog);
    Clock::instance().schedule_once(dialog, 2.0, [guard] {
        if (guard) guard->dismiss();
    });
    if (callback) Clock::instance().schedule_once(this, 2.25, std::move(callback));
    return dialog;
}

// ---- The plain pages --------------------------------------------------------------------------

IntroSetupView::IntroSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Welcome"), QStringLiteral("background_intro.jpg"),
              QStringLiteral("Ready to race with Velmor? Let's get started with a short intro."));
}

ForRacersSetupView::ForRacersSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Racers"), QStringLiteral("background_racers.jpg"),
              QStringLiteral("Live stream your race to Velmor and instantly review your performance when you come off "
                             "track. No cables to connect or memory cards to transfer."));
}

ForPitCrewSetupView::ForPitCrewSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Pit Crews"), QStringLiteral("background_pit_crew.jpg"),
              QStringLiteral("Monitor sensors to gain insight into engine and chassis performance, handle critical "
                             "issues, and plan fuel stops - all in real-time."));
}

ForRaceCoachesSetupView::ForRaceCoachesSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Race Coaches"), QStringLiteral("background_race_coaches.jpg"),
              QStringLiteral("Remotely coach your customers live or after the event with powerful analysis tools. "
                             "Easily compare sessions between other racers and events!"));
}

ForFansSetupView::ForFansSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Fans"), QStringLiteral("background_fans.jpg"),
              QStringLiteral("Follow your favorite racers, compare laps, and watch live events from anywhere in the "
                             "world."));
}

TourSetupView::TourSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Tour"), QStringLiteral("background_tour.jpg"),
              QStringLiteral("We'll now give you a brief tour of Velmor."));
}

EventsSetupView::EventsSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Events"), QStringLiteral("background_events.jpg"),
              QStringLiteral("Look for upcoming races or browse previous events, and catch live racing events when "
                             "they happen"));
}

TracksSetupView::TracksSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral(" Tracks"), QStringLiteral("background_tracks.jpg"),
              QStringLiteral("Search for your favorite race tracks and compare laps from other racers."));
}

DashboardSetupView::DashboardSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("Dashboard"), QStringLiteral("background_dashboard.jpg"),
              QStringLiteral("Easily design dashboards that match the power and beauty of your car. Use them to "
                             "monitor real-time telemetry, or compare laps from previous events"));
}

FinishSetupView::FinishSetupView(QQuickItem* parent) : InfoView(parent) {
    set_texts(QStringLiteral("All Set"), QStringLiteral("background_finish.jpg"),
              QStringLiteral("You're ready to go. Now hit the track or kick back and browse some laps!"));
}

// ---- The factory ------------------------------------------------------------------------------

namespace {

struct PageEntry {
    const char* key;
    const char* class_name;
    InfoView* (*make)(QQuickItem* parent);
};

template <typename T>
InfoView* make_page(QQuickItem* parent) {
    return new T(parent);
}

const std::array<PageEntry, 12>& page_table() {
    static const std::array<PageEntry, 12> table{{
        {"intro", "IntroSetupView", &make_page<IntroSetupView>},
        {"for_racers", "ForRacersSetupView", &make_page<ForRacersSetupView>},
        {"for_pit_crew", "ForPitCrewSetupView", &make_page<ForPitCrewSetupView>},
        {"for_race_coaches", "ForRaceCoachesSetupView", &make_page<ForRaceCoachesSetupView>},
        {"for_fans", "ForFansSetupView", &make_page<ForFansSetupView>},
        {"velmor_login", "VelmorLoginSetupView", &make_page<VelmorLoginSetupView>},
        {"preferences", "PreferencesSetupView", &make_page<PreferencesSetupView>},
        {"tour", "TourSetupView", &make_page<TourSetupView>},
        {"events", "EventsSetupView", &make_page<EventsSetupView>},
        {"tracks", "TracksSetupView", &make_page<TracksSetupView>},
        {"dashboard", "DashboardSetupView", &make_page<DashboardSetupView>},
        {"finish", "FinishSetupView", &make_page<FinishSetupView>},
    }};
    return table;
}

const PageEntry* find_page(const QString& key) {
    for (const PageEntry& e : page_table()) {
        if (key == QLatin1String(e.key)) return &e;
    }
    return nullptr;
}

}  // namespace

QString setup_page_class(const QString& key) {
    const PageEntry* e = find_page(key);
    return e ? QString::fromLatin1(e->class_name) : QString();
}

InfoView* setup_factory(const QString& key, QQmlEngine* engine, QQuickItem* parent_item) {
    const PageEntry* e = find_page(key);
    if (!e) return nullptr;
    if (!engine) {
        InfoView* page = e->make(parent_item);
        if (parent_item) page->setParentItem(parent_item);
        return page;
    }
    QQuickItem* item = uix::create_qml_item(*engine, QStringLiteral("Velmor.Screens"),
                                            QString::fromLatin1(e->class_name), parent_item);
    auto* page = qobject_cast<InfoView*>(item);
    if (!page) {
        log_error("SetupView: the page {} cannot be built", e->class_name);
        delete item;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    return page;
}

}  // namespace velmor::screens
