#pragma once
// Where the servo-driven gauges of the IBD737 main-panel board stand for a
// ProSim737 value: the flap gauge, the pressure-brake gauge and the yaw-damper
// indicator. The board's servos are calibrated per cockpit in the settings file
// (section "IBD737", read by the core: driverSettings()), as the end positions of
// each gauge's travel.
#include <cstdint>

struct ProsimServoCalibration {
    std::int32_t flapMin = 8500, flapMax = 32500;
    std::int32_t brakeMin = 8500, brakeMax = 32500;
    std::int32_t yawDamperMin = 8500, yawDamperMax = 32500;
};

// Flap gauge for the flap position in ProSim737's units (409 a degree). The
// detents 0, 1, 2, 5, 10, 15, 25, 30 and 40 degrees lie at eighths of the travel,
// linear between them; above 40 degrees the last step goes on; below 0 the
// gauge rests at 0 degrees.
double flapServoPosition(const ProsimServoCalibration& calibration, double value);
// Pressure-brake gauge for a pressure of 0..1024.
double brakeServoPosition(const ProsimServoCalibration& calibration, double value);
// Yaw-damper indicator for a deflection of -127..127.
double yawDamperServoPosition(const ProsimServoCalibration& calibration, double value);
