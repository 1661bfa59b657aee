#include "interface/aircraft/prosim/ProsimServos.h"

#include "interface/base/Settings.h"

namespace {

std::int32_t readPosition(const char* key, const char* defaultValue) {
    char text[32];
    readSetting("IBD737", key, defaultValue, text, sizeof text);
    return static_cast<std::int32_t>(decimalValue(text));
}

// Flap detents in degrees; the last is only there to continue the scale above 40.
constexpr double kFlapDetents[] = {0, 1, 2, 5, 10, 15, 25, 30, 40, 41};

}  // namespace

ProsimServoCalibration ProsimServoCalibration::read() {
    ProsimServoCalibration c;
    c.flapMin = readPosition("FLAP_SERVO_MIN", "8500");
    c.flapMax = readPosition("FLAP_SERVO_MAX", "32500");
    c.brakeMin = readPosition("PRSBRK_SERVO_MIN", "8500");
    c.brakeMax = readPosition("PRSBRK_SERVO_MAX", "32500");
    c.yawDamperMin = readPosition("YD_SERVO_MIN", "8500");
    c.yawDamperMax = readPosition("YD_SERVO_MAX", "32500");
    return c;
}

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
