// input_fixture.h: helpers shared by the log-input unit tests: data put
// straight into the input block, a capture of the diagnostics, and a small
// reader loop that runs a format list over the block the driver's way.
#ifndef TALLIX_INPUT_FIXTURE_H
#define TALLIX_INPUT_FIXTURE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "input/inputint.h"

// Put `data` into the block as the whole of a logfile's contents.
inline void loadblock(const std::string &data) {
  if (block_start == nullptr)
    block_start = (char *)xmalloc(BLOCKSIZE + 1);
  size_t n = data.size() < BLOCKSIZE ? data.size() : BLOCKSIZE;
  memcpy(block_start, data.data(), n);
  block_end = block_start + n;
  block_bell = block_end - 30;
  pos = record_start = block_start;
}

// Diagnostics written while it lives, unwrapped, with every warning class
// and the given debug classes on.
struct Capture {
  char *buf = nullptr;
  size_t len = 0;
  FILE *old;
  explicit Capture(const char *debugs = "") {
    old = errfile;
    errfile = open_memstream(&buf, &len);
    commandname = (char *)"tallix";
    warn_args = (char *)"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    debug_args = (char *)debugs;
    errwidth = -1;
    diag_reset();
  }
  std::string text() {
    fflush(errfile);
    return std::string(buf, len);
  }
  ~Capture() {
    fclose(errfile);
    free(buf);
    errfile = old;
    errwidth = 78;
  }
};

// Run one chain from record_start, as the record reader does: -1 when an
// element starts at the end of the data.
inline int runchain(Logfile *lf, Inputformat *chain) {
  pos = record_start;
  for (Inputformat *e = chain; e->inpfns != nullptr; e = e->next) {
    if (pos == block_end && pos - record_start < BLOCKSIZE)
      return -1;
    int r = e->inpfns->func(lf, e->inpfns->target, e->sep);
    if (r != 1)
      return r;
  }
  return 1;
}

struct Readcounts {
  int records = 0, corrupt = 0, switched = 0, undetected = 0;
};

// Read the block to its end with a format list, trying the alternatives
// in order on each line; header lines switch the list to `logformat`.
inline Readcounts readall(Logformat *list, void (*onrecord)(void *) = nullptr, void *arg = nullptr) {
  Readcounts rc;
  Logfile lf = {};
  lf.name = (char *)"test.log";
  lf.pvpos = -1;
  lf.format = list;
  if (pos < block_end && (*pos == '\n' || *pos == '\r'))
    parsenewline(&lf, nullptr, 0);
  while (pos < block_end) {
    record_start = pos;
    int r = 0;
    for (Logformat *f = lf.format; f != nullptr; f = f->next) {
      r = runchain(&lf, f->form);
      if (r != 0)
        break;
    }
    if (r == -1)
      break;
    if (r == 1) {
      rc.records++;
      if (onrecord != nullptr)
        onrecord(arg);
    } else if (r == 2) {
      rc.switched++;
      lf.format = logformat;
    } else if (r == 3) {
      rc.undetected++;
      break;
    } else {
      rc.corrupt++;
      pos = record_start;
      parsenonnewline(&lf, nullptr, 0);
      parsenewline(&lf, nullptr, 0);
    }
  }
  return rc;
}

// A fresh list holding the named or written format.
inline Logformat *makelist(const char *format) {
  Logformat *list = nullptr;
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)format, nullptr, 1);
  return list;
}

inline int listlength(const Logformat *l) {
  int n = 0;
  for (; l != nullptr; l = l->next)
    n++;
  return n;
}

#endif
