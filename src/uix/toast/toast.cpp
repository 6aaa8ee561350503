/*
 * Fades one message per window in and out, with a single timer between the two. toast() brings the
 * call to the GUI thread, window_toast() finds or makes the window's item, and show_text() fills
 * it, starts the fade-in and books hide(). shown_ stays true through the fade-out and drops only
 * when that animation ends.
 */
#include "uix/toast/toast.h"

#include "core/property.h"
#include "uix/anim/animation.h"
#include "uix/text/markup.h"
#include "core/log.h"
#include "core/threading.h"
#include "uix/host/window_host.h"
#include "uix/popup/responsive_dialog.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>
#include <algorithm>
#include <vector>

namespace velmor::uix {

namespace {
constexpr const char* kToastName = "velmor_window_toast";
}

Toast::Toast(QQuickItem* parent) : QQuickItem(parent) {}

Toast::~Toast() {
    // The pending callback captures this, so it must not outlive the item.
    if (hide_event_) hide_event_->cancel();
}

void Toast::set_progress(qreal p) { set_property(this, progress_, p, &Toast::_progressChanged); }

void Toast::set_shown(bool shown) { set_property(this, shown_, shown, &Toast::shownChanged); }

void Toast::update_button_rows() {
    std::vector<std::pair<qreal, qreal>> rows;
    QQuickWindow* w = window();
    if (w && w->contentItem()) {
        for (ResponsiveDialog* dialog : w->contentItem()->findChildren<ResponsiveDialog*>()) {
            QQuickItem* row = dialog->button_row();
            if (!dialog->is_open() || !row || !row->isVisible() || row->height() <= 0) continue;
            const QRectF r = mapRectFromItem(row, QRectF(0, 0, row->width(), row->height()));
            rows.emplace_back(r.top(), r.bottom());
        }
    }
    // Item y grows downward, so the largest bottom is the lowest row: bottoms 400 and 700 come out
    // as 700, 400.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QVariantList out;
    for (const auto& [top, bottom] : rows)
        out << QVariantMap{{QStringLiteral("top"), top}, {QStringLiteral("bottom"), bottom}};
    if (out != button_rows_) {
        button_rows_ = out;
        emit button_rowsChanged();
    }
}

void Toast::show_text(const QString& message, double duration_s) {
    guarded([&] {
        update_button_rows();
        const QString text = shown_text(message);
        if (text != text_) {
            text_ = text;
            emit textChanged();
        }
        set_shown(true);
        animate(1.0, kFadeInMs);
        if (hide_event_) hide_event_->cancel();
        // The time counts from this call, fade-in included; zero or a negative duration gives
        // kDefaultDuration. The callback drops its own event first, so that hide() does not cancel
        // the one being run.
        hide_event_ = Clock::instance().schedule_once(this, duration_s > 0 ? duration_s : kDefaultDuration, [this] {
            hide_event_.reset();
            hide();
        });
    }, "Toast");
}

void Toast::hide() {
    guarded([&] {
        if (hide_event_) {
            hide_event_->cancel();
            hide_event_.reset();
        }
        if (!shown_) return;
        animate(0.0, kFadeOutMs);
    }, "Toast");
}

void Toast::animate(qreal to, int ms) {
    std::function<void()> done;
    // Only a fade to 0 has an end step; a fade to 1 passes an empty function, which leaves shown_
    // set.
    if (to < 0.5) done = [this] { set_shown(false); };
    restart_animation(animation_, this, "_progress", to, ms, QEasingCurve::Linear, std::move(done));
}

Toast* window_toast(QQuickWindow* window) {
    if (!window) return nullptr;
    if (auto* found = window->findChild<Toast*>(QLatin1String(kToastName), Qt::FindDirectChildrenOnly)) return found;
    auto* t = qobject_cast<Toast*>(create_in_window(window, QStringLiteral("Toast")));
    if (!t) {
        log_error("Toast: cannot make the toast of the window");
        return nullptr;
    }
    // The name and the direct parent are what findChild above looks for; without either, each call
    // would make another toast.
    t->setObjectName(QLatin1String(kToastName));
    t->setParent(window);
    return t;
}

void toast(const QString& text, double duration_s, QQuickWindow* window) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QPointer<QQuickWindow> w(window);
        // Tells a null window, meaning the current one, from a window destroyed while the call
        // waited: the latter drops the message instead of showing it over another window.
        const bool given = window != nullptr;
        post_to_gui(app, [text, duration_s, w, given] {
            if (given && !w) return;
            toast(text, duration_s, w.data());
        });
        return;
    }
    if (!window) window = current_window();
    if (!window) {
        log_warning("Toast: no window to show \"{}\"", text);
        return;
    }
    if (Toast* t = window_toast(window)) t->show_text(text, duration_s);
}

}  // namespace velmor::uix
