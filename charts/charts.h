// charts.h: PNG pie charts beside item reports.
#ifndef TALLIX_CHARTS_H
#define TALLIX_CHARTS_H

#include "driver/driver.h"

struct Options;

#endif
