// format_fuzz.cpp: fuzz target of the format compiler: the input's first
// line is compiled as a LOGFORMAT (or, by the first byte, translated from
// an Apache format first), the list is corrected against a wanted set
// drawn from the input, and the rest of the input is read as a logfile
// with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "input/inputint.h"
#include "input/readerint.h"
#include "fuzz/fuzzpools.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  globals((char *)"tallix");
  errfile = fopen("/dev/null", "w");
  debug_args = (char *)"CF";
  return 0;
}

// What every compiled chain must be: elements of the table or of the three
// compiler rows, ended by a null row after an element that ends the line.
static void checkchain(const Logformat *f) {
  const Inputformat *e = f->form, *last = nullptr;
  for (; e->inpfns != nullptr; e = e->next) {
    const Inputfns *r = e->inpfns;
    bool intable = false;
    for (const Inputfns *t = inpfns;; t++) {
      if (t == r)
        intable = true;
      if (t->letter == '\0')
        break;
    }
    if (!intable && r != &pnlinpfn && r != &ccinpfn && r != &pjinpfn)
      abort();
    if (r->func == parselogfmt && e->sep > 6)
      abort();
    last = e;
  }
  if (last == nullptr || last->sep != '\n')
    abort();
  for (int k = 0; k <= INP_DATE; k++)
    if (f->count[k] > 2)
      abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3)
    return 0;
  freshpools();
  unsigned char mode = data[0], wantbits = data[1];
  data += 2;
  size -= 2;
  const uint8_t *nl = (const uint8_t *)memchr(data, '\n', size);
  size_t flen = nl != nullptr ? (size_t)(nl - data) : size;
  char *text = (char *)malloc(flen + 1);
  memcpy(text, data, flen);
  text[flen] = '\0';

  Logformat *list = nullptr;
  if (mode & 1) {
    char *t = apachelogfmt(text);
    if (t != nullptr)
      configlogfmt(&list, (char *)"APACHELOGFORMAT -> LOGFORMAT", t, nullptr, 1);
  } else
    configlogfmt(&list, (char *)"LOGFORMAT", text, nullptr, (mode & 2) ? -3 : 1);
  free(text);
  for (Logformat *f = list; f != nullptr; f = f->next)
    checkchain(f);
  if (list == nullptr || nl == nullptr)
    return 0;

  Logfile lf = {};
  lf.name = (char *)"fuzz.log";
  lf.format = list;
  lf.pvpos = (mode & 4) ? 0 : -1;
  for (int k = 0; k <= INP_DATE; k++)
    wantitem[k] = (wantbits >> (k % 8)) & 1;
  bool filtered[ITEM_NUMBER] = {};
  for (int k = 0; k < ITEM_NUMBER; k++)
    filtered[k] = (mode >> (k % 5 + 3)) & 1;
  if (correctlogfmt(&lf, filtered, mode & 8, mode & 16) == nullptr)
    return 0;

  size_t rest = size - flen - 1;
  if (rest == 0)
    return 0;
  FILE *f = fmemopen((void *)(nl + 1), rest, "rb");
  if (f == nullptr)
    abort();
  readfrom(&lf, f, lf.format);
  for (int lines = 0; lines < 100000; lines++) {
    record_start = pos;
    long reach = -1;
    int rc = 0;
    Logformat *fm = lf.format;
    for (; fm != nullptr; fm = fm->next) {
      rc = parsenextrecord(&lf, fm->form);
      if (rc != 0)
        break;
      if (pos - record_start > reach)
        reach = (long)(pos - record_start);
    }
    if (rc == -1 || rc == 3)
      break;
    if (fm == nullptr)
      corrupt_line(&lf, "", reach);
    else if (rc == 2) {
      lf.format = logformat;
      if (correctlogfmt(&lf, filtered, false, false) == nullptr)
        break;
    }
    if (pos < block_start || pos > block_end || record_start < block_start || record_start > pos)
      abort();
  }
  fclose(f);
  return 0;
}
