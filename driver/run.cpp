// run.cpp: start-up (globals, defaults, settings, correct, finalinit), the
// run phases in their fixed order, the read loop that counts each line one
// line late, the reading and counting in two threads side by side, the
// progress lines, the exit path and the handler of the terminating signals.
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

void termsignals(sigset_t *set) {
  sigemptyset(set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    sigaddset(set, sig);
}

static void installsignals(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = sighandler;
  // A second terminating signal waits until the first has ended the run.
  termsignals(&sa.sa_mask);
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

/* A message that reading a line gives (a bad header line, a read error)
** comes after the reports of the lines before it, as they come when the
** lines are counted in a thread of their own: while a line is read,
** diagwait counts the held record first. Its values are exchanged into
** the current value pools and back, around those of the line being read. */
static Heldline *heldnow;
static Logfile *heldlf;
static Options *heldop;

static void countheldfirst(void) {
  Heldline *h = heldnow;
  if (h == nullptr || !h->held)
    return;
  diagwait = nullptr;  // the record's own reports come straight out
  unsigned int pools = h->ahead[h->k].pools;
  swappools(pools);
  process_data(heldlf, heldop, h->format, &h->ahead[h->k], &h->values[h->k]);
  releaserecord();
  h->held = false;
  swappools(pools);
  diagwait = countheldfirst;
}

/* A header line (nextlogline's 2 or 3) has set the logfile's formats, or
** found none: true when the rest of the logfile is to be ignored. */
static bool headerline(Logfile *lf, Options *op, int rc) {
  if (rc == 2) {
    lf->format = logformat;
    fixlogformat(lf, op);
    if (lf->format == nullptr) {
      debug('F', "Ignoring logfile %s, which contains no items being analysed", lf->name);
      return true;
    }
  } else if (rc == 3) {
    warn('F', 1, "Can't auto-detect format of logfile %s: ignoring it", lf->name);
    return true;
  }
  return false;
}

/* Every logfile in order, line by line, each line tried against the
** file's formats in turn (a line none fits is counted corrupt there). The
** line count runs across all logfiles. */
static void readlogfiles(Options *op) {
  unsigned long lines = 0, threshold = progressfreq;
  static Heldline h;
  h.held = false;
  h.k = 0;
  heldnow = &h;
  heldop = op;
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next) {
    bool done = !logfile_init(lf);
    heldlf = lf;
    while (!done) {
      Logformat *f;
      long reach;
      diagwait = countheldfirst;
      int rc = nextlogline(lf, &f, &reach);
      diagwait = nullptr;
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
      else
        done = headerline(lf, op, rc);
      progressline(&lines, &threshold);
    }
    countheld(&h, lf, op, 0);
    my_lfclose(lf, op->inlist[1], op->inlist[0], "logfile", &op->dman.firsttime, &op->dman.lasttime,
               &op->totals);
  }
}

/* ---- reading and counting side by side ----
** With two processors or more the logfiles are read in this thread and
** counted in a second one. This thread reads each line, parses it, works
** it out ahead (process_ahead) and puts what counting it needs into a
** ring: its format, its values, the names its value pools hold and the
** start of its text, for a corrupt-record report. The counting thread
** takes the records from the ring in order, puts the names into value
** pools of its own and counts each record as the loop above does, fetching
** the index slots and entries of the records behind it meanwhile. A line
** that no format fits goes through the ring too, so that its report keeps
** its place among those of the records around it. Anything else that
** happens to a logfile (a header line, its end, any message this thread
** writes) waits until every record before it has been counted, and is
** then done here as in the loop above. The counts, the cache file and the
** messages are those of the one-thread loop. */

#define RINGSIZE ((size_t)1 << 23)
#define RINGBATCH 32                // records between publishing the positions
#define RINGWAKE (RINGSIZE / 8)     // bytes a sleeping thread waits for
#define RINGSPINS 4000              // turns of waiting before sleeping
#define RINGPOOLS (ITEM_NUMBER + 2)  // value pools: mm, then mmq and mms

enum { RING_RECORD, RING_CORRUPT, RING_WRAP };

// One record or corrupt line in the ring; its text and then the names of
// its value pools follow it, each ended by a NUL.
struct Ringrec {
  unsigned int size;  // bytes to the next one, a multiple of 8
  unsigned char kind;
  unsigned short textlen;
  Logfile *lf;
  Logformat *format;   // a record
  const char *reason;  // a corrupt line
  long reach;
  Recordvalues values;
  Lineahead ahead;
  unsigned int len[RINGPOOLS];
};

struct Ring {
  char *buf;
  Options *op;
  alignas(64) std::atomic<size_t> head;  // bytes published by the reader
  std::atomic<unsigned> rsleep;          // the reader sleeps on rseq
  std::atomic<unsigned> rseq;
  std::atomic<size_t> rwant;             // ... until tail reaches this
  alignas(64) std::atomic<size_t> tail;  // bytes the counter is done with
  std::atomic<unsigned> csleep;          // the counter sleeps on cseq
  std::atomic<unsigned> cseq;
  std::atomic<size_t> cwant;             // ... until head reaches this
  std::atomic<bool> done;                // no more records will come
  std::atomic<int> stop;                 // a terminating signal: count nothing more
  std::atomic<int> parked;               // ... and the counter has stopped
  std::atomic<unsigned> parkword;
  std::atomic<int> running;              // the counting thread runs
  alignas(64) size_t wpos;               // the reader's own: where it writes,
  size_t tailseen;                       // the tail when last looked at
  unsigned int unpublished;
  bool showtext;  // corrupt lines are shown (debug class C)
  // The progress count, the counter's while it runs.
  alignas(64) unsigned long lines, threshold;
};
static Ring ring;
// The counting thread's value pools, on cache lines of their own.
struct alignas(64) Countpools {
  Memman m[ITEM_NUMBER], q, s, x;
  char apart[64];
};
static Countpools cpools;

static inline void futexwait(std::atomic<unsigned> *w, unsigned v) {
  syscall(SYS_futex, reinterpret_cast<unsigned *>(w), FUTEX_WAIT_PRIVATE, v, nullptr, nullptr, 0);
}
static inline void futexwake(std::atomic<unsigned> *w) {
  syscall(SYS_futex, reinterpret_cast<unsigned *>(w), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
static inline void spinpause(void) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The counter wakes the reader once the tail has reached what it waits for.
static inline void wakereader(size_t tail) {
  if (ring.rsleep.load() != 0 && tail >= ring.rwant.load()) {
    ring.rsleep.store(0);
    ring.rseq.fetch_add(1);
    futexwake(&ring.rseq);
  }
}

// The reader publishes what it has written, waking the counter if it
// sleeps and there is enough for it (or `always`).
static void ringpublish(bool always) {
  ring.unpublished = 0;
  ring.head.store(ring.wpos);
  if (ring.csleep.load() != 0 && (always || ring.wpos >= ring.cwant.load())) {
    ring.csleep.store(0);
    ring.cseq.fetch_add(1);
    futexwake(&ring.cseq);
  }
}

// The reader waits until the counter is done with everything up to `want`.
static void readerwait(size_t want) {
  for (int k = 0; k < RINGSPINS; k++) {
    if (ring.tail.load(std::memory_order_acquire) >= want)
      return;
    spinpause();
  }
  for (;;) {
    unsigned s = ring.rseq.load();
    ring.rwant.store(want);
    ring.rsleep.store(1);
    if (ring.tail.load() >= want) {
      ring.rsleep.store(0);
      return;
    }
    futexwait(&ring.rseq, s);
  }
}

// Every record put in the ring has been counted (diagwait).
static void ringdrain(void) {
  ringpublish(true);
  readerwait(ring.wpos);
}

// Room for `size` bytes at the write position; a record that would run
// past the ring's end starts again at its beginning.
static char *ringroom(size_t size) {
  size_t at = ring.wpos % RINGSIZE;
  size_t skip = at + size > RINGSIZE ? RINGSIZE - at : 0;
  size_t end = ring.wpos + skip + size;  // must not pass tail + RINGSIZE
  if (end > ring.tailseen + RINGSIZE) {
    ring.tailseen = ring.tail.load(std::memory_order_acquire);
    if (end > ring.tailseen + RINGSIZE) {
      ringpublish(true);
      // Wait for room for this and a good part of the ring more, so as
      // not to be woken for every few records.
      size_t want = end - RINGSIZE + RINGWAKE;
      readerwait(want < ring.wpos ? want : ring.wpos);
      ring.tailseen = ring.tail.load(std::memory_order_acquire);
    }
  }
  if (skip != 0) {
    Ringrec *w = (Ringrec *)(ring.buf + at);
    w->size = (unsigned int)skip;
    w->kind = RING_WRAP;
    ring.wpos += skip;
    at = 0;
  }
  return ring.buf + at;
}

// A record of `kind` with `extra` bytes after it, its head filled in.
static Ringrec *ringnew(unsigned char kind, Logfile *lf, size_t textlen, size_t extra) {
  size_t size = (sizeof(Ringrec) + extra + 7) & ~(size_t)7;
  Ringrec *r = (Ringrec *)ringroom(size);
  r->size = (unsigned int)size;
  r->kind = kind;
  r->textlen = (unsigned short)textlen;
  r->lf = lf;
  return r;
}

static inline void ringadvance(size_t size) {
  ring.wpos += size;
  if (++ring.unpublished == RINGBATCH)
    ringpublish(false);
}

/* Names are copied 16 bytes at a time, the last 16 overlapping: memcpy
** comes out as a string instruction here, slow to start for short names. */
__attribute__((optimize("no-tree-loop-distribute-patterns"))) static inline void
copyname(char *to, const char *from, size_t n) {
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
      __builtin_memcpy(to + i, from + i, 16);
    if (i < n)
      __builtin_memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    __builtin_memcpy(to, from, 8);
    __builtin_memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    __builtin_memcpy(to, from, 4);
    __builtin_memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; i++)
      to[i] = from[i];
  }
}

static inline Memman *readpool(int p) {
  return p < ITEM_NUMBER ? &mm[p] : p == ITEM_NUMBER ? &mmq : &mms;
}

// Put the record just read into the ring, and give its values up here.
static void ringrecord(Logfile *lf, Logformat *f) {
  Lineahead a;
  process_ahead(lf, ring.op, f, &a, false);
  // The text is only ever shown with debug class C.
  size_t textlen = ring.showtext ? (size_t)(pos - record_start) : 0;
  if (textlen > MAXPRINTED)
    textlen = MAXPRINTED;
  unsigned int len[RINGPOOLS];
  size_t extra = textlen + 1;
  for (int p = 0; p < RINGPOOLS; p++)
    if (a.pools & (1u << p)) {
      len[p] = (unsigned int)(p < ITEM_NUMBER && a.hashed[p] ? a.len[p]
                                                             : strlen(readpool(p)->curr_pos));
      extra += len[p] + 1;
    }
  Ringrec *r = ringnew(RING_RECORD, lf, textlen, extra);
  r->format = f;
  savevalues(&r->values);
  // Only what the counter reads of `a`, member by member: a block copy of
  // it is slower.
  memcpy(r->ahead.hashed, a.hashed, sizeof(a.hashed));
  memcpy(r->ahead.prep, a.prep, sizeof(a.prep));
  r->ahead.pools = a.pools;
  for (int i = 0; i < ITEM_NUMBER; i++)
    if (a.hashed[i]) {
      r->ahead.hash[i] = a.hash[i];
      r->ahead.len[i] = a.len[i];
    }
  char *q = (char *)(r + 1);
  copyname(q, record_start, textlen);
  q[textlen] = '\0';
  q += textlen + 1;
  for (int p = 0; p < RINGPOOLS; p++)
    if (a.pools & (1u << p)) {
      Memman *m = readpool(p);
      r->len[p] = len[p];
      copyname(q, m->curr_pos, len[p] + 1);
      q += len[p] + 1;
      m->next_pos = m->curr_pos;
    }
  ringadvance(r->size);
}

// corruptsink: the report of a line that no format fits goes in order.
static void ringcorrupt(Logfile *lf, const char *text, const char *reason, long reach) {
  size_t textlen = strlen(text);
  Ringrec *r = ringnew(RING_CORRUPT, lf, textlen, textlen + 1);
  r->reason = reason;
  r->reach = reach;
  memcpy(r + 1, text, textlen + 1);
  ringadvance(r->size);
}

// After a terminating signal the counter writes nothing more: it waits
// there until the handler has ended the run.
static void counterpark(void) {
  ring.parked.store(1);
  for (;;)
    futexwait(&ring.parkword, 0);
}

void ringhalt(void) {
  if (ring.running.load() == 0)
    return;
  ring.stop.store(1);
  // The record being counted may still report; a sleeping counter wakes
  // only when this thread publishes. The wait is bounded, for a counter
  // held up in a DNS lookup.
  for (long k = 0; k < 5000000 && ring.parked.load() == 0 && ring.csleep.load() == 0; k++)
    spinpause();
}

// The counter waits for records past `rpos`; the head, or rpos at the end.
static size_t counterwait(size_t rpos) {
  for (int k = 0; k < RINGSPINS; k++) {
    if (ring.stop.load(std::memory_order_relaxed) != 0)
      counterpark();
    size_t h = ring.head.load(std::memory_order_acquire);
    if (h != rpos)
      return h;
    if (ring.done.load(std::memory_order_acquire))
      return ring.head.load(std::memory_order_acquire);
    spinpause();
  }
  for (;;) {
    unsigned s = ring.cseq.load();
    ring.cwant.store(rpos + RINGWAKE);
    ring.csleep.store(1);
    size_t h = ring.head.load();
    if (h != rpos || ring.done.load()) {
      ring.csleep.store(0);
      return ring.head.load(std::memory_order_acquire);
    }
    futexwait(&ring.cseq, s);
  }
}

// The position of the record after the one at `p`, or 0 when it has not
// been published.
static inline size_t ringnext(size_t p, size_t head) {
  p += ((Ringrec *)(ring.buf + p % RINGSIZE))->size;
  if (p < head && ((Ringrec *)(ring.buf + p % RINGSIZE))->kind == RING_WRAP)
    p += ((Ringrec *)(ring.buf + p % RINGSIZE))->size;
  return p < head ? p : 0;
}

static inline Memman *countpool(int p) {
  return p < ITEM_NUMBER ? &cpools.m[p] : p == ITEM_NUMBER ? &cpools.q : &cpools.s;
}

static void *counter(void *) {
  vmm = cpools.m;
  vmmq = &cpools.q;
  vmms = &cpools.s;
  xpool = &cpools.x;
  Options *op = ring.op;
  /* PROGRESSFREQ is read once: it lies among the reader's globals, on a
  ** cache line that the reader writes on every line. */
  const unsigned long freq = progressfreq;
  size_t rpos = 0, head = 0;
  unsigned int n = 0;
  for (;;) {
    if (rpos == head) {
      ring.tail.store(rpos);
      wakereader(rpos);
      head = counterwait(rpos);
      if (head == rpos)
        break;
    }
    if (ring.stop.load(std::memory_order_relaxed) != 0)
      counterpark();
    Ringrec *r = (Ringrec *)(ring.buf + rpos % RINGSIZE);
    if (r->kind == RING_WRAP) {
      rpos += r->size;
      continue;
    }
    if (r->kind == RING_CORRUPT) {
      showcorrupt(r->lf, (const char *)(r + 1), r->reason, r->reach);
    } else {
      /* The slots of the record after next and the entries of the next
      ** come in while this one is counted. */
      size_t p1 = ringnext(rpos, head), p2 = p1 != 0 ? ringnext(p1, head) : 0;
      if (p2 != 0) {
        Ringrec *r2 = (Ringrec *)(ring.buf + p2 % RINGSIZE);
        if (r2->kind == RING_RECORD)
          process_fetchslots(op, &r2->ahead);
      }
      if (p1 != 0) {
        Ringrec *r1 = (Ringrec *)(ring.buf + p1 % RINGSIZE);
        if (r1->kind == RING_RECORD)
          process_fetch(op, &r1->ahead);
      }
      char *q = (char *)(r + 1);
      recordtext = q;
      recordlen = r->textlen;
      q += r->textlen + 1;
      for (int p = 0; p < RINGPOOLS; p++)
        if (r->ahead.pools & (1u << p)) {
          size_t k = (size_t)r->len[p] + 1;
          copyname((char *)submalloc(countpool(p), k), q, k);
          q += k;
        }
      process_data(r->lf, op, r->format, &r->ahead, &r->values);
    }
    if (freq != 0)
      progressline(&ring.lines, &ring.threshold);
    else
      ring.lines++;
    rpos += r->size;
    if (++n == RINGBATCH) {
      n = 0;
      ring.tail.store(rpos);
      wakereader(rpos);
    }
  }
  recordtext = nullptr;
  return nullptr;
}

/* Can a second thread count while this one reads? Not on one processor,
** and not under a limit of the address space (ulimit -v): the ring and the
** thread's stack take 16 MB of it, and a run that fits the limit with one
** thread must not run out of memory with two. */
static bool twoprocessors(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) != 0 || CPU_COUNT(&set) < 2)
    return false;
  struct rlimit as;
  return getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur == RLIM_INFINITY;
}

