/*
 * Fills two lists of presets for one mapping type: one from the online service, a page at a time,
 * and one from the system catalogue. In the service list a new type, client, public flag or search
 * text goes through reload_view and init_view to request, whose answer appends rows and remembers
 * the next page. A generation number ties each answer to the load that asked for it, so late
 * answers are dropped. The catalogue list rebuilds all its rows at once, and an update runs behind
 * a popup, with success and failure both passing through rebuild and close_update_popup.
 */
#include "gauges/presets/preset_lists_views.h"

#include "core/log.h"
#include "core/threading.h"
#include "service/api/api.h"
#include "service/presets/preset_manager.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace velmor::gauges {

// ---- the service's presets ----

SharedPresetsView::SharedPresetsView(QQuickItem* parent) : PresetListOwner(parent) {
    search_trigger_ = Clock::instance().create_trigger(this, SEARCH_TRIGGER_DELAY, [this] { reload_view(); });
    search_trigger_->cancel();
}

void SharedPresetsView::set_mapping_type(const QString& type) {
    if (type == mapping_type_) return;
    mapping_type_ = type;
    emit mapping_typeChanged();
    reload_view();
}

void SharedPresetsView::set_is_public(bool is_public) {
    if (is_public == public_) return;
    public_ = is_public;
    emit is_publicChanged();
    reload_view();
}

void SharedPresetsView::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    velmor_ = std::move(velmor);
    emit velmorChanged();
    reload_view();
}

void SharedPresetsView::set_search_text(const QString& text) {
    // The cut comes before the comparison, so edits past the fiftieth character count as no
    // change: a 60-character text and its first 50 characters are one search, with no second
    // request.
    const QString cut = text.left(MAX_SEARCH_CHARS);
    if (cut == search_text_) return;
    search_text_ = cut;
    emit search_textChanged();
    search_trigger_->restart();
}

void SharedPresetsView::on_show() {
    shown_ = true;
    init_view();
}

void SharedPresetsView::reload_view() {
    // Lets init_view pass its guard again. A tab not shown yet still stops there, so settings made
    // before the first on_show cost no request.
    initialized_ = false;
    init_view();
}

void SharedPresetsView::set_state(bool loading, bool failed) {
    loading_ = loading;
    failed_ = failed;
    emit stateChanged();
}

void SharedPresetsView::init_view() {
    if (initialized_ || !shown_ || mapping_type_.isEmpty()) return;
    info_text_.clear();
    failed_request_.reset();
    // Raised before the signed-out branch as well, so a page still under way when the client is
    // taken away no longer matches and cannot fill the emptied list.
    ++generation_;
    emit scroll_to_top();
    if (!velmor_) {
        model_.reset();
        next_uri_.reset();
        set_state(false, false);
        return;
    }
    model_.reset();
    next_uri_.reset();
    initialized_ = true;
    request(std::nullopt);
}

void SharedPresetsView::load_more() {
    if (!next_uri_ || loading_ || !velmor_) return;
    request(next_uri_);
}

void SharedPresetsView::retry() {
    if (!failed_request_ || !velmor_) return;
    // The outer optional says that a request failed, the inner one which: an inner nullopt stands
    // for the first page. It is copied out before the reset empties it.
    const std::optional<std::string> endpoint = *failed_request_;
    failed_request_.reset();
    request(endpoint);
}

void SharedPresetsView::request_login() {
    emit login_requested();
    if (on_login_request) on_login_request();
}

void SharedPresetsView::request(std::optional<std::string> endpoint) {
    set_state(true, false);
    const int generation = generation_;
    QPointer<SharedPresetsView> self(this);
    PageCallbacks<VelmorPreset> callbacks;
    callbacks.success_callback = [self, generation](const VelmorPagedResponse<VelmorPreset>& page) {
        if (!self || generation != self->generation_) return;
        self->next_uri_ = page.next_uri;
        // 0 for the first page, 10 for the second when the first brought 10 rows. on_data_updated
        // gets it after the state is set, so its handler already sees loading as false.
        const int before = self->model_.count();
        std::vector<PresetEntry> entries;
        for (const VelmorPreset& p : page.payload) {
            PresetEntry e;
            e.online = p;
            e.owner_type = is_current_user_preset(self->velmor_.get(), p) ? PresetOwnerType::User : PresetOwnerType::Other;
            entries.push_back(std::move(e));
        }
        self->model_.append(std::move(entries));
        // Judged on the whole list, not on this page: an empty page after 10 rows sets no text.
        // The hint to save one is left out for a search, which can find nothing although presets
        // exist.
        if (self->model_.count() == 0)
            self->info_text_ = NO_PRESETS + (self->search_text_.isEmpty() ? TRY_SAVING : QString());
        self->set_state(false, false);
        if (self->on_data_updated) self->on_data_updated(before);
    };
    callbacks.failure_callback = [self, generation, endpoint](const std::string& type, const Json& result, RequestData&) {
        if (!self || generation != self->generation_) return;
        log_error("SharedPresetsView: could not load presets: {} {}", type, VelmorAPI::extract_api_error(result));
        self->failed_request_ = endpoint;
        self->set_state(false, true);
    };
    try {
        PresetsListOptions options;
        options.per_page = PER_PAGE_QUERY;
        // The search goes out with the first page only; a next page is asked for by its address
        // without it. Likewise public_ chooses between list and list_my only for the first page.
        if (!search_text_.isEmpty() && !endpoint) options.search = search_text_.toStdString();
        const std::string type = mapping_type_.toStdString();
        if (endpoint) {
            options.endpoint = *endpoint;
            velmor_->presets.list(type, options, callbacks);
        } else if (public_) {
            velmor_->presets.list(type, options, callbacks);
        } else {
            velmor_->presets.list_my(type, options, callbacks);
        }
    } catch (const std::exception& e) {
        // A throw ends like a failed answer; otherwise loading_ would stay true and load_more
        // would refuse.
        log_error("SharedPresetsView: could not ask for presets: {}", e.what());
        failed_request_ = endpoint;
        set_state(false, true);
    }
}

