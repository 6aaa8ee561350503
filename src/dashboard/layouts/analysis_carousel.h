#pragma once
// The carousel that holds the dashboard's pages as slides. Pages change only through
// load_slide(), which slides the given page in beside the current one, forwards ("next") or
// backwards; swiping is off while swipe_enabled is false (the dashboard keeps it so), and the
// carousel never takes a touch for itself: touches go to the shown page. A page of a fixed
// aspect ratio is letterboxed in its slide's place.

#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmor::dashboard {

class AnalysisCarousel : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool swipe_enabled READ swipe_enabled WRITE set_swipe_enabled NOTIFY swipe_enabledChanged)
    Q_PROPERTY(double swipe_distance READ swipe_distance NOTIFY swipe_enabledChanged)
    Q_PROPERTY(int swipe_timeout READ swipe_timeout NOTIFY swipe_enabledChanged)
    Q_PROPERTY(bool loop READ loop WRITE set_loop NOTIFY loopChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QQuickItem* current_slide READ current_slide NOTIFY indexChanged)
    Q_PROPERTY(double _progress READ progress WRITE set_progress NOTIFY _progressChanged)

public:
    static constexpr int kSlideMs = 60;

    explicit AnalysisCarousel(QQuickItem* parent = nullptr);

    bool swipe_enabled() const { return swipe_enabled_; }
    void set_swipe_enabled(bool on);
    double swipe_distance() const { return swipe_enabled_ ? 20 : 10000000; }
    int swipe_timeout() const { return swipe_enabled_ ? 200 : 0; }
    bool loop() const { return loop_; }
    void set_loop(bool on) {
        if (loop_ == on) return;
        loop_ = on;
        emit loopChanged();
    }
    int index() const { return index_; }
    QQuickItem* current_slide() const;
    const std::vector<QPointer<QQuickItem>>& slides() const { return slides_; }
    double progress() const { return progress_; }
    void set_progress(double p);
    bool animating() const { return target_ >= 0; }

    Q_INVOKABLE void add_widget(QQuickItem* slide);
    Q_INVOKABLE void remove_widget(QQuickItem* slide);
    // Slides to slide ("next": forwards; anything else: backwards); nothing when either the
    // current or the given slide is not held, or they are the same.
    Q_INVOKABLE void load_slide(QQuickItem* slide, const QString& mode = QStringLiteral("next"));
    // Ends a running slide at once (tests, and a new load_slide during one).
    void finish_slide();

signals:
    void on_slide_loaded(int index);
    void swipe_enabledChanged();
    void loopChanged();
    void indexChanged();
    void _progressChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    int position_of(const QQuickItem* slide) const;
    void set_index(int index);
    void place_slides();

    std::vector<QPointer<QQuickItem>> slides_;
    bool swipe_enabled_ = false;
    bool loop_ = false;
    int index_ = -1;
    int target_ = -1;
    int direction_ = 1;
    double progress_ = 0;
    QPointer<QPropertyAnimation> animation_;
};

}  // namespace velmor::dashboard
