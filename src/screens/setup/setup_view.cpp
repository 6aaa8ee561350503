/*
 * Runs the wizard as a walk over the steps array in memory: each search starts at index 0 and
 * takes the first step object not marked complete, so moving on means marking the current step and
 * searching again. Next, a page that moves on by itself and Enter all meet in move_on(), which
 * leads through show_next_page() to either switch_to() or end_setup(). The page being left and the
 * new one live side by side until transition_finished(). Once ended_ is set, no further page is
 * shown and no second ending is started.
 */
#include "screens/setup/setup_view.h"

#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace velmor::screens {

namespace {

// Only a JSON true counts: a step with the string "true" or the number 1 is still shown.
bool step_complete(const Json& step) {
    const auto c = step.find("complete");
    return c != step.end() && c->is_boolean() && c->get<bool>();
}

QString step_key(const Json& step) {
    const auto k = step.find("key");
    return k != step.end() && k->is_string() ? QString::fromStdString(k->get<std::string>()) : QString();
}

}  // namespace

SetupView::SetupView(QQuickItem* parent) : SetupViewBase(parent) {
    setFlag(ItemIsFocusScope);
    load_setup_config();
}

SetupView::~SetupView() {
    // keys_ is a member of this object, so the window's key stack must let go of it before it is
    // destroyed.
    unbind_keys();
    if (skip_popup_) skip_popup_->dismiss();
}

void SetupView::set_screen_manager(QQuickItem* manager) {
    if (manager == screen_manager_) return;
    // The old manager's size changes must no longer drive fit_pages(), which now measures the new
    // one.
    if (screen_manager_) disconnect(screen_manager_, nullptr, this, nullptr);
    screen_manager_ = manager;
    if (manager) {
        connect(manager, &QQuickItem::widthChanged, this, &SetupView::fit_pages);
        connect(manager, &QQuickItem::heightChanged, this, &SetupView::fit_pages);
        for (InfoView* page : {previous_page_.data(), current_page_.data()}) {
            if (page) page->setParentItem(manager);
        }
        fit_pages();
    }
    emit screen_managerChanged();
}

void SetupView::load_setup_config() {
    try {
        setup_config_ = read_setup_file();
    } catch (const std::exception& e) {
        log_error("SetupView: Unable to load the setup steps, nothing to set up: {}", e.what());
        setup_config_ = Json::object();
    }
}

void SetupView::init_view() {
    Clock::instance().next_frame(this, [this] {
        // Tested when the frame comes, not when it is requested: by then a second init_view() may
        // have shown a page, or the wizard may have ended.
        if (!current_page_ && !ended_) show_next_page();
    });
}

QQuickItem* SetupView::page_parent() const {
    return screen_manager_ ? screen_manager_.data() : const_cast<SetupView*>(this);
}

void SetupView::fit_pages() {
    QQuickItem* parent = page_parent();
    for (InfoView* page : {previous_page_.data(), current_page_.data()}) {
        if (!page) continue;
        page->setPosition({0, 0});
        page->setSize(parent->size());
    }
}

void SetupView::show_next_page() {
    if (ended_) return;
    // A file that failed to load leaves an empty object here, so it takes this exit and the wizard
    // is not asked to run again.
    auto steps_it = setup_config_.find("steps");
    if (steps_it == setup_config_.end() || !steps_it->is_array()) {
        end_setup(false);
        return;
    }
    Json& steps = *steps_it;
    const int count = static_cast<int>(steps.size());
    for (int i = 0; i < count; ++i) {
        Json& step = steps[static_cast<size_t>(i)];
        if (!step.is_object() || step_complete(step)) continue;
        const QString key = step_key(step);
        InfoView* page = setup_factory(key, qmlEngine(this), page_parent());
        if (!page) {
            log_warning("SetupView: no page for the setup step \"{}\", passed over", key);
            // Marked in setup_config_ itself (steps is a reference), so that later searches, which
            // start at index 0 again, do not try and log this step once more.
            step["complete"] = true;
            continue;
        }
        page->set_settings(settings);
        page->set_velmor_connection(velmor_connection());
        page->set_setup_config(setup_config_);
        // Judged by the position in the array, not by what is left to do: with 4 steps only the
        // page of index 3 is the last.
        page->set_is_last(i == count - 1);
        current_step_ = i;
        // The connections hold the page weakly; page_next() receives nullptr if it is gone and
        // ignores the call.
        QPointer<InfoView> guard(page);
        connect(page, &InfoView::on_next, this, [this, guard] { page_next(guard); });
        connect(page, &InfoView::on_next_by_itself, this, [this, guard] { page_next(guard, true); });
        switch_to(page, key);
        return;
    }
    end_setup(false);
}

