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
void resetlogformat(void) { logformat = nullptr; }
bool newloglist = false;
void configlogfmt(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  (void)cmd, (void)arg1, (void)arg2, (void)rc;
  *(Logformat **)opt = nullptr;
}

/* ---- the command table (config): LOGFILE, accepted and not stored yet,
** and the end row ---- */
static void pendinglogfile(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  (void)opt, (void)cmd, (void)arg1, (void)arg2, (void)rc;
}
const Confcommand cf[] = {{"LOGFILE", pendinglogfile, 0, nullptr}, {nullptr, nullptr, 0, nullptr}};
