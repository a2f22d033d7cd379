// input.h: what logfile input offers the others: logfile and cache-file
// lists, opening and closing (compressed or not), the shared input block,
// the record reader, compiled log formats and the line reader.
#ifndef TALLIX_INPUT_H
#define TALLIX_INPUT_H

#include <cstddef>
#include <cstdio>

#include "driver/driver.h"

struct Options;
struct Logfile;

/* ---- compiled log formats ---- */
// A field parser reads one field at `pos` into `target` (a value pool or a
// numeric global); returns 1 when the field matched, 0 when the line does
// not fit (2 and 3 only from the header-line parser).
typedef int (*Inpfn)(Logfile *lf, void *target, int sep);

struct Inputfns {    // one row of the item-code table inpfns
  char letter;       // code letter; 0 ends the table
  unsigned char type;  // field kind 0-17, or 255 for codes that store nothing
  Inpfn func;
  void *target;
};

struct Inputformat {  // one element of a compiled chain (pool xmemman)
  const Inputfns *inpfns;  // the row it runs; null ends the chain
  unsigned char sep;
  Inputformat *next;
};

struct Logformat {    // one format in a list of alternatives (pool xmemman)
  Inputformat *form;
  unsigned char count[INP_DATE + 1];  // per field kind 0-11: 0 absent, 1 read, 2 analysed
  bool used;
  Logformat *next;
};

/* ---- logfile and cache-file lists ---- */
struct Logfile {
  char *name;
  void *file;         // FILE *, gzFile or unzFile, by type
  void *bzfile;       // BZFILE * when type is LF_BZIP2
  unsigned char type;
  Logformat *format;
  unsigned long long from, to;
  unsigned long long unwanted, nostatus, nostatus7, info, info7, succ, succ7, page, page7,
      redir, redir7, fail, fail7, corrupt;
  double bytes, bytes7;
  char *prefix;
  unsigned long long prefixlen;
  int pvpos;
  int tz;
  Logfile *next;
};
enum { LF_NOTOPEN, LF_NORMAL, LF_PIPE, LF_GZIP, LF_ZIP, LF_ZIPMEMBER, LF_BZIP2 };

// Run totals: the fourteen counters in this order, then the bytes.
struct Totals {
  unsigned long long unwanted, nostatus, nostatus7, info, info7, succ, succ7, page, page7,
      redir, redir7, fail, fail7, corrupt;
  double bytes, bytes7;
};

/* ---- the item globals the field parsers store into ---- */
extern unsigned int date, month, year, hour, minute, code;
extern char am;
extern double bytes;
extern unsigned long long proctime, unixtime;

/* ---- the shared input block (Part of the record reader) ---- */
extern char *block_start;  // BLOCKSIZE + 1 bytes, allocated by globals()
extern char *block_end, *block_bell, *record_start, *pos;
extern bool termchar[256];

/* ---- other text files ---- */
// Open a small text input ("-"/"stdin" is standard input); null on failure,
// after the class F warning.
FILE *my_fopen(const char *name, const char *desc);
int my_fclose(FILE *f, const char *name, const char *desc);
// Read the next non-blank line of a small text file at `at`, where `used`
// bytes of the block are already held before it. -1 at end of file.
int getnextline(FILE *f, char *at, size_t used);

#endif
