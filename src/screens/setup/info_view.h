#pragma once
// The pages of the setup wizard. Every page is an InfoView: a title, an information text over a
// background image, and a Next button at the bottom right whose release fires on_next. The
// subclasses fill in their texts and decide whether Next pulses when the page is entered; the
// login page and the preferences page add a form (velmor_login_setup_view.h, preferences_setup_view.h).
//
// Looks: InfoView.qml draws the common page (InfoViewBody.qml); each subclass has a look of its
// own name in Velmor.Screens. setup_factory() builds the page of a step key.

#include "core/json.h"
#include "core/system_settings.h"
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
    Q_PROPERTY(QString next_text READ next_text WRITE set_next_text NOTIFY next_textChanged)
    Q_PROPERTY(QString next_icon READ next_icon WRITE set_next_icon NOTIFY next_iconChanged)
    // Path of the background image under the base folder ("resource/setup/background_intro.jpg").
    Q_PROPERTY(QString background_source READ background_source WRITE set_background_source NOTIFY
                   background_sourceChanged)
    Q_PROPERTY(QString title_text READ title_text WRITE set_title_text NOTIFY title_textChanged)
    // Our own markup.
    Q_PROPERTY(QString info_text READ info_text WRITE set_info_text NOTIFY info_textChanged)
    // info_text as rich text, for the look.
    Q_PROPERTY(QString info_rich_text READ info_rich_text NOTIFY info_textChanged)
    Q_PROPERTY(bool is_last READ is_last WRITE set_is_last NOTIFY is_lastChanged)
    Q_PROPERTY(velmor::SystemSettings* settings READ settings WRITE set_settings NOTIFY settingsChanged)
    Q_PROPERTY(QObject* velmor_connection READ velmor_connection WRITE set_velmor_connection NOTIFY
                   velmor_connectionChanged)
    // The state of the Next button (the look binds the button to them).
    Q_PROPERTY(bool next_disabled READ next_disabled WRITE set_next_disabled NOTIFY next_disabledChanged)
    Q_PROPERTY(bool next_pulsing READ next_pulsing WRITE set_next_pulsing NOTIFY next_pulsingChanged)
    // The share of the page shown while the wizard wipes it in (0 to 1; 1 when settled).
    Q_PROPERTY(qreal reveal READ reveal WRITE set_reveal NOTIFY revealChanged)

public:
    explicit InfoView(QQuickItem* parent = nullptr);

    // Glyphs of the icon font: an arrow in a circle, and a check mark.
    static QString next_glyph() { return QString(QChar(0xF0A9)); }
    static QString done_glyph() { return QString(QChar(0xF00C)); }

    QString next_text() const { return next_text_; }
    void set_next_text(const QString& text);
    QString next_icon() const { return next_icon_; }
    void set_next_icon(const QString& icon);
    QString background_source() const { return background_source_; }
    void set_background_source(const QString& source);
    QString title_text() const { return title_text_; }
    void set_title_text(const QString& text);
    QString info_text() const { return info_text_; }
    void set_info_text(const QString& text);
    QString info_rich_text() const;
    bool is_last() const { return is_last_; }
    // true: Next reads "Done" with a check mark; false: "Next" with the arrow.
    void set_is_last(bool last);
    SystemSettings* settings() const { return settings_; }
    void set_settings(SystemSettings* settings);
    QObject* velmor_connection() const { return velmor_connection_; }
    void set_velmor_connection(QObject* connection);
    bool next_disabled() const { return next_disabled_; }
    void set_next_disabled(bool disabled);
    bool next_pulsing() const { return next_pulsing_; }
    void set_next_pulsing(bool pulsing);
    qreal reveal() const { return reveal_; }
    void set_reveal(qreal reveal);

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
    // A tap on a reference in the information text; does nothing.
    Q_INVOKABLE virtual void on_info_ref(const QString& ref) { Q_UNUSED(ref); }

    // A 600 x 200 dp modal view with the centred message over the page's window; it closes
    // after 2.0 s and calls callback 0.25 s later.
    uix::ResponsiveDialog* info_popup(const QString& message, std::function<void()> callback);

signals:
    void on_next();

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
    QString next_text_ = QStringLiteral("Next");
    QString next_icon_ = next_glyph();
    QString background_source_;
    QString title_text_;
    QString info_text_;
    bool is_last_ = false;
    QPointer<SystemSettings> settings_;
    QPointer<QObject> velmor_connection_;
    bool next_disabled_ = false;
    bool next_pulsing_ = false;
    qreal reveal_ = 1.0;
    bool shown_ = false;
    Json setup_config_ = Json::object();
};

// The plain pages: texts only.

class IntroSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit IntroSetupView(QQuickItem* parent = nullptr);
};

class ForRacersSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ForRacersSetupView(QQuickItem* parent = nullptr);
};

class ForPitCrewSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ForPitCrewSetupView(QQuickItem* parent = nullptr);
};

class ForRaceCoachesSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ForRaceCoachesSetupView(QQuickItem* parent = nullptr);
};

class ForFansSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ForFansSetupView(QQuickItem* parent = nullptr);
};

class TourSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TourSetupView(QQuickItem* parent = nullptr);
};

class EventsSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit EventsSetupView(QQuickItem* parent = nullptr);
};

class TracksSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TracksSetupView(QQuickItem* parent = nullptr);
};

class DashboardSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit DashboardSetupView(QQuickItem* parent = nullptr);
};

class FinishSetupView : public InfoView {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FinishSetupView(QQuickItem* parent = nullptr);
};

// The class name of the page of a step key ("IntroSetupView" for "intro"); empty for any other
// key.
QString setup_page_class(const QString& key);

// Builds a new page for a step key, or nullptr for any other key. With an engine the page is
// built with its look from Velmor.Screens (parent_item its visual and object parent); without
// one, the bare C++ type.
InfoView* setup_factory(const QString& key, QQmlEngine* engine = nullptr, QQuickItem* parent_item = nullptr);

}  // namespace velmor::screens
