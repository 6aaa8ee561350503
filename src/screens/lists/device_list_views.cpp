/*
 * Fills two lists from paged service requests, an event's competitors and the user's own devices,
 * and holds the form for adding or editing a device. Setting a connection or calling reload
 * empties a list and starts its requests; the answers become row maps for the view. A generation
 * number taken at the request lets late answers be recognised and dropped. In the device list, the
 * add, edit and delete dialogs first record the pending action and then all report to one answer
 * method, which sends the matching request and reloads the list on success. The form outlives its
 * dialog's closings, so it is reset or filled before each opening.
 */
#include "screens/lists/device_list_views.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/threading.h"
#include "screens/lists/event_editor.h"
#include "screens/lists/record_images.h"
#include "screens/login/login_dialog.h"
#include "screens/base/screen_behavior.h"
#include "service/api/api.h"
#include "service/api/requests_events.h"
#include "uix/host/window_host.h"
#include "uix/popup/dialogs.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <algorithm>

namespace velmor::screens {

namespace {

ListViewSettings eventdevice_list_settings() {
    return {QStringLiteral("UploadableDeviceViewItem"), 50,
            QStringLiteral("No competitors. Join the event by pressing \"Join Event\""), 5};
}

ListViewSettings user_device_list_settings() {
    return {QStringLiteral("DeviceViewItem"), 70, QStringLiteral("Create your first device by pressing \"Add device\""), 5};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// EventdeviceListView

EventdeviceListView::EventdeviceListView(QQuickItem* parent) : ListViewBase(eventdevice_list_settings(), parent) {}

// Setting the same connection again does nothing. Setting null is allowed: the live updates stop,
// and reload leaves the list empty with its notice.
void EventdeviceListView::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    // The listener on the previous connection's stream goes with it.
    disconnect(live_connection_);
    velmor_connection_ = connection;
    if (connection && connection->livestream()) {
        // Passing this view as the context object makes Qt drop the connection when the view is
        // destroyed, so the captured pointer is not used after that.
        live_connection_ = connect(connection->livestream(), &LivestreamEvents::on_list_telemetry_sessions, this,
                                   [this](const Json& payload) { telemetry_sessions(payload); });
    }
    emit velmor_connectionChanged();
    reload();
}

// The new event makes the whole chain run again, including the read of the user's own devices.
void EventdeviceListView::set_event(EventRow event) {
    event_ = std::move(event);
    reload();
}

// Starts a chain of requests: the pages of the user's devices first, then the pages of
// competitors. The order matters because a competitor's row needs the complete set of own device
// ids to decide whether it is editable.
void EventdeviceListView::reload() {
    set_loading(true);
    clear_rows();
    records_.clear();
    user_device_ids_.clear();
    if (!velmor_connection_) {
        set_loading(false);
        update_notice();
        return;
    }
    // The number is raised once for the whole chain and handed from page to page. If a second
    // reload makes it 3, answers that still carry 2 are dropped.
    read_user_devices(std::nullopt, ++generation_);
}

// Reads one page; no address means the first. The ids are gathered in user_device_ids_, and the
// method calls itself from the answer as long as a next address is given.
void EventdeviceListView::read_user_devices(const std::optional<std::string>& address, int generation) {
    QPointer<EventdeviceListView> self(this);
    ListOptions options;
    options.endpoint = address;
    options.per_page = USER_DEVICES_PAGE_SIZE;
    make_devices_get(velmor_connection_->token_holder(), options,
                     {.success_callback =
                          [self, generation](const VelmorPagedResponse<VelmorDevice>& page) {
                              // Both tests are needed: the view may be destroyed, or reloaded,
                              // while the request is under way. An outdated page would mix old ids
                              // into the new set.
                              if (!self || generation != self->generation_) return;
                              for (const auto& d : page.payload) self->user_device_ids_.insert(qid(d.device_id));
                              // Competitors are requested once the last device page is in, not in
                              // parallel.
                              if (page.next_uri) self->read_user_devices(page.next_uri, generation);
                              else self->read_competitors(std::nullopt, generation);
                          },
                      .failure_callback =
                          [self, generation](const std::string& type, const Json& result, RequestData&) {
                              // Logged before the staleness test, so an outdated failure still
                              // appears in the log but does not touch the view. A current failure
                              // ends the chain here and the competitors are not requested.
                              log_warning("EventdeviceListView: userdevices failure {} {}", type, result.dump());
                              if (!self || generation != self->generation_) return;
                              self->set_loading_error(true);
                              self->set_loading(false);
                          }});
}

// Reads one page of competitors and appends its rows, so the list grows while later pages are
// still loading. Without an event there is nothing to ask for, and the list ends empty with its
// notice.
void EventdeviceListView::read_competitors(const std::optional<std::string>& address, int generation) {
    const VelmorEvent* event = event_.get();
    if (!velmor_connection_ || !event) {
        set_loading(false);
        update_notice();
        return;
    }
    EventDevicesListOptions options;
    // A next-page address comes first, then the event's own devices address; the event id is used
    // when neither exists.
    options.endpoint = address ? address : event->devices_uri;
    if (!options.endpoint) options.event_id = event->event_id;
    QPointer<EventdeviceListView> self(this);
    make_eventdevices_get(
        velmor_connection_->token_holder(), options,
        {.success_callback =
             [self, generation](const VelmorPagedResponse<VelmorEventDevice>& page) {
                 if (!self || generation != self->generation_) return;
                 QVariantList rows;
                 const bool upload = self->view_mode_ == QLatin1String("UPLOAD");
                 for (const auto& record : page.payload) {
                     const bool own = self->user_device_ids_.contains(qid(record.device_id));
                     // In "UPLOAD" mode no row is editable, and the user's own devices are the
                     // interactive ones. In the other modes it is the reverse: each row is
                     // interactive, and own devices are editable.
                     rows.append(QVariantMap{
                         {"parent_manager", QVariant::fromValue(self->parent_manager_.data())},
                         {"eventdevice", QVariant::fromValue(EventDeviceRow(record))},
                         {"editable", !upload && own},
                         {"view_mode", self->view_mode_},
                         {"avatar_url", device_avatar_url(qtext(record.avatar_url))},
                         {"interactive", !(upload && !own)},
                         {"is_livestreaming", self->telemetry_ids_.contains(qid(record.eventdevice_id))},
                     });
                     // records_ grows in the same order as the rows, so index i means the same
                     // competitor in both; apply_live_flags relies on that.
                     self->records_.push_back(record);
                 }
                 self->append_rows(rows);
                 // A next address on an empty page is not followed, so a service that kept sending
                 // empty pages could not keep the list loading forever.
                 if (page.next_uri && !page.payload.empty()) {
                     self->read_competitors(page.next_uri, generation);
                     return;
                 }
                 self->set_loading(false);
                 // A session list that came while the pages loaded.
                 self->apply_live_flags();
                 self->update_notice();
             },
         .failure_callback =
             [self, generation](const std::string& type, const Json& result, RequestData&) {
                 log_warning("EventdeviceListView: eventdevices failure {} {}", type, result.dump());
                 if (!self || generation != self->generation_) return;
                 self->set_loading_error(true);
                 self->set_loading(false);
             }});
}

// Takes the list of live sessions as a full replacement. A payload without a "values" array gives
// an empty list, which turns the live flag off in the rows.
void EventdeviceListView::telemetry_sessions(const Json& payload) {
    QStringList ids;
    if (payload.is_object() && payload.contains("values") && payload["values"].is_array()) {
        for (const auto& v : payload["values"]) ids << qid(v);
    }
    // Sorting makes the comparison independent of the order sent: ids 7, 3 and then 3, 7 count as
    // the same list and cause no row updates.
    ids.sort();
    if (ids == telemetry_ids_) return;
    telemetry_ids_ = ids;
    // While pages are loading the flags are left alone, since read_competitors applies them after
    // the last page.
    if (!is_loading()) apply_live_flags();
}

void EventdeviceListView::apply_live_flags() {
    // The loop reads from its own copy of the rows, because update_row changes the list as it
    // goes. The bounds check covers both lists, as they are matched by index.
    const QVariantList rows = this->rows();
    for (int i = 0; i < rows.size() && i < int(records_.size()); ++i) {
        QVariantMap row = rows[i].toMap();
        const bool live = telemetry_ids_.contains(qid(records_[i].eventdevice_id));
        // Rows whose flag already fits are skipped, so the view updates just those that changed.
        if (row["is_livestreaming"].toBool() == live) continue;
        row["is_livestreaming"] = live;
        update_row(i, row);
    }
}

// ---------------------------------------------------------------------------------------------
// UserDeviceEditor

UserDeviceEditor::UserDeviceEditor(QQuickItem* parent) : QQuickItem(parent) { reset(); }

// Puts the form into the state for a new device: no address, no key and the blank avatar. The
// constructor starts from the same state.
void UserDeviceEditor::reset() {
    private_ = false;
    device_name_.clear();
    streaming_key_.clear();
    key_revealed_ = false;
    device_uri_.clear();
    avatar_url_ = QString::fromLatin1(BLANK_AVATAR_IMAGE);
    avatar_name_.clear();
    avatar_image_encoded_.reset();
    emit formChanged();
}

// Loads an existing device into the form. The key is hidden again, and a picture picked for
// another device is forgotten; otherwise answer would send that picture along with this device.
void UserDeviceEditor::fill(const VelmorDevice& device) {
    private_ = device.private_;
    device_name_ = qtext(device.name);
    streaming_key_ = qtext(device.serial);
    key_revealed_ = false;
    device_uri_ = qtext(device.uri);
    avatar_url_ = device_avatar_url(qtext(device.avatar_url));
    avatar_name_.clear();
    avatar_image_encoded_.reset();
    emit formChanged();
}

void UserDeviceEditor::set_device_name(const QString& name) {
    if (name == device_name_) return;
    device_name_ = name;
    emit formChanged();
}

// The hidden key shows one bullet for each character, so a key of 8 characters appears as 8
// bullets and its length stays visible.
QString UserDeviceEditor::streaming_key_text() const {
    if (key_revealed_) return streaming_key_;
    return QString(streaming_key_.size(), QChar(0x2022));
}

// Returns the value now in force, which can differ from the one asked for, so the caller can set
// its switch back. Turning private off needs no permission. Turning it on without the feature
// shows the upgrade dialog and leaves private_ false, even if it was true before.
bool UserDeviceEditor::request_private(bool on) {
    if (on && !(velmor_connection_ && has_private_feature(velmor_connection_->account()))) {
        guarded([] { show_velmor_upgrade_dialog(EventEditor::UPGRADE_MESSAGE); }, "UserDeviceEditor");
        on = false;
    }
    if (on != private_) {
        private_ = on;
        emit formChanged();
    }
    return on;
}

// Gives the picture as base64 text of a JPEG, whatever the source format, or nothing when it can
// be neither read nor written. UserProfileEditor uses it too, with its own sizes.
std::optional<QString> UserDeviceEditor::encode_image(const QString& path, int size, int quality) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // JPEG has no transparency, so the picture is brought to plain 24-bit RGB first.
    image = image.convertToFormat(QImage::Format_RGB888);
    // Pictures are scaled down but not up, and keep their proportions. With size 500, 2000x1000
    // becomes 500x250, while 300x200 stays as it is.
    if (image.width() > size || image.height() > size) {
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality)) return std::nullopt;
    return QString::fromLatin1(bytes.toBase64());
}

