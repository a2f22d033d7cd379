// pending.cpp: provisional definitions of functions whose owning subsystem
// has not landed them yet, so that the program links meanwhile. Each is
// removed when the real one lands.
#include <cstdlib>
#include <cstring>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"

/* ---- DNS (analysis) ---- */
char *dnsfile = nullptr, *dnslockfile = nullptr;
FILE *dnsfilep = nullptr;
FILE *dnslock = nullptr;
// until resolution lands, every host stays as it is
unsigned char dnslevel = 0;
void do_dns(char *name, char *result, int level) {
  (void)name;
  (void)result;
  (void)level;
}

/* ---- the record reader (input) ---- */
bool termchar[256];
char *block_end = nullptr, *block_bell = nullptr, *record_start = nullptr, *pos = nullptr;

/* ---- logfile sources and the record reader (input): nothing to read ---- */
bool my_lfopen(Logfile *lf, const char *kind) { (void)lf, (void)kind; return false; }
void my_lfclose(Logfile *lf, Logfile *cachelist, Logfile *loglist, const char *kind,
                Dateman *dman, Totals *totals) {
  (void)lf, (void)cachelist, (void)loglist, (void)kind, (void)dman, (void)totals;
}
bool logfile_init(Logfile *lf) { (void)lf; return false; }
int parsenextrecord(Logfile *lf, Inputformat *chain) { (void)lf, (void)chain; return -1; }
void corrupt_line(Logfile *lf, const char *reason, long reach) { (void)lf, (void)reason, (void)reach; }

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
