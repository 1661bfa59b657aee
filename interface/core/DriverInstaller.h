#pragma once
// "/dpinst": installing a device driver from the command line.

// 0 on success.
int installDriver(const char* file);