// The cheap checks on name and size come before the decoding. A false answer leaves the form as it
// was, including a picture picked earlier.
bool UserDeviceEditor::pick_image(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.indexOf('.');
    if (dot < 0) return false;
    const QString ext = name.mid(dot + 1);
    if (ext != QLatin1String("png") && ext != QLatin1String("jpg") && ext != QLatin1String("jpeg")) return false;
    // Divided as double so that parts of a megabyte count: 1572864 bytes are 1.5. A file of
    // exactly MAX_FILE_SIZE megabytes still passes.
    if (double(info.size()) / 1048576.0 > MAX_FILE_SIZE) {
        uix::toast(QStringLiteral("Image size is too large, maximum should be %1MB").arg(MAX_FILE_SIZE));
        return false;
    }
    const auto encoded = encode_image(path, THUMBNAIL_SIZE, THUMBNAIL_QUALITY);
    if (!encoded) {
        // The name and the picture stay a pair: a file that cannot be read changes neither.
        log_warning("UserDeviceEditor: could not read the image {}", name);
        uix::toast(QStringLiteral("%1 is not a picture that can be read").arg(name));
        return false;
    }
    avatar_name_ = name;
    avatar_url_ = path;
    avatar_image_encoded_ = encoded;
    // The folder is remembered after the picture has been taken, so a refused file does not change
    // where the chooser opens next time.
    if (prefs_) prefs_->set_pref("user_prefs", "import_file_path", info.absolutePath().toStdString());
    emit formChanged();
    return true;
}

