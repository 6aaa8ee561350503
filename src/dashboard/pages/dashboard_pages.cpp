/*
 * Keeps the dashboard pages in step in four places: the preference section that stores them, the
 * carousel that shows them, the screen collection and pages_. init_view() builds the stored pages
 * once the preferences are loaded, add_dashboard() checks a preset and adds a page from it, and
 * answer_remove() takes a page out of all four. The menu actions work on current_page(), which is
 * found from the carousel's slide. The menu and the settings dialog are built on first use and
 * then reused, and the actions run inside guarded().
 */
#include "dashboard/pages/dashboard_pages.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "core/utils.h"
#include "core/uuid.h"
#include "dashboard/alerts/alertview.h"
#include "dashboard/host/analysis_page.h"
#include "dashboard/layouts/analysis_carousel.h"
#include "dashboard/layouts/analysis_view_factory.h"
#include "dashboard/layouts/dashboard_page_settings.h"
#include "dashboard/pages/page_config_check.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"
#include "uix/toast/toast.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <algorithm>

namespace velmor::dashboard {

namespace {

// "dashboard_" and a time-based UUID in its usual text form.
QString dashpages_new_key() {
    // The cuts at 8, 12, 16 and 20 split the 32 hex digits into groups of 8, 4, 4, 4 and 12.
    const QString hex = QString::fromStdString(uuid1_hex());
    return DashboardPages::KEY_PREFIX + hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
           hex.mid(16, 4) + '-' + hex.mid(20);
}

// A missing key and a value that is no string both give an empty text, so callers need not check
// the type themselves.
std::string dashpages_text(const Json& config, const char* key) {
    const auto it = config.find(key);
    return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Without a primary screen the pixel ratio counts as 1.0.
bool dashpages_screen_is_phone() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return is_on_a_phone(screen ? screen->devicePixelRatio() : 1.0);
}

// The dashboard's menu row: the buttons panel of this module, named by its address since the
// menu builds its rows by the name of a look.
const QString kDashPagesPanelClass = QStringLiteral("qrc:/Velmor/Dashboard/DashboardButtonsPanel");

}  // namespace

DashboardPages::DashboardPages(DashboardPagesContext context, QObject* parent)
    : QObject(parent), context_(std::move(context)) {}

// The buttons of the settings dialog call back through a plain this, so the dialog must not
// outlive this object. Either pointer may be null here, which delete accepts.
DashboardPages::~DashboardPages() {
    if (menu_) menu_->dismiss();
    delete menu_.data();
    delete settings_dialog_.data();
}

// A store named in the fields wins over the one of the settings root. The result is null when
// there is neither, so callers check it or rely on init_view() having done so.
UserPrefs* DashboardPages::prefs() const {
    if (context_.fields.prefs) return context_.fields.prefs;
    return context_.fields.gauges.settings ? context_.fields.gauges.settings->user_prefs() : nullptr;
}

// The lock button's window comes first, then the carousel's. Null while neither is in a window;
// the toasts and the error dialog are then left out.
QQuickWindow* DashboardPages::window() const {
    if (context_.lock_button && context_.lock_button->window()) return context_.lock_button->window();
    return context_.carousel ? context_.carousel->window() : nullptr;
}

// The folder is the context's base_dir, else that of the settings, else the application's own. A
// phone with base_dir "/data" gives "/data/resource/defaults/default_dashboard_portrait.json".
QString DashboardPages::defaults_file() const {
    const bool phone = context_.on_a_phone ? context_.on_a_phone() : dashpages_screen_is_phone();
    const QString name = phone ? QStringLiteral("default_dashboard_portrait.json")
                               : QStringLiteral("default_dashboard_landscape.json");
    QString base = context_.base_dir;
    if (base.isEmpty() && context_.fields.gauges.settings) base = context_.fields.gauges.settings->base_dir;
    if (base.isEmpty()) base = velmor::base_dir();
    return QDir(base).filePath(QStringLiteral("resource/defaults/") + name);
}

// Each top-level key of the file becomes a page key in the section and its value that page's
// configuration. A file that can't be read or holds no object leaves the section as it was. Needs
// a store: init_view() has checked for one before the call.
void DashboardPages::load_default_dashboards() {
    log_info("DashboardScreen: Loading dashboard defaults");
    const QString path = defaults_file();
    Json defaults;
    try {
        const QByteArray text = read_file(path);
        defaults = parse_json(std::string_view(text.constData(), size_t(text.size())));
    } catch (const std::exception& e) {
        log_error("DashboardScreen: could not read {}: {}", path.toStdString(), e.what());
        return;
    }
    if (!defaults.is_object()) {
        log_error("DashboardScreen: {} is not an object of pages", path.toStdString());
        return;
    }
    for (auto& [key, config] : defaults.items()) prefs()->set_pref_dict(SECTION.toStdString(), key, config);
}

// A stored page is built from its key alone, with no preset; a new page gets its preset's
// configuration as well. Null means that the factory does not know the type, and both callers
// check for it.
DashPage* DashboardPages::build_page(const QString& type, const QString& key, std::optional<Json> preset) {
    QQmlEngine* engine = context_.engine;
    if (!engine && context_.carousel) engine = qmlEngine(context_.carousel);
    return AnalysisViewFactory::create_view_for_type(type, dash_page_context(context_.fields, key, std::move(preset), engine));
}

// Returns true once the pages are built and on every later call. False can mean that it is too
// early: without a track manager the caller has to call again, while for preferences still loading
// the call repeats itself.
bool DashboardPages::init_view() {
    log_info("DashboardView: Initialization");
    if (initialized_) return true;
    bool done = false;
    guarded(
        [&] {
            // Left before anything is changed, so a later call starts afresh.
            if (context_.track_manager && !context_.track_manager()) return;
            UserPrefs* store = prefs();
            if (!store || !context_.carousel) {
                log_error("DashboardScreen: no preference store or carousel for the pages");
                return;
            }
            // The section read before the file is merged would look empty and the defaults
            // would replace the user's pages: build once the file is in.
            if (!store->is_loaded()) {
                // Several calls during loading make one connection only; otherwise each of them
                // would start init_view() again when the file is in.
                if (!waiting_for_prefs_) {
                    waiting_for_prefs_ = true;
                    connect(store, &UserPrefs::loaded, this, [this] { init_view(); }, Qt::SingleShotConnection);
                }
                return;
            }
            // Must come before the first build_page(), since every page is given a copy of these
            // gauge fields.
            if (context_.track_manager) context_.fields.gauges.track_manager = context_.track_manager();
            if (context_.alert_bar) context_.alert_bar->set_settings(store);

            const std::string section = SECTION.toStdString();
            if (store->get_pref_section(section).empty()) load_default_dashboards();

            // The keys are copied out, so remove_pref() in the loop below does not disturb the
            // walk through the section. Sorting is by bytes, so "Zone" comes before "apex", and
            // pages of the same name keep the section's order.
            std::vector<std::pair<std::string, std::string>> order;  // key, name
            for (const auto& [key, config] : store->get_pref_section(section))
                order.emplace_back(key, config.is_object() ? dashpages_text(config, "dash_name") : std::string());
            // UTF-8 bytes order as the code points do.
            std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

            for (const auto& [key, name] : order) {
                const Json config = store->get_pref_dict(section, key);
                const std::string type = config.is_object() ? dashpages_text(config, "dash_type") : std::string();
                DashPage* page = build_page(QString::fromStdString(type), QString::fromStdString(key), std::nullopt);
                if (!page) {
                    log_warning("DashboardScreen: could not restore unknown dashboard type {}", log_payload(type));
                    // The entry is dropped from the store for good, so the warning does not return
                    // at the next start.
                    store->remove_pref(section, key);
                    continue;
                }
                page->setProperty("dash_name", QString::fromStdString(name));
                const auto locked = config.find("locked");
                // A missing or non-boolean value means locked.
                page->set_locked(locked != config.end() && locked->is_boolean() ? locked->get<bool>() : true);
                pages_.emplace_back(page);
                context_.carousel->add_widget(page);
                if (auto* analysis = dash_page_as_analysis_page(page); analysis && context_.collection)
                    context_.collection->add_screen(analysis);
            }
            // The first page in name order is shown; with no page restored the carousel is left
            // alone.
            if (!pages_.empty()) context_.carousel->load_slide(pages_.front());
            initialized_ = true;
            done = true;
        },
        "DashboardScreen");
    return done;
}

// Goes from Qt's object to the Json type by way of its text and leaves the rest to the other
// overload.
void DashboardPages::add_dashboard(const QJsonObject& config) {
    const QByteArray text = QJsonDocument(config).toJson(QJsonDocument::Compact);
    Json json;
    try {
        json = parse_json(std::string_view(text.constData(), size_t(text.size())));
    } catch (const std::exception&) {
        json = Json();  // refused below
    }
    add_dashboard(json);
}

// The check and the build both come before any change, and either failure ends in the same report,
// so a refused preset leaves no trace in the pages, the carousel or the collection. Returns true
// only when the page was added.
bool DashboardPages::add_dashboard(const Json& config) {
    std::string error;
    try {
        check_page_config(config);
    } catch (const std::exception& e) {
        error = e.what();
    }
    DashPage* page = nullptr;
    if (error.empty()) {
        // The key is new on every call, so adding the same preset twice gives two separate pages.
        page = build_page(QString::fromStdString(dashpages_text(config, "dash_type")), dashpages_new_key(), config);
        if (!page) error = "Unknown dashboard type: '" + dashpages_text(config, "dash_type") + "'";
    }
    if (!error.empty()) {
        const QString message = QStringLiteral("There was an error loading the preset:\n\n") + QString::fromStdString(error);
        // The dialog needs a window to open in; without one the error is still reported just
        // below.
        if (window()) error_dialog_ = uix::ok_popup(QStringLiteral("Error"), uix::DialogText(message), {}, window());
        // The application's handler of escaped errors hears of it too.
        guarded([&] { throw ValueError(error); }, "DashboardScreen");
        return false;
    }
    bool added = false;
    guarded(
        [&] {
            page->setProperty("dash_name", QString::fromStdString(dashpages_text(config, "dash_name")));
            // A preset without a ratio leaves the page with the one it was built with.
            if (const std::string ratio = dashpages_text(config, "dash_aspect_ratio"); !ratio.empty())
                page->setProperty("dash_aspect_ratio", QString::fromStdString(ratio));
            pages_.emplace_back(page);
            if (auto* analysis = dash_page_as_analysis_page(page)) {
                // The page reads the laps shown now from its context's cursors.
                if (context_.collection) context_.collection->add_screen(analysis);
            }
            page->schedule_save_config();  // still loading: stores nothing until it is entered
            if (context_.carousel) {
                context_.carousel->add_widget(page);
                context_.carousel->load_slide(page, QStringLiteral("next"));
            }
            added = true;
            emit page_added(page);
        },
        "DashboardScreen");
    return added;
}

// Looks up the carousel's slide among pages_. Null without a carousel, or when the slide shown is
// not one of these pages.
DashPage* DashboardPages::current_page() const {
    if (!context_.carousel) return nullptr;
    QQuickItem* slide = context_.carousel->current_slide();
    for (const auto& page : pages_)
        if (page && page == slide) return page;
    return nullptr;
}

AnalysisPage* DashboardPages::current_screen() const { return dash_page_as_analysis_page(current_page()); }

// No current page counts as locked, so the menu then opens at its locked height.
bool DashboardPages::current_locked() const {
    const DashPage* page = current_page();
    return page ? page->locked() : true;
}

// This emits the button's lockedChanged but not on_toggle_lock, so showing the state does not
// count as a press.
void DashboardPages::set_lock_button(bool locked) {
    if (context_.lock_button) context_.lock_button->set_locked(locked);
}

// Starts from the page's own lock, not from what the button shows, so the two agree afterwards.
// The panel in the menu is not told here; it takes the lock at the next on_pre_open.
void DashboardPages::toggle_lock() {
    guarded(
        [&] {
            DashPage* page = current_page();
            if (!page) return;
            const bool locked = !page->locked();
            page->set_locked(locked);
            set_lock_button(locked);
        },
        "DashboardScreen");
}

// The engine is the context's, else the lock button's. Throws when there is none or the menu can't
// be made, so call it inside guarded(), as customize_dashboard() does.
void DashboardPages::build_menu() {
    QQmlEngine* engine = context_.engine;
    if (!engine && context_.lock_button) engine = qmlEngine(context_.lock_button);
    if (!engine) throw RuntimeError("DashboardScreen: no engine for the dashboard menu");
    auto* menu = uix::make_with_look<uix::FixedMDDropdownMenu, uix::NoBareType>(
        engine, QStringLiteral("Velmor.Uix"), QStringLiteral("FixedMDDropdownMenu"), context_.lock_button);
    if (!menu) throw RuntimeError("DashboardScreen: the dashboard menu could not be built");
    // Set before the rows: the panel asks the dashboard for its menu when it receives
    // dashboard_screen, and without one it would not follow on_pre_open.
    menu_ = menu;
    menu->set_caller(context_.lock_button);
    menu->set_width_mult(5);
    menu->set_border_margin(10);
    QVariantMap row;
    row.insert(QStringLiteral("viewclass"), kDashPagesPanelClass);
    row.insert(QStringLiteral("height"), MENU_HEIGHT_LOCKED - 10);
    row.insert(QStringLiteral("dashboard_screen"), QVariant::fromValue(this));
    std::vector<uix::MenuRow> rows;
    rows.push_back({row, {}});
    menu->set_rows(std::move(rows));
}

void DashboardPages::customize_dashboard() {
    guarded(
        [&] {
            if (!menu_) build_menu();
            // Set at every opening, since the lock or the page may have changed while the menu was
            // closed.
            menu_->set_forced_height(current_locked() ? MENU_HEIGHT_LOCKED : MENU_HEIGHT_UNLOCKED);
            menu_->open();
        },
        "DashboardScreen");
}

// The panel's lock_dashboard_cb ends here. Unlike toggle_lock() it is told the wanted state, and
// it also resizes the menu and, after locking, closes it.
void DashboardPages::lock_dashboard(bool locked) {
    guarded(
        [&] {
            DashPage* page = current_page();
            // The panel also calls when it has only copied the page's lock; the states are then
            // equal and nothing may happen, or opening the menu on a locked page would schedule
            // its closing.
            if (!page || page->locked() == locked) return;
            // The INSIDE heights serve a change made from within the menu; customize_dashboard()
            // uses the other pair for opening.
            if (menu_) menu_->set_forced_height(locked ? MENU_HEIGHT_LOCKED_INSIDE : MENU_HEIGHT_UNLOCKED_INSIDE);
            page->set_locked(locked);
            set_lock_button(locked);
            if (locked && menu_) {
                // The menu may be gone when the delay ends, so the callback holds a guarded
                // pointer.
                QPointer<uix::FixedMDDropdownMenu> menu = menu_;
                Clock::instance().schedule_once(menu_, LOCKED_CLOSE_DELAY, [menu] {
                    if (menu) menu->dismiss();
                });
            }
        },
        "DashboardScreen");
}

// The text is kept in toasts_ even when there is no window to show it in.
void DashboardPages::show_toast(const QString& text, double seconds) {
    toasts_.append(text);
    if (QQuickWindow* w = window()) uix::toast(text, seconds, w);
}

// Filled anew for each dialog, so the account and the preset manager are asked for at that moment.
// Either may be null.
gauges::PresetHost DashboardPages::preset_host() const {
    gauges::PresetHost host;
    host.velmor = context_.velmor ? context_.velmor() : nullptr;
    host.preset_manager = context_.preset_manager ? context_.preset_manager() : nullptr;
    host.prefs = prefs();
    host.on_login_request = context_.on_login_request;
    return host;
}

// The keys are "preset_browse", "preset_save" and "preset_manage". Null for one that was not
// opened yet.
uix::ResponsiveDialog* DashboardPages::preset_dialog(const QString& key) const {
    const auto it = preset_dialogs_.find(key);
    return it == preset_dialogs_.end() ? nullptr : it->second.data();
}

// False without a preset manager or for an id it does not know, in both cases without an error
// dialog. A preset that is found still has to pass the check in add_dashboard().
bool DashboardPages::add_system_preset(const std::string& mapping_id) {
    PresetManager* catalogue = context_.preset_manager ? context_.preset_manager() : nullptr;
    const PresetPtr preset = catalogue ? catalogue->get_preset_by_id(Json(mapping_id)) : nullptr;
    if (!preset) return false;
    return add_dashboard(preset->mapping);
}

// The preset carries its configuration as text. Text that does not parse becomes a null Json, so
// the user sees the same error dialog as for any refused preset.
bool DashboardPages::add_shared_preset(const VelmorPreset& preset) {
    Json config;
    try {
        config = parse_json(preset.preset_data.value_or(std::string()));
    } catch (const std::exception&) {
        config = Json();  // refused by the check
    }
    return add_dashboard(config);
}

void DashboardPages::open_import_dialog() {
    guarded(
        [&] {
            if (menu_) menu_->dismiss();
            // The user's choice comes back later through the two callbacks, when this object may
            // be gone.
            QPointer<DashboardPages> self(this);
            preset_dialogs_["preset_browse"] = gauges::open_preset_import_dialog(
                QStringLiteral("Import Dashboard"), QString::fromLatin1(VelmorPreset::MAPPING_TYPE_VELMOR_DASH),
                preset_host(),
                [self](const std::string& id) { if (self) self->add_system_preset(id); },
                [self](const VelmorPreset& preset) { if (self) self->add_shared_preset(preset); }, window());
        },
        "DashboardScreen");
}

void DashboardPages::open_save_dialog() {
    guarded(
        [&] {
            if (menu_) menu_->dismiss();
            DashPage* page = current_page();
            if (!page) return;
            // The configuration is taken from the live page as the dialog opens, not from the
            // store, so changes not stored yet are part of the preset.
            preset_dialogs_["preset_save"] = gauges::open_preset_save_dialog(
                QStringLiteral("Save Dashboard"), QString::fromLatin1(VelmorPreset::MAPPING_TYPE_VELMOR_DASH),
                preset_host(), dash_page_config(page), page, window());
        },
        "DashboardScreen");
}

void DashboardPages::open_manage_dialog() {
    guarded(
        [&] {
            if (menu_) menu_->dismiss();
            preset_dialogs_["preset_manage"] = gauges::open_preset_manage_dialog(
                QStringLiteral("Manage Dashboards"), QString::fromLatin1(VelmorPreset::MAPPING_TYPE_VELMOR_DASH),
                preset_host(), window());
        },
        "DashboardScreen");
}

// Null before the dialog is first built, or when its content is of another type.
DashboardPageSettings* DashboardPages::settings_content() const {
    return settings_dialog_ ? qobject_cast<DashboardPageSettings*>(settings_dialog_->content()) : nullptr;
}

void DashboardPages::edit_dashboard() {
    guarded(
        [&] {
            if (menu_) menu_->dismiss();
            DashPage* page = current_page();
            if (!page) return;
            // Built once and reused; the fields are filled again below at each opening, so they
            // show the page current at that time.
            if (!settings_dialog_) {
                QQuickWindow* w = window();
                QQmlEngine* engine = context_.engine ? context_.engine : (w ? qmlEngine(w->contentItem()) : nullptr);
                if (!engine && context_.lock_button) engine = qmlEngine(context_.lock_button);
                if (!engine) throw RuntimeError("DashboardScreen: no engine for the page settings");
                QQuickItem* content = uix::create_qml_item(*engine, QStringLiteral("Velmor.Dashboard"),
                                                           QStringLiteral("DashboardPageSettings"), nullptr);
                uix::DialogOptions options;
                options.title = QStringLiteral("Dashboard Page Settings");
                options.size = {400, 300};
                options.content = content;
                options.buttons = {{QStringLiteral("CLOSE"), [this](QQuickItem*) { if (settings_dialog_) settings_dialog_->dismiss(); }},
                                   {QStringLiteral("SAVE"), [this](QQuickItem*) { save_page_settings(); }}};
                settings_dialog_ = uix::create_dialog(options, w);
                if (!settings_dialog_) throw RuntimeError("DashboardScreen: the page settings could not be built");
            }
            if (auto* content = settings_content()) {
                content->set_dashboard_page_name(page->dash_name());
                try {
                    content->set_dashboard_aspect_ratio(page->dash_aspect_ratio());
                } catch (const ValueError&) {
                    // A ratio of no known text is offered as unconstrained.
                    content->set_dashboard_aspect_ratio(QStringLiteral("unconstrained"));
                }
            }
            // Remembered because the current page may be another one by the time SAVE is pressed.
            settings_page_ = page;
            settings_dialog_->open();
        },
        "DashboardScreen");
}

// Writes to the page the dialog was opened for. If that page has been removed meanwhile, nothing
// is stored and the dialog just closes.
void DashboardPages::save_page_settings() {
    guarded(
        [&] {
            DashboardPageSettings* content = settings_content();
            if (settings_page_ && content) {
                settings_page_->setProperty("dash_name", content->dashboard_page_name());
                settings_page_->setProperty("dash_aspect_ratio", content->dashboard_aspect_ratio());
                settings_page_->schedule_save_config();
                show_toast(content->dashboard_page_name(), uix::Toast::kDefaultDuration);
            }
            if (settings_dialog_) settings_dialog_->dismiss();
        },
        "DashboardScreen");
}

void DashboardPages::remove_dashboard() {
    guarded(
        [&] {
            // The last page can't be removed. Tested before the menu is dismissed, so after a
            // refusal the menu stays as it is.
            if (pages_.size() <= 1) {
                show_toast(REMOVE_REFUSED_MSG, REMOVE_REFUSED_SECONDS);
                return;
            }
            if (menu_) menu_->dismiss();
            // The answer comes later and must apply to the page that was asked about, even if the
            // carousel has moved on.
            removing_page_ = current_page();
            if (!removing_page_) return;
            confirm_dialog_ = uix::confirm_popup(
                QStringLiteral("Confirm"), uix::DialogText("Remove dashboard page?"),
                [this](uix::ResponsiveDialog*, bool yes) { answer_remove(yes); }, {}, window());
        },
        "DashboardScreen");
}

void DashboardPages::answer_remove(bool yes) {
    guarded(
        [&] {
            QPointer<DashPage> page = removing_page_;
            // Cleared before the dialog is dismissed, so a second answer finds no page and ends at
            // the check below.
            removing_page_.clear();
            if (confirm_dialog_) confirm_dialog_->dismiss();
            if (!yes || !page) return;
            // The key is read from the page, so this has to happen while the page still exists.
            if (UserPrefs* store = prefs()) store->remove_pref(SECTION.toStdString(), dash_page_key(page).toStdString());
            if (context_.carousel) context_.carousel->remove_widget(page);
            if (auto* analysis = dash_page_as_analysis_page(page); analysis && context_.collection)
                context_.collection->remove_screen(analysis);
            // Has to precede the delete, which clears page and leaves nothing to compare the
            // entries with.
            pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
            // Now, not later: a save still pending on the page must not store it again.
            delete page.data();
            // Sent last, so listeners find the page already gone from the store, the carousel and
            // the collection.
            emit page_removed();
        },
        "DashboardScreen");
}

// Without a current page this only closes the menu.
void DashboardPages::add_gauge() {
    guarded(
        [&] {
            if (DashPage* page = current_page()) page->add_new_gauge();
            if (menu_) menu_->dismiss();
        },
        "DashboardScreen");
}

}  // namespace velmor::dashboard