/* readlogfiles with a counting thread: false, having done nothing, when
** the thread cannot be started. */
static bool readlogfilestwice(Options *op) {
  if (op->inlist[0] == nullptr || !twoprocessors())
    return false;
  if (ring.buf == nullptr) {
    ring.buf = (char *)aligned_alloc(64, RINGSIZE);
    if (ring.buf == nullptr)
      return false;
  }
  ring.op = op;
  ring.head.store(0);
  ring.tail.store(0);
  ring.rsleep.store(0);
  ring.csleep.store(0);
  ring.done.store(false);
  ring.stop.store(0);
  ring.parked.store(0);
  ring.wpos = 0;
  ring.tailseen = 0;
  ring.unpublished = 0;
  ring.showtext = debugging('C');
  ring.lines = 0;
  ring.threshold = progressfreq;
  for (int i = 0; i < ITEM_NUMBER; i++)
    initmm(&cpools.m[i], mm[i].align);
  initmm(&cpools.q, mmq.align);
  initmm(&cpools.s, mms.align);
  initmm(&cpools.x, xmemman.align);
  // The counting thread takes no signals: the handler runs in this one.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  int rc = pthread_create(&thread, nullptr, counter, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (rc != 0)
    return false;
  ring.running.store(1);
  diagwait = ringdrain;
  corruptsink = ringcorrupt;
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next) {
    bool done = !logfile_init(lf);
    while (!done) {
      Logformat *f;
      long reach;
      int rc = nextlogline(lf, &f, &reach);
      if (rc == 1) {
        ringrecord(lf, f);
        continue;
      }
      if (rc == -1)
        break;
      if (rc == 0) {
        corrupt_line(lf, "", reach);  // through the ring, counted there
        continue;
      }
      ringdrain();
      done = headerline(lf, op, rc);
      progressline(&ring.lines, &ring.threshold);
    }
    ringdrain();
    my_lfclose(lf, op->inlist[1], op->inlist[0], "logfile", &op->dman.firsttime, &op->dman.lasttime,
               &op->totals);
  }
  diagwait = nullptr;
  corruptsink = nullptr;
  ringpublish(true);
  ring.done.store(true);
  ringpublish(true);
  pthread_join(thread, nullptr);
  ring.running.store(0);
  return true;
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
  if (!readlogfilestwice(op))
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
  ringhalt();  // a counting thread beside this one reports nothing more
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