QUrl UserDeviceEditor::avatar_source() const { return form_image_source(avatar_url_, avatar_image_encoded_.has_value()); }

void UserDeviceEditor::open_image_chooser() {
    guarded([this] {
        uix::FileChooserRequest request;
        request.title = QStringLiteral("Select Image");
        request.filters = QVariantList{QVariant(QStringList{"image", "*.png", "*.jpg", "*.jpeg"})};
        std::string start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
        // The same preference key is used by UserProfileEditor, so with shared preferences a
        // folder used in one form is where the other one starts.
        if (prefs_) start = prefs_->get_pref("user_prefs", "import_file_path").value_or(start);
        request.path = QString::fromStdString(start);
        QPointer<UserDeviceEditor> self(this);
        request.on_selection = [self](const QStringList& paths, std::optional<bool>) {
            // An empty selection changes nothing. The result of pick_image is not needed here,
            // since it shows its own toast for a file that is too large or unreadable.
            if (self && !paths.isEmpty()) self->pick_image(paths.first());
        };
        uix::open_file_browser(std::move(request));
    }, "UserDeviceEditor");
}

// Copies the real key even while bullets are shown. With no key, the clipboard keeps what it had.
void UserDeviceEditor::copy_streaming_key() {
    if (streaming_key_.isEmpty()) return;
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(streaming_key_);
    uix::toast(QStringLiteral("Copied to clipboard"));
}

