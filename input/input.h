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

struct Readstep;
struct Inputformat {  // one element of a compiled chain (pool xmemman)
  const Inputfns *inpfns;  // the row it runs; an element with null here ends the chain
  unsigned char sep;
  Inputformat *next;
  // On a chain's first element: the chain as the record reader runs it
  // (see buildsteps); null, as in a chain put together by hand: element
  // by element.
  const Readstep *steps = nullptr;
};

struct Logformat {    // one format in a list of alternatives (pool xmemman)
  Inputformat *form;
  unsigned char count[INP_DATE + 1];  // per field kind 0-11: 0 absent, 1 read, 2 analysed
  bool used;
  Logformat *next;
};

// The item-code table: one row per format code, ended by a row with
// letter 0; the three rows the compiler adds on its own stand apart.
extern const Inputfns inpfns[];
extern const Inputfns pnlinpfn, ccinpfn, pjinpfn;

// The DEFAULTLOGFORMAT list (logformat, the list in force, is below).
extern Logformat *deflogformat;

// APACHELOGFORMAT, APACHEDEFAULTLOGFORMAT: opt as for configlogfmt. For
// configlogfmt rc -1 is an internal call, -3 a format built from a
// logfile's header line.
void configapachelogfmt(void *opt, char *cmd, char *format, char *second, int rc);
// Compile `text` into a new chain (pool xmemman) and fill the twelve
// states; 0, or an error number 1 to 8 (see logfmterror).
int strtoinfmt(Inputformat **chain, const char *text, unsigned char *states);
const char *logfmterror(int err);  // the "  (reason: ...)" line of an error number
// Translate an Apache LogFormat string; null when it cannot be. The result
// lives in a buffer that the next call overwrites.
char *apachelogfmt(const char *text);
// Correct a logfile's list against what the run analyses (the global
// wantitem of config.h); `filtered` tells per item type whether it has
// include or exclude rules, `statusfilter` whether status codes are
// filtered, `datefilter` whether FROM or TO is set. Returns the corrected
// copy, which also becomes the logfile's format, or null when nothing in
// it is analysed.
Logformat *correctlogfmt(Logfile *lf, const bool *filtered, bool statusfilter, bool datefilter);

// 0 to 11 for the first three letters of an English month name, any case,
// or -1.
int strtomonth(const char *text);

