// steps_fuzz.cpp: differential fuzz target of the record reader: the input,
// after a first byte that picks a format, is read twice as a logfile, once
// by the compiled chain's steps and once element by element (steps
// cleared), and the two readings must agree on everything: each line's
// outcome and length, the values and strings of each record, the corrupt
// lines and their markers. Any difference aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/input.h"
#include "input/inputint.h"
#include "input/readerint.h"
#include "fuzz/fuzzpools.h"

// Formats whose chains have steps of every kind: string and junk fields
// ended by a space, white space, a high and a low byte, the common log
// date, numbers, literals, and fields left to their parsers.
static const char *const formats[] = {"COMBINED",
                                      "COMMON",
                                      "%S\\t%u\\t%r\\t%b\\t%B",
                                      "%S,%j,%d/%m/%Y,%h:%n:%j,%r,%c,%b",
                                      "%S %r %w%b %j",
                                      "%S %j %u [%d/%M/%Y:%h:%n:%j] \"%r\" %c %b",
                                      "%v %S %j %u [%d/%M/%Y:%h:%n:%j] \"%j%w%r%wHTTP%j\" %c %b \"%f\" \"%B\"",
                                      "%S\x01%r\x01%c|%b|%B",
                                      "%d/%M/%Y %h:%n %S %W%r %C",
                                      "%S %f %j %B"};
#define NFORMATS (sizeof(formats) / sizeof(formats[0]))

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  globals((char *)"tallix");
  debug_args = (char *)"C";  // corrupt lines and their markers are part of the transcript
  return 0;
}

// Read the data with the format, by steps or element by element; the
// transcript of all that was read and reported.
static std::string transcript(const char *format, const uint8_t *data, size_t size, bool steps) {
  freshpools();
  Logformat *list = nullptr;
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)format, nullptr, 1);
  if (list == nullptr)
    abort();
  for (Logformat *f = list; f != nullptr; f = f->next) {
    if (f->form->steps == nullptr)
      abort();  // every format here has steps
    if (!steps)
      f->form->steps = nullptr;
  }
  char *report = nullptr;
  size_t reportlen = 0;
  errfile = open_memstream(&report, &reportlen);
  FILE *f = fmemopen((void *)data, size, "rb");
  if (f == nullptr || errfile == nullptr)
    abort();
  Logfile lf = {};
  readfrom(&lf, f, list);
  date = month = year = hour = minute = code = 0;
  bytes = 0;
  std::string t;
  for (;;) {
    Logformat *fm;
    int rc = nextlogline(&lf, &fm);
    if (rc == -1)
      break;
    char buf[200];
    snprintf(buf, sizeof buf, "rc %d len %ld ", rc, (long)(pos - record_start));
    t += buf;
    if (rc != 1)
      continue;
    int which = 0;
    for (Logformat *g = list; g != fm; g = g->next)
      which++;
    snprintf(buf, sizeof buf, "f%d %u/%u/%u %u:%u c%u b%.17g|", which, date, month, year, hour,
             minute, code, bytes);
    t += buf;
    for (const Inputformat *e = fm->form; e->inpfns != nullptr; e = e->next)
      if (storesstring(e->inpfns))
        t += std::string(((Memman *)e->inpfns->target)->curr_pos) + "|";
    t += "\n";
    for (int i = 0; i < ITEM_NUMBER; i++)
      mm[i].next_pos = mm[i].curr_pos;
    mmq.next_pos = mmq.curr_pos;
    mms.next_pos = mms.curr_pos;
  }
  fclose(f);
  fclose(errfile);
  errfile = stderr;
  char buf[64];
  snprintf(buf, sizeof buf, "corrupt %lu\n", (unsigned long)lf.corrupt);
  t += buf;
  // Only the corrupt lines and their markers: a banner is written once.
  std::string r(report, reportlen);
  free(report);
  for (size_t at = 0, nl; at < r.size(); at = nl + 1) {
    nl = r.find('\n', at);
    if (nl == std::string::npos)
      nl = r.size();
    if (r.compare(at, 3, "C: ") == 0)
      t += r.substr(at, nl - at + 1);
  }
  return t;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  const char *format = formats[data[0] % NFORMATS];
  std::string fast = transcript(format, data + 1, size - 1, true);
  std::string slow = transcript(format, data + 1, size - 1, false);
  if (fast != slow) {
    size_t i = 0;
    while (i < fast.size() && i < slow.size() && fast[i] == slow[i])
      i++;
    size_t from = i > 200 ? i - 200 : 0;
    fprintf(stderr, "format %s: readings differ at %zu\nsteps:    ...%s\nelements: ...%s\n", format, i,
            fast.substr(from, 400).c_str(), slow.substr(from, 400).c_str());
    abort();
  }
  return 0;
}
