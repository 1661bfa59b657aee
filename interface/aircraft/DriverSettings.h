#pragma once
// What the add-on drivers take from the settings file, read by the core when a
// profile is made (so an edit reaches the next profile without a restart).
#include "interface/aircraft/prosim/ProsimServos.h"

struct DriverSettings {
    // The IBD737 board's servo ends, for the ProSim737 driver.
    ProsimServoCalibration servos;
};
