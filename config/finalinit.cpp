// finalinit.cpp: the last start-up step, preparing everything the run needs.
#include "config/config.h"

void finalinit(Options *op) { (void)op; }
