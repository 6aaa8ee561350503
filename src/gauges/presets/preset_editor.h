#pragma once
// Saving and managing presets: the editor form (PresetEditor: picture, name, notes, private),
// the preview picture every saved preset carries (1000 pixels wide, JPEG, base64), the save
// view ("Create New" and "Replace Existing") and the manage view (the user's own presets, each
// opened in an "Edit" dialog with DELETE and SAVE).

#include "core/json.h"
#include "gauges/presets/preset_list.h"
#include "uix/kit/item_grab.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QQuickWindow;

namespace velmor {
class VelmorAPI;
class UserPrefs;
}  // namespace velmor
namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::gauges {

}  // namespace velmor::gauges
#include "gauges/presets/preset_lists_views.h"
namespace velmor::gauges {

inline constexpr int PREVIEW_IMAGE_WIDTH = 1000;
inline constexpr int PREVIEW_IMAGE_QUALITY = 85;
// A picture file larger than this is not read (a preview is a photo or a screenshot).
inline constexpr qint64 MAX_PREVIEW_FILE_BYTES = 32 * 1024 * 1024;

// Whether a chosen file's name ends in png, jpg or jpeg (any case).
bool is_preview_file_name(const QString& path);
// The picture of a chosen file as RGBA; null when it is no readable picture.
QImage load_preview_file(const QString& path);
// A picture scaled to 1000 pixels wide, its height in proportion (rounded down).
QImage scaled_preview(const QImage& image);
// The JPEG of quality 85 a preview is sent as.
QByteArray preview_jpeg(const QImage& preview);
// The upload form: ("preset_{type}_{user}_{seconds}.jpg", base64 of the JPEG of quality 85).
std::pair<std::string, std::string> preview_upload(const QImage& preview, const std::string& mapping_type,
                                                   const std::string& user_id, double now_seconds);

// The preview of a save or manage view: a chosen file, else the captured picture.
struct PresetPicture {
    QImage preview_image;
    QString preview_image_path;
    // A chosen file: false (and nothing changed) when it is no readable picture.
    bool update_preview_image(const QString& path);
    QImage create_preview_image() const;
    // (null, null) without a picture.
    std::pair<std::optional<std::string>, std::optional<std::string>> create_preview_file(
        const std::string& mapping_type, const std::string& user_id) const;
};

class PresetEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY formChanged)
    Q_PROPERTY(QString notes READ notes WRITE set_notes NOTIFY formChanged)
    Q_PROPERTY(bool is_private READ is_private WRITE set_private NOTIFY formChanged)
    // What the picture area shows: the preset's picture, a chosen file or the captured picture.
    Q_PROPERTY(QString preview_source READ preview_source NOTIFY previewChanged)
    Q_PROPERTY(bool name_error READ name_error NOTIFY formChanged)
    Q_PROPERTY(int max_name_chars READ max_name_chars CONSTANT)
    Q_PROPERTY(int max_notes_chars READ max_notes_chars CONSTANT)

public:
    static constexpr int MAX_NAME_CHARS = 50;
    static constexpr int MAX_NOTES_CHARS = 1024;

    explicit PresetEditor(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void set_name(const QString& name);
    QString notes() const { return notes_; }
    void set_notes(const QString& notes);
    bool is_private() const { return private_; }
    void set_private(bool p);
    QString preview_source() const { return preview_source_; }
    bool name_error() const { return name_.isEmpty(); }
    int max_name_chars() const { return MAX_NAME_CHARS; }
    int max_notes_chars() const { return MAX_NOTES_CHARS; }

    // A service preset's picture address, shown through the one picture rule
    // (uix::picture_source); a file the user picks is shown by take_file.
    void set_preview_image_url(const QString& url);
    void set_preview_image(const QImage& image);
    void set_prefs(UserPrefs* prefs) { prefs_ = prefs; }

    // "CHANGE": the file browser, then take_file with the choice.
    Q_INVOKABLE void choose_file();
    // A chosen file (empty: none): checked, remembered in preset_file_dir, shown, reported.
    Q_INVOKABLE void take_file(const QString& path);

    std::function<void(const QString& path)> on_preview_image_selected;
    // The toasts the form shows (tests read them).
    QStringList toasts;

signals:
    void formChanged();
    void previewChanged();

private:
    void toast(const QString& text);

    QString name_;
    QString notes_;
    bool private_ = false;
    QString preview_source_;
    UserPrefs* prefs_ = nullptr;
};

// What the save and manage views share: the API client, the mapping type, the picture.
class BasePresetSaveableView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the save and manage views")
    Q_PROPERTY(QString mapping_type READ mapping_type WRITE set_mapping_type NOTIFY mapping_typeChanged)
    Q_PROPERTY(bool signed_in READ signed_in NOTIFY velmorChanged)

