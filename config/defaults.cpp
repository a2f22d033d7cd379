// defaults.cpp: the built-in value of every setting.
#include "config/config.h"

void defaults(Options *op) { (void)op; }
