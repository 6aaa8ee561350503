#pragma once
// The demo car's vehicle sensors, sampled with the rest of its log: four temperature zones
// across each tyre (TireTmpLF1 .. TireTmpRR4, inside first), the brake temperatures (BrakeTmpLF
// ..), the tyre pressures (TirePressLF ..), the engine, oil, coolant, transmission and
// differential sensors, the fuel level, the driver's heart rate, and a small thermal camera on
// the front-left tyre: a 16 x 12 picture of 8-bit readings (degrees Celsius) packed six pixels to
// a channel value, the first pixel in the least significant byte (Therm1 .. Therm32). The values
// follow the car's speed, throttle, brake and cornering, warming up from the out-lap on.

#include <span>
#include <string>
#include <vector>

namespace velmor::dev {

inline constexpr int THERMAL_COLS = 16;
inline constexpr int THERMAL_ROWS = 12;
inline constexpr int THERMAL_PIXELS_PER_CHANNEL = 6;

struct VehicleChannel {
    std::string name;
    std::string unit;
    double min, max;
    int precision;
    double resolution;  // what the answers round to
};

// The channels in the order a row carries them.
const std::vector<VehicleChannel>& vehicle_channels();

// The car's thermal state from one sample to the next.
class VehicleModel {
public:
    // One 10 Hz row: the inputs of the moment into out (one value per vehicle channel).
    void sample(double t_s, double speed_kmh, double throttle_pct, double brake_bar, double lateral_g, double rpm_share,
                std::span<double> out);

private:
    bool started_ = false;
    double tire_[4][4]{};
    double brake_[4]{};
    double engine_ = 150, oil_ = 160, trans_ = 120, diff_ = 120, fuel_ = 62, heart_ = 95;
    double last_t_ = 0;
};

}  // namespace velmor::dev