// ---------------------------------------------------------------------------------------------
// UserDeviceListView

UserDeviceListView::UserDeviceListView(QQuickItem* parent)
    : ListViewBase(user_device_list_settings(), parent), row_owner_(new RowOwner(this)) {
    // Rows receive row_owner_ as their parent_manager, so requests to edit or delete a device come
    // back through its signals and not from the row directly.
    connect(row_owner_, &RowOwner::edit_device_requested, this, &UserDeviceListView::open_edit_device_dialog);
    connect(row_owner_, &RowOwner::delete_device_requested, this, &UserDeviceListView::open_delete_device_dialog);
}

void UserDeviceListView::set_velmor_connection(VelmorConnection* connection) {
    if (connection == velmor_connection_) return;
    velmor_connection_ = connection;
    emit velmor_connectionChanged();
    // An editor that already exists must follow the change, because request_private asks its
    // connection for the account. One made later gets the connection in editor().
    if (editor_) editor_->set_velmor_connection(connection);
    reload();
}

// Checks repeatedly for a connection to use. One that was set directly wins; otherwise the owner's
// is taken as soon as it has one, and set_velmor_connection then loads the list.
void UserDeviceListView::request_attr_ev() {
    poll_.start(this, [this] {
        if (velmor_connection_) return true;
        if (!owner_) return false;
        auto* connection = owner_->lent().connection;
        if (!connection) return false;
        set_velmor_connection(connection);
        return true;
    });
}

void UserDeviceListView::reload() {
    set_loading(true);
    clear_rows();
    // The next address is forgotten before the new request, so _load_more cannot append a page
    // that belongs to the old list.
    next_page_uri_.reset();
    set_more_content_to_load(false);
    devices_.clear();
    load(std::nullopt);
}

void UserDeviceListView::_load_more() {
    if (next_page_uri_) load(next_page_uri_);
}

