#pragma once
// The pictures of screens against the devservice on the REST form, as a test class: the service
// started once for the program (the whole test skips without VELMOR_SHOTS_DIR), the demo data
// anew and the application registered before each case. The programs whose tests derive from it
// name this header among their sources, so that its slots are compiled with them.
#include "support/service/service_shots.h"

#include <QObject>

namespace velmor::testing {

class ScreenShotsCase : public QObject, public ServiceShotsTest {
    Q_OBJECT

protected:
    // What a test adds to the start of its pictures, once the service runs.
    virtual void begin() {}

private slots:
    void initTestCase() {
        if (!begin_shots()) QSKIP("VELMOR_SHOTS_DIR is not set");
        begin();
    }
    void cleanupTestCase() { end_shots(); }
    void init() { prepare_rest_shots(); }
};

}  // namespace velmor::testing
