/*
 * Gives a setup page its texts, its Next button state and its enter and leave steps, and builds
 * pages by key. Setting the step key reads the setup file and copies the matching step's texts
 * into the properties. The factory looks a key up in one table, then creates the page directly or,
 * given an engine, as the QML type of that name. Pages report moving on through signals and do not
 * switch pages themselves.
 */
#include "screens/setup/info_view.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/threading.h"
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

void InfoView::set_step_key(const QString& key) {
    if (key == step_key_) return;
    // Stored before the file is read, so after a failed read setting the same key again returns
    // early and does not retry.
    step_key_ = key;
    emit step_keyChanged();
    // An empty key is announced but leaves the earlier texts in place.
    if (key.isEmpty()) return;
    try {
        const Json file = read_setup_file();
        const auto steps = file.find("steps");
        const std::string wanted = key.toStdString();
        if (steps != file.end() && steps->is_array()) {
            for (const Json& step : *steps) {
                // A step without a key yields a JSON null, which never equals the wanted string.
                // The object test comes first because value() throws on anything else.
                if (!step.is_object() || step.value("key", Json()) != Json(wanted)) continue;
                // A missing field becomes empty text, while one of the wrong type throws. The
                // arguments are evaluated before the call, so a throw changes none of the three
                // texts.
                set_texts(QString::fromStdString(step.value("title", std::string())),
                          QString::fromStdString(step.value("background", std::string())),
                          QString::fromStdString(step.value("info", std::string())));
                return;
            }
        }
        log_warning("InfoView: no texts for the setup step \"{}\"", key);
    } catch (const std::exception& e) {
        log_error("InfoView: Unable to read the texts of the setup step \"{}\": {}", key, e.what());
    }
}

QString InfoView::info_rich_text() const { return uix::markup_to_rich_text(info_text_); }

void InfoView::set_is_last(bool last) {
    // Assigned before the text and icon are updated, so handlers of those signals already read the
    // new value.
    is_last_ = last;
    set_property(this, next_text_, last ? QStringLiteral("Done") : QStringLiteral("Next"), &InfoView::next_textChanged);
    set_property(this, next_icon_, last ? done_glyph() : next_glyph(), &InfoView::next_iconChanged);
    emit is_lastChanged();
}

void InfoView::set_settings(SystemSettings* settings) {
    if (settings == settings_) return;
    // Stored before settings_given() runs so that the hook sees the new settings; null reaches the
    // hook too.
    settings_ = settings;
    settings_given();
    emit settingsChanged();
}

// Searches the configuration held in setup_config_, not the file, and returns a copy of the first
// step whose key is this string. Steps that are not objects or have a non-text key are skipped.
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
    set_property(this, title_text_, title, &InfoView::title_textChanged);
    // The file gives a bare name, so "a.png" becomes "resource/setup/a.png".
    set_property(this, background_source_, QStringLiteral("resource/setup/") + background_file,
                 &InfoView::background_sourceChanged);
    set_property(this, info_text_, info, &InfoView::info_textChanged);
}

void InfoView::enter() {
    shown_ = true;
    // Cleared first so that a page that should not pulse does not keep an earlier pulse;
    // handle_enter() runs last and can still change it.
    set_next_pulsing(false);
    if (pulses_on_enter()) set_next_pulsing(true);
    handle_enter();
}

void InfoView::leave() {
    shown_ = false;
    set_next_pulsing(false);
    handle_leave();
}

void InfoView::next_released() {
    guarded([this] { emit on_next(); });
}

// Uses a different signal from next_released(), so a listener can tell a page's own advance from a
// button press.
void InfoView::move_on_by_itself() {
    guarded([this] { emit on_next_by_itself(); });
}

