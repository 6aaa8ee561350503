#pragma once
// The form of the "Edit public profile" dialog: avatar, profile picture, username, name,
// description, the permalink and up to MAX_LINKS links, saved to the service.
//
// The home screen owns the dialog: it hands the editor the user record, the address to save to
// and the connection, calls reset_popup_data at every opening and passes both answers of the
// dialog to update_user_data.

#include "core/property.h"
#include "core/system_settings.h"
#include "screens/lists/record_fields.h"
#include "screens/base/velmor_connection.h"
#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::screens {

class UserProfileEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant user READ user WRITE set_user NOTIFY userChanged)
    Q_PROPERTY(QString user_uri MEMBER user_uri_ NOTIFY user_uriChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY velmor_connectionChanged)
    Q_PROPERTY(velmor::SystemSettings* settings MEMBER settings_ NOTIFY settingsChanged)
    Q_PROPERTY(QString popup_state MEMBER popup_state_ NOTIFY popup_stateChanged)
    Q_PROPERTY(QString username READ username WRITE set_username NOTIFY formChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY formChanged)
    Q_PROPERTY(QString description MEMBER description_ NOTIFY formChanged)
    Q_PROPERTY(QString permalink READ permalink NOTIFY formChanged)
    Q_PROPERTY(QString permalink_url READ permalink_url NOTIFY formChanged)
    Q_PROPERTY(bool permalink_readonly READ permalink_readonly NOTIFY formChanged)
    Q_PROPERTY(QStringList links READ links NOTIFY linksChanged)
    // The link fields: how many there are (rebuilt when it changes) and which show an error.
    Q_PROPERTY(int link_field_count READ link_field_count NOTIFY link_fieldsChanged)
    Q_PROPERTY(QVariantList link_errors READ link_errors NOTIFY link_errorsChanged)
    Q_PROPERTY(bool can_add_link READ can_add_link NOTIFY linksChanged)
    Q_PROPERTY(QString avatar_image_url READ avatar_image_url NOTIFY imagesChanged)
    Q_PROPERTY(QString profile_image_url READ profile_image_url NOTIFY imagesChanged)
    Q_PROPERTY(QUrl avatar_image_source READ avatar_image_source NOTIFY imagesChanged)
    Q_PROPERTY(QUrl profile_image_source READ profile_image_source NOTIFY imagesChanged)
    Q_PROPERTY(QString avatar_name READ avatar_name NOTIFY imagesChanged)
    Q_PROPERTY(QString profile_image_name READ profile_image_name NOTIFY imagesChanged)

public:
    static constexpr int MAX_LINKS = 3;
    static constexpr int MAX_FILE_SIZE = 25;
    static constexpr int THUMBNAIL_SIZE_MEDIUM = 500;
    static constexpr int THUMBNAIL_SIZE_LARGE = 1000;
    static constexpr int THUMBNAIL_QUALITY = 90;
    enum class Picture { Avatar, Profile };

    explicit UserProfileEditor(QQuickItem* parent = nullptr);

    // What the home screen hands over at each opening.
    void set_user_uri(const QString& uri) { set_property(this, user_uri_, uri, &UserProfileEditor::user_uriChanged); }
    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &UserProfileEditor::velmor_connectionChanged);
    }
    void set_settings(SystemSettings* settings) {
        set_property(this, settings_, settings, &UserProfileEditor::settingsChanged);
    }
    void set_popup_state(const QString& state) {
        set_property(this, popup_state_, state, &UserProfileEditor::popup_stateChanged);
    }

    QVariant user() const;
    void set_user(const QVariant& user);
    void set_user_record(const VelmorUser& user);
    QString username() const { return username_; }
    // Typed into the username field; a read-only permalink follows it.
    void set_username(const QString& username);
    QString permalink() const { return permalink_; }
    QString permalink_url() const;
    bool permalink_readonly() const { return permalink_readonly_; }
    QStringList links() const { return links_; }
    int link_field_count() const { return int(field_texts_.size()); }
    QVariantList link_errors() const;
    bool can_add_link() const { return links_.size() < MAX_LINKS; }
    // The text a link field shows ("http://" for an empty link when the fields were built).
    Q_INVOKABLE QString link_field_text(int index) const;
    QString avatar_image_url() const { return avatar_image_url_; }
    QString profile_image_url() const { return profile_image_url_; }
    QUrl avatar_image_source() const;
    QUrl profile_image_source() const;
    QString avatar_name() const { return avatar_name_; }
    QString profile_image_name() const { return profile_image_name_; }
    std::optional<QString> avatar_image_encoded() const { return avatar_image_encoded_; }
    std::optional<QString> profile_image_encoded() const { return profile_image_encoded_; }

    // Fills the form from the user (nothing without one) and forgets newly picked pictures.
    Q_INVOKABLE void reset_popup_data();
    // OK (answer true) saves; CANCEL closes. dialog is the dialog to close.
    Q_INVOKABLE void update_user_data(velmor::uix::ResponsiveDialogBase* dialog, bool answer);

    // "Add Link"; a field's close button; a field's text changed or its focus moved. check_link
    // answers whether the text was stored (a refused one puts the field in its error state).
    Q_INVOKABLE void add_link();
    Q_INVOKABLE void remove_link(int index);
    Q_INVOKABLE bool check_link(int index, const QString& text);
    // The links the save sends.
    QStringList saved_links() const;

    // A picked picture file; true when it was taken.
    bool pick_image(Picture picture, const QString& path);
    Q_INVOKABLE void open_avatar_chooser() { open_chooser(Picture::Avatar); }
    Q_INVOKABLE void open_profile_image_chooser() { open_chooser(Picture::Profile); }
    Q_INVOKABLE void copy_permalink();

signals:
    void userChanged();
    void user_uriChanged();
    void velmor_connectionChanged();
    void settingsChanged();
    void popup_stateChanged();
    void formChanged();
    void linksChanged();
    void link_fieldsChanged();
    void link_errorsChanged();
    void imagesChanged();
    void on_user_updated();

private:
    void fill_from_user();
    void rebuild_link_fields();
    void set_permalink_from(const QString& text);
    void close_dialog(uix::ResponsiveDialogBase* dialog);
    void open_chooser(Picture picture);
    UserPrefs* prefs() const;

    std::optional<VelmorUser> user_;
    bool user_loaded_ = false;
    QString user_uri_;
    QPointer<VelmorConnection> velmor_connection_;
    QPointer<SystemSettings> settings_;
    QString popup_state_ = QStringLiteral("closed");
    QString username_;
    QString name_;
    QString description_;
    QString permalink_;
    bool permalink_readonly_ = true;
    QStringList links_;
    QStringList field_texts_;
    QList<bool> field_errors_;
    QString avatar_image_url_;
    QString profile_image_url_;
    QString avatar_name_;
    QString profile_image_name_;
    std::optional<QString> avatar_image_encoded_;
    std::optional<QString> profile_image_encoded_;
};

}  // namespace velmor::screens
