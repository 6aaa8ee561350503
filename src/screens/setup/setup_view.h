#pragma once
// The setup wizard: one full-window page per step of resource/setup/setup.json that is not
// complete yet, Next (or Enter) to move on, Skip (or Escape) to stop, and at the end the
// preference setup/setup_enabled (whether the wizard runs at the next start) followed 1.0 s
// later by on_setup_complete, after which the root frame removes the wizard and starts the
// login check.
//
// setup.json: {"steps": [{"key": <page key>, "complete": <bool>}, ...]}. The wizard marks
// steps complete in memory only. A missing or unreadable file counts as a list without steps
// (logged), so the wizard ends at once; a step without "complete" is shown; a step whose key
// names no page is passed over (logged).
//
// The look (SetupView.qml in Velmor.Screens) draws the background, the screen manager that
// wipes from one page to the next, and the Skip button; the C++ type builds the pages into the
// screen manager.

#include "core/clock.h"
#include "core/json.h"
#include "core/property.h"
#include "screens/seams/setup_view_base.h"
#include "screens/setup/info_view.h"
#include "uix/behaviors/esc_key_handler.h"
#include "uix/popup/responsive_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class SetupView : public velmor::screens::SetupViewBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER name_ NOTIFY nameChanged)
    // Set by the look: where the pages go.
    Q_PROPERTY(QQuickItem* screen_manager READ screen_manager WRITE set_screen_manager NOTIFY screen_managerChanged)
    Q_PROPERTY(velmor::screens::InfoView* current_page READ current_page NOTIFY current_pageChanged)
    Q_PROPERTY(QString current_key READ current_key NOTIFY current_pageChanged)

public:
    explicit SetupView(QQuickItem* parent = nullptr);
    ~SetupView() override;

    static constexpr double SETUP_COMPLETE_DELAY_SEC = 1.0;

    QString name() const { return name_; }
    void set_name(const QString& name) { set_property(this, name_, name, &SetupView::nameChanged); }
    QQuickItem* screen_manager() const { return screen_manager_; }
    // Side effect: the pages move into the new manager and follow its size.
    void set_screen_manager(QQuickItem* manager);
    InfoView* current_page() const { return current_page_; }
    QString current_key() const { return current_key_; }

    // The loaded setup.json (read at construction); tests may replace it before init_view().
    const Json& setup_config() const { return setup_config_; }
    void set_setup_config(Json config) { setup_config_ = std::move(config); }
    // Reads base_dir/resource/setup/setup.json into setup_config.
    void load_setup_config();

    // Shows the first page on the next frame.
    void init_view() override;

    // Skip and Escape: asks "Continue setup next time?" (OK: true, NO THANKS: false).
    Q_INVOKABLE void skip();
    // The question while it is open, else nullptr.
    uix::ResponsiveDialog* skip_popup() const { return skip_popup_; }
    // Enter: moves to the next page whatever the state of the Next button (unless the page keeps
    // Enter for a field of its own).
    void enter_pressed();
    // The look's wipe has finished: the page that was left goes away.
    Q_INVOKABLE void transition_finished();

    // True once the wizard has ended (the preference is written; on_setup_complete follows).
    bool ended() const { return ended_; }

signals:
    void nameChanged();
    void screen_managerChanged();
    void current_pageChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    class Keys : public uix::KeyHandler {
    public:
        explicit Keys(SetupView& view) : view_(view) {}
        bool handle_key(QQuickWindow* window, QKeyEvent* event) override;

    private:
        SetupView& view_;
    };

    void ask_skip();
    void show_next_page();
    // by_itself: the page moved on, not the user's input.
    void page_next(InfoView* page, bool by_itself = false);
    void move_on();
    void switch_to(InfoView* page, const QString& key);
    void end_setup(bool run_again);
    void bind_keys(QQuickWindow* window);
    void unbind_keys();
    QQuickItem* page_parent() const;
    void fit_pages();

    QString name_;
    QPointer<QQuickItem> screen_manager_;
    Json setup_config_ = Json::object();
    int current_step_ = -1;
    QString current_key_;
    QPointer<InfoView> current_page_;
    QPointer<InfoView> previous_page_;
    QPointer<uix::ResponsiveDialog> skip_popup_;
    Keys keys_{*this};
    QPointer<uix::WindowKeyStack> key_stack_;
    ClockEventPtr complete_event_;
    bool ended_ = false;
};

// Builds the wizard with its look for the root frame (the frame gives it settings and the
// connection and calls init_view()).
class SetupWizardFactory : public SetupViewFactory {
public:
    SetupViewBase* create(QQmlEngine* engine, QQuickItem* parent) override;
};

}  // namespace velmor::screens
