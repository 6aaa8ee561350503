/*
 * Offers importing, saving and managing presets from a dropdown menu, each in its own dialog. When
 * importing, a preset goes from a list row to the detail dialog, then through import_detail to the
 * handlers set by open_preset_import_dialog, which close the browser and pass it on to the
 * button's own handlers. A rating or a report instead reloads the service lists, and a rating also
 * refreshes the open detail view. Browser and button each keep a PresetHost, and set_velmor hands
 * a new client on to the views that exist. Callbacks into the browser or the button hold a
 * QPointer and test it first.
 */
#include "gauges/presets/presets_button.h"

#include "core/clock.h"
#include "core/log.h"
#include "gauges/presets/preset_detail.h"
#include "gauges/presets/preset_editor.h"
#include "gauges/presets/preset_lists_views.h"
#include "service/api/api.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/qml_factory.h"
#include "uix/toast/toast.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace velmor::gauges {

namespace {

// Null without a window, its content item or an engine on it. The callers test what make_with_look
// gives them before they go on.
QQmlEngine* button_engine_of(QQuickWindow* window) {
    return window && window->contentItem() ? qmlEngine(window->contentItem()) : nullptr;
}

uix::ResponsiveDialog* dialog_around(const QString& title, QQuickItem* content, QQuickWindow* window) {
    // The CLOSE handler has to be in the options before the dialog exists, so it holds a shared
    // slot that is filled once create_dialog returns. The slot is a QPointer: after the dialog has
    // deleted itself, the handler finds null.
    auto dialog = std::make_shared<QPointer<uix::ResponsiveDialog>>();
    uix::DialogOptions options;
    options.title = title;
    options.size = {500, 600};
    options.content = content;
    options.auto_delete = true;
    options.open = true;
    options.buttons = {{QStringLiteral("CLOSE"), [dialog](QQuickItem*) { if (*dialog) (*dialog)->dismiss(); }}};
    *dialog = uix::create_dialog(options, window);
    return *dialog;
}

}  // namespace

// ---- the browser ----

PresetBrowserView::PresetBrowserView(QQuickItem* parent) : QQuickItem(parent) {}

void PresetBrowserView::set_mapping_type(const QString& type) {
    if (type == mapping_type_) return;
    mapping_type_ = type;
    emit mapping_typeChanged();
    for (SharedPresetsView* tab : {yours_.data(), shared_.data()})
        if (tab) tab->set_mapping_type(type);
    if (system_) system_->set_mapping_type(type);
}

void PresetBrowserView::set_host(PresetHost host) {
    host_ = std::move(host);
    // The host may be set before or after attach_tabs: tabs already there get the values now,
    // later ones read them from host_ when they are attached.
    if (system_) system_->set_preset_manager(host_.preset_manager);
    set_velmor(host_.velmor);
}

void PresetBrowserView::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    host_.velmor = velmor;
    for (SharedPresetsView* tab : {yours_.data(), shared_.data()})
        if (tab) tab->set_velmor(velmor);
}

void PresetBrowserView::wire(SharedPresetsView* tab) {
    QPointer<PresetBrowserView> self(this);
    QPointer<SharedPresetsView> guard(tab);
    // On a tab that has not been shown yet neither setter asks the service; they only store the
    // values, and show_tab starts the first load.
    tab->set_mapping_type(mapping_type_);
    tab->set_velmor(host_.velmor);
    tab->on_preset_selected = [self](const PresetEntry& e) {
        if (self) self->open_detail(e);
    };
    tab->on_rate_requested = [self](const PresetEntry& e) {
        if (self) self->rate(e);
    };
    tab->on_report_requested = [self](QQuickItem* anchor, const PresetEntry& e) {
        if (self) self->report(anchor, e);
    };
    tab->on_login_request = [self] {
        if (self && self->host_.on_login_request) self->host_.on_login_request();
    };
}

void PresetBrowserView::attach_tabs(SystemPresetsView* system, SharedPresetsView* yours, SharedPresetsView* shared) {
    system_ = system;
    yours_ = yours;
    shared_ = shared;
    QPointer<PresetBrowserView> self(this);
    if (system_) {
        // refresh_view needs both a type and a manager, so on a new tab the second of these calls
        // is the first that can schedule the rows.
        system_->set_mapping_type(mapping_type_);
        system_->set_preset_manager(host_.preset_manager);
        system_->on_preset_selected = [self](const PresetEntry& e) {
            if (self) self->open_detail(e);
        };
        system_->on_login_request = [self] {
            if (self && self->host_.on_login_request) self->host_.on_login_request();
        };
        system_->on_toast = [self](const QString& text) {
            if (self) uix::toast(text, uix::Toast::kDefaultDuration, self->window());
        };
        system_->on_update_error = [self](const QString&) {
            if (self)
                uix::ok_popup(QStringLiteral("Error Updating"),
                              uix::DialogText("There was an error updating the presets.\n\nPlease check your network "
                                              "connection and try again"),
                              {}, self->window());
        };
    }
    if (yours_) {
        // Set before wire hands over the client, so the kind of list is settled before a load can
        // start: false asks through list_my, true through list.
        yours_->set_is_public(false);
        wire(yours_);
    }
    if (shared_) {
        shared_->set_is_public(true);
        wire(shared_);
    }
}

