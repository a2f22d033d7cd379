// input_fixture.h: helpers shared by the log-input unit tests: data put
// straight into the input block, a capture of the diagnostics, and a small
// reader loop that runs a format list over the block the driver's way.
#ifndef TALLIX_INPUT_FIXTURE_H
#define TALLIX_INPUT_FIXTURE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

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

struct Readcounts {
  int records = 0, corrupt = 0, switched = 0, undetected = 0;
  int withfile = 0;  // records read by a format with a file name
};

// Read `data` as a logfile with a format list, the driver's way: the
// alternatives tried in order on each line, header lines switching the
// list to the one they built, lines that no format fits reported corrupt.
inline Readcounts readlog(const std::string &data, Logformat *list,
                          void (*onrecord)(void *, Logformat *) = nullptr, void *arg = nullptr) {
  char path[] = "/tmp/informattestXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, data.data(), data.size()) != (ssize_t)data.size())
    abort();
  close(fd);
  if (block_start == nullptr)
    block_start = (char *)xmalloc(BLOCKSIZE + 1);
  Readcounts rc;
  Logfile lf = {};
  lf.name = path;
  lf.pvpos = -1;
  lf.format = list;
  bool done = !logfile_init(&lf);
  while (!done) {
    record_start = pos;
    int r = 0;
    Logformat *f = lf.format;
    long reach = -1;
    for (; f != nullptr; f = f->next) {
      r = parsenextrecord(&lf, f->form);
      if (r != 0)
        break;
      if (pos - record_start > reach)
        reach = (long)(pos - record_start);
    }
    if (r == -1)
      break;
    if (f == nullptr)
      corrupt_line(&lf, "", reach);
    else if (r == 1) {
      rc.records++;
      rc.withfile += f->count[ITEM_FILE] != 0;
      if (onrecord != nullptr)
        onrecord(arg, f);
    } else if (r == 2) {
      rc.switched++;
      lf.format = logformat;
    } else if (r == 3) {
      rc.undetected++;
      done = true;
    }
  }
  rc.corrupt = (int)lf.corrupt;
  if (lf.type == LF_NORMAL)
    fclose((FILE *)lf.file);
  unlink(path);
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

// The chain written out with its code letters and separators.
inline std::string render(const Inputformat *e) {
  std::string s;
  for (; e->inpfns != nullptr; e = e->next) {
    if (e->inpfns == &pnlinpfn)
      s += "\\n";
    else if (e->inpfns->letter == '\0')
      s += (char)e->sep;
    else {
      s += '%';
      s += e->inpfns->letter;
      if (e->inpfns->func == parselogfmt)
        s += (char)('0' + e->sep);
      else if (e->sep == 255)
        s += "<ws>";
      else if (e->sep == '\n')
        s += "<nl>";
      else if (e->sep != 0)
        s += (char)e->sep;
    }
  }
  return s;
}

#endif
