/*
 * Lets a user save the current gauge as a preset, replace one of their own, or edit and delete
 * stored ones. Both views open a PresetEditor in a dialog through their shared base; the editor
 * holds the form, while the view holds the picture to be sent in picture_. On save the view reads
 * the form, scales and encodes the picture, and sends a create or an update. Whether preset_ is
 * set decides between those two in PresetSaveView, so it must be settled before the editor opens.
 * Service answers come back later and are guarded by QPointers to the view.
 */
#include "gauges/presets/preset_editor.h"

#include "core/fileio.h"

#include "core/log.h"
#include "core/prefs.h"
#include "gauges/presets/preset_lists_views.h"
#include "service/api/api.h"
#include "uix/host/picture_network.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/qml_factory.h"
#include "uix/behaviors/window_event_tap.h"
#include "uix/system/clipboard.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QSaveFile>
#include <QQmlEngine>
#include <QQuickWindow>

namespace velmor::gauges {

// ---- the picture ----

bool is_preview_file_name(const QString& path) {
    // section(-1) gives the text after the last dot, so "a.b.PNG" yields "png". Without any dot it
    // returns the whole string, and a file called just "png" would pass; the contains test rules
    // that out.
    const QString ext = path.section(QLatin1Char('.'), -1).toLower();
    return path.contains(QLatin1Char('.')) && (ext == "png" || ext == "jpg" || ext == "jpeg");
}

QImage load_preview_file(const QString& path) {
    const QFileInfo info(path);
    // The size on disk is checked before decoding; the allocation limit then bounds the decoded
    // size, which a small compressed file can far exceed. Either refusal gives a null image, the
    // same as an unreadable file.
    if (!info.isFile() || info.size() > MAX_PREVIEW_FILE_BYTES) return {};
    QImageReader reader(path);
    reader.setAllocationLimit(256);  // MB: a picture of at most about 8000 by 8000
    const QImage image = reader.read();
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888);
}

