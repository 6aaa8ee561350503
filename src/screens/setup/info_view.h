#pragma once
// The pages of the setup wizard. Every page is an InfoView: a title, an information text over a
// background image, and a Next button at the bottom right whose release fires on_next. A page
// that differs only in its texts is a QML file over InfoView (IntroSetupView.qml ...
// FinishSetupView.qml) naming its step, whose texts come from resource/setup/setup.json; the
// login page and the preferences page add behaviour and a form, so they are C++ subclasses
// (velmor_login_setup_view.h, preferences_setup_view.h) with looks of their own name.
//
// Looks: InfoView.qml in Velmor.Screens is the plain page; InfoViewBody.qml draws what every
// page shares. setup_factory() builds the page of a step key.

#include "core/json.h"
#include "core/property.h"
#include "core/system_settings.h"
#include "screens/base/velmor_connection.h"
#include "uix/fonts/fonts.h"
#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;

namespace velmor::screens {

class InfoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The step whose texts the page shows: its title, background and information text are read
    // from that step of resource/setup/setup.json when the key is set (the look of a plain page
    // sets it: IntroSetupView.qml is "InfoView { step_key: "intro" }").
    Q_PROPERTY(QString step_key READ step_key WRITE set_step_key NOTIFY step_keyChanged)
    Q_PROPERTY(QString next_text MEMBER next_text_ NOTIFY next_textChanged)
    Q_PROPERTY(QString next_icon MEMBER next_icon_ NOTIFY next_iconChanged)
    // Path of the background image under the base folder ("resource/setup/background_intro.jpg").
    Q_PROPERTY(QString background_source MEMBER background_source_ NOTIFY background_sourceChanged)
    Q_PROPERTY(QString title_text MEMBER title_text_ NOTIFY title_textChanged)
    // Our own markup.
    Q_PROPERTY(QString info_text MEMBER info_text_ NOTIFY info_textChanged)
    // info_text as rich text, for the look.
    Q_PROPERTY(QString info_rich_text READ info_rich_text NOTIFY info_textChanged)
    Q_PROPERTY(bool is_last READ is_last WRITE set_is_last NOTIFY is_lastChanged)
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)
    Q_PROPERTY(velmor::screens::VelmorConnection* velmor_connection MEMBER velmor_connection_ NOTIFY
                   velmor_connectionChanged)
    // The state of the Next button (the look binds the button to them).
    Q_PROPERTY(bool next_disabled READ next_disabled WRITE set_next_disabled NOTIFY next_disabledChanged)
    Q_PROPERTY(bool next_pulsing READ next_pulsing WRITE set_next_pulsing NOTIFY next_pulsingChanged)
    // The share of the page shown while the wizard wipes it in (0 to 1; 1 when settled).
    Q_PROPERTY(qreal reveal MEMBER reveal_ NOTIFY revealChanged)