// Tab 0 is the catalogue, 1 the user's own presets, 2 the shared ones; another index, or a tab not
// attached, does nothing. Tab 0 is rebuilt on each showing, while 1 and 2 load on the first
// showing and, once loaded, keep their rows on later ones.
void PresetBrowserView::show_tab(int index) {
    if (index == 1 && yours_) yours_->on_show();
    if (index == 2 && shared_) shared_->on_show();
    if (index == 0 && system_) system_->refresh_view();
}

void PresetBrowserView::open_detail(const PresetEntry& entry) {
    QQuickWindow* w = window();
    auto* view = uix::make_with_look<PresetDetailView, uix::NoBareType>(button_engine_of(w), QStringLiteral("Velmor.Gauges"),
                                                                       QStringLiteral("PresetDetailView"));
    if (!view) return;
    // Ownership is worked out against the browser's own client, on a copy, so the entry of the
    // list stays as it is.
    PresetEntry shown = entry;
    if (shown.online)
        shown.owner_type = is_current_user_preset(host_.velmor.get(), *shown.online) ? PresetOwnerType::User : PresetOwnerType::Other;
    view->set_velmor(host_.velmor);
    view->set_preset(shown);
    QPointer<PresetBrowserView> self(this);
    view->on_rate_requested = [self](const PresetEntry& e) {
        if (self) self->rate(e);
    };
    view->on_report_requested = [self](QQuickItem* anchor, const PresetEntry& e) {
        if (self) self->report(anchor, e);
    };
    // Kept as a copy: a reload of the lists destroys the entry that was passed in, while IMPORT
    // may be pressed much later.
    detail_ = shown;
    detail_view_ = view;
    uix::DialogOptions options;
    options.title = shown.name();
    options.size = {500, 600};
    options.content = view;
    options.auto_delete = true;
    options.open = true;
    // Both handlers look at the members when pressed, not now, since detail_dialog_ is assigned
    // only after the buttons are made.
    options.buttons = {{QStringLiteral("CANCEL"), [self](QQuickItem*) { if (self && self->detail_dialog_) self->detail_dialog_->dismiss(); }},
                       {QStringLiteral("IMPORT"), [self](QQuickItem*) { if (self) self->import_detail(); }}};
    detail_dialog_ = uix::create_dialog(options, w);
}

void PresetBrowserView::import_detail() {
    if (detail_dialog_) detail_dialog_->dismiss();
    // Copied before the handlers run, as these close the browser's own dialog too. An online
    // preset goes out whole, a catalogue one only by its mapping_id; without that id nothing is
    // handed over.
    const PresetEntry entry = detail_;
    if (entry.online) {
        if (on_shared_preset_selected) on_shared_preset_selected(*entry.online);
    } else if (entry.system && entry.system->mapping_id) {
        if (on_system_preset_selected) on_system_preset_selected(*entry.system->mapping_id);
    }
}

// The tab passed as changed is left alone; rate and report name none. A tab that was never shown
// sends no request, because its reload stops at the guard in init_view.
void PresetBrowserView::data_updated(SharedPresetsView* changed) {
    for (SharedPresetsView* tab : {yours_.data(), shared_.data()})
        if (tab && tab != changed) tab->reload_view();
}

void PresetBrowserView::rate(const PresetEntry& entry) {
    QPointer<PresetBrowserView> self(this);
    // The entry is captured by value: data_updated empties the lists it came from before
    // refresh_detail reads it.
    open_rating_dialog(host_.velmor, entry, [self, entry] {
        if (!self) return;
        self->data_updated();
        self->refresh_detail(entry);
    }, window());
}

void PresetBrowserView::refresh_detail(const PresetEntry& rated) {
    // Goes on only when the open detail is the preset just rated: if the detail shows A and B was
    // rated, nothing is fetched. The fetch also needs an address, so a preset without a uri keeps
    // the figures it has.
    if (!detail_view_ || !detail_dialog_ || !host_.velmor || !detail_.online || !rated.online || !detail_.online->uri ||
        detail_.online->preset_id != rated.online->preset_id)
        return;
    QPointer<PresetBrowserView> self(this);
    // The id travels with the request because another preset may be opened before the answer
    // comes, and the answer is then dropped. Only the online part is replaced, so the owner type
    // worked out in open_detail stays.
    const Json id = detail_.online->preset_id;
    host_.velmor->presets.get(*detail_.online->uri, {}, {.success_callback = [self, id](const VelmorPreset& preset) {
        if (!self || !self->detail_view_ || !self->detail_.online || self->detail_.online->preset_id != id) return;
        self->detail_.online = preset;
        self->detail_view_->set_preset(self->detail_);
    }});
}