void UserDeviceListView::load(const std::optional<std::string>& address) {
    if (!velmor_connection_) {
        set_loading(false);
        update_notice();
        return;
    }
    set_loading(true);
    // The number rises with each page request, unlike in EventdeviceListView. If _load_more runs
    // twice before an answer, the first answer is dropped and the page is not added twice.
    const int generation = ++generation_;
    ListOptions options;
    options.endpoint = address;
    options.per_page = PAGE_SIZE;
    QPointer<UserDeviceListView> self(this);
    make_devices_get(velmor_connection_->token_holder(), options,
                     {.success_callback =
                          [self, generation](const VelmorPagedResponse<VelmorDevice>& page) {
                              if (!self || generation != self->generation_) return;
                              self->set_loading(false);
                              // The new page joins the devices read before, and the rows are then
                              // built again from all of them. next_page_uri_ changes on success
                              // alone, so after a failed page _load_more asks for the same one
                              // again.
                              self->devices_.insert(self->devices_.end(), page.payload.begin(), page.payload.end());
                              self->next_page_uri_ = page.next_uri;
                              self->set_more_content_to_load(page.next_uri.has_value());
                              self->rebuild_rows();
                          },
                      .failure_callback =
                          [self, generation](const std::string& type, const Json& result, RequestData&) {
                              log_warning("UserDeviceListView: userdevices failure {} {}", type, result.dump());
                              if (!self || generation != self->generation_) return;
                              self->set_loading_error(true);
                              self->set_loading(false);
                              uix::toast(QStringLiteral("There was an error loading your devices"));
                          }});
}

void UserDeviceListView::rebuild_rows() {
    QVariantList rows;
    for (const auto& device : devices_) {
        rows.append(QVariantMap{
            {"parent_manager", QVariant::fromValue(row_owner_)},
            {"device", QVariant::fromValue(DeviceRow::of(device))},
            {"editable", true},
            {"avatar_url", device_avatar_url(qtext(device.avatar_url))},
            {"private", device.private_},
            {"interactive", false},
        });
    }
    set_rows(rows);
    update_notice();
}

// Makes the form on first use and keeps it for later dialogs. It is created from its QML type when
// there is a window; if that fails or gives another type, a plain UserDeviceEditor takes its
// place, so the result is not null.
UserDeviceEditor* UserDeviceListView::editor() {
    if (!editor_) {
        QQuickWindow* win = window();
        QQuickItem* made = win ? uix::create_in_window(win, QStringLiteral("UserDeviceEditor"), nullptr,
                                                       QStringLiteral("Velmor.Screens"))
                               : nullptr;
        editor_ = qobject_cast<UserDeviceEditor*>(made);
        if (!editor_) {
            delete made;
            editor_ = new UserDeviceEditor();
        }
        // Makes the list the QObject owner of the form, which is therefore deleted together with
        // the list.
        editor_->setParent(this);
        editor_->set_prefs(prefs_);
        editor_->set_velmor_connection(velmor_connection_);
    }
    return editor_;
}

// Adding and editing share one dialog and one form, so callers must prepare the form and action_
// first. Without a window no dialog can be made and nothing opens.
void UserDeviceListView::open_device_dialog(const QString& title) {
    UserDeviceEditor* form = editor();
    if (!device_dialog_ && window()) {
        QPointer<UserDeviceListView> self(this);
        uix::EditorOptions options;
        options.size = {500, 600};
        options.ok_label = QStringLiteral("SAVE");
        // The dialog is opened explicitly below, where a new and a reused one take the same path.
        options.auto_show = false;
        device_dialog_ = uix::editor_popup(title, form, [self](uix::ResponsiveDialog*, bool ok) {
            if (self) self->answer(ok);
        }, options, window());
        // The dialog has to survive being closed, since it is opened again with another title.
        if (device_dialog_) device_dialog_->set_auto_delete(false);
    }
    if (device_dialog_) {
        device_dialog_->set_title(title);
        device_dialog_->open();
    }
}

void UserDeviceListView::open_add_device_dialog() {
    guarded([this] {
        action_ = QStringLiteral("creating");
        editor()->reset();
        open_device_dialog(QStringLiteral("Add a Device"));
    }, "UserDeviceListView");
}

// Devices are matched by address. If the row's device is no longer in the list, nothing opens and
// action_ keeps its value.
void UserDeviceListView::open_edit_device_dialog(const DeviceRow& device) {
    guarded([&] {
        // The full record (with its streaming key) is the list's own; the row holds no key.
        auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const VelmorDevice& d) { return qtext(d.uri) == device.uri; });
        if (it == devices_.end()) return;
        action_ = QStringLiteral("editing");
        editor()->fill(*it);
        open_device_dialog(QStringLiteral("Edit a Device"));
    }, "UserDeviceListView");
}