// Keeps the proportions at a fixed width: a picture twice as wide as high becomes
// PREVIEW_IMAGE_WIDTH by half of it. The height is cut to a whole number, so a very wide, flat
// picture could reach 0; max keeps at least one row. The width test protects the division.
QImage scaled_preview(const QImage& image) {
    if (image.isNull() || image.width() <= 0) return {};
    const int height = int(double(PREVIEW_IMAGE_WIDTH) / image.width() * image.height());
    return image.scaled(PREVIEW_IMAGE_WIDTH, std::max(1, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QByteArray preview_jpeg(const QImage& preview) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(PREVIEW_IMAGE_QUALITY);
    // JPEG has no transparency, so the alpha channel is dropped before writing.
    writer.write(preview.convertToFormat(QImage::Format_RGB888));
    return bytes;
}

std::pair<std::string, std::string> preview_upload(const QImage& preview, const std::string& mapping_type,
                                                   const std::string& user_id, double now_seconds) {
    const QByteArray bytes = preview_jpeg(preview);
    const std::string name = "preset_" + mapping_type + "_" + user_id + "_" +
                             QString::number(now_seconds, 'f', 6).toStdString() + ".jpg";
    return {name, bytes.toBase64().toStdString()};
}

// The picture and its path change together, and not until the file has decoded. A bad choice
// therefore returns false and leaves the earlier picture to be sent.
bool PresetPicture::update_preview_image(const QString& path) {
    const QImage image = load_preview_file(path);
    if (image.isNull()) return false;
    preview_image = image;
    preview_image_path = path;
    return true;
}

// A chosen file wins over the picture in memory and is read again here, at the time of saving. If
// it has since disappeared or become unreadable, the result is null and create_preview_file sends
// no picture.
QImage PresetPicture::create_preview_image() const {
    QImage source;
    if (!preview_image_path.isEmpty()) {
        log_info("PresetSaveView: Using selected preview image file: {}", preview_image_path.toStdString());
        source = load_preview_file(preview_image_path).convertToFormat(QImage::Format_RGB888);
    } else {
        log_info("PresetSaveView: Using widget canvas preview image");
        source = preview_image.convertToFormat(QImage::Format_RGB888);
    }
    log_info("PresetSaveView: preview image {}x{}", source.width(), source.height());
    return scaled_preview(source);
}

// Name and data are either both present or both empty. The test on preview_image comes first
// because a stored preset opened without a new picture has nothing to encode.
std::pair<std::optional<std::string>, std::optional<std::string>> PresetPicture::create_preview_file(
    const std::string& mapping_type, const std::string& user_id) const {
    if (preview_image.isNull()) return {std::nullopt, std::nullopt};
    const QImage preview = create_preview_image();
    if (preview.isNull()) return {std::nullopt, std::nullopt};
    auto [name, data] = preview_upload(preview, mapping_type, user_id,
                                       double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    return {name, data};
}

namespace {

// QML takes a source as a URL, so the picture in memory is packed into one. PNG keeps
// transparency, unlike the JPEG made for the upload.
QString editor_image_data_url(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

// ---- the editor form ----

PresetEditor::PresetEditor(QQuickItem* parent) : QQuickItem(parent) {}

// The cut text is what gets compared, so characters beyond MAX_NAME_CHARS neither change the name
// nor emit a signal. set_notes follows the same rule with its own limit.
void PresetEditor::set_name(const QString& name) {
    const QString cut = name.left(MAX_NAME_CHARS);
    if (cut == name_) return;
    name_ = cut;
    emit formChanged();
}

void PresetEditor::set_notes(const QString& notes) {
    const QString cut = notes.left(MAX_NOTES_CHARS);
    if (cut == notes_) return;
    notes_ = cut;
    emit formChanged();
}

void PresetEditor::set_private(bool p) {
    if (p == private_) return;
    private_ = p;
    emit formChanged();
}

void PresetEditor::set_preview_image_url(const QString& url) {
    preview_source_ = uix::picture_source(url).toString();
    emit previewChanged();
}

void PresetEditor::set_preview_image(const QImage& image) {
    preview_source_ = editor_image_data_url(image);
    emit previewChanged();
}

// The text is also kept in the toasts list, so it can be read after the popup has faded.
void PresetEditor::toast(const QString& text) {
    toasts.append(text);
    uix::toast(text, uix::Toast::kDefaultDuration, window());
}

// Starts in the folder remembered by take_file, or with an empty path when there are no
// preferences or no stored folder. The selection may come after the editor was closed, hence the
// guard. An empty selection goes on as an empty path, which take_file answers with a toast.
void PresetEditor::choose_file() {
    uix::FileChooserRequest request;
    request.title = QStringLiteral("Select Preview Image");
    request.path = prefs_ ? QString::fromStdString(prefs_->get_pref("preferences", "preset_file_dir", std::string()).value_or(""))
                          : QString();
    request.filters = QVariantList{QVariant(QStringList{QStringLiteral("image"), QStringLiteral("*.png"),
                                                        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")})};
    QPointer<PresetEditor> self(this);
    request.on_selection = [self](const QStringList& paths, std::optional<bool>) {
        if (self) self->take_file(paths.isEmpty() ? QString() : paths.front());
    };
    uix::open_file_browser(std::move(request));
}

// Checks the name here; the content is checked by the view's on_preview_image_selected handler,
// which decodes the file and toasts if it cannot.
void PresetEditor::take_file(const QString& path) {
    if (path.isEmpty()) {
        toast(QStringLiteral("Please select a file to open"));
        return;
    }
    if (!is_preview_file_name(path)) {
        toast(QStringLiteral("Please select a png/jpg/jpeg file"));
        return;
    }
    // Remembering the folder is a convenience, so a failure to store it is logged and the chosen
    // picture is still used.
    if (prefs_) {
        try {
            prefs_->set_pref("preferences", "preset_file_dir", QFileInfo(path).absolutePath().toStdString());
        } catch (const std::exception& e) {
            log_warning("PresetEditor: could not remember the folder: {}", e.what());
        }
    }
    // The user's own choice: the file itself.
    preview_source_ = QUrl::fromLocalFile(path).toString();
    emit previewChanged();
    if (on_preview_image_selected) on_preview_image_selected(path);
}

// ---- the views' base ----

BasePresetSaveableView::BasePresetSaveableView(QQuickItem* parent) : QQuickItem(parent) {}

void BasePresetSaveableView::set_mapping_type(const QString& type) {
    if (type == mapping_type_) return;
    mapping_type_ = type;
    emit mapping_typeChanged();
}

void BasePresetSaveableView::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    velmor_ = std::move(velmor);
    emit velmorChanged();
}

void BasePresetSaveableView::request_login() {
    if (on_login_request) on_login_request();
}

void BasePresetSaveableView::toast(const QString& text) {
    toasts.append(text);
    uix::toast(text, uix::Toast::kDefaultDuration, window());
}

// This text becomes part of the upload name. A string id is taken as it is, because dump() would
// put quotes around it; a number such as 42 becomes "42". Without a signed-in user it is "None".
std::string BasePresetSaveableView::user_id_text() const {
    if (!velmor_ || !velmor_->velmor_user) return "None";
    const Json& id = velmor_->velmor_user->user_id;
    return id.is_string() ? id.get<std::string>() : id.dump();
}

// Builds the editor and its dialog and stores both in editor_ and editor_dialog_. The callers fill
// in the form first and then open the dialog themselves. A null return means the editor could not
// be made, and the two members still hold their earlier values.
PresetEditor* BasePresetSaveableView::open_editor(const QString& title, QSizeF size,
                                                  std::vector<std::pair<QString, std::function<void()>>> buttons) {
    QQmlEngine* engine = qmlEngine(this);
    auto* editor = uix::make_with_look<PresetEditor, uix::NoBareType>(engine, QStringLiteral("Velmor.Gauges"),
                                                                     QStringLiteral("PresetEditor"));
    if (!editor) return nullptr;
    editor->set_prefs(prefs_);
    QPointer<BasePresetSaveableView> self(this);
    // The editor hands over a path and the view loads it into picture_, which is what save()
    // sends. What the editor displays is separate from this.
    editor->on_preview_image_selected = [self](const QString& path) {
        if (!self) return;
        if (!self->picture_.update_preview_image(path))
            self->toast(QStringLiteral("Error loading preview image: please ensure the image file is valid"));
    };
    uix::DialogOptions options;
    options.title = title;
    options.size = size;
    options.content = editor;
    options.auto_delete = true;
    // The button functions take no argument, so each is wrapped to fit the dialog's signature; an
    // empty one does nothing when pressed.
    for (auto& button : buttons)
        options.buttons.push_back({button.first, [fn = button.second](QQuickItem*) { if (fn) fn(); }});
    editor_ = editor;
    editor_dialog_ = uix::create_dialog(options, window());
    return editor;
}

void BasePresetSaveableView::open_stored_preset(const QString& title, const VelmorPreset& preset,
                                                std::vector<std::pair<QString, std::function<void()>>> buttons) {
    PresetEditor* editor = open_editor(title, {650, 500}, std::move(buttons));
    if (!editor) return;
    editor->set_name(QString::fromStdString(preset.name.value_or("")));
    editor->set_notes(QString::fromStdString(preset.notes.value_or("")));
    // The flag may come as the number 1 or as true; both count as private, and other values show
    // as not private.
    editor->set_private(preset.private_ == Json(1) || preset.private_ == Json(true));
    editor->set_preview_image_url(QString::fromStdString(preset.preview_image_url.value_or("")));
    editor_dialog_->open();
}

// Sets the list to the user's own presets and gives it the mapping type and client as they stand
// now, so the mapping type should be set before attaching.
void BasePresetSaveableView::attach_own_presets(SharedPresetsView* list, std::function<void(const VelmorPreset&)> on_pick) {
    if (!list) return;
    list->set_is_public(false);
    list->set_mapping_type(mapping_type_);
    list->set_velmor(velmor_);
    QPointer<BasePresetSaveableView> self(this);
    list->on_preset_selected = [self, on_pick = std::move(on_pick)](const PresetEntry& e) {
        // on_pick is run after the view is known to be alive, which is why the derived views can
        // pass lambdas that capture a bare this. Entries without a service record are skipped.
        if (self && e.online) on_pick(*e.online);
    };
    list->on_login_request = [self] {
        if (self) self->request_login();
    };
}

// ---- saving ----

PresetSaveView::PresetSaveView(QQuickItem* parent) : BasePresetSaveableView(parent) {}

// A client that changes later, for example after a login, is passed on to the attached list. If
// the list is attached afterwards, attach_own_presets hands it over instead, so either order
// works.
void PresetSaveView::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    BasePresetSaveableView::set_velmor(velmor);
    if (existing_) existing_->set_velmor(velmor_);
}

// The path has to be cleared along with the new picture, because create_preview_image prefers a
// path over the picture in memory.
void PresetSaveView::set_captured_image(const QImage& image) {
    captured_ = image;
    picture_.preview_image_path.clear();
    picture_.preview_image = image;
}

void PresetSaveView::set_source_widget(QQuickItem* widget) {
    grab_.start(widget, {}, [this](const QImage& image) { set_captured_image(image); });
}

void PresetSaveView::attach_existing(SharedPresetsView* list) {
    existing_ = list;
    attach_own_presets(list, [this](const VelmorPreset& preset) { replace_existing(preset); });
}

// Clearing preset_ makes save() create instead of update. The picture starts again from the
// capture, so a file chosen in an earlier, cancelled editor is not carried into this one.
void PresetSaveView::create_new() {
    preset_.reset();
    picture_.preview_image_path.clear();
    picture_.preview_image = captured_;
    QPointer<PresetSaveView> self(this);
    // The buttons hold a guarded pointer and look up editor_dialog_ when pressed, since the dialog
    // does not exist yet while this list is being built.
    PresetEditor* editor = open_editor(QStringLiteral("Save"), {650, 500},
                                       {{QStringLiteral("CANCEL"), [self] { if (self && self->editor_dialog_) self->editor_dialog_->dismiss(); }},
                                        {QStringLiteral("SAVE"), [self] { if (self) self->save(); }}});
    if (!editor) return;
    editor->set_preview_image(captured_);
    editor_dialog_->open();
}

// Keeps a copy of the chosen preset so that save() updates it. The picture is emptied, so the
// capture is not sent with the update; a picture goes along if the user picks a file in the
// editor.
void PresetSaveView::replace_existing(const VelmorPreset& preset) {
    preset_ = preset;
    picture_.preview_image_path.clear();
    picture_.preview_image = QImage();
    QPointer<PresetSaveView> self(this);
    open_stored_preset(QStringLiteral("Save"), preset,
                       {{QStringLiteral("CANCEL"), [self] { if (self && self->editor_dialog_) self->editor_dialog_->dismiss(); }},
                        {QStringLiteral("SAVE"), [self] { if (self) self->save(); }}});
}

// Needs an open editor and a client. An empty name is refused with the dialog left open, so the
// user can correct it; after that point each outcome closes the editor.
void PresetSaveView::save() {
    if (!editor_ || !velmor_) return;
    if (editor_->name().isEmpty()) {
        toast(QStringLiteral("Name is required"));
        return;
    }
    const auto [image_name, image_data] = picture_.create_preview_file(mapping_type_.toStdString(), user_id_text());
    QPointer<PresetSaveView> self(this);
    // One ending for success, failure and exception: toast, close the editor, then tell the owner
    // through on_dismiss. It is copied into the callbacks and so must hold no reference to this
    // call's locals.
    auto finish = [self](bool ok, const std::string& failure) {
        if (!self) return;
        if (ok) {
            self->toast(QStringLiteral("Saved"));
        } else {
            const QString text = QStringLiteral("Error saving: ") + QString::fromStdString(failure);
            self->toast(text);
            log_error("{}", text.toStdString());
        }
        if (self->editor_dialog_) self->editor_dialog_->dismiss();
        if (self->on_dismiss) self->on_dismiss();
    };
    auto failed = [finish](const std::string&, const Json& result, RequestData&) {
        finish(false, VelmorAPI::extract_api_error(result));
    };
    const std::string data = preset_data_.dump();
    try {
        // No stored preset means create, otherwise update. Create takes plain strings, so a
        // missing picture becomes two empty ones; update takes optionals, which stay unset when
        // there is no new picture.
        if (!preset_) {
            CreateCallbacks callbacks;
            callbacks.redirect_callback = [finish](const VelmorRedirect&) { finish(true, {}); };
            callbacks.failure_callback = failed;
            velmor_->presets.create(editor_->name().toStdString(), editor_->notes().toStdString(), data,
                                    mapping_type_.toStdString(), editor_->is_private(), image_name.value_or(""),
                                    image_data.value_or(""), callbacks);
        } else {
            PresetUpdateOptions options;
            options.name = editor_->name().toStdString();
            options.notes = editor_->notes().toStdString();
            options.preset_data = data;
            options.private_ = editor_->is_private();
            options.preview_image_name = image_name;
            options.preview_image_data = image_data;
            UpdateCallbacks callbacks;
            callbacks.success_callback = [finish](const Json&, const std::string&) { finish(true, {}); };
            callbacks.failure_callback = failed;
            velmor_->presets.update(preset_->uri.value_or(""), options, callbacks);
        }
    } catch (const std::exception& e) {
        // Calls that throw before a request is under way end in the same place as a failed answer,
        // so the dialog does not stay open waiting for a reply.
        finish(false, e.what());
    }
}

// The earlier connection is dropped first; otherwise calling this twice would run each shortcut
// twice. The key tap belongs to the window, which can outlast the dialog, so with until given the
// watch stops as that dialog starts to close.
void PresetSaveView::watch_keys(QQuickWindow* window, uix::ResponsiveDialog* until) {
    if (!window) return;
    disconnect(keys_);
    QPointer<PresetSaveView> self(this);
    keys_ = connect(uix::WindowEventTap::of(window), &uix::WindowEventTap::key_pressed, this, [self](QKeyEvent* event) {
        if (self && event) self->handle_key(event->key(), event->modifiers());
    });
    if (until)
        connect(until, &uix::ResponsiveDialog::on_pre_dismiss, this, [self] {
            if (self) disconnect(self->keys_);
        });
}

bool PresetSaveView::handle_key(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    if (key == Qt::Key_C) {
        copy_preset_data();
        return true;
    }
    if (key == Qt::Key_I) {
        save_preview_image();
        return true;
    }
    return false;
}

// Indented by four spaces for reading, while save() sends the same data in compact form.
void PresetSaveView::copy_preset_data() {
    uix::paste_clipboard(QString::fromStdString(preset_data_.dump(4)));
    toast(QStringLiteral("gauge json in clipboard"));
}

// Writes the same scaled JPEG an upload would carry to a fixed name in the home folder and returns
// its path. With no picture, as after replace_existing until a file is picked, it returns an empty
// string without a toast.
QString PresetSaveView::save_preview_image() {
    if (picture_.preview_image.isNull()) return {};
    const QImage preview = picture_.create_preview_image();
    if (preview.isNull()) return {};
    const QString path = QDir(QDir::homePath()).filePath(PRESET_IMAGE_EXTRACT_FILENAME);
    // Written beside and put in place whole: a half-written picture never stands under the name.
    QSaveFile file(path);
    const QByteArray jpeg = preview_jpeg(preview);
    QString error;
    // A short write counts as a failure too, as write() returns the number of bytes taken.
    // commit_whole runs after a complete write and returns its error as text, empty on success.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) error = file.errorString();
    else error = commit_whole(file);
    if (!error.isEmpty()) {
        const QString text = QStringLiteral("Error saving preview image: ") + error;
        log_error("PresetSaveView: {}", text.toStdString());
        toast(text);
        return {};
    }
    toast(QStringLiteral("preview image saved to ") + path);
    return path;
}

// ---- managing ----

PresetManageView::PresetManageView(QQuickItem* parent) : BasePresetSaveableView(parent) {}

// Passes a changed client on to the attached list, as the save view does; before attach_list there
// is no list to tell.
void PresetManageView::set_velmor(std::shared_ptr<VelmorAPI> velmor) {
    BasePresetSaveableView::set_velmor(velmor);
    if (list_) list_->set_velmor(velmor_);
}

void PresetManageView::attach_list(SharedPresetsView* list) {
    list_ = list;
    attach_own_presets(list, [this](const VelmorPreset& preset) { edit(preset); });
}

// A fresh PresetPicture drops both picture and path, so a file chosen while editing one preset
// cannot be sent with the next.
void PresetManageView::edit(const VelmorPreset& preset) {
    preset_ = preset;
    picture_ = PresetPicture();
    QPointer<PresetManageView> self(this);
    open_stored_preset(QStringLiteral("Edit"), preset,
                       {{QStringLiteral("CANCEL"), [self] { if (self && self->editor_dialog_) self->editor_dialog_->dismiss(); }},
                        {QStringLiteral("DELETE"), [self] { if (self) self->confirm_delete(); }},
                        {QStringLiteral("SAVE"), [self] { if (self) self->save(); }}});
}

// Changes name, notes, privacy and, if one was picked, the picture. The gauge data goes back as it
// came with the stored preset, since this form does not edit it.
void PresetManageView::save() {
    if (!editor_ || !velmor_ || !preset_) return;
    if (editor_->name().isEmpty()) {
        toast(QStringLiteral("Name is required"));
        return;
    }
    const auto [image_name, image_data] = picture_.create_preview_file(mapping_type_.toStdString(), user_id_text());
    PresetUpdateOptions options;
    options.name = editor_->name().toStdString();
    options.notes = editor_->notes().toStdString();
    options.preset_data = preset_->preset_data.value_or("{}");
    options.private_ = editor_->is_private();
    options.preview_image_name = image_name;
    options.preview_image_data = image_data;
    QPointer<PresetManageView> self(this);
    UpdateCallbacks callbacks;
    // The list is reloaded so it shows the new name and picture, and the editor is then closed. A
    // failed answer closes the editor too but leaves the list as it is.
    callbacks.success_callback = [self](const Json&, const std::string&) {
        if (!self) return;
        self->toast(QStringLiteral("Saved"));
        if (self->list_) self->list_->reload_view();
        if (self->editor_dialog_) self->editor_dialog_->dismiss();
    };
    callbacks.failure_callback = [self](const std::string&, const Json& result, RequestData&) {
        if (!self) return;
        const QString text = QStringLiteral("Error saving: ") + QString::fromStdString(VelmorAPI::extract_api_error(result));
        self->toast(text);
        log_error("{}", text.toStdString());
        if (self->editor_dialog_) self->editor_dialog_->dismiss();
    };
    try {
        velmor_->presets.update(preset_->uri.value_or(""), options, callbacks);
    } catch (const std::exception& e) {
        toast(QStringLiteral("Error saving: ") + QString::fromUtf8(e.what()));
        if (editor_dialog_) editor_dialog_->dismiss();
    }
}

// Asks on top of the open editor and quotes the name as it stands in the form. The question is
// dismissed for either choice; CANCEL returns to the editor with its contents kept.
void PresetManageView::confirm_delete() {
    if (!editor_) return;
    QPointer<PresetManageView> self(this);
    confirm_dialog_ = uix::choice_popup(
        QStringLiteral("Confirm Delete"),
        uix::DialogText(QStringLiteral("Delete ") + editor_->name() + QStringLiteral("?\nThis cannot be undone.")),
        {QStringLiteral("CANCEL"), QStringLiteral("DELETE")},
        [self](uix::ResponsiveDialog* dialog, const QString& choice) {
            if (dialog) dialog->dismiss();
            if (self && choice == QStringLiteral("DELETE")) self->delete_preset();
        },
        window());
}

void PresetManageView::delete_preset() {
    if (!velmor_ || !preset_) return;
    QPointer<PresetManageView> self(this);
    // Closes the question and the editor after success, failure or an exception. The question is
    // normally gone already, so each dialog is tested first.
    auto close_all = [self] {
        if (!self) return;
        if (self->confirm_dialog_) self->confirm_dialog_->dismiss();
        if (self->editor_dialog_) self->editor_dialog_->dismiss();
    };
    DeleteCallbacks callbacks;
    // The view is checked before its members are used, as it may have been closed while the
    // service was working. The list is reloaded so the deleted preset drops out of it.
    callbacks.success_callback = [self, close_all](const std::string&) {
        if (!self) return;
        self->toast(QStringLiteral("Deleted"));
        if (self->list_) self->list_->reload_view();
        close_all();
    };
    callbacks.failure_callback = [self, close_all](const std::string&, const Json& result, RequestData&) {
        if (!self) return;
        const QString text = QStringLiteral("Error deleting: ") + QString::fromStdString(VelmorAPI::extract_api_error(result));
        self->toast(text);
        log_error("{}", text.toStdString());
        close_all();
    };
    // If the request cannot be started, neither callback is relied on: the error is shown and the
    // dialogs are closed here.
    try {
        velmor_->presets.delete_(preset_->uri.value_or(""), callbacks);
    } catch (const std::exception& e) {
        toast(QStringLiteral("Error deleting: ") + QString::fromUtf8(e.what()));
        close_all();
    }
}

}  // namespace velmor::gauges
