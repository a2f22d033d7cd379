// correct.cpp: reconciliation of the settings once they are all read.
#include "config/config.h"

void correct(Options *op) { (void)op; }
