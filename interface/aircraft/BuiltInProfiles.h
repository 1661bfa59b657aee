#pragma once
// The profiles the program carries. The first six are data alone and run on the
// table engine as they stand; the others name the add-on that their driver
// (an AddOnDriver, in the add-on's folder) serves.
#include "interface/aircraft/ProfileData.h"

extern const ProfileData kDefaultProfile;
extern const ProfileData kAS737Profile;
extern const ProfileData kPM737Profile;
extern const ProfileData kPMDG737Profile;
extern const ProfileData kPIC737Profile;   // Flight Simulator 2004's module
extern const ProfileData kPIC737XProfile;  // FSX's module
extern const ProfileData kPICEJETProfile;

extern const ProfileData kPMDGNGXProfile;
extern const ProfileData kPMDG777XProfile;
extern const ProfileData kIFLY737Profile;
extern const ProfileData kPROSIM737Profile;
extern const ProfileData kASA320XProfile;
extern const ProfileData kPMDG737MSFSProfile;  // Flight Simulator 2020 and 2024
extern const ProfileData kPMDG777MSFSProfile;  // Flight Simulator 2020 and 2024
