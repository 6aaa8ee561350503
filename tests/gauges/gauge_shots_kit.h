#pragma once
// The gauges' screenshot sheets: gauges made by type in a window like the application's
// (1280 x 760) on a fake clock, and the window shot into VELMOR_SHOTS_DIR (support/shots.h).
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"

#include "support/fake_clock.h"
#include "support/look_window.h"
#include "support/shots.h"
#include "support/testkit.h"

#include <QRectF>
#include <QString>
#include <QTest>
#include <memory>
#include <string>

namespace velmor::testing {

struct GaugeShotSheet {
    FakeClock clock;  // first made, last gone: the gauges' events live in it
    std::unique_ptr<LookWindow> w = LookWindow::material({1280, 760});
    gauges::DashboardColorSequence colors;
    gauges::DashboardState state;

    // A gauge of the type with that configuration at `where`, given `alerts` for its alert
    // colours (the sheet's own state when null); null when the type makes none.
    gauges::BaseGauge* add(const std::string& type, const Json& config, QRectF where,
                           gauges::DashboardState* alerts = nullptr) {
        gauges::BaseGauge* g = gauges::gauge_factory_create(
            type, {.engine = &w->engine, .dashboard_state = alerts ? alerts : &state, .color_sequence = &colors},
            w->content());
        if (!g) return nullptr;
        g->setPosition(where.topLeft());
        g->setSize(where.size());
        g->set_gauge_config(gauges::make_gauge_config(config));
        return g;
    }
    // A second of the clock gone by, the window shown and drawn, and saved as <dir>/<name>.png.
    bool shoot(const QString& name) {
        clock.advance(1);
        if (!w->exposed()) return false;
        QTest::qWait(wait_ms(50));
        return save_shot(w->get(), shots_dir(), name);
    }
};

}  // namespace velmor::testing
