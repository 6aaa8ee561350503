/*
 * Keeps the state of a profile form between a user record and the save request. A record fills the
 * text fields, the images and the links; edits then change the form's own copies and leave the
 * record alone. Links live in three lists matched by index: the accepted links, the texts shown in
 * the fields and their error flags. A picked picture is encoded at once and waits in memory for
 * the save. The connection and the user's address must be set before saving, and the dialog closes
 * after a cancel or a successful answer.
 */
#include "screens/home/user_profile_editor.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/threading.h"
#include "screens/lists/device_list_views.h"
#include "screens/lists/record_images.h"
#include "screens/login/web_pages.h"
#include "screens/home/profile_links.h"
#include "service/api/api.h"
#include "service/api/registration.h"
#include "service/api/requests_members.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QClipboard>
#include <QStandardPaths>

namespace velmor::screens {

UserProfileEditor::UserProfileEditor(QQuickItem* parent) : QQuickItem(parent) {
    avatar_image_url_ = QString::fromLatin1(BLANK_AVATAR_IMAGE);
    profile_image_url_ = QString::fromLatin1(BLANK_PROFILE_IMAGE);
}

QVariant UserProfileEditor::user() const {
    return user_ ? QVariant::fromValue(*user_) : QVariant();
}

// A value that holds no VelmorUser is ignored: the previous record stays and no signal is sent.
void UserProfileEditor::set_user(const QVariant& user) {
    if (!user.canConvert<VelmorUser>()) return;
    set_user_record(user.value<VelmorUser>());
}

// The record is stored even when the form is left alone, so the next reset_popup_data fills from
// the newest one. The first record fills the form even if the dialog is already open, because
// user_loaded_ is still false then.
void UserProfileEditor::set_user_record(const VelmorUser& user) {
    user_ = user;
    emit userChanged();
    // While the dialog is open, what the user typed wins over a newer record.
    if (popup_state_ == QLatin1String("open") && user_loaded_) return;
    user_loaded_ = true;
    fill_from_user();
}

// Needs user_ to be set, which both callers make sure of. Picked pictures are not dropped here;
// reset_popup_data does that.
void UserProfileEditor::fill_from_user() {
    const VelmorUser& u = *user_;
    avatar_image_url_ = user_avatar_url(qtext(u.avatar_url));
    profile_image_url_ = user_profile_image_url(qtext(u.profile_image_url));
    username_ = qtext(u.username);
    name_ = qtext(u.name);
    description_ = qtext(u.description);
    permalink_readonly_ = use_graphql_backend();
    // username_ must be assigned before this line, since it stands in for a missing or empty
    // permalink.
    set_permalink_from(u.permalink && !u.permalink->empty() ? qtext(u.permalink) : username_);
    links_.clear();
    if (u.links.is_array()) {
        for (const Json& link : u.links) {
            if (link.is_string()) links_ << QString::fromStdString(link.get<std::string>());
        }
    }
    // The form keeps at least one link entry, so a user without links still gets a field to type
    // in.
    if (links_.isEmpty()) links_ << QString();
    rebuild_link_fields();
    emit formChanged();
    emit imagesChanged();
    emit linksChanged();
}

void UserProfileEditor::reset_popup_data() {
    if (!user_) return;
    fill_from_user();
    avatar_name_.clear();
    profile_image_name_.clear();
    avatar_image_encoded_.reset();
    profile_image_encoded_.reset();
    // fill_from_user has already sent this signal, but at that point the old picks were still in
    // place. The image sources depend on whether encoded data exists, so they have to be read
    // again now.
    emit imagesChanged();
}

void UserProfileEditor::set_username(const QString& username) {
    if (username == username_) return;
    username_ = username;
    if (permalink_readonly_) set_permalink_from(username);
    emit formChanged();
}

void UserProfileEditor::set_permalink_from(const QString& text) { permalink_ = text; }

QString UserProfileEditor::permalink_url() const { return permalink_address(permalink_, service_site_url()); }

// ---- Links ------------------------------------------------------------------------------------

void UserProfileEditor::rebuild_link_fields() {
    field_texts_.clear();
    field_errors_.clear();
    for (const QString& link : links_) {
        field_texts_ << (link.isEmpty() ? QStringLiteral("http://") : link);
        field_errors_ << false;
    }
    emit link_fieldsChanged();
    emit link_errorsChanged();
}

QVariantList UserProfileEditor::link_errors() const {
    QVariantList out;
    for (bool e : field_errors_) out << e;
    return out;
}

// An index outside the list gives an empty text, as QList::at must not be called with one.
QString UserProfileEditor::link_field_text(int index) const {
    return index >= 0 && index < field_texts_.size() ? field_texts_.at(index) : QString();
}

void UserProfileEditor::add_link() {
    if (links_.size() >= MAX_LINKS) {
        uix::toast(QStringLiteral("You can add up to %1 links").arg(MAX_LINKS));
        return;
    }
    links_ << QStringLiteral("http://");
    field_texts_ << QStringLiteral("http://");
    field_errors_ << false;
    emit linksChanged();
    emit link_fieldsChanged();
    emit link_errorsChanged();
}

void UserProfileEditor::remove_link(int index) {
    if (index < 0 || index >= field_texts_.size()) return;
    // The last field is emptied rather than removed. check_link accepts the empty text because
    // this is the single field left, which also clears its error and empties links_[0].
    if (field_texts_.size() == 1) {
        field_texts_[0].clear();
        emit link_fieldsChanged();
        check_link(0, QString());
        return;
    }
    if (index < links_.size()) links_.removeAt(index);
    field_texts_.removeAt(index);
    field_errors_.removeAt(index);
    emit linksChanged();
    emit link_fieldsChanged();
    emit link_errorsChanged();
}

bool UserProfileEditor::check_link(int index, const QString& text) {
    if (index < 0 || index >= field_texts_.size()) return false;
    // The typed text is kept even when refused, while links_ holds on to the last accepted one.
    // link_fieldsChanged is not sent here, because the fields are rebuilt on that signal and the
    // user may be typing in one of them.
    field_texts_[index] = text;
    const bool accepted = link_text_accepted(text, field_texts_.size() == 1);
    if (field_errors_[index] != !accepted) {
        field_errors_[index] = !accepted;
        emit link_errorsChanged();
    }
    if (accepted && index < links_.size() && links_[index] != text) {
        links_[index] = text;
        emit linksChanged();
    }
    return accepted;
}

QStringList UserProfileEditor::saved_links() const { return links_to_save(links_); }

// ---- Pictures ---------------------------------------------------------------------------------

UserPrefs* UserProfileEditor::prefs() const { return settings_ ? settings_->user_prefs() : nullptr; }

// The name, extension and size are checked before the costly decoding. Nothing in the form changes
// until the picture has been encoded.
bool UserProfileEditor::pick_image(Picture picture, const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    const QString file_name = info.fileName();
    const int dot = file_name.indexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString ext = file_name.mid(dot + 1);
    if (ext != QLatin1String("png") && ext != QLatin1String("jpg") && ext != QLatin1String("jpeg")) return false;
    // The division is done in double so that fractions of a megabyte count: 26214400 bytes are
    // exactly 25 and pass, one byte more is refused.
    if (double(info.size()) / 1048576.0 > MAX_FILE_SIZE) {
        uix::toast(QStringLiteral("Image size is too large, maximum should be %1MB").arg(MAX_FILE_SIZE));
        return false;
    }
    // The folder is remembered before the picture is decoded, so it is kept even if the file turns
    // out to be unreadable.
    if (UserPrefs* p = prefs()) p->set_pref("user_prefs", "import_file_path", info.absolutePath().toStdString());
    const bool avatar = picture == Picture::Avatar;
    // The size is the limit for the longer side: a 2000x1000 picture is encoded as 500x250 for the
    // avatar and as 1000x500 for the profile picture.
    const auto encoded = UserDeviceEditor::encode_image(path, avatar ? THUMBNAIL_SIZE_MEDIUM : THUMBNAIL_SIZE_LARGE,
                                                        THUMBNAIL_QUALITY);
    if (!encoded) {
        // The file name and the picture data are sent as a pair, so a file that cannot be read
        // changes neither: the save never names one file and sends another's data.
        log_warning("UserProfileEditor: could not read the image {}", log_payload(file_name));
        uix::toast(QStringLiteral("%1 is not a picture that can be read").arg(file_name));
        return false;
    }
    (avatar ? avatar_image_url_ : profile_image_url_) = path;
    (avatar ? avatar_name_ : profile_image_name_) = file_name;
    (avatar ? avatar_image_encoded_ : profile_image_encoded_) = encoded;
    emit imagesChanged();
    return true;
}

// After a pick the address text is a local file path instead of the record's image; the presence
// of encoded data is passed on to tell the two cases apart.
QUrl UserProfileEditor::avatar_image_source() const {
    return form_image_source(avatar_image_url_, avatar_image_encoded_.has_value());
}

QUrl UserProfileEditor::profile_image_source() const {
    return form_image_source(profile_image_url_, profile_image_encoded_.has_value());
}

void UserProfileEditor::open_chooser(Picture picture) {
    guarded([this, picture] {
        uix::FileChooserRequest request;
        request.title = QStringLiteral("Select Image");
        request.filters = QVariantList{QVariant(QStringList{"image", "*.png", "*.jpg", "*.jpeg"})};
        std::string start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
        // The folder of an earlier pick wins over the system's Pictures folder, which serves when
        // there are no preferences or no stored value.
        if (UserPrefs* p = prefs()) start = p->get_pref("user_prefs", "import_file_path").value_or(start);
        request.path = QString::fromStdString(start);
        // The selection arrives through a callback, by which time the editor may have been
        // destroyed; the QPointer is null then and the choice is dropped.
        QPointer<UserProfileEditor> self(this);
        request.on_selection = [self, picture](const QStringList& paths, std::optional<bool>) {
            if (self && !paths.isEmpty()) self->pick_image(picture, paths.first());
        };
        uix::open_file_browser(std::move(request));
    }, "UserProfileEditor");
}

void UserProfileEditor::copy_permalink() {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(permalink_url());
    uix::toast(QStringLiteral("Copied to clipboard"));
}

// ---- Saving -----------------------------------------------------------------------------------

void UserProfileEditor::close_dialog(uix::ResponsiveDialogBase* dialog) {
    if (dialog) dialog->dismiss();
}

void UserProfileEditor::update_user_data(uix::ResponsiveDialogBase* dialog, bool answer) {
    QPointer<uix::ResponsiveDialogBase> dialog_ref(dialog);
    // Cancel sends no request, yet it emits on_user_updated as a save does. In both paths the
    // signal comes before popup_state_ turns to "closed", so its listeners still see the earlier
    // state.
    if (!answer) {
        emit on_user_updated();
        popup_state_ = QStringLiteral("closed");
        emit popup_stateChanged();
        close_dialog(dialog);
        return;
    }
    // Without a connection or an address the dialog stays open and the form keeps its contents.
    if (!velmor_connection_ || user_uri_.isEmpty()) {
        log_warning("UserProfileEditor: nothing to save to");
        return;
    }
    UserUpdateOptions options;
    options.username = username_.toStdString();
    // A field the user emptied is sent empty, so the service clears it instead of keeping it.
    options.send_cleared = true;
    options.name = name_.toStdString();
    options.description = description_.toStdString();
    // Picture options are filled in when a new file was picked in this form; otherwise they stay
    // unset. pick_image sets name and data together, so testing the data covers both.
    if (avatar_image_encoded_) {
        options.avatar_name = avatar_name_.toStdString();
        options.avatar_data = avatar_image_encoded_->toStdString();
    }
    if (profile_image_encoded_) {
        options.profile_image_name = profile_image_name_.toStdString();
        options.profile_image_data = profile_image_encoded_->toStdString();
    }
    // A read-only permalink just mirrors the username in the form and is left out of the request.
    if (!permalink_readonly_) options.permalink = permalink_.toStdString();
    std::vector<std::string> links;
    for (const QString& link : saved_links()) links.push_back(link.toStdString());
    options.links = std::move(links);
    QPointer<UserProfileEditor> self(this);
    make_user_update(velmor_connection_->token_holder(), user_uri_.toStdString(), options,
                     {.success_callback =
                          [self, dialog_ref](const Json&, const std::string&) {
                              // The editor or the dialog may be gone when the answer comes.
                              // Without the editor nothing is done; a destroyed dialog makes
                              // dialog_ref null, which close_dialog accepts.
                              if (!self) return;
                              emit self->on_user_updated();
                              self->popup_state_ = QStringLiteral("closed");
                              emit self->popup_stateChanged();
                              self->close_dialog(dialog_ref);
                          },
                      .failure_callback =
                          [](const std::string& type, const Json& result, RequestData&) {
                              // A failed save leaves the dialog open with the typed texts, so the
                              // user can try again. The callback captures nothing and so works
                              // even after the editor is gone.
                              uix::toast(QStringLiteral("Error saving: ") +
                                         QString::fromStdString(VelmorAPI::extract_api_error(result)));
                              log_warning("UserProfileEditor: Error saving: {} {}", type,
                                          log_json_payload(redact_json(result, true)));
                          }});
}

}  // namespace velmor::screens
