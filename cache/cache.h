// cache.h: writing and reading cache files of aggregated counts.
#ifndef TALLIX_CACHE_H
#define TALLIX_CACHE_H

#include "driver/driver.h"

struct Options;
struct Logfile;
struct Arraydata;

#define CACHETYPE 5          // the type this program writes
#define CACHECOUNTERS 10     // counters of an item line (7 before type 5)
// The reader's block: room for a name as long as the input block, with
// the type, counters and bytes the writer puts before it (CACHECOUNTERS
// counters of up to 20 digits, bytes of up to 309, and their tabs).
#define CACHEBLOCK (BLOCKSIZE + 1024)
// Lines this long or longer are skipped: those that do not fit the
// reader's block. Item lines with long names (referrers of a few kilobytes
// are common) are written whole, so the reader takes every line it can hold.
#define CACHELONGLINE CACHEBLOCK

// The logical counters of an item line, in the order of its fields.
extern const unsigned char cache_records[CACHECOUNTERS];

/* Write the cache file `path` ("-" or "stdout" for standard output) from
** the item tables (before they become lists), the day blocks, the band
** arrays and the run totals of `op`; `slots` is the number of slots of the
** day blocks. The file is created exclusively with mode 0600; an existing
** file, or one that cannot be created or written (standard output
** included), is a fatal error. */
void outputcache(const char *path, Options *op, unsigned int slots);

/* Remove the cache output file that outputcache is writing, if it is
** writing one: a run that ends before the file is complete (a fatal error
** or a terminating signal) must not leave a cut-short cache that a later
** run would read as whole. Only async-signal-safe calls, for the signal
** handler. */
void cacheabandon(void);

/* Read the cache file `lf`, opened by my_lfopen, and merge it into the
** item tables, the day blocks (of `slots` slots) and the band arrays of
** `op`; its totals and times go into the counters of `lf`, which its
** closing adds to the run's. A file that is not a cache file, of a later
** type, or with a bad T or D line is ignored whole; bad lines are skipped
** one by one, each with a class F warning. */
void readcache(Logfile *lf, Options *op, unsigned int slots);

/* Parse the fields of `line` from `start`: an index below `limit`, then
** `ncounters` unsigned counters, then (when `bytes` is given) the bytes,
** then (when `pool` is given) the name, which is the rest of the line and
** becomes the pool's current string. Runs of tabs separate fields. False,
** after the corrupt-line warning, for a missing, non-numeric or
** out-of-range field or one left over. */
bool parsecacheline(const char *line, const char *start, unsigned long long *index,
                    unsigned long long limit, int ncounters, unsigned long long *counters,
                    double *bytes, Memman *pool);

/* Merge one cached item of type `type`, whose name is the current string
** of `pool` and whose counters are `data` (all 14 logical counters), by
** the type's LOWMEM level: into its table through its scoring programs,
** or, at level 3, into its trees and derived sets. An item the type's
** include rules refuse is dropped and its name released. */
void hashbuild(Options *op, int type, const unsigned long long *data, double bytes, Memman *pool);

/* Add to the band of `array` that holds `value` (the first whose bound is
** at least the value, else the end band): the counts and bytes, and the
** time to its last and first times (a time of 0 is no time). */
void arrayscore(Arraydata *array, unsigned long long reqs, unsigned long long reqs7,
                unsigned long long pages, unsigned long long pages7, unsigned long long time,
                double value, double bytes, double bytes7);

#endif