/* ---- logfile and cache-file lists ---- */
struct Logfile {
  char *name;
  void *file;         // FILE * (the compressed file itself for gzip and bzip2) or unzFile, by type
  void *zstream;      // the decompressor of a gzip or bzip2 file (see zstream_open)
  unsigned char type;
  bool damaged;       // a read error or damaged compressed data ended it early
  Logformat *format;
  char *prefix;
  unsigned long long prefixlen;
  int pvpos;
  int tz;
  Logfile *next;
  /* The counts, which a counting thread beside the reading one updates on
  ** every record (run.cpp), lie a cache line apart from what the reading
  ** reads on every line: shared lines would pass between the processors. */
  char apart[64];
  unsigned long long from, to;
  unsigned long long unwanted, nostatus, nostatus7, info, info7, succ, succ7, page, page7,
      redir, redir7, fail, fail7, corrupt;
  double bytes, bytes7;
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

// Make DEFAULT the LOGFORMAT in force again, as LOGFORMAT DEFAULT does.
void resetlogformat(void);
extern Logformat *logformat;  // the LOGFORMAT list in force

/* ---- logfile sources (logfile.cpp) ---- */
extern bool newloglist;    // the next LOGFILE or CACHEFILE first empties both lists
extern bool iscache;       // set while CACHEFILE is handled: configure a cache file
extern bool stdin_used;    // standard input already taken by some file of the run
extern int tz;             // LOGTIMEOFFSET in minutes, copied into each new logfile
extern Strpairlist *uncompresshead;  // UNCOMPRESS pattern/command pairs, last given first

// LOGFILE name [prefix]; opt is the pair of list heads, logfiles first and
// cache files second. rc -2: a bare file name from the command line.
void configlogfile(void *opt, char *cmd, char *arg1, char *arg2, int rc);
// Replace a wildcard node by one node per matching regular file; `link`
// points at `node`. Returns the last node of the replacement.
Logfile *expandwildlogs(Logfile *node, Logfile **link);
// Open a logfile or cache file (kind "logfile" or "cache file"); for a zip
// archive each call opens the next member. False (after a warning) when
// there is nothing to read.
bool my_lfopen(Logfile *lf, const char *kind);
// Close and account for a file: statistics, run totals, overlap check;
// widens the overall first and last time of the analysis (the date
// manager's) to the file's. loglist is null when a cache file is closed.
void my_lfclose(Logfile *lf, Logfile *cachelist, Logfile *loglist, const char *kind,
                unsigned long long *firsttime, unsigned long long *lasttime, Totals *totals);

/* ---- compressed streams (block.cpp) ---- */
// Set up the decompressor of a gzip (LF_GZIP) or bzip2 (LF_BZIP2) file
// open as f, for getmoredata to read through; null when it cannot be set
// up. It reads f itself (after any first bytes handed back to the block),
// so every byte it puts out can be counted, also when the data turns out
// to be damaged further on.
void *zstream_open(FILE *f, unsigned char type);
// Free a decompressor (the file stays open).
void zstream_close(void *zs);

/* ---- the record reader (block.cpp) ---- */
#define BLOCKBELL 30  // refill when fewer bytes than this are left to read
// Prepare a logfile for reading and open it; false if it is to be skipped.
bool logfile_init(Logfile *lf);
// Read up to `length` bytes of the logfile at `at`; sets block_end and
// block_bell. -1 when nothing was read, else 0.
int getmoredata(Logfile *lf, char *at, size_t length);
// Move the record being read (record_start to block_end) down to
// block_start and refill the rest of the block; pos and record_start move
// down with it, so a parser keeps its own positions as offsets from pos.
// When the record already starts the block, or the stream has ended,
// nothing more comes: the parser treats block_end as the end of its data.
void shunt(Logfile *lf);
// Read one record at record_start with a compiled chain: 1 record read,
// 0 the line does not fit, 2 a header line declared a new format, 3 the
// format cannot be detected, -1 end of file.
int parsenextrecord(Logfile *lf, Inputformat *chain);
// Read the next line with the logfile's formats, tried in order from
// the start of the line: 1 a record (*fmt is the format that read it),
// 2 or 3 from a header line, -1 end of file. A line that no format fits
// is reported corrupt, with the marker at the furthest any format got,
// and gives 0; with `reach`, it is not reported but the furthest point is
// left there, for the caller to report it with corrupt_line.
int nextlogline(Logfile *lf, Logformat **fmt, long *reach = nullptr);
// Give up on the current line: show it (with `reason` when reach < 0,
// else a marker `reach` columns in), count it, and skip to the next line.
void corrupt_line(Logfile *lf, const char *reason, long reach);

/* A line may be held back, to be counted once the next one is read (so
** that the next line's lookups can be started while it is counted). It
** stays readable for its report: while it is held, a shunt copies it
** aside before moving the block. Only a line of at most HELDMAX bytes
** (its line end included) is held. */
#define HELDMAX 4096
// Hold the record just read (record_start to pos).
void holdrecord(void);
// The held record has been counted: nothing is held.
void releaserecord(void);
// The record being counted is corrupt after all: report it as
// corrupt_line(lf, reason, -1) would, whether it is held or the current one.
void corrupt_record(Logfile *lf, const char *reason);
/* What a report of a corrupt line shows and counts, `text` being the line
** as shown: with `reason` when reach < 0, else a marker `reach` columns in. */
void showcorrupt(Logfile *lf, const char *text, const char *reason, long reach);
// In a thread that only reads records, corrupt_line hands the report
// here instead of making it (run.cpp passes it on in order).
extern thread_local void (*corruptsink)(Logfile *lf, const char *text, const char *reason, long reach);
/* In a thread that counts records another thread read: the record's text
** (its first `recordlen` bytes) for corrupt_record. */
extern thread_local const char *recordtext;
extern thread_local size_t recordlen;
#define MAXPRINTED 500  // longest part of a corrupt line that is shown

// The item globals of one record, kept while another record is read.
struct Recordvalues {
  unsigned int date, month, year, hour, minute, code;
  char am;
  double bytes;
  unsigned long long proctime, unixtime;
};
void savevalues(Recordvalues *v);

// Field parsers that the reader uses itself: skip the line end and any
// blank lines after it; skip to the end of the line (NUL bytes included).
int parsenewline(Logfile *lf, void *target, int sep);
int parsenonnewline(Logfile *lf, void *target, int sep);

/* ---- configuration of logfiles and formats ---- */
extern Logformat *logformat;  // the LOGFORMAT list in force; new logfiles take it
// Its head's `used` flag is clear while a declared format waits for a
// LOGFILE. resetlogformat makes DEFAULT the list in force again, as the
// command "LOGFORMAT DEFAULT" does.
void resetlogformat(void);
// LOGFORMAT, DEFAULTLOGFORMAT: opt is the address of logformat or deflogformat.
void configlogfmt(void *opt, char *cmd, char *arg1, char *arg2, int rc);

/* ---- other text files ---- */
// Open a small text input ("-"/"stdin" is standard input); null on failure,
// after the class F warning.
FILE *my_fopen(const char *name, const char *desc);
int my_fclose(FILE *f, const char *name, const char *desc);
// Read the next non-blank line of a small text file at `at`, where `used`
// bytes of the block are already held before it. -1 at end of file.
int getnextline(FILE *f, char *at, size_t used);
// Throw away the rest of a physical line that getnextline could not fit.
void skiprestofline(FILE *f);

#endif
