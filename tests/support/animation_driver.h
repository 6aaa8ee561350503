#pragma once
// Drives Qt's animations by hand: while one exists, animation time moves only through step().

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QPointer>

namespace velmor::testing {

// The driver Qt's animation timer runs on now, or null while it runs on its own timer.
QAnimationDriver* installed_animation_driver();

class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver() {
        // The animation timer takes one driver and refuses the next. The threaded render loop
        // installs its own with the program's first window, so a test of a program that showed a
        // window before would drive nothing: the loop's driver steps aside while this one lives.
        previous_ = installed_animation_driver();
        if (previous_) previous_->uninstall();
        install();
    }
    ~ManualAnimationDriver() override {
        uninstall();
        if (previous_) previous_->install();
    }
    ManualAnimationDriver(const ManualAnimationDriver&) = delete;
    ManualAnimationDriver& operator=(const ManualAnimationDriver&) = delete;

    qint64 elapsed() const override { return elapsed_ms_; }

    // Moves animation time forward in frames of at most 16 ms.
    void step(int ms) {
        // An animation registers with Qt's animation timer through two queued calls: let them
        // run before time moves.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        while (ms > 0) {
            const int d = ms < 16 ? ms : 16;
            elapsed_ms_ += d;
            ms -= d;
            advance();
        }
    }

private:
    qint64 elapsed_ms_ = 0;
    QPointer<QAnimationDriver> previous_;
};

}  // namespace velmor::testing
