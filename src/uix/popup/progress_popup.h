#pragma once
// The content of progress_popup: a message over a progress bar from 0 to 100. The first time
// the progress reaches 100 it says so (progress_completed), once.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class ProgressPopup : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString msg MEMBER msg_ NOTIFY msgChanged)
    // The message is our own markup (rich text) rather than plain text.
    Q_PROPERTY(bool rich MEMBER rich_ NOTIFY msgChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

public:
    explicit ProgressPopup(QQuickItem* parent = nullptr);

    qreal progress() const { return progress_; }
    // Sets the progress (0 to 100, clamped).
    Q_INVOKABLE void update_progress(qreal progress);

signals:
    void progress_completed();
    void msgChanged();
    void progressChanged();

private:
    QString msg_;
    bool rich_ = false;
    qreal progress_ = 0;
    bool completed_ = false;
};

}  // namespace velmor::uix
