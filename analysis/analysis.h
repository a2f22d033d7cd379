// analysis.h: what the analysis core offers the others: record processing, item hash tables, dates and time buckets, aliases, include and exclude rules, DNS.
#ifndef TALLIX_ANALYSIS_H
#define TALLIX_ANALYSIS_H

#include "driver/driver.h"

struct Options;

/* ---- dates ---- */
// Parse a FROM/TO text relative to `now`; 0 and the code stored, or -1.
int parsedate(time_t now, char *text, unsigned long long *code, bool isfrom, bool utc);

/* ---- DNS ---- */
extern char *dnsfile, *dnslockfile;
extern FILE *dnsfilep;  // DNS cache output file, while open
extern FILE *dnslock;   // DNS lock file, while held

#endif
