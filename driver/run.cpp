// run.cpp: start-up (globals, defaults, settings, correct, finalinit), the
// run phases in their fixed order, the read loop that counts each line one
// line late, the progress lines, the exit path and the handler of the
// terminating signals.
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analysis.h"
#include "cache/cache.h"
#include "config/config.h"
#include "driver/driver.h"
#include "input/input.h"



char *commandname = nullptr;
char *commandpath = nullptr;
time_t starttime;
char starttimestr[25];
unsigned long starttimec, starttimeuxc;
char *workspace = nullptr;
bool vblesonly = false;
unsigned long progressfreq = 0;

static char errbuf[1024];  // line buffer of the error stream

/* The program's own file: a name with a "/" made absolute; otherwise the
** first directory of PATH holding an executable regular file of that name.
** Falls back to the name itself. */
static char *findcommandpath(const char *name) {
  char real[PATH_MAX];
  if (strchr(name, '/') != nullptr)
    return xstrdup(realpath(name, real) != nullptr ? real : name);
  const char *path = getenv("PATH");
  if (path == nullptr)
    return xstrdup(name);
  size_t namelen = strlen(name);
  char *cand = (char *)xmalloc(strlen(path) + namelen + 2);
  for (const char *dir = path;;) {
    const char *end = strchr(dir, ':');
    size_t dirlen = end != nullptr ? (size_t)(end - dir) : strlen(dir);
    memcpy(cand, dir, dirlen);
    cand[dirlen] = '/';
    memcpy(cand + dirlen + 1, name, namelen + 1);
    struct stat st;
    if (realpath(cand, real) != nullptr && access(real, X_OK) == 0 && stat(real, &st) == 0 &&
        S_ISREG(st.st_mode)) {
      free(cand);
      return xstrdup(real);
    }
    if (end == nullptr)
      break;
    dir = end + 1;
  }
  free(cand);
  return xstrdup(name);
}

static void installsignals(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = sighandler;
  sigemptyset(&sa.sa_mask);
  // A second terminating signal waits until the first has ended the run.
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGHUP);
  sigaddset(&sa.sa_mask, SIGQUIT);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void globals(char *comname) {
  starttime = time(nullptr);
  char *ct = ctime(&starttime);
  if (ct != nullptr)
    memcpy(starttimestr, ct, 24);
  starttimestr[24] = '\0';
  unsigned long long code = 0;
  char now[] = "-00-00-00:-00-00";
  if (parsedate(starttime, now, &code, true, false) == 0)
    starttimec = (unsigned long)code;
  if (parsedate(starttime, now, &code, true, true) == 0)
    starttimeuxc = (unsigned long)code;

  errfile = stderr;
  setvbuf(stderr, errbuf, _IOLBF, sizeof(errbuf));
  installsignals();

  workspace = (char *)xmalloc(BLOCKSIZE);
  block_start = (char *)xmalloc(BLOCKSIZE + 1);
  memset(termchar, 0, sizeof(termchar));
  termchar[(unsigned char)'\0'] = true;
  termchar[(unsigned char)'\n'] = true;
  termchar[(unsigned char)'\r'] = true;

  initmm(&xmemman, 8);
  initmm(&amemman, 8);
  for (int i = 0; i < ITEM_NUMBER; i++)
    initmm(&mm[i], 1);
  initmm(&mmq, 1);
  initmm(&mms, 1);
  /* The shared item records unwanted_entry and blank_entry and the node
  ** dummy_item are static records of the hash-table code, complete before
  ** main runs; so are the fixed per-report and criterion tables. */

  commandname = xstrdup((comname == nullptr || comname[0] == '\0') ? "tallix" : comname);
  commandpath = findcommandpath(commandname);
  if (warn_args == nullptr)
    warn_args = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  if (debug_args == nullptr)
    debug_args = xstrdup("");
}

static bool helpword(const char *a) {
  return strcmp(a, "-help") == 0 || strcmp(a, "-version") == 0 || strcmp(a, "--help") == 0 ||
         strcmp(a, "--version") == 0;
}

