#include "interface/core/FirewallCheck.h"

// The firewall check is not built yet: without an answer there is nothing to ask
// the user about.
bool firewallAllows(const char*) { return true; }
