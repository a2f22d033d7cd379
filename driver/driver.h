// driver.h: what run control offers the other subsystems: the exit path,
// diagnostics, memory pools, string lists and text and number helpers.
#ifndef TALLIX_DRIVER_H
#define TALLIX_DRIVER_H

#include <cstdarg>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <ctime>

#include "config/tallixhead.h"

struct Options;

/* ---- run control (run.cpp) ---- */
[[noreturn]] void my_exit(int status);
void sighandler(int sig);
// The terminating signals that sighandler handles, as a set.
void termsignals(sigset_t *set);
// In the signal handler: stop the thread that counts beside the reading
// one, if any, at its next record, so that it writes nothing more.
void ringhalt(void);
void initialise(int argc, char *argv[], Options *op);
void globals(char *comname);
// The run phases after start-up, in their fixed order; ends the process.
[[noreturn]] void run(Options *op);
// Count one logfile line; writes the progress line at each threshold.
void progressline(unsigned long *lines, unsigned long *threshold);

extern char *commandname;    // invocation name, "tallix" if empty
extern char *commandpath;    // absolute path of the program file
extern time_t starttime;
extern char starttimestr[25];
extern unsigned long starttimec, starttimeuxc;  // start as date codes, local and UTC
extern char *workspace;      // BLOCKSIZE scratch buffer
extern bool vblesonly;       // settings-only mode
extern unsigned long progressfreq;

/* ---- diagnostics (diag.cpp) ---- */
extern FILE *errfile;
extern int errwidth;
extern char *warn_args;
extern char *debug_args;
extern bool cgi;
extern bool anywarns;
/* Called first by warn, error and debug in a thread that sets it: the
** reading thread waits there for the counting thread to catch up, so that
** messages keep the order of the lines they are about. */
extern thread_local void (*diagwait)(void);
// Are debug lines of class `letter` written?
bool debugging(char letter);
extern bool errmess;
extern int ppcol;

[[noreturn]] void error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void warn(char letter, int trailer, const char *format, ...) __attribute__((format(printf, 3, 4)));
void debug(char letter, const char *format, ...) __attribute__((format(printf, 2, 3)));
void prettyprintf(FILE *outf, int width, const char *format, va_list ap);
void mprintf(FILE *outf, int width, const char *format, ...) __attribute__((format(printf, 3, 4)));
void print_progversion(FILE *outf);
/* The warning (`warning` true, an ordinary one) or debug line of class
** `letter` with the finished message `text`, exactly as warn or debug would
** write it (banner, prefixes, wrapping, trailer), built in `buf` (size `n`,
** cut to fit) with memory work only, for the signal handler. Returns its
** length; 0 when the class is not shown. */
size_t sigdiagline(char *buf, size_t n, bool warning, char letter, const char *text);
void configerrfile(void *opt, char *cmd, char *arg1, char *arg2, int rc);
// Forget the banner, trailer and column state (tests only).
void diag_reset(void);

/* ---- memory pools (memory.cpp) ---- */
struct Memblock {
  char *mem;
  Memblock *next;
};

struct Memman {
  char *limit = nullptr;
  char *curr_pos = nullptr;
  char *next_pos = nullptr;
  Memblock *first_block = nullptr;
  Memblock *last_block = nullptr;
  unsigned short align = 1;
};

extern Memman xmemman, amemman, mmq, mms;
/* The pool that counting takes its entries, counter blocks, days and DNS
** records from: xmemman, or in a thread that counts beside a reading one
** (run.cpp) a pool of its own, as the reading still compiles formats into
** xmemman. */
extern thread_local Memman *xpool;
extern Memman mm[ITEM_NUMBER];
/* Exchange value pools with a second set of the same: `which` has a bit
** for each pool exchanged, 1 << i for mm[i], then mmq and mms. A pool that
** neither of two lines writes need not be exchanged between them. */
void swappools(unsigned int which);

void *xmalloc(size_t size);
void *xrealloc(void *block, size_t size);
// xmalloc for a large table reached at random (huge pages from 2 MB), and
// its release: a large one is kept as pool blocks (freetable).
void *xmalloctable(size_t size);
void freetable(void *table, size_t size);
/* Give `size` bytes (rounded up to the pool's alignment) from the current
** block, or start a new BLOCKSIZE block when they do not fit; the rest of
** the old block is abandoned. Callers send requests above BLOCKSIZE to the
** heap; one that comes here anyway gets a block of its own size.
** The common case (a power-of-two alignment, room in the current block) is
** inline: a mask rounds the size, and only a new block calls out. */
void *submallocnew(Memman *m, size_t size);
inline void *submalloc(Memman *m, size_t size) {
  size_t a = m->align;
  if (a != 0 && (a & (a - 1)) == 0) {
    size = (size + a - 1) & ~(a - 1);
    char *p = m->next_pos;
    if (m->curr_pos != nullptr && (size_t)(m->limit - p) >= size) {
      m->curr_pos = p;
      m->next_pos = p + size;
      return p;
    }
  }
  return submallocnew(m, size);
}
void freemm(Memman *m);
void initmm(Memman *m, unsigned short align);
char *xstrdup(const char *s);
// Copy a string into a pool; returns the pool copy.
char *poolstrdup(Memman *m, const char *s);

/* ---- lists ---- */
struct Strlist {
  char *name;
  Strlist *next;
};

struct Strpairlist {
  char *name;
  char *data;
  Strpairlist *next;
};

void reversestrpairlist(Strpairlist **list);
void reversestrlist(Strlist **list);

/* ---- text helpers (strutil.cpp) ---- */
bool strcaseeq(const char *a, const char *b);
bool headcasematch(const char *text, const char *prefix);
bool substrcaseeq(const char *text, const char *prefix);
void strtoupper(char *text);
void strtolowerx(char *text);
void tolowerse(Strpairlist *list);
char *strrpbrk(char *text, const char *set);
int chrn(const char *text, char c);
int chrdistn(const char *text, char c);
char *delimit(char *arg);
char *buildfilename(const char *base, const char *subdir, const char *name);
unsigned int log10i(unsigned long n);
unsigned int log10x(double x, double *mantissa);
unsigned int findbmult(int decimals, double bytes);
int atoi255(const char *text);

#endif
