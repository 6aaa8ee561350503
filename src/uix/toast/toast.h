#pragma once
// Short messages at the bottom of the window ("Copied to clipboard"), over everything else,
// hiding themselves after a short time. One at a time per window: a new message replaces the one
// shown and starts its time over. Shown while a dialog is open, a message whose place would cover
// the dialog's buttons goes above them, so that it never hides CANCEL or OK.
//
//   uix::toast("Copied to clipboard");

#include "core/clock.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace velmor::uix {

class Toast : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // Whether a message is up (from show_text until it has been hidden).
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // The fade, 0 (hidden) to 1.
    Q_PROPERTY(qreal _progress READ progress WRITE set_progress NOTIFY _progressChanged)
    // The button rows of the dialogs open when the message was shown, {"top", "bottom"} in the
    // toast's own coordinates, lowest first: the message keeps clear of them.
    Q_PROPERTY(QVariantList button_rows READ button_rows NOTIFY button_rowsChanged)

public:
    explicit Toast(QQuickItem* parent = nullptr);
    ~Toast() override;

    static constexpr double kDefaultDuration = 2.5;
    static constexpr int kFadeInMs = 150;
    static constexpr int kFadeOutMs = 300;

    QString text() const { return text_; }
    bool shown() const { return shown_; }
    qreal progress() const { return progress_; }
    void set_progress(qreal p);
    QVariantList button_rows() const { return button_rows_; }

    // Shows text (plain text, never markup; cut as shown_text cuts) for duration_s seconds,
    // replacing what is shown.
    Q_INVOKABLE void show_text(const QString& text, double duration_s = kDefaultDuration);
    // Fades the message out now.
    Q_INVOKABLE void hide();

signals:
    void textChanged();
    void shownChanged();
    void _progressChanged();
    void button_rowsChanged();

private:
    void animate(qreal to, int ms);
    void set_shown(bool shown);
    void update_button_rows();

    QString text_;
    bool shown_ = false;
    qreal progress_ = 0;
    QVariantList button_rows_;
    QPointer<QPropertyAnimation> animation_;
    ClockEventPtr hide_event_;
};

// The window's toast, made on first use (nullptr, logged, when it cannot be made).
Toast* window_toast(QQuickWindow* window);

// Shows text as a toast over window (nullptr: the current window). Call it on the GUI thread;
// from another thread the call is passed to the GUI thread.
void toast(const QString& text, double duration_s = Toast::kDefaultDuration, QQuickWindow* window = nullptr);

}  // namespace velmor::uix
