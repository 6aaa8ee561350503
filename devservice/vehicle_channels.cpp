/*
 * Lists the demo car's sensor channels and computes a row of their values from the driving inputs.
 * The two sides are tied by position alone: sample writes its values in the order in which
 * vehicle_channels lists them, so a channel added, moved or removed in one must change in the
 * other. VehicleModel keeps temperatures, fuel and heart rate between calls and moves them on by
 * the time passed, so one model needs its samples in time order.
 */
#include "devservice/vehicle_channels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmor::dev {

namespace {

// sample relies on this order: indexes 0 and 2 are the left side, 0 and 1 the front.
const char* const CORNERS[4] = {"LF", "RF", "LR", "RR"};

double approach(double value, double target, double rate, double dt) {
    return value + (target - value) * (1.0 - std::exp(-rate * dt));
}

}  // namespace

const std::vector<VehicleChannel>& vehicle_channels() {
    static const std::vector<VehicleChannel> channels = [] {
        std::vector<VehicleChannel> out;
        for (const char* c : CORNERS)
            for (int z = 1; z <= 4; ++z) out.push_back({std::string("TireTmp") + c + std::to_string(z), "C", 0, 145, 0, 0.1});
        for (const char* c : CORNERS) out.push_back({std::string("TirePress") + c, "psi", 0, 50, 1, 0.01});
        for (const char* c : CORNERS) out.push_back({std::string("BrakeTmp") + c, "C", 0, 1000, 0, 1.0});
        out.push_back({"EngineTemp", "F", 0, 300, 0, 0.1});
        out.push_back({"CoolantPres", "psi", 0, 30, 1, 0.1});
        out.push_back({"OilTemp", "F", 0, 320, 0, 0.1});
        out.push_back({"OilPress", "psi", 0, 100, 0, 0.1});
        out.push_back({"TransTemp", "F", 0, 320, 0, 0.1});
        out.push_back({"DiffTemp", "F", 0, 320, 0, 0.1});
        out.push_back({"FuelLevel", "%", 0, 100, 0, 0.1});
        out.push_back({"HeartRate", "bpm", 40, 220, 0, 1.0});
        // Rounded up, so that leftover pixels would still get a channel: (192 + 5) / 6 = 32.
        const int packed = (THERMAL_COLS * THERMAL_ROWS + THERMAL_PIXELS_PER_CHANNEL - 1) / THERMAL_PIXELS_PER_CHANNEL;
        for (int k = 1; k <= packed; ++k)
            out.push_back({"Therm" + std::to_string(k), "", 0, std::ldexp(1.0, 8 * THERMAL_PIXELS_PER_CHANNEL) - 1, 0, 1.0});
        return out;
    }();
    return channels;
}