/* Every setting in reading order: the default configuration file, the
** command line, the mandatory configuration file. */
static void settings(Options *op, int argc, char *argv[]) {
  for (int i = 1; i < argc; i++) {
    if (helpword(argv[i])) {
      fprintf(stderr, "This is tallix version %s\n", VERSIONSTR);
      fprintf(stderr, "For help see docs/Readme.html, or man tallix, or %s\n", HOMEPAGE);
      my_exit(0);
    }
  }
  newloglist = true;
  bool readdefault = true;
  for (int i = argc - 1; i >= 1; i--) {
    if ((argv[i][0] == '+' || argv[i][0] == '-') && argv[i][1] == 'G') {
      readdefault = (argv[i][0] == '+');
      if (argv[i][2] != '\0')
        warn('C', 1, "Command line argument %s too long: ignoring end of it", argv[i]);
      break;
    }
  }
  if (readdefault)
    config((char *)DEFAULTCONFIGFILE, op, false);
  newloglist = true;
  clargs(op, argc, argv);
  if (logformat != nullptr && !logformat->used) {
    warn('D', 1, "LOGFORMAT on command line with no subsequent logfile");
    configlogfmt(&logformat, (char *)"LOGFORMAT", (char *)"DEFAULT", nullptr, -1);
  }
  newloglist = true;
  if (strcmp(MANDATORYCONFIGFILE, "none") != 0 && config((char *)MANDATORYCONFIGFILE, op, false) != 0)
    error("Cannot ignore mandatory configuration file");
}

void initialise(int argc, char *argv[], Options *op) {
  globals(argc > 0 ? argv[0] : nullptr);
  defaults(op);
  settings(op, argc, argv);
  correct(op);
  finalinit(op);
}

/* Count one logfile line; at each multiple of PROGRESSFREQ say how far the
** run has got, on the error stream and on standard error too. */
void progressline(unsigned long *lines, unsigned long *threshold) {
  (*lines)++;
  if (progressfreq == 0 || *lines != *threshold)
    return;
  time_t now = time(nullptr);
  struct tm *t = localtime(&now);
  int h = t != nullptr ? t->tm_hour : 0, m = t != nullptr ? t->tm_min : 0,
      s = t != nullptr ? t->tm_sec : 0;
  fprintf(errfile, "%s: [%02d:%02d:%02d] %lu lines read\n", commandname, h, m, s, *lines);
  if (errfile != stderr)
    fprintf(stderr, "%s: [%02d:%02d:%02d] %lu lines read\n", commandname, h, m, s, *lines);
  *threshold = *lines + progressfreq;
}

/* Every cache file in order: opened, merged into the tables, dates and
** totals, and closed with its summary (also when it could not be opened). */
static void readcachefiles(Options *op) {
  for (Logfile *lf = op->inlist[1]; lf != nullptr; lf = lf->next) {
    if (my_lfopen(lf, "cache file"))
      readcache(lf, op, op->dayslots);
    my_lfclose(lf, op->inlist[1], nullptr, "cache file", &op->dman.firsttime, &op->dman.lasttime,
               &op->totals);
  }
}

/* A record waits to be counted until the next one has been read, so that
** the next record's names are hashed and their entries fetched while it
** is counted: its values stay in the second set of value pools and here,
** and its text stays readable for a corrupt-line report (holdrecord). It
** is counted before anything else happens to the logfile: a line that no
** format fits, a header line, the end of the file. */
struct Heldline {
  bool held;
  Logformat *format;
  int k;  // the held record's slot in `ahead` and `values`; the other is for the next
  Lineahead ahead[2];
  Recordvalues values[2];
};

// Count the held record, if any, exchanging its value pools and those of
// `pools` (those of a record read since, 0 none) with the other set.
static void countheld(Heldline *h, Logfile *lf, Options *op, unsigned int pools) {
  if (!h->held) {
    swappools(pools);
    return;
  }
  swappools(pools | h->ahead[h->k].pools);
  process_data(lf, op, h->format, &h->ahead[h->k], &h->values[h->k]);
  releaserecord();
  h->held = false;
}

/* Every logfile in order, line by line, each line tried against the
** file's formats in turn (a line none fits is counted corrupt there). The
** line count runs across all logfiles. */
static void readlogfiles(Options *op) {
  unsigned long lines = 0, threshold = progressfreq;
  static Heldline h;
  h.held = false;
  h.k = 0;
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next) {
    bool done = !logfile_init(lf);
    while (!done) {
      Logformat *f;
      long reach;
      int rc = nextlogline(lf, &f, &reach);
      if (rc == 1) {
        /* This record's values are in the pools, the held one's in the
        ** other set: work out this one ahead, count the held one, and
        ** hold this one in its turn. */
        int k = h.held ? 1 - h.k : 0;
        Lineahead *ahead = &h.ahead[k];
        process_ahead(lf, op, f, ahead);
        savevalues(&h.values[k]);
        countheld(&h, lf, op, ahead->pools);
        // This record's values are now in the other set. It is counted at
        // once when it is long, or when the progress line about it is due.
        bool due = progressfreq != 0 && lines + 1 == threshold;
        if (pos - record_start <= HELDMAX && !due) {
          h.held = true;
          h.format = f;
          h.k = k;
          holdrecord();
          process_fetch(op, ahead);
        } else {
          swappools(ahead->pools);
          process_data(lf, op, f, ahead, &h.values[k]);
        }
        progressline(&lines, &threshold);
        continue;
      }
      countheld(&h, lf, op, 0);
      if (rc == -1)
        break;
      if (rc == 0)
        corrupt_line(lf, "", reach);
      else if (rc == 2) {
        lf->format = logformat;
        fixlogformat(lf, op);
        if (lf->format == nullptr) {
          debug('F', "Ignoring logfile %s, which contains no items being analysed", lf->name);
          done = true;
        }
      } else if (rc == 3) {
        warn('F', 1, "Can't auto-detect format of logfile %s: ignoring it", lf->name);
        done = true;
      }
      progressline(&lines, &threshold);
    }
    countheld(&h, lf, op, 0);
    my_lfclose(lf, op->inlist[1], op->inlist[0], "logfile", &op->dman.firsttime, &op->dman.lasttime,
               &op->totals);
  }
}