void PresetBrowserView::report(QQuickItem* anchor, const PresetEntry& entry) {
    QPointer<PresetBrowserView> self(this);
    open_report_menu(anchor, host_.velmor, entry, [self] { if (self) self->data_updated(); });
}

// ---- the dialogs ----

uix::ResponsiveDialog* open_preset_import_dialog(const QString& title, const QString& mapping_type, const PresetHost& host,
                                                 std::function<void(const std::string&)> on_system,
                                                 std::function<void(const VelmorPreset&)> on_shared,
                                                 QQuickWindow* window, PresetBrowserView** view) {
    auto* browser = uix::make_with_look<PresetBrowserView, uix::NoBareType>(
        button_engine_of(window), QStringLiteral("Velmor.Gauges"), QStringLiteral("PresetBrowserView"));
    // The view argument is left untouched on this way out, so a caller must start it as null, as
    // PresetsButton does.
    if (!browser) return nullptr;
    // Type and host come before show_tab(0) below, whose refresh_view does nothing without a type
    // and a manager.
    browser->set_mapping_type(mapping_type);
    browser->set_host(host);
    uix::ResponsiveDialog* dialog = dialog_around(title, browser, window);
    // The handlers hold the dialog weakly, as it deletes itself. Both dismiss it before they call
    // on, so the import starts with the browser already told to close.
    QPointer<uix::ResponsiveDialog> guard(dialog);
    browser->on_system_preset_selected = [guard, on_system](const std::string& id) {
        if (guard) guard->dismiss();
        if (on_system) on_system(id);
    };
    browser->on_shared_preset_selected = [guard, on_shared](const VelmorPreset& preset) {
        if (guard) guard->dismiss();
        if (on_shared) on_shared(preset);
    };
    browser->show_tab(0);
    if (view) *view = browser;
    return dialog;
}

uix::ResponsiveDialog* open_preset_save_dialog(const QString& title, const QString& mapping_type, const PresetHost& host,
                                               const Json& preset_data, QQuickItem* source_widget, QQuickWindow* window,
                                               PresetSaveView** view) {
    auto* save = uix::make_with_look<PresetSaveView, uix::NoBareType>(button_engine_of(window), QStringLiteral("Velmor.Gauges"),
                                                                     QStringLiteral("PresetSaveView"));
    if (!save) return nullptr;
    save->set_mapping_type(mapping_type);
    save->set_prefs(host.prefs);
    save->set_velmor(host.velmor);
    save->set_preset_data(preset_data);
    save->on_login_request = host.on_login_request;
    save->set_source_widget(source_widget);
    uix::ResponsiveDialog* dialog = dialog_around(title, save, window);
    save->watch_keys(window, dialog);
    // Hooked up only now because on_dismiss closes the very dialog that dialog_around has just
    // returned.
    QPointer<uix::ResponsiveDialog> guard(dialog);
    save->on_dismiss = [guard] {
        if (guard) guard->dismiss();
    };
    if (view) *view = save;
    return dialog;
}

uix::ResponsiveDialog* open_preset_manage_dialog(const QString& title, const QString& mapping_type, const PresetHost& host,
                                                 QQuickWindow* window, PresetManageView** view) {
    auto* manage = uix::make_with_look<PresetManageView, uix::NoBareType>(
        button_engine_of(window), QStringLiteral("Velmor.Gauges"), QStringLiteral("PresetManageView"));
    if (!manage) return nullptr;
    manage->set_mapping_type(mapping_type);
    manage->set_prefs(host.prefs);
    manage->on_login_request = host.on_login_request;
    manage->set_velmor(host.velmor);
    // There is no show_tab in this dialog, so the list is told here that it is shown, after it has
    // its type.
    if (manage->list()) {
        manage->list()->set_mapping_type(mapping_type);
        manage->list()->on_show();
    }
    uix::ResponsiveDialog* dialog = dialog_around(title, manage, window);
    if (view) *view = manage;
    return dialog;
}

// ---- the button ----

PresetsButton::PresetsButton(QQuickItem* parent) : QQuickItem(parent) {}

void PresetsButton::set_host(PresetHost host) {
    host_ = std::move(host);
    set_velmor(host_.velmor);
}

