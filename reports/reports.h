// reports.h: the report driver and the reports it writes.
#ifndef TALLIX_REPORTS_H
#define TALLIX_REPORTS_H

#include "driver/driver.h"

struct Options;

// DOMLEVEL pairs (domain, levels), in 677 lists by the first two letters.
#define DOMLEVELS 677
extern Strpairlist *domlevels[DOMLEVELS];

// A date code formatted with the date format language; `od` is the
// report options or null. The buffer is reused by the next call.
char *timesprintf(void *od, const char *format, unsigned long long code, bool monthflag);

#endif
