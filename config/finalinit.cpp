// finalinit.cpp: the last start-up step, preparing everything the run needs.
#include "analysis/analysis.h"
#include "config/config.h"
#include "driver/driver.h"

void finalinit(Options *op) {
  (void)op;
  if (vblesonly)
    return;
  dnsinit();  // the DNS cache file and, for DNS WRITE, its lock
}
