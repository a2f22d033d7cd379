// pending.cpp: provisional definitions of functions whose owning subsystem
// has not landed them yet, so that the program links meanwhile. Each is
// removed when the real one lands.
#include <cstdlib>
#include <cstring>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"

/* ---- dates (analysis): only the start time itself, "-00-00-00:-00-00" ---- */
int parsedate(time_t now, char *text, unsigned long long *code, bool isfrom, bool utc) {
  (void)isfrom;
  if (strcmp(text, "-00-00-00:-00-00") != 0)
    return -1;
  struct tm t;
  if (utc ? gmtime_r(&now, &t) == nullptr : localtime_r(&now, &t) == nullptr)
    return -1;
  struct tm u = t;  // the same wall-clock time read as UTC gives the day count
  u.tm_isdst = 0;
  time_t days = timegm(&u) / 86400;
  *code = (unsigned long long)(days + 1) * 1440 + (unsigned long long)(t.tm_hour * 60 + t.tm_min);
  return 0;
}

/* ---- DNS (analysis) ---- */
char *dnsfile = nullptr, *dnslockfile = nullptr;
FILE *dnsfilep = nullptr;
FILE *dnslock = nullptr;

/* ---- the record reader (input) ---- */
bool termchar[256];

/* ---- logfile configuration (input) ---- */
Logformat *logformat = nullptr;
bool newloglist = false;
void configlogfmt(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  (void)cmd, (void)arg1, (void)arg2, (void)rc;
  *(Logformat **)opt = nullptr;
}

/* ---- small text files (input) ---- */
FILE *my_fopen(const char *name, const char *desc) {
  if (strcaseeq(name, "-") || strcaseeq(name, "stdin")) {
    debug('F', "Opening stdin as %s", desc);
    return stdin;
  }
  FILE *f = fopen(name, "r");
  if (f == nullptr)
    warn('F', 1, "Failed to open %s %s: ignoring it", desc, name);
  else
    debug('F', "Opening %s as %s", name, desc);
  return f;
}

int my_fclose(FILE *f, const char *name, const char *desc) {
  debug('F', "Closing %s %s", desc, f == stdin ? "stdin" : name);
  return f == stdin ? 0 : fclose(f);
}

/* ---- configuration files and the command line (config): the file is
** opened and closed, its commands are not read yet ---- */
int config(char *name, Options *op, bool literal) {
  (void)op;
  char *file = (literal || strcaseeq(name, "-") || strcaseeq(name, "stdin"))
                   ? xstrdup(name)
                   : buildfilename(nullptr, "", name);
  FILE *f = my_fopen(file, "configuration file");
  if (f == nullptr) {
    free(file);
    return -1;
  }
  my_fclose(f, file, "configuration file");
  free(file);
  return 0;
}

void clargs(Options *op, int argc, char *argv[]) { (void)op, (void)argc, (void)argv; }
