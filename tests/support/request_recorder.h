#pragma once
// What the callbacks of one service request saw, for the request tests: every final callback
// counted, whether each ran on the GUI thread, and the failure's type and answer. A test checks
// that a request ends with exactly one final callback with WAIT_FOR_ONE_FINAL(recorder).
#include "service/api/builders.h"

#include <QCoreApplication>
#include <QThread>
#include "support/qtest_lean.h"
#include "support/testkit.h"
#include <optional>
#include <string>
#include <vector>

namespace velmor::testing {

// Lets queued events run so that a stray second callback would show.
inline void settle_queued() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct RequestRecorder {
    int successes = 0;
    std::vector<std::string> failure_types;
    Json failure_result;
    Json failure_extra;
    std::vector<VelmorRedirect> redirects;
    int plain_redirects = 0;
    bool on_gui_thread = true;
    QThread* gui = QThread::currentThread();

    int finals() const {
        return successes + int(failure_types.size()) + int(redirects.size()) + plain_redirects;
    }
    void note() {
        if (QThread::currentThread() != gui) on_gui_thread = false;
    }
    FailureCallback failure() {
        return [this](const std::string& type, const Json& result, RequestData& data) {
            note();
            failure_types.push_back(type);
            failure_result = result;
            failure_extra = data.extra;
        };
    }
    RedirectCallback plain_redirect() {
        return [this](Request&, const Headers&, RequestData&) {
            note();
            ++plain_redirects;
        };
    }
    // Typed callbacks of a get one or a list; the value lands in *value when given.
    template <typename V>
    Callbacks<V> callbacks(std::optional<V>* value = nullptr) {
        Callbacks<V> c;
        c.success_callback = [this, value](const V& v) {
            note();
            ++successes;
            if (value) *value = v;
        };
        c.failure_callback = failure();
        c.redirect_callback = plain_redirect();
        return c;
    }
    CreateCallbacks create() {
        CreateCallbacks c;
        c.redirect_callback = [this](const VelmorRedirect& redirect) {
            note();
            redirects.push_back(redirect);
        };
        c.failure_callback = failure();
        return c;
    }
};

}  // namespace velmor::testing

#define WAIT_FOR_ONE_FINAL(rec)                                \
    do {                                                       \
        QTRY_VERIFY_WITH_TIMEOUT((rec).finals() >= 1, velmor::testing::wait_ms(15000)); \
        velmor::testing::settle_queued();                      \
        QCOMPARE((rec).finals(), 1);                           \
        QVERIFY((rec).on_gui_thread);                          \
    } while (0)