// Shows a message that dismisses itself after 2 seconds. With no window or no dialog it returns
// null and the callback is never scheduled, so callers must not rely on it to continue.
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
    // The dialog may be gone before the timer fires; the QPointer then reads null and the
    // dismissal is skipped.
    QPointer<uix::ResponsiveDialog> guard(dialog);
    Clock::instance().schedule_once(dialog, 2.0, [guard] {
        if (guard) guard->dismiss();
    });
    // Runs 0.25 s after the timed dismissal, and is scheduled on the page rather than on the
    // dialog.
    if (callback) Clock::instance().schedule_once(this, 2.25, std::move(callback));
    return dialog;
}

// Reads the file afresh on each call and throws if it is missing, cannot be parsed or is not an
// object, so callers need a catch, as in set_step_key().
Json read_setup_file() {
    static const char* const kSetupFile = "resource/setup/setup.json";
    const QString path = resource_find(QString::fromLatin1(kSetupFile));
    if (path.isEmpty()) throw IOError(format("{} not found under {}", kSetupFile, base_dir()));
    const QByteArray bytes = read_file(path);
    // The view does not own its text, so bytes must stay alive until parsing ends.
    Json config = parse_json(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!config.is_object()) throw ValueError("the file is not a JSON object");
    return config;
}

// ---- The factory ------------------------------------------------------------------------------

namespace {

// A page that is only a look: the bare InfoView of its step.
InfoView* make_plain_page(const char* key, QQuickItem* parent) {
    auto* page = new InfoView(parent);
    page->set_step_key(QString::fromLatin1(key));
    return page;
}

// The key goes unused; the parameter is there to match the signature of PageEntry::make.
template <typename T>
InfoView* make_page(const char*, QQuickItem* parent) {
    return new T(parent);
}

struct PageEntry {
    const char* key;
    const char* type_name;
    InfoView* (*make)(const char* key, QQuickItem* parent);
};

// The table is static, so entry pointers from find_page() stay valid for the whole run. The array
// size must match the rows: too many rows do not compile, and too few leave entries with null
// pointers.
const std::array<PageEntry, 12>& page_table() {
    static const std::array<PageEntry, 12> table{{
        {"intro", "IntroSetupView", &make_plain_page},
        {"for_racers", "ForRacersSetupView", &make_plain_page},
        {"for_pit_crew", "ForPitCrewSetupView", &make_plain_page},
        {"for_race_coaches", "ForRaceCoachesSetupView", &make_plain_page},
        {"for_fans", "ForFansSetupView", &make_plain_page},
        {"velmor_login", "VelmorLoginSetupView", &make_page<VelmorLoginSetupView>},
        {"preferences", "PreferencesSetupView", &make_page<PreferencesSetupView>},
        {"tour", "TourSetupView", &make_plain_page},
        {"events", "EventsSetupView", &make_plain_page},
        {"tracks", "TracksSetupView", &make_plain_page},
        {"dashboard", "DashboardSetupView", &make_plain_page},
        {"finish", "FinishSetupView", &make_plain_page},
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
    return e ? QString::fromLatin1(e->type_name) : QString();
}

// Returns null for an unknown key. Without an engine the table's function makes the bare C++ page;
// with one, type_name must name a type in the Velmor.Screens module.
InfoView* setup_factory(const QString& key, QQmlEngine* engine, QQuickItem* parent_item) {
    const PageEntry* e = find_page(key);
    if (!e) return nullptr;
    if (!engine) {
        InfoView* page = e->make(e->key, parent_item);
        if (parent_item) page->setParentItem(parent_item);
        return page;
    }
    QQuickItem* item = uix::create_qml_item(*engine, QStringLiteral("Velmor.Screens"),
                                            QString::fromLatin1(e->type_name), parent_item);
    // The cast gives null both when creation failed and when the item is not an InfoView; the
    // delete below frees the item in the second case and does nothing in the first.
    auto* page = qobject_cast<InfoView*>(item);
    if (!page) {
        log_error("SetupView: the page {} cannot be built", e->type_name);
        delete item;
        return nullptr;
    }
    return page;
}

}  // namespace velmor::screens
