// reader_fuzz.cpp: fuzz target of the record reader: the input, after a
// first byte that picks a format list, is read as a logfile line by line
// the way the logfile loop reads it, header lines and detection included.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/input.h"
#include "input/readerint.h"
#include "fuzz/fuzzpools.h"

static const char *const formats[] = {"COMBINED", "COMMON", "MICROSOFT-NA", "WEBSITE-NA",
                                      "EXTENDED", "MS-EXTENDED", "WEBSTAR", "NETSCAPE",
                                      "AUTO", "REFERRER", "MACHTTP", "BROWSER"};
#define NFORMATS (sizeof(formats) / sizeof(formats[0]))

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  globals((char *)"tallix");
  errfile = fopen("/dev/null", "w");
  debug_args = (char *)"CF";  // corrupt lines and their markers are written too
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  freshpools();
  Logformat *list = nullptr;
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)formats[data[0] % NFORMATS], nullptr, 1);
  FILE *f = fmemopen((void *)(data + 1), size - 1, "rb");
  if (f == nullptr || list == nullptr)
    abort();
  Logfile lf = {};
  readfrom(&lf, f, list);
  bool filtered[ITEM_NUMBER] = {};
  for (;;) {
    Logformat *fm;
    int rc = nextlogline(&lf, &fm);
    if (rc == -1)
      break;
    if (pos < block_start || pos > block_end || record_start < block_start)
      abort();  // positions left the block
    if (rc == 0) {
      continue;
    } else if (rc == 1) {
      if (pos == record_start)
        abort();  // a record that consumed nothing would loop for ever
      for (int i = 0; i < ITEM_NUMBER; i++)
        mm[i].next_pos = mm[i].curr_pos;
      mmq.next_pos = mmq.curr_pos;
      mms.next_pos = mms.curr_pos;
    } else if (rc == 2) {
      lf.format = logformat;
      if (correctlogfmt(&lf, filtered, false, false) == nullptr)
        break;
    } else {
      break;
    }
  }
  fclose(f);
  return 0;
}
