#include "interface/aircraft/prosim/ProsimServos.h"

namespace {

// Flap detents in degrees; the last is only there to continue the scale above 40.
constexpr double kFlapDetents[] = {0, 1, 2, 5, 10, 15, 25, 30, 40, 41};

}  // namespace

// The travel is the signed difference of the two ends: a servo mounted the other
// way round has its maximum below its minimum, and the gauge runs backwards.
double flapServoPosition(const ProsimServoCalibration& c, double value) {
    double degrees = value / 409.0;
    if (degrees < 0) degrees = 0;
    int k = 8;  // index of the highest detent at or below the position
    while (k > 0 && kFlapDetents[k] > degrees) --k;
    const double index = k + (degrees - kFlapDetents[k]) / (kFlapDetents[k + 1] - kFlapDetents[k]);
    return c.flapMin + index * (static_cast<double>(c.flapMax) - c.flapMin) / 8.0;
}

double brakeServoPosition(const ProsimServoCalibration& c, double value) {
    return c.brakeMin + value / 1024.0 * (static_cast<double>(c.brakeMax) - c.brakeMin);
}

double yawDamperServoPosition(const ProsimServoCalibration& c, double value) {
    return c.yawDamperMin + (static_cast<double>(c.yawDamperMax) - c.yawDamperMin) / 255.0 * (value + 127.0);
}
