// logformat.cpp: a LOGFORMAT list written back as format strings, rebuilt
// from the compiled chains, for the settings listing and for the warning
// about many corrupt lines.
#include <cstring>

#include "input/input.h"
#include "settingsreport/settingsreport.h"

// The codes whose element is followed by the byte that ends the field.
static bool stringcode(char letter) { return letter != '\0' && strchr("ABCFRSfjqrsuv", letter) != nullptr; }

static void putsep(FILE *outf, unsigned char sep) {
  switch (sep) {
  case '\t': fputs("\\t", outf); break;
  case '\n': fputs("\\n", outf); break;
  case '%': fputs("%%", outf); break;
  case '\\': fputs("\\\\", outf); break;
  case 255: break;  // a space or a tab
  default: putc(sep, outf); break;
  }
}

static const char *const specialnames[] = {"<Automatic detection>", "<Automatic detection>",
                                           "<WebSTAR format string>", "<W3 extended format string>",
                                           "<Netscape format string>"};

/* "    Logfile format:" (or "    Current logfile format:"), then each
** format of the list on a line of its own. */
void report_logformat(FILE *outf, Logformat *format, bool current) {
  fprintf(outf, "    %sogfile format:\n", current ? "Current l" : "L");
  for (Logformat *f = format; f != nullptr; f = f->next) {
    fputs("      ", outf);
    for (Inputformat *e = f->form; e != nullptr && e->inpfns != nullptr; e = e->next) {
      const Inputfns *row = e->inpfns;
      if (row == &pnlinpfn) {
        fputs("\\n", outf);
      } else if (row == &ccinpfn || row->letter == '\0') {
        putsep(outf, e->sep);  // a literal character
      } else if (row->letter == 'x') {  // a header line declares or reveals the format
        if (e->sep < sizeof(specialnames) / sizeof(specialnames[0]))
          fputs(specialnames[e->sep], outf);
      } else {
        fprintf(outf, "%%%c", row->letter);
        if (stringcode(row->letter))
          putsep(outf, e->sep);
      }
    }
    putc('\n', outf);
  }
}