// out must have room for a value per channel, 64 with the present sizes: 16 tyre zones, 4
// pressures, 4 brakes, 8 single sensors and 32 camera values.
void VehicleModel::sample(double t, double speed, double throttle, double brake, double lat_g, double rpm_share,
                          std::span<double> out) {
    // Zero on the first call and when time goes backwards, so neither moves the state.
    const double dt = started_ ? std::max(0.0, t - last_t_) : 0.0;
    if (!started_) {
        for (auto& tire : tire_)
            for (double& z : tire) z = 38;
        for (double& b : brake_) b = 90;
        started_ = true;
    }
    last_t_ = t;
    // 1 at 200 km/h, held at 1.5 from 300 km/h on.
    const double pace = std::clamp(speed / 200.0, 0.0, 1.5);
    size_t i = 0;
    // Tyres: the outer side of the bend's outer tyres carries the load; the inside of every tyre
    // runs a little hotter from the camber.
    for (int c = 0; c < 4; ++c) {
        const bool left = c == 0 || c == 2;
        const bool front = c < 2;
        const double load = std::max(0.0, left ? lat_g : -lat_g);  // a right-hand bend loads the left side
        const double brake_heat = front ? brake / 95.0 * 10.0 : brake / 95.0 * 4.0;
        for (int z = 0; z < 4; ++z) {
            const double camber = (3 - z) * 2.5;  // zone 1 is the inside
            const double outer = left ? z / 3.0 : (3 - z) / 3.0;
            // For the left front at 200 km/h and 1 g without braking, the outermost zone heads for
            // 55 + 25 + 22 + 4 = 106 and the innermost for 55 + 25 + 7.5 + 8.8 + 4 = 100.3.
            const double target = 55 + 25 * pace + camber + 22 * load * (0.4 + 0.6 * outer) + brake_heat + (front ? 4 : 0);
            tire_[c][z] = approach(tire_[c][z], target, 0.08, dt);
            out[i++] = tire_[c][z];
        }
    }
    for (int c = 0; c < 4; ++c) {
        double mean = 0;
        for (double z : tire_[c]) mean += z / 4.0;
        // Pressure follows the mean of the zones just updated: 24.5 at 20 degrees, 29 at 80.
        out[i++] = 24.5 + (mean - 20.0) * 0.075;
    }
    for (int c = 0; c < 4; ++c) {
        const double share = c < 2 ? 1.0 : 0.55;
        // Heating comes first and is capped, then the brake cools. At 95 bar a front brake gains
        // 26 degrees in 0.1 s, a rear one 14.3.
        brake_[c] = std::min(950.0, brake_[c] + brake / 95.0 * share * 260.0 * dt);
        brake_[c] = approach(brake_[c], 80 + 120 * pace, 0.12, dt);
        out[i++] = brake_[c];
    }
    engine_ = approach(engine_, 182 + 34 * rpm_share + 6 * std::sin(t / 40.0), 0.02, dt);
    oil_ = approach(oil_, 205 + 40 * rpm_share, 0.015, dt);
    trans_ = approach(trans_, 170 + 45 * pace, 0.01, dt);
    diff_ = approach(diff_, 165 + 40 * std::abs(lat_g), 0.01, dt);
    // Full throttle burns 0.034 percent a second; the level never falls below 2.
    fuel_ = std::max(2.0, fuel_ - dt * (0.004 + 0.03 * throttle / 100.0));
    heart_ = approach(heart_, 110 + 40 * pace + 12 * std::abs(lat_g), 0.05, dt);
    out[i++] = engine_;
    out[i++] = 13 + 4 * rpm_share;
    out[i++] = oil_;
    out[i++] = 8 + 62 * rpm_share;
    out[i++] = trans_;
    out[i++] = diff_;
    out[i++] = fuel_;
    out[i++] = std::round(heart_);
    // The thermal camera looks at the front-left tyre's tread: columns across it (outside at
    // column 0), rows along it; a warm band follows the load, the tread's blocks run past.
    const double roll = t * speed / 3.6 / 0.35;  // the tread turning under the camera
    // What depends on the column alone is worked out once; the tread's blocks once a row.
    struct Column {
        double across, groove, edge;
    };
    static const std::array<Column, THERMAL_COLS> columns = [] {
        std::array<Column, THERMAL_COLS> out{};
        for (int col = 0; col < THERMAL_COLS; ++col) {
            const double across = double(col) / (THERMAL_COLS - 1);  // 0 outside, 1 inside
            // Every fourth column is a groove. The edge term is cubic, so it bites only near the
            // sides: -18 at either end, -2.25 halfway to the middle.
            out[col] = {across, (col % 4 == 0) ? -9.0 : 0.0, -18.0 * std::pow(std::abs(across - 0.5) * 2.0, 3.0)};
        }
        return out;
    }();
    unsigned long long packed = 0;
    int in_value = 0;
    double blocks = 0;
    for (int p = 0; p < THERMAL_COLS * THERMAL_ROWS; ++p) {
        const int col = p % THERMAL_COLS, row = p / THERMAL_COLS;
        // Computed at a row's first column and kept for the rest, which needs the pixels visited
        // row by row.
        if (col == 0) blocks = 6.0 * std::sin(row * 0.9 + roll);
        const double across = columns[col].across;
        // Column 0 is the outside and gives 4, which the clamp brings back to index 3; the last
        // column gives index 0, the inside.
        const double zone = tire_[0][std::clamp(int((1.0 - across) * 4.0), 0, 3)];
        const double groove = columns[col].groove;
        const double edge = columns[col].edge;
        // The loaded shoulder: hotter on the side the bend pushes the tread to.
        const double shoulder = 14.0 * std::max(0.0, lat_g) * (1.0 - across);
        // Each reading must fit in a byte, or it would spill into the next pixel's bits below.
        const double reading = std::clamp(zone + groove + blocks + edge + shoulder, 0.0, 255.0);
        // Readings of 80 and then 90 start a value as 80 + 90 * 256 = 23120.
        packed |= static_cast<unsigned long long>(std::lround(reading)) << (8 * in_value);
        if (++in_value == THERMAL_PIXELS_PER_CHANNEL || p + 1 == THERMAL_COLS * THERMAL_ROWS) {
            // Six pixels make 48 bits, which a double holds exactly; seven would not fit its 53.
            out[i++] = static_cast<double>(packed);
            packed = 0;
            in_value = 0;
        }
    }
}

}  // namespace velmor::dev
