#include "interface/net/Comm.h"

// The defaults live in the header; the destructor here gives the class one home
// for its virtual table.
Comm::~Comm() = default;