void SetupView::switch_to(InfoView* page, const QString& key) {
    // A previous page that is still here means its wipe has not been reported finished. There is
    // room for only one page being left, so the older one goes now; deleteLater() lets any of its
    // handlers still running return first.
    if (previous_page_) {
        previous_page_->setParentItem(nullptr);
        previous_page_->deleteLater();
    }
    if (current_page_) current_page_->leave();
    previous_page_ = current_page_;
    current_page_ = page;
    current_key_ = key;
    page->setParentItem(page_parent());
    fit_pages();
    page->enter();
    emit current_pageChanged();
}

void SetupView::transition_finished() {
    if (!previous_page_) return;
    previous_page_->setParentItem(nullptr);
    previous_page_->deleteLater();
    previous_page_.clear();
}

void SetupView::page_next(InfoView* page, bool by_itself) {
    // A late signal from a page already left does not match current_page_ and is dropped, so it
    // cannot complete the step of the page that followed.
    if (ended_ || !page || page != current_page_) return;
    if (page->next_disabled()) return;
    // One move per page: a click or key meant for the page before (the login page moves on by
    // itself, a double click) lands on this one while it is still wiped in.
    if (!by_itself && page->reveal() < 1.0) return;
    move_on();
}

void SetupView::enter_pressed() {
    if (ended_ || !current_page_) return;
    if (current_page_->claims_enter()) return;
    if (current_page_->reveal() < 1.0) return;
    move_on();
}

void SetupView::move_on() {
    auto steps_it = setup_config_.find("steps");
    // current_step_ is -1 until a page was shown, and set_setup_config() can put a shorter list in
    // place, so the index is checked before it is used.
    if (steps_it != setup_config_.end() && steps_it->is_array() && current_step_ >= 0 &&
        current_step_ < static_cast<int>(steps_it->size())) {
        (*steps_it)[static_cast<size_t>(current_step_)]["complete"] = true;
    }
    show_next_page();
}

void SetupView::skip() {
    guarded([this] { ask_skip(); });
}

void SetupView::ask_skip() {
    if (ended_ || skip_popup_) return;
    // The popup's callback can run after the wizard is gone, so it holds a weak pointer instead of
    // this.
    QPointer<SetupView> self(this);
    uix::ConfirmOptions options;
    options.cancel_text = QStringLiteral("NO THANKS");
    options.confirm_text = QStringLiteral("OK");
    skip_popup_ = uix::confirm_popup(
        QStringLiteral("Skip"), uix::DialogText(QStringLiteral("Continue setup next time?")),
        [self](uix::ResponsiveDialog* dialog, bool answer) {
            if (dialog) dialog->dismiss();
            if (self) self->end_setup(answer);
        },
        options, window());
}

void SetupView::end_setup(bool run_again) {
    if (ended_) return;
    // Set before the popup is dismissed and the preference saved, so that a call coming back in
    // here during those steps returns at once.
    ended_ = true;
    if (skip_popup_) skip_popup_->dismiss();
    if (UserPrefs* prefs = settings ? settings->user_prefs() : nullptr) {
        try {
            prefs->set_pref("setup", "setup_enabled", run_again);
        } catch (const std::exception& e) {
            // A failed save is only logged; the completion below is still scheduled, so the root
            // frame is not left waiting.
            log_error("SetupView: Unable to save the setup preference: {}", e.what());
        }
    }
    complete_event_ = Clock::instance().schedule_once(this, SETUP_COMPLETE_DELAY_SEC, [this] {
        emit on_setup_complete();
    });
}

// ---- Keyboard -------------------------------------------------------------------------------

bool SetupView::Keys::handle_key(QQuickWindow*, QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        view_.skip();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        view_.enter_pressed();
        break;
    default:
        break;
    }
    // The wizard only listens: the key goes on to the window.
    return false;
}

void SetupView::bind_keys(QQuickWindow* window) {
    // The handler is bound to one window at a time. With a null window it stays unbound.
    unbind_keys();
    if (!window) return;
    key_stack_ = uix::WindowKeyStack::of(window);
    key_stack_->bind(&keys_);
}

void SetupView::unbind_keys() {
    if (key_stack_) key_stack_->unbind(&keys_);
    key_stack_.clear();
}

void SetupView::itemChange(ItemChange change, const ItemChangeData& value) {
    SetupViewBase::itemChange(change, value);
    // The scene change carries a null window when the item leaves its window, which takes the key
    // handler off.
    if (change == ItemSceneChange) bind_keys(value.window);
}

void SetupView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    SetupViewBase::geometryChange(new_geometry, old_geometry);
    // With a screen manager the pages follow its size through the connections made in
    // set_screen_manager(); only without one is the wizard itself their parent.
    if (!screen_manager_) fit_pages();
}

// ---- Factory --------------------------------------------------------------------------------

SetupViewBase* SetupWizardFactory::create(QQmlEngine* engine, QQuickItem* parent) {
    SetupView* view =
        uix::make_with_look<SetupView>(engine, QStringLiteral("Velmor.Screens"), QStringLiteral("SetupView"), parent);
    view->setParent(parent);
    view->set_name(QStringLiteral("setup"));
    return view;
}

}  // namespace velmor::screens
