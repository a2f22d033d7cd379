// analysis.h: what the analysis core offers the others: record processing, item hash tables, dates and time buckets, aliases, include and exclude rules, DNS.
#ifndef TALLIX_ANALYSIS_H
#define TALLIX_ANALYSIS_H

#include "driver/driver.h"

struct Options;

#endif
