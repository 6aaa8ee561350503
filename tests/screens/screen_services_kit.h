#pragma once
// What the screen tests give a screen or a list against the test's service (include where the
// screens layer is linked): the track catalogue and the connection over a data folder of their
// own, the test whose cases are given them anew on each form, an event looked up by its title, and
// a window for a screen's pictures.
#include "screens/base/velmor_connection.h"
#include "service/api/requests_events.h"
#include "service/tracks/track_manager.h"
#include "support/animation_driver.h"
#include "support/look_window.h"
#include "support/service/service_test.h"
#include "support/testkit.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

namespace velmor::testing {

// A data folder of its own, the track catalogue over it (without the shipped tracks) and the
// connection of the account (made in that order, gone in the other).
struct ScreenServices {
    TempDir dir;
    TrackManager tracks;
    screens::VelmorConnection connection;

    explicit ScreenServices(const TokenHolderPtr& token, const VelmorAccount& account = {})
        : tracks(dir.path(), QString(), token), connection(token, nullptr, account, nullptr) {}
};

// The event of that title in the list at `endpoint` as the service answers it; none when the
// answer does not come within `wait` ms.
inline std::optional<VelmorEvent> listed_event(const TokenHolderPtr& token, const std::string& endpoint,
                                               const std::string& title, int wait) {
    std::optional<VelmorEvent> found;
    EventsListOptions options;
    options.endpoint = endpoint;
    make_events_get(token, options, {.success_callback = [&](const VelmorPagedResponse<VelmorEvent>& page) {
                        for (const auto& e : page.payload)
                            if (e.title == title) found = e;
                    }});
    (void)QTest::qWaitFor([&] { return found.has_value(); }, wait);
    return found;
}

// A ServiceTest whose cases run on both forms (backend_rows() in initTestCase_data()), each with
// the services made anew for it.
class ScreenServiceTest : public ServiceTest {
protected:
    std::unique_ptr<ScreenServices> services_;

    // For init(): the row's form prepared (prepare_service_on_row()) and the services made anew.
    void prepare_screen_services() {
        prepare_service_on_row();
        services_ = std::make_unique<ScreenServices>(token_);
    }
    // For cleanupTestCase(): the services go before the service.
    void stop_screen_service() {
        services_.reset();
        stop_service();
    }
};

// A screen's pictures: its services, the animation driver the pictures settle on, and a window
// like the application's with `body` built in it from Velmor.Screens.
struct ScreenShots {
    ScreenServices services;
    ManualAnimationDriver driver;
    std::unique_ptr<LookWindow> w;

    ScreenShots(const TokenHolderPtr& token, QSize size, const QByteArray& body)
        : services(token), w(LookWindow::material(size, body, "import Velmor.Screens")) {}
    // False when the window does not build or never shows.
    [[nodiscard]] bool shown() const { return w->get() && w->exposed(); }
    // The window's object of that type and name, or null.
    template <typename T>
    T* find(const char* name) const {
        return w->get()->findChild<T*>(name);
    }
};

}  // namespace velmor::testing
