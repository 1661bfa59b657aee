// The IBD737 gauge positions for ProSim737's flap, pressure-brake and yaw-damper
// values, with the calibration of the settings file.
#include <gtest/gtest.h>

#include "interface/aircraft/prosim/ProsimServos.h"

namespace {

TEST(ProsimServos, FlapGaugeFollowsTheDetents) {
    const ProsimServoCalibration c;  // 8500 .. 32500: 3000 a detent
    struct Case {
        double value;
        double position;
    };
    const Case cases[] = {
        {0, 8500},            {409, 11500},          {818, 14500},  {2045, 17500},
        {4090, 20500},        {6135, 23500},         {10225, 26500}, {12270, 29500},
        {16360, 32500},       {16769, 35500},        {409 * 7.5, 19000},  // between 5 and 10 degrees
        {409 * 20, 25000},    {-409, 8500},
    };
    for (const Case& k : cases) EXPECT_NEAR(flapServoPosition(c, k.value), k.position, 1e-6) << k.value;
}

TEST(ProsimServos, PressureBrakeInEitherDirection) {
    ProsimServoCalibration c;
    EXPECT_DOUBLE_EQ(brakeServoPosition(c, 0), 8500);
    EXPECT_DOUBLE_EQ(brakeServoPosition(c, 512), 20500);
    EXPECT_DOUBLE_EQ(brakeServoPosition(c, 1024), 32500);
    c.brakeMin = 30000;
    c.brakeMax = 10000;
    EXPECT_DOUBLE_EQ(brakeServoPosition(c, 512), 20000);
    EXPECT_DOUBLE_EQ(brakeServoPosition(c, 1024), 10000);
}

TEST(ProsimServos, YawDamperOverItsDeflection) {
    ProsimServoCalibration c;
    EXPECT_DOUBLE_EQ(yawDamperServoPosition(c, -127), 8500);
    EXPECT_NEAR(yawDamperServoPosition(c, 127), 8500 + 24000.0 * 254 / 255, 1e-9);
    EXPECT_NEAR(yawDamperServoPosition(c, 0), 8500 + 24000.0 * 127 / 255, 1e-9);
    // The other way round the indicator runs backwards instead of jumping off the scale.
    c.yawDamperMin = 32500;
    c.yawDamperMax = 8500;
    EXPECT_DOUBLE_EQ(yawDamperServoPosition(c, -127), 32500);
    EXPECT_NEAR(yawDamperServoPosition(c, 127), 32500 - 24000.0 * 254 / 255, 1e-9);
    c.flapMin = 32500;
    c.flapMax = 8500;
    EXPECT_DOUBLE_EQ(flapServoPosition(c, 4090), 20500);
    EXPECT_DOUBLE_EQ(flapServoPosition(c, 16360), 8500);
}

}  // namespace