public:
    explicit InfoView(QQuickItem* parent = nullptr);

    // Glyphs of the icon font: an arrow in a circle, and a check mark.
    static QString next_glyph() { return uix::icon_glyph(QStringLiteral("circle-arrow-right")); }
    static QString done_glyph() { return uix::icon_glyph(QStringLiteral("check")); }

    QString step_key() const { return step_key_; }
    // Side effect: takes the step's texts from the setup file.
    void set_step_key(const QString& key);
    QString next_text() const { return next_text_; }
    QString next_icon() const { return next_icon_; }
    QString background_source() const { return background_source_; }
    QString title_text() const { return title_text_; }
    QString info_text() const { return info_text_; }
    QString info_rich_text() const;
    bool is_last() const { return is_last_; }
    // Side effect: true makes Next read "Done" with a check mark; false "Next" with the arrow.
    void set_is_last(bool last);
    SystemSettings* settings() const { return settings_; }
    // Side effect: the page reads what it needs from the new settings.
    void set_settings(SystemSettings* settings);
    VelmorConnection* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(VelmorConnection* connection) {
        set_property(this, velmor_connection_, connection, &InfoView::velmor_connectionChanged);
    }
    bool next_disabled() const { return next_disabled_; }
    void set_next_disabled(bool disabled) {
        set_property(this, next_disabled_, disabled, &InfoView::next_disabledChanged);
    }
    bool next_pulsing() const { return next_pulsing_; }
    void set_next_pulsing(bool pulsing) { set_property(this, next_pulsing_, pulsing, &InfoView::next_pulsingChanged); }
    qreal reveal() const { return reveal_; }

    // The wizard's loaded setup.json.
    const Json& setup_config() const { return setup_config_; }
    void set_setup_config(const Json& config) { setup_config_ = config; }
    // The step object with that key in setup_config, or nullopt.
    std::optional<Json> get_setup_step(const QString& key) const;

    // The wizard shows the page (before the transition) and takes it away.
    void enter();
    void leave();
    bool shown() const { return shown_; }

    // Whether the page keeps Enter for itself at this moment (a field of its own acts on it), so
    // the wizard does not move on.
    virtual bool claims_enter() const { return false; }

    // The Next button was released: fires on_next.
    Q_INVOKABLE void next_released();
    // The page moves on by itself (not the user's input): fires on_next_by_itself.
    void move_on_by_itself();
    // A tap on a reference in the information text; does nothing (an override that can throw
    // runs through guarded()).
    Q_INVOKABLE virtual void on_info_ref(const QString& ref) { Q_UNUSED(ref); }

    // A 600 x 200 dp modal view with the centred message over the page's window; it closes
    // after 2.0 s and calls callback 0.25 s later.
    uix::ResponsiveDialog* info_popup(const QString& message, std::function<void()> callback);

signals:
    // The user asked to move on (Next, Enter): the wizard takes it once the page is wiped in.
    void on_next();
    // The page itself moves on.
    void on_next_by_itself();

    void step_keyChanged();
    void next_textChanged();
    void next_iconChanged();
    void background_sourceChanged();
    void title_textChanged();
    void info_textChanged();
    void is_lastChanged();
    void settingsChanged();
    void velmor_connectionChanged();
    void next_disabledChanged();
    void next_pulsingChanged();
    void revealChanged();

protected:
    // Whether Next pulses when the page is entered.
    virtual bool pulses_on_enter() const { return true; }
    // Hooks: after the page was entered / left, after settings were given.
    virtual void handle_enter() {}
    virtual void handle_leave() {}
    virtual void settings_given() {}

    void set_texts(const QString& title, const QString& background_file, const QString& info);

private:
    QString step_key_;
    QString next_text_ = QStringLiteral("Next");
    QString next_icon_ = next_glyph();
    QString background_source_;
    QString title_text_;
    QString info_text_;
    bool is_last_ = false;
    QPointer<SystemSettings> settings_;
    QPointer<VelmorConnection> velmor_connection_;
    bool next_disabled_ = false;
    bool next_pulsing_ = false;
    qreal reveal_ = 1.0;
    bool shown_ = false;
    Json setup_config_ = Json::object();
};

// Reads base_dir/resource/setup/setup.json: the steps of the wizard and the texts of its pages
// ({"steps": [{"key", "complete", "title", "background", "info"}, ...]}). Throws IOError or
// ValueError.
Json read_setup_file();

// The type name of the page of a step key ("IntroSetupView" for "intro"); empty for any other
// key.
QString setup_page_class(const QString& key);

// Builds a new page for a step key, or nullptr for any other key. With an engine the page is
// built with its look from Velmor.Screens (parent_item its visual and object parent); without
// one, the bare C++ type (an InfoView given the step key for the pages that are only a look).
InfoView* setup_factory(const QString& key, QQmlEngine* engine = nullptr, QQuickItem* parent_item = nullptr);

}  // namespace velmor::screens
