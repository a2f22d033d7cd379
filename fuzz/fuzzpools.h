// fuzzpools.h: shared by the fuzz targets: every input is read from empty
// value pools, with no LOGFORMAT list in force, as an in-memory logfile.
#ifndef TALLIX_FUZZPOOLS_H
#define TALLIX_FUZZPOOLS_H

#include <cstdio>

#include "input/input.h"
#include "input/readerint.h"

static inline void freshpools(void) {
  logformat = nullptr;
  freemm(&xmemman);
  initmm(&xmemman, 8);
  for (int i = 0; i < ITEM_NUMBER; i++) {
    freemm(&mm[i]);
    initmm(&mm[i], 1);
  }
  freemm(&mmq);
  initmm(&mmq, 1);
  freemm(&mms);
  initmm(&mms, 1);
}

// Make `lf` a plain logfile read from `f` (an fmemopen stream) with the
// formats `list`, the reader started afresh.
static inline void readfrom(Logfile *lf, FILE *f, Logformat *list) {
  lf->name = (char *)"fuzz.log";
  lf->format = list;
  lf->file = f;
  lf->type = LF_NORMAL;
  block_reset();
  pos = nullptr;
}

#endif
