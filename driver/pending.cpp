// pending.cpp: provisional definitions of functions whose owning subsystem
// has not landed them yet, so that the program links meanwhile. Each is
// removed when the real one lands.
#include "config/config.h"
