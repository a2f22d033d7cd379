// options.h: the settings record of one run. Groups follow the order of
// the design: item tables, distributions, counting plan, output lists,
// filters, status classes, aliases, search engines, dates, output options,
// logfile lists, totals, memory levels and case rules, files read.
#ifndef TALLIX_OPTIONS_H
#define TALLIX_OPTIONS_H

#include "config/tallixhead.h"
#include "driver/driver.h"
#include "input/input.h"
#include "analysis/analysis.h"
#include "output/output.h"
#include "reports/reports.h"

struct Options {
  /* item hash tables */
  /* distributions */
  /* counting plan */
  /* item lists for output */
  /* include and exclude rules */
  /* status-code classes */
  /* aliases */
  /* search engines, robots */
  /* dates */
  /* output options */
  /* logfile and cache-file lists */
  Logfile *inlist[2] = {nullptr, nullptr};  // LOGFILE list, CACHEFILE list, in command order
  /* run totals */
  Totals totals = {};  // sums of every closed input's counters
  /* memory levels, case */
  Strlist *conffilelist = nullptr;  // configuration files read, in order
};

#endif