void UserDeviceListView::open_delete_device_dialog(const DeviceRow& device) {
    guarded([&] {
        action_ = QStringLiteral("deleting");
        // The address is copied because the row may be gone by the time the user answers.
        delete_uri_ = device.uri.toStdString();
        // An earlier question is closed first, so the visible one matches delete_uri_.
        if (confirm_dialog_) confirm_dialog_->dismiss();
        QPointer<UserDeviceListView> self(this);
        // The device's name is the service's text: the label shows it as plain text.
        confirm_dialog_ = uix::confirm_popup(QStringLiteral("Are you sure you want to delete?"),
                                             uix::DialogText(device.name),
                                             [self](uix::ResponsiveDialog*, bool ok) {
                                                 if (self) self->answer(ok);
                                             },
                                             {}, window());
    }, "UserDeviceListView");
}

void UserDeviceListView::close_dialogs() {
    if (device_dialog_) device_dialog_->dismiss();
    if (confirm_dialog_) confirm_dialog_->dismiss();
}

// The values of action_ double as words of this message: "deleting" gives "Error deleting your
// device - " and the reason. Changing one changes both this text and the comparisons in answer.
// The dialogs stay open after a failure, so the user can try again.
void UserDeviceListView::action_failed(const std::string& type, const Json& result) {
    uix::toast(QStringLiteral("Error ") + action_ + QStringLiteral(" your device - ") +
               QString::fromStdString(VelmorAPI::extract_api_error(result)));
    log_warning("UserDeviceListView: userdevices failure {} {}", type, result.dump());
}

// Receives OK and cancel from the form dialog and from the delete question; action_ tells which
// request is meant. OK without a connection does nothing and leaves the dialog open.
void UserDeviceListView::answer(bool ok) {
    guarded([&] {
        if (!ok) {
            close_dialogs();
            return;
        }
        if (!velmor_connection_) return;
        QPointer<UserDeviceListView> self(this);
        // Copied now, because another dialog may change action_ before the service answers;
        // action_done must name the action that finished.
        const QString action = action_;
        auto done = [self, action] {
            if (!self) return;
            self->reload();
            self->close_dialogs();
            emit self->action_done(action);
        };
        auto failed = [self](const std::string& type, const Json& result, RequestData&) {
            if (self) self->action_failed(type, result);
        };
        const TokenHolderPtr& token = velmor_connection_->token_holder();
        UserDeviceEditor* form = editor();
        std::optional<std::string> name, data;
        // Name and data are sent as a pair or not at all, so saving a device without a new pick
        // carries no picture.
        if (!form->avatar_name().isEmpty() && form->avatar_image_encoded()) {
            name = form->avatar_name().toStdString();
            data = form->avatar_image_encoded()->toStdString();
        }
        if (action_ == QLatin1String("creating")) {
            // A successful creation is reported as a redirect, so done is attached to
            // redirect_callback here, whereas update and delete use success_callback.
            make_device_create(token, form->device_name().toStdString(), form->is_private(),
                               {.avatar_name = name, .avatar_data = data},
                               {.redirect_callback = [done](const VelmorRedirect&) { done(); },
                                .failure_callback = failed});
        } else if (action_ == QLatin1String("editing")) {
            DeviceUpdateOptions options;
            options.name = form->device_name().toStdString();
            options.private_ = form->is_private();
            options.avatar_name = name;
            options.avatar_data = data;
            // The address comes from the form, where fill stored it when the dialog was opened.
            make_device_update(token, form->device_uri().toStdString(), options,
                               {.success_callback = [done](const Json&, const std::string&) { done(); },
                                .failure_callback = failed});
        } else if (action_ == QLatin1String("deleting")) {
            // Deleting takes its address from delete_uri_ and uses nothing from the form, which
            // may hold another device.
            make_device_delete(token, delete_uri_,
                               {.success_callback = [done](const std::string&) { done(); }, .failure_callback = failed});
        }
    }, "UserDeviceListView");
}

}  // namespace velmor::screens