void PresetsButton::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    host_.velmor = velmor;
    // Open views get the new client at once, so a login or logout reaches them; a dialog opened
    // later takes it from host_.
    if (browser_) browser_->set_velmor(velmor);
    if (save_view_) save_view_->set_velmor(velmor);
    if (manage_view_) manage_view_->set_velmor(velmor);
}

void PresetsButton::choose(std::function<void()> action) {
    QPointer<PresetsButton> self(this);
    // The menu closes first and the action follows in the same delayed call, so a dialog opens
    // after the menu was told to go. The action is copied into the timer, since choose has
    // returned by then.
    Clock::instance().schedule_once(this, DISPATCH_DELAY, [self, action] {
        if (!self) return;
        if (self->menu_) self->menu_->dismiss();
        action();
    });
}

void PresetsButton::open_menu() {
    QPointer<PresetsButton> self(this);
    Clock::instance().next_frame(this, [self] {
        if (!self) return;
        // The menu is made once and kept, while its rows are built anew at each opening, so a
        // changed friendly name or save flag shows the next time. With "Digital Gauge" the first
        // row reads "Import Digital Gauge preset".
        if (!self->menu_) {
            self->menu_ = uix::make_with_look<uix::FixedMDDropdownMenu, uix::NoBareType>(
                qmlEngine(self), QStringLiteral("Velmor.Uix"), QStringLiteral("FixedMDDropdownMenu"), self);
            if (!self->menu_) return;
            self->menu_->set_caller(self);
            // Wide enough for "Manage Digital Gauge presets" in full.
            self->menu_->set_width_mult(6);
        }
        auto row = [](const QString& text, const QString& icon, bool enabled) {
            QVariantMap r;
            r.insert(QStringLiteral("viewclass"), QStringLiteral("IconListItem"));
            r.insert(QStringLiteral("text"), text);
            r.insert(QStringLiteral("icon"), icon);
            r.insert(QStringLiteral("height"), 56);
            r.insert(QStringLiteral("enabled"), enabled);
            return r;
        };
        const QString friendly = self->mapping_type_friendly_;
        std::vector<uix::MenuRow> rows;
        rows.push_back({row(QStringLiteral("Import ") + friendly + QStringLiteral(" preset"), QStringLiteral("download"), true),
                        [self] { if (self) self->choose([self] { if (self) self->open_import_dialog(); }); }});
        rows.push_back({row(QStringLiteral("Save ") + friendly + QStringLiteral(" preset"), QStringLiteral("monitor-share"),
                            !self->disable_save_preset_),
                        [self] {
                            // Tested again on the tap, as the flag may have changed since the rows
                            // were built.
                            if (self && !self->disable_save_preset_) self->choose([self] { if (self) self->request_save(); });
                        }});
        rows.push_back({row(QStringLiteral("Manage ") + friendly + QStringLiteral(" presets"), QStringLiteral("playlist-edit"), true),
                        [self] { if (self) self->choose([self] { if (self) self->open_manage_dialog(); }); }});
        self->menu_->set_rows(std::move(rows));
        self->menu_->open();
    });
}

void PresetsButton::open_import_dialog() {
    QPointer<PresetsButton> self(this);
    // Starts as null because the opener leaves it alone when it fails; browser_ then becomes null
    // as well and set_velmor passes it over.
    PresetBrowserView* browser = nullptr;
    import_dialog_ = open_preset_import_dialog(
        QStringLiteral("Import"), mapping_type_, host_,
        [self](const std::string& id) { if (self && self->on_import_system_preset) self->on_import_system_preset(id); },
        [self](const VelmorPreset& p) { if (self && self->on_import_shared_preset) self->on_import_shared_preset(p); },
        window(), &browser);
    browser_ = browser;
}

void PresetsButton::request_save() {
    // Only asks the host. The dialog opens when save_preset is called with the data to save.
    if (on_save_preset) on_save_preset();
}

void PresetsButton::save_preset(const Json& preset_data) {
    PresetSaveView* view = nullptr;
    save_dialog_ = open_preset_save_dialog(QStringLiteral("Save ") + mapping_type_friendly_, mapping_type_, host_,
                                           preset_data, source_widget_, window(), &view);
    // Remembered so that set_velmor can reach the view when the client changes while the dialog is
    // open.
    save_view_ = view;
}

void PresetsButton::open_manage_dialog() {
    PresetManageView* view = nullptr;
    manage_dialog_ = open_preset_manage_dialog(QStringLiteral("Manage ") + mapping_type_friendly_ + QStringLiteral(" presets"),
                                               mapping_type_, host_, window(), &view);
    // Null when no view could be made, just as for the import and save dialogs.
    manage_view_ = view;
}

}  // namespace velmor::gauges
