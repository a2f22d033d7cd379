// settingsreport.h: the listing of every setting in force.
#ifndef TALLIX_SETTINGSREPORT_H
#define TALLIX_SETTINGSREPORT_H

#include "driver/driver.h"

struct Options;

#endif
