// fuzzpools.h: shared by the fuzz targets: every input is read from empty
// value pools, with no LOGFORMAT list in force.
#ifndef TALLIX_FUZZPOOLS_H
#define TALLIX_FUZZPOOLS_H

#include "input/input.h"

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

#endif
