// inputint.h: what the files of input/ share among themselves: the field
// parsers run by compiled formats and the helpers of the format builders.
#ifndef TALLIX_INPUTINT_H
#define TALLIX_INPUTINT_H

#include "input/input.h"

/* ---- field parsers: 1 the field matched, 0 the line does not fit ---- */
// Strings into a value pool (target is a Memman *).
int parsestring(Logfile *lf, void *pool, int sep);
int parseref(Logfile *lf, void *pool, int sep);
int parsemsbrow(Logfile *lf, void *pool, int sep);
int parsejunk(Logfile *lf, void *unused, int sep);
int parsecode(Logfile *lf, void *code, int sep);
// Literals and white space.
int checkchar(Logfile *lf, void *unused, int byte);
int parsespace(Logfile *lf, void *unused, int sep);
int parseoptspace(Logfile *lf, void *unused, int sep);
// Dates and times (targets unsigned int, except parseam: char, and
// parseunixtime: unsigned long long).
int parseuint2(Logfile *lf, void *target, int sep);
int parseuint2strict(Logfile *lf, void *target, int sep);
int parsenmonth(Logfile *lf, void *target, int sep);
int parsemonth(Logfile *lf, void *target, int sep);
int parseyear2(Logfile *lf, void *target, int sep);
int parseuint4strict(Logfile *lf, void *target, int sep);
int parseyear2or4(Logfile *lf, void *target, int sep);
int parseam(Logfile *lf, void *target, int sep);
int parseunixtime(Logfile *lf, void *target, int sep);
// Numbers (parsescode: unsigned int; parseudint: double; the processing
// times: unsigned long long milliseconds).
int parsescode(Logfile *lf, void *target, int sep);
int parseudint(Logfile *lf, void *target, int sep);
int parseproctime(Logfile *lf, void *target, int sep);
int parseproctimeu(Logfile *lf, void *target, int sep);
// The special code %x: reads a header line or detects the format from the
// line's shape; 2 the format list changed, 3 it cannot be detected, 0 the
// line does not fit in the block.
int parselogfmt(Logfile *lf, void *unused, int digit);

// In the header text at pos, keep the first whole-word occurrence of the
// first of the `count` names that occurs, blanking all others ("XX").
void resolveconflicts(int count, const char *delims, ...);

// A text buffer that grows on demand and is reused by the next build.
struct Growbuf {
  char *buf;
  size_t cap, len;
};
void growreset(Growbuf *g);
void growput(Growbuf *g, const char *s, size_t n);
void growputs(Growbuf *g, const char *s);

// Give a compiled chain its steps, the form the record reader runs: each
// field with the literal bytes after it, read in line where the field
// stands well inside the block. Called again whenever its elements change.
void buildsteps(Inputformat *chain);

// Whether the row runs a parser that stores a string into a pool.
bool storesstring(const Inputfns *row);

#endif
