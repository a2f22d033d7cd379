// warncapture.h: a test helper that collects the diagnostics written while it lives.
#ifndef TALLIX_WARNCAPTURE_H
#define TALLIX_WARNCAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/driver.h"

// Points errfile at memory with every warning class on and no wrapping.
struct Warncapture {
  char *buf = nullptr;
  size_t len = 0;
  FILE *saved;
  Warncapture() {
    saved = errfile;
    errfile = open_memstream(&buf, &len);
    commandname = (char *)"tallix";
    warn_args = (char *)"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    errwidth = -1;
    diag_reset();
  }
  // What was written, without the version banner of the first message.
  std::string text() {
    fflush(errfile);
    std::string s(buf, len);
    if (s.rfind("tallix: tallix ", 0) == 0)
      s.erase(0, s.find('\n') + 1);
    return s;
  }
  ~Warncapture() {
    fclose(errfile);
    free(buf);
    errfile = saved;
  }
};

#endif
