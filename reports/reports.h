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
// Two dates (day numbers, hours, minutes; day 0 is no date) formatted the
// same way; `nopad` switches off the padding of names.
char *datesprintf(void *od, const char *format, unsigned int day1, unsigned int hour1,
                  unsigned int min1, unsigned int day2, unsigned int hour2, unsigned int min2,
                  bool nopad, unsigned char monthflag);

#endif