public:
    explicit BasePresetSaveableView(QQuickItem* parent = nullptr);

    QString mapping_type() const { return mapping_type_; }
    void set_mapping_type(const QString& type);
    const std::shared_ptr<VelmorAPI>& velmor() const { return velmor_; }
    virtual void set_velmor(std::shared_ptr<VelmorAPI> velmor);
    bool signed_in() const { return velmor_ != nullptr; }
    void set_prefs(UserPrefs* prefs) { prefs_ = prefs; }
    PresetPicture& picture() { return picture_; }

    Q_INVOKABLE void request_login();
    std::function<void()> on_login_request;
    // The toasts shown, newest last (tests read them).
    QStringList toasts;
    // The editor dialog open now (tests drive it).
    uix::ResponsiveDialog* editor_dialog() const { return editor_dialog_; }
    PresetEditor* editor() const { return editor_; }

signals:
    void mapping_typeChanged();
    void velmorChanged();

protected:
    void toast(const QString& text);
    // An editor in a dialog of title and size, with the given buttons.
    PresetEditor* open_editor(const QString& title, QSizeF size, std::vector<std::pair<QString, std::function<void()>>> buttons);
    // The editor of a stored preset (its name, notes, privacy and picture in the fields), opened.
    void open_stored_preset(const QString& title, const VelmorPreset& preset,
                            std::vector<std::pair<QString, std::function<void()>>> buttons);
    // Sets up a list of the user's own presets of this view's type: a preset picked there goes to
    // on_pick while this view lives, a login request to request_login().
    void attach_own_presets(SharedPresetsView* list, std::function<void(const VelmorPreset&)> on_pick);
    std::string user_id_text() const;

    QString mapping_type_;
    std::shared_ptr<VelmorAPI> velmor_;
    UserPrefs* prefs_ = nullptr;
    PresetPicture picture_;
    QPointer<uix::ResponsiveDialog> editor_dialog_;
    QPointer<PresetEditor> editor_;
};

class PresetSaveView : public velmor::gauges::BasePresetSaveableView {
    Q_OBJECT
    QML_ELEMENT

public:
    static inline const QString PRESET_IMAGE_EXTRACT_FILENAME = QStringLiteral("preset_image.jpg");

    explicit PresetSaveView(QQuickItem* parent = nullptr);

    void set_velmor(std::shared_ptr<VelmorAPI> velmor) override;
    void set_preset_data(Json data) { preset_data_ = std::move(data); }
    const Json& preset_data() const { return preset_data_; }
    // Captures the widget's picture now (the preview of a new preset).
    void set_source_widget(QQuickItem* widget);
    const QImage& captured_image() const { return captured_; }
    void set_captured_image(const QImage& image);

    // The "Replace Existing" tab's list (the look hands it over).
    Q_INVOKABLE void attach_existing(velmor::gauges::SharedPresetsView* list);
    // "NEW": the editor for a new preset.
    Q_INVOKABLE void create_new();
    // The editor for one of the user's presets (a row of "Replace Existing").
    void replace_existing(const VelmorPreset& preset);
    // The editor dialog's SAVE.
    void save();

    // The keys of the window from now until the dialog holding the view closes: Ctrl+Shift+C
    // copies the preset data (JSON, indent 4) to the clipboard, Ctrl+Shift+I writes the preview
    // picture, as it would be sent, to "preset_image.jpg" in the home folder.
    void watch_keys(QQuickWindow* window, uix::ResponsiveDialog* until);
    // What the keys do; true when the key was one of them.
    bool handle_key(int key, Qt::KeyboardModifiers modifiers);
    void copy_preset_data();
    // The path written, or empty when there is no picture or it could not be written (toasted).
    QString save_preview_image();

    std::function<void()> on_dismiss;

private:
    Json preset_data_;
    QImage captured_;
    uix::ItemGrab grab_{this};
    std::optional<VelmorPreset> preset_;
    QPointer<SharedPresetsView> existing_;
    QMetaObject::Connection keys_;
};

class PresetManageView : public velmor::gauges::BasePresetSaveableView {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PresetManageView(QQuickItem* parent = nullptr);

    void set_velmor(std::shared_ptr<VelmorAPI> velmor) override;
    // The look's list of the user's presets.
    Q_INVOKABLE void attach_list(velmor::gauges::SharedPresetsView* list);
    SharedPresetsView* list() const { return list_; }
    // A row was chosen: the "Edit" dialog.
    void edit(const VelmorPreset& preset);
    void save();
    // DELETE: the confirmation, whose DELETE calls delete_preset.
    void confirm_delete();
    void delete_preset();
    uix::ResponsiveDialog* confirm_dialog() const { return confirm_dialog_; }

private:
    QPointer<SharedPresetsView> list_;
    std::optional<VelmorPreset> preset_;
    QPointer<uix::ResponsiveDialog> confirm_dialog_;
};

}  // namespace velmor::gauges