/* The run after start-up, in its fixed order: the settings report instead
** of everything, or the cache files, the logfiles, the DNS files, then the
** outputs. Never returns. */
void run(Options *op) {
  if (vblesonly) {
    // report_vbles: the listing of every setting in force
    my_exit(0);
  }
  readcachefiles(op);
  readlogfiles(op);
  dnsclose();
  if (strcmp(op->outopts.cacheoutfile, "none") != 0)
    outputcache(op->outopts.cacheoutfile, op, op->dayslots);
  /* The item tables become lists for the report. Without one (OUTPUT NONE,
  ** a run that only writes the cache) nothing reads the lists, and the walk
  ** over every entry would only cost time. */
  if (op->outopts.outstyle != OUT_NONE)
    unhashall(op->hash, &op->items, &op->leftout);
  // output: the report document, unless OUTPUT is NONE
  my_exit(0);
}

void my_exit(int status) {
  cacheabandon();
  dnsunlock();
  if (errfile != nullptr && errfile != stderr)
    fclose(errfile);
  exit(status);
}

/* Join up to four texts into buf (size n), cut to fit; returns the length.
** Only plain memory work, so that the signal handler may use it. */
static size_t sigjoin(char *buf, size_t n, const char *a, const char *b, const char *c, const char *d) {
  const char *parts[4] = {a, b, c, d};
  size_t len = 0;
  for (const char *s : parts)
    for (; s != nullptr && *s != '\0' && len < n; s++)
      buf[len++] = *s;
  return len;
}

static void sigwrite(int fd, const char *buf, size_t len) {
  while (len > 0) {
    ssize_t w = write(fd, buf, len);
    if (w <= 0)
      return;
    buf += w;
    len -= (size_t)w;
  }
}

/* Termination, interrupt, hang-up and quit end the run with status 2. The
** handler may interrupt anything, stdio included, so it writes with write()
** and leaves with _exit() after the exit path's clean-up (a cache output
** file still being written removed, the DNS lock file removed, the error
** file closed), all with async-signal-safe calls. */
void sighandler(int sig) {
  const char *word = sig == SIGTERM ? "termination"
                     : sig == SIGINT ? "interrupt"
                     : sig == SIGHUP ? "HUP"
                     : sig == SIGQUIT ? "quit"
                                      : nullptr;
  if (word == nullptr)
    return;  // not a terminating signal
  static char buf[2 * ERRBUFSIZE + 8192];
  int efd = errfile != nullptr ? fileno(errfile) : 2;
  size_t len = sigjoin(buf, sizeof(buf) - 1, commandname != nullptr ? commandname : "tallix",
                       ": Received ", word, " signal: exiting");
  buf[len++] = '\n';
  sigwrite(efd, buf, len);
  if (efd != 2) {
    len = sigjoin(buf, sizeof(buf) - 1, "Received ", word, " signal: exiting", nullptr);
    buf[len++] = '\n';
    sigwrite(2, buf, len);
  }
  anywarns = true;
  cacheabandon();
  int unlocked = dnssigunlock();
  if (unlocked != 0) {
    // The exit path's warning or debug line about the lock file.
    static char msg[ERRBUFSIZE + 4096];
    len = sigjoin(msg, sizeof(msg) - 1,
                  unlocked < 0 ? "Trouble deleting DNS lock file " : "Deleting DNS lock file ",
                  dnslockfile, nullptr, nullptr);
    msg[len] = '\0';
    sigwrite(efd, buf, sigdiagline(buf, sizeof(buf), unlocked < 0, 'F', msg));
  }
  if (efd != 2)
    close(efd);
  _exit(2);
}
