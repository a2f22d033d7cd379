// readlog.cpp: benchmark driver of the logfile reader: reads logfiles with
// one LOGFORMAT through the logfile loop's calls and counts the lines,
// analysing nothing. Each record's strings are abandoned as record
// processing abandons the names it already holds, so memory stays flat.
//   readlog FORMAT FILE...
#include <cstdio>
#include <cstdlib>

#include "input/input.h"

int main(int argc, char *argv[]) {
  if (argc < 3) {
    fprintf(stderr, "usage: readlog FORMAT FILE...\n");
    return 2;
  }
  globals(argv[0]);
  Logformat *list = nullptr;
  configlogfmt(&list, (char *)"LOGFORMAT", argv[1], nullptr, 1);
  if (list == nullptr)
    return 2;
  unsigned long long lines = 0, corrupt = 0;
  for (int i = 2; i < argc; i++) {
    Logfile lf = {};
    lf.name = argv[i];
    lf.format = list;
    lf.pvpos = -1;
    if (!logfile_init(&lf))
      return 1;
    for (;;) {
      Logformat *f;
      if (nextlogline(&lf, &f) == -1)
        break;
      for (int k = 0; k < ITEM_NUMBER; k++)
        mm[k].next_pos = mm[k].curr_pos;
      mmq.next_pos = mmq.curr_pos;
      mms.next_pos = mms.curr_pos;
      lines++;
    }
    corrupt += lf.corrupt;
    Totals t = {};
    unsigned long long first = ~0ULL, last = 0;
    my_lfclose(&lf, nullptr, &lf, "logfile", &first, &last, &t);
  }
  printf("%llu lines, %llu corrupt\n", lines, corrupt);
  return 0;
}
