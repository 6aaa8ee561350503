#pragma once
// Drives Qt's animations by hand: while one exists, animation time moves only through step().

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace velmor::testing {

class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }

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
};

}  // namespace velmor::testing
