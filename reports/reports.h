// reports.h: the report driver and the reports it writes.
#ifndef TALLIX_REPORTS_H
#define TALLIX_REPORTS_H

#include "driver/driver.h"

struct Options;

#endif