// ---- the catalogue's presets ----

PresetUpdateStatusView::PresetUpdateStatusView(QQuickItem* parent) : QQuickItem(parent) {}

void PresetUpdateStatusView::on_progress(std::optional<long long> count, std::optional<long long> total,
                                         const QString& message) {
    // 30 of 120 gives 25. A report that lacks a number, or has a 0, leaves the bar where it stood.
    if (count && total && *count != 0 && *total != 0) progress_value_ = double(*count) / double(*total) * 100.0;
    if (!message.isEmpty()) update_msg_ = message;
    emit statusChanged();
}

void PresetUpdateStatusView::on_message(const QString& message) {
    update_msg_ = message;
    emit statusChanged();
}

SystemPresetsView::SystemPresetsView(QQuickItem* parent) : PresetListOwner(parent) {}

SystemPresetsView::~SystemPresetsView() {
    if (update_popup_) update_popup_->dismiss();
}

void SystemPresetsView::set_mapping_type(const QString& type) {
    if (type == mapping_type_) return;
    mapping_type_ = type;
    emit mapping_typeChanged();
    refresh_view();
}

void SystemPresetsView::set_preset_manager(PresetManager* manager) {
    preset_manager_ = manager;
    refresh_view();
}

void SystemPresetsView::refresh_view() {
    if (!preset_manager_ || mapping_type_.isEmpty()) return;
    Clock::instance().schedule_once(this, REFRESH_DELAY, [this] { rebuild(); });
}

void SystemPresetsView::rebuild() {
    std::vector<PresetEntry> entries;
    if (preset_manager_)
        for (const auto& [id, preset] : preset_manager_->get_presets_by_type(mapping_type_.toStdString())) {
            PresetEntry e;
            e.system = preset;
            e.owner_type = PresetOwnerType::System;
            entries.push_back(std::move(e));
        }
    model_.reset(std::move(entries));
    // The button is first enabled here, once the list has been built, and again after an update
    // has ended.
    update_enabled_ = true;
    emit stateChanged();
}

void SystemPresetsView::open_update_popup() {
    QQuickWindow* w = window();
    QQmlEngine* engine = qmlEngine(this);
    auto* status = uix::make_with_look<PresetUpdateStatusView, uix::NoBareType>(engine, QStringLiteral("Velmor.Gauges"),
                                                                               QStringLiteral("PresetUpdateStatusView"));
    if (!status) status = new PresetUpdateStatusView;  // no engine: the bar and message without their look
    update_status_ = status;
    if (!w) {
        status->deleteLater();
        return;
    }
    uix::DialogOptions options;
    options.title = UPDATE_TITLE;
    options.size = {400, 300};
    options.content = status;
    options.dismiss_on_esc = false;
    options.auto_delete = true;
    options.open = true;
    update_popup_ = uix::create_dialog(options, w);
}

void SystemPresetsView::close_update_popup() {
    if (update_popup_) update_popup_->dismiss();
    update_popup_.clear();
    update_status_.clear();
    // The one place that ends an update, with or without a popup: an ending that skipped it would
    // make update_presets refuse every later call.
    updating_ = false;
}

void SystemPresetsView::update_failed(const QString& details) {
    // Closed first, so that the stateChanged sent by rebuild already reports updating as false.
    close_update_popup();
    rebuild();
    log_error("PresetBrowserView: Error updating: {}", details.toStdString());
    if (on_update_error) on_update_error(details);
}

void SystemPresetsView::update_presets() {
    if (!preset_manager_ || updating_) return;
    if (preset_manager_->requires_login_for_update()) {
        if (on_toast) on_toast(LOGIN_TO_UPDATE);
        if (on_login_request) on_login_request();
        return;
    }
    // Set before refresh starts, so a second press returns at the guard and an early failure finds
    // the flags and popup it has to undo.
    update_enabled_ = false;
    updating_ = true;
    open_update_popup();
    emit stateChanged();
    QPointer<SystemPresetsView> self(this);
    try {
        preset_manager_->refresh(
            [self](const CatalogueProgress& p) {
                // Handed to the GUI thread, as items may be touched only there. self is tested
                // when the call runs, because the view can go in between.
                post_to_gui(self, [self, p] {
                    if (self && self->update_status_) self->update_status_->on_progress(p.count, p.total, p.message);
                });
            },
            [self] {
                post_to_gui(self, [self] {
                    if (!self) return;
                    if (self->update_status_) self->update_status_->on_message(QStringLiteral("Processing..."));
                    self->rebuild();
                    self->close_update_popup();
                    // rebuild signalled while updating was still true; this second signal tells
                    // the looks that it is over.
                    emit self->stateChanged();
                });
            },
            [self](const QString& details) {
                post_to_gui(self, [self, details] {
                    if (self) self->update_failed(details);
                });
            });
    } catch (const std::exception& e) {
        // The catalogue refused to start (a login lost since the check above): the error path.
        update_failed(QString::fromUtf8(e.what()));
    }
}

}  // namespace velmor::gauges
