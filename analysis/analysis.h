// analysis.h: what the analysis core offers the others: record processing, item hash tables, dates and time buckets, aliases, include and exclude rules, DNS.
#ifndef TALLIX_ANALYSIS_H
#define TALLIX_ANALYSIS_H

#include <cstring>
#include <ctime>

#include "driver/driver.h"

struct Options;
struct Alias;
struct Include;

/* ---- distributions: one band of the file-size, status-code or
** processing-time array, holding the values up to its threshold; an array
** ends with a band of threshold -1, which takes every larger value ---- */
struct Arraydata {
  double threshold;
  unsigned long long reqs, reqs7, pages, pages7;
  double bytes, bytes7;
  unsigned long long firstdate, lastdate;  // firstdate starts at the largest value
};

/* ---- item hash tables (hash.cpp) ---- */

// One counter block: the bytes and the held counters of one item (or of a
// tree node, a derived item, an array band). Carved from xmemman with its
// counter array right behind it; never freed.
struct Hashdata {
  double bytes;               // bytes of successful requests
  double bytes7;              // of those, in the last seven days
  unsigned long long *data;   // the held counters, numbered by the counter map
  unsigned char shared;       // 1: belongs to a hash entry; copy before changing
  unsigned char ispage;       // 1: the name is a page
};

struct Hashtable;
struct Hashslot;

// One name in a table. For items, `own` is the block of the name as an item
// of its own and `other` the block that a raw occurrence of the name counts
// into after aliasing (both null while undecided). Tree nodes keep their
// child table where items keep `other`; the DNS table keeps its record there.
struct Hashentry {
  char *name;
  Hashdata *own;
  union {
    Hashdata *other;
    Hashtable *child;
    void *aux;
  };
  Hashentry *next;
  // Item and DNS tables: the name's full hash (namehash), set when the
  // entry is made; lookups compare it before the name and rehash reuses it.
  unsigned long long hash;
  // Item and DNS tables: how often the table had doubled when the entry
  // was made (see Hashtable).
  unsigned char doublings;
  // Item and DNS tables: the name's length, so that a name whose hash
  // matches is compared by memcmp on known lengths, not byte by byte for
  // its end, and the seeded hash needs no strlen.
  unsigned int len;
};

/* The item tables find their entries through an index instead of chains:
** an open-addressed array of (hash, entry) slots, at most half full,
** probed linearly from a position that mixes the whole hash. A lookup then
** reads one slot, mostly in one cache line, and the one entry whose hash
** matches, instead of every entry ahead of it in its chain; and the entry
** a line will need can be fetched ahead from the slot. The table counts
** its doublings as if it kept chains, and builds them, in the order they
** would have, only when they are needed (hashchains): the lists are made
** from the chains. Tables without an index (trees, DNS) keep chains. */
struct Hashslot {
  unsigned long long hash;  // the entry's key (see indexkey); meaningless when e is null
  Hashentry *e;             // null: a free slot
};

/* A table of chained buckets (an item table has its chains only once
** hashchains has built them; see Hashslot). Item and DNS tables hash by
** h = 9h + byte into h mod size; tree tables by h = 33h + byte into
** h mod (size - 1) + 1, with bucket 0 kept for the tree's own use.
** Entries are appended to their chain, and a table that doubles pushes each
** entry onto the head of its new chain, so each doubling reverses the
** chains. The lists made from the tables follow that order. Item and DNS
** tables (`inorder`) keep their chains in the order the entries were made
** instead: a name seen early and often is then found first in its chain,
** not behind the names made after it. Since a doubling splits each chain
** into two and nothing else moves entries, the reversed order follows from
** each entry's doubling count: chainorder rebuilds it before a table of
** this kind becomes a list or grows in any other way. */
struct Hashtable {
  Hashentry **buckets;
  unsigned long long size;   // number of buckets
  unsigned long long n;      // number of entries
  unsigned char doublings;   // how often the table has doubled
  bool inorder;              // chains in the order their entries were made
  unsigned char indexbits;   // the index has 2^indexbits slots
  bool seeded;               // the index is keyed by seededhash, not by the hash
  // Item tables find their entries through an index and keep them in one
  // list in the order they were made, with no chains (buckets is null)
  // until something needs the chains (hashchains). Other tables: null.
  Hashslot *index;
  Hashentry *first, **lastlink;  // the list, and where its next entry goes
};

// Scoring kinds: what one (index, kind) pair of a scoring program does to
// its counter. A program is at most SCOREPROGLEN bytes, pairs ended by a
// byte with the top bit set (255).
enum {
  SCORE_REQS,      // add 1
  SCORE_REQS7,     // add 1 in the last seven days
  SCORE_PAGES,     // add 1 for a page
  SCORE_PAGES7,    // add 1 for a page in the last seven days
  SCORE_LASTD,     // raise to the date code
  SCORE_FIRSTD     // lower to the date code (0: not set yet)
};
#define SCOREPROGLEN 14
#define SCOREPROG_END 255
// Request classes of the three scoring programs, in their order.
enum { PROG_SUCC, PROG_FAIL, PROG_REDIR };
// Index into the counts handed to hashscore.
enum { CNT_REQS, CNT_REQS7, CNT_PAGES, CNT_PAGES7, CNT_DATE, CNT_FIRSTD, CNT_NUMBER };

// Sentinels: a blank (empty or absent) item on a wanted line, and a line to
// discard. Lookups return them instead of real blocks; nothing is scored
// into them. dummy_item is a node with its own 14-counter block, filled per
// line for items fed straight into trees and derived sets.
extern Hashdata *blank_entry;
extern Hashdata *unwanted_entry;
extern Hashentry *dummy_item;

// Item and DNS hash of a name (h = 9h + byte), its bucket in a table of
// `size` buckets, and the bucket of a name; tree bucket of [start, end).
unsigned long long namehash(const char *name);
inline unsigned long long hashreduce(unsigned long long h, unsigned long long size) {
  return (size & (size - 1)) == 0 ? h & (size - 1) : h % size;
}
unsigned long long hashbucket(const char *name, unsigned long long size);
unsigned long long treebucket(const char *start, const char *end, unsigned long long size);
// A new table of `newsize` buckets holding every entry of `table` (null for
// an empty one). Without a pool the table lives on the heap and the old one
// is freed; with a pool (trees) it comes from the pool while its bucket
// array is under BLOCKSIZE bytes, and bucket 0 is carried over unchanged.
Hashtable *rehash(Hashtable *table, unsigned long long newsize, Memman *pool);
// An empty heap table of `size` buckets.
Hashtable *newhashtable(unsigned long long size);
// An empty item table of `size` buckets (8 at start-up), with an index and
// no chains yet; it grows as newhashtable's would.
Hashtable *newitemtable(unsigned long long size);
// Build the chains of a table that has none yet (nothing for one that has);
// it keeps them, and walks them, from then on. rehash and unhash call it.
void hashchains(Hashtable *t);
// A new block: `ndata` zero counters, zero bytes, shared, with `ispage`.
Hashdata *newhashentry(unsigned int ndata, unsigned char ispage);
// Look up the current string of `namepool` in *table (which may grow),
// releasing it when the name is already there. With `resolved` the entry's
// `own` is settled (page flag from `ispage`, or computed when -1, and the
// include test); without it the name is a raw one whose aliasing and
// filtering are settled once into `other`.
Hashentry *hashfind(Memman *namepool, Hashtable **table, unsigned int ndata, Include *includes,
                    int ispage, Include *pagerules, Alias *aliases, const char *dirsuffix,
                    unsigned int dirsufflen, bool usercase, int spare1, int spare2, int item,
                    bool resolved);
// hashfind for a name whose length and hash the caller has already
// computed (namehashlen), so that a lookup prefetched early hashes once.
unsigned long long namehashlen(const char *name, size_t len);
Hashentry *hashfindh(Memman *namepool, Hashtable **table, unsigned int ndata, Include *includes,
                     int ispage, Include *pagerules, Alias *aliases, const char *dirsuffix,
                     unsigned int dirsufflen, bool usercase, int spare1, int spare2, int item,
                     bool resolved, unsigned long long h, size_t len);
// Where the index of `t` starts looking for hash `h`: the top bits of the
// hash times an odd constant, so that every bit of the hash counts. (The
// cache file's order must not follow it: see Itemkey.)
inline unsigned long long hashslotpos(const Hashtable *t, unsigned long long h) {
  return (h * 0x9E3779B97F4A7C15ULL) >> (64 - t->indexbits);
}
/* Names that share a hash are made at will with h = 9h + byte ("a9" and
** "b0" hash alike, and so does any text with either in the same place),
** and a log holds whatever names its clients asked for: a run of such names
** would fill one stretch of an index, and each new name would walk it, so
** that counting them took time in the square of their number. An index
** therefore goes over to keys of a hash with a secret seed, the moment an
** entry has to be put far from its position (hashfindh): it then spreads
** any names. The entries keep their hash, on which the chains and the order
** of the lists and of the cache file depend, and both kinds of index find
** the same entries. */
__attribute__((cold)) unsigned long long seededhash(const char *name, size_t len);
// Draw the secret key of seededhash, the first time; call before using it.
void hashseedkey(void);
/* An entry put this many slots or more past its position goes over to a
** seeded index. Names with hashes of their own, even millions of them,
** stay well short of it in an index at most half full. */
#define FLOODRUN 128
// The key by which the index of `t` finds `name`, of length `len` and hash `h`.
inline unsigned long long indexkey(const Hashtable *t, const char *name, size_t len,
                                   unsigned long long h) {
  return __builtin_expect(t->seeded, 0) ? seededhash(name, len) : h;
}
// Is entry `e` of an item table that of `name`, of length `len`?
inline bool hashsame(const Hashentry *e, const char *name, size_t len) {
  return e->len == len && memcmp(e->name, name, len) == 0;
}
// The entry of `name`, of length `len`, in the index of `t` by its key.
inline Hashentry *indexfind(const Hashtable *t, unsigned long long key, const char *name,
                            size_t len) {
  unsigned long long mask = (1ULL << t->indexbits) - 1;
  for (unsigned long long p = hashslotpos(t, key);; p = (p + 1) & mask) {
    const Hashslot *s = &t->index[p];
    if (s->e == nullptr)
      return nullptr;
    if (s->hash == key && hashsame(s->e, name, len))
      return s->e;
  }
}
// hashlookup in a seeded index, out of the way of the usual one.
__attribute__((cold)) Hashentry *hashlookupseeded(const Hashtable *t, const char *name, size_t len);
// The entry of `name` (length `len`, hash `h`) in item table `t`, or null;
// changes nothing. The index or the chain is walked as hashfindh walks it,
// the hash compared before the name.
inline Hashentry *hashlookup(const Hashtable *t, const char *name, size_t len,
                             unsigned long long h) {
  if (t->index != nullptr) {
    if (__builtin_expect(t->seeded, 0))
      return hashlookupseeded(t, name, len);
    return indexfind(t, h, name, len);
  }
  Hashentry *e = t->buckets[hashreduce(h, t->size)];
  for (; e != nullptr; e = e->next)
    if (e->hash == h && hashsame(e, name, len))
      break;
  return e;
}
/* Start bringing in the cache line at `p`. The compiler takes a prefetch
** for a statement without effect, and may drop a call that does nothing
** else, loop and all; written as a volatile instruction it stays. */
inline void fetchline(const void *p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __asm__ volatile("prefetcht0 %0" : : "m"(*(const char *)p));
#else
  __builtin_prefetch(p);
#endif
}
// Start bringing in the slot or bucket of hash `h` for a lookup soon to
// come, and later the entry found there; neither changes anything. (In a
// seeded index they fetch what they find at the position of `h`, to no
// use but to no harm: the runs of slots there are short.)
inline void hashprefetch(const Hashtable *t, unsigned long long h) {
  if (t->index != nullptr)
    fetchline(&t->index[hashslotpos(t, h)]);
  else
    fetchline(&t->buckets[hashreduce(h, t->size)]);
}
/* The entry is fetched with the cache line after it: a new entry carries
** its name right behind it, and its counter block usually follows, so a
** lookup and the counting after it then find most of them in. The walk
** stops after FLOODRUN slots, short of which every entry of an unseeded
** index lies: a run of slots can be far longer (names placed at will one
** after another), and a name not in the table on a line that is not
** counted (a corrupt date, say) would otherwise walk all of it every time. */
inline void hashprefetchentry(const Hashtable *t, unsigned long long h) {
  const Hashentry *e = nullptr;
  if (t->index != nullptr) {
    unsigned long long mask = (1ULL << t->indexbits) - 1, p = hashslotpos(t, h);
    for (unsigned int k = 0; k < FLOODRUN && t->index[p].e != nullptr; k++, p = (p + 1) & mask)
      if (t->index[p].hash == h) {
        e = t->index[p].e;
        break;
      }
    if (e == nullptr)
      return;
    fetchline((const char *)e + 64);
  } else
    e = t->buckets[hashreduce(h, t->size)];
  if (e != nullptr)
    fetchline(e);
}
// Score one request into `block` by `program`; `counts` holds CNT_NUMBER
// values. Bytes are added for the success class only.
void hashscore(Hashdata *block, const unsigned long long *counts, const unsigned char *program,
               int cls, double bytes);
/* A scoring program taken apart once, for scoring without interpreting it
** pair by pair: its adding pairs (counter, count), and its two date pairs.
** Only a program whose pairs all name different counters is planned (the
** order of its steps cannot then matter); any other keeps `general` and
** is scored by hashscore. */
struct Scoreplan {
  bool general;  // score by hashscore
  unsigned char nadd;
  unsigned char addto[SCOREPROGLEN / 2], addfrom[SCOREPROGLEN / 2];
  unsigned char lastd, firstd;  // counter index, UNSET for none
};
void scoreplan(Scoreplan *plan, const unsigned char *program);
// hashscore by a plan made from the same program. The plan's steps are
// read before the counters change: a store to a counter could otherwise be
// taken to change the plan.
inline void hashscoreplan(Hashdata *block, const unsigned long long *counts,
                          const Scoreplan *plan, const unsigned char *program, int cls,
                          double bytes) {
  if (plan->general) {
    hashscore(block, counts, program, cls, bytes);
    return;
  }
  unsigned long long *data = block->data;
  unsigned int nadd = plan->nadd;
  unsigned char lastd = plan->lastd, firstd = plan->firstd;
  if (nadd <= 4) {
    unsigned char to[4], from[4];
    memcpy(to, plan->addto, 4);
    memcpy(from, plan->addfrom, 4);
    switch (nadd) {
      case 4:
        data[to[3]] += counts[from[3]];
        [[fallthrough]];
      case 3:
        data[to[2]] += counts[from[2]];
        [[fallthrough]];
      case 2:
        data[to[1]] += counts[from[1]];
        [[fallthrough]];
      case 1:
        data[to[0]] += counts[from[0]];
        [[fallthrough]];
      default:
        break;
    }
  } else
    for (unsigned int k = 0; k < nadd; k++)
      data[plan->addto[k]] += counts[plan->addfrom[k]];
  if (lastd != UNSET) {
    unsigned long long *c = &data[lastd];
    if (counts[CNT_DATE] > *c)
      *c = counts[CNT_DATE];
  }
  if (firstd != UNSET) {
    unsigned long long *c = &data[firstd];
    if (*c == 0 || (counts[CNT_FIRSTD] != 0 && counts[CNT_FIRSTD] < *c))
      *c = counts[CNT_FIRSTD];
  }
  if (cls == PROG_SUCC) {
    block->bytes += bytes;
    if (counts[CNT_REQS7])
      block->bytes7 += bytes;
  }
}
// Link every entry of `table` into one list (reverse bucket order); the
// table is unusable afterwards. `spare` becomes null.
void unhash(Hashtable *table, Hashentry **list, Hashentry **spare);
// The six item tables into six lists; the second array (the entries a
// report leaves out) starts empty and is filled by the report code.
void unhashall(Hashtable **tables, Hashentry ***lists, Hashentry ***leftout);

/* ---- dates and time buckets (dates.cpp) ---- */

#define MINS_PER_DAY 1440
#define MINS_PER_WEEK 10080
#define DATECODE_MAX (~0ULL)
#define FIRSTYEAR 1970
#define LASTYEAR 2069
// The largest time offset of a logfile or of the computer, either way: 28
// days. Moved by it, a date code may reach 28 days past the calendar's end.
#define MAXOFFSET 40320

// One day of counts, from xmemman; slots per day 1, 24, 96 or 288.
struct Daysdata {
  unsigned long long *reqs;   // successful requests per slot
  unsigned long long *pages;  // successful page requests per slot
  double *bytes;              // bytes of successful requests per slot
  Daysdata *prev, *next;
};

// The date window, the last-seven-days window and the day blocks.
struct Dateman {
  char *fromstr = nullptr, *tostr = nullptr;   // FROM and TO as written
  unsigned long long from = 0, to = DATECODE_MAX;
  unsigned long long last7from = 0, last7to = 0;  // in7: last7from < code <= last7to
  unsigned long long firsttime = DATECODE_MAX, lasttime = 0;  // of all inputs
  unsigned int firstdate = 0, lastdate = 0, currdate = 0;     // day numbers
  Daysdata *first = nullptr, *last = nullptr, *curr = nullptr;
  // The slot of curr that the last counted request fell in: date codes in
  // [slotfrom, slotto) count there again, with `slots` slots a day.
  unsigned long long slotfrom = 1, slotto = 0;
  unsigned int slot = 0, slots = 0;
};

extern int tz;    // LOGTIMEOFFSET: minutes added to times in logfiles
extern int stz;   // TIMEOFFSET: minutes the computer's clock is off

// Day number (1 Jan 1970 is 1) of a valid date; month 0-11, full year.
unsigned int daynumber(unsigned int day, unsigned int month, unsigned int year);
unsigned int monthlength(unsigned int month, unsigned int year);
// Date code of a parsed date moved by `offset` minutes: 1 within
// [from, to], 0 outside, -1 for an invalid date or one the offset moves
// off the calendar. Code 0 stands for "no date" throughout (a line's
// times, the items' first and last dates), so the earliest code a dated
// request gets is 1; an offset that lands on 0 is off the calendar too.
int wantdate(unsigned long long *code, const Dateman *dm, unsigned int hour, unsigned int minute,
             unsigned int day, unsigned int month, unsigned int year, int offset);
// The same for a Unix time (UTC) in seconds.
int wantunixtime(unsigned long long *code, const Dateman *dm, unsigned long long unixtime,
                 int offset);
// Parse a FROM/TO text (absolute YYMMDD[:HHMM], each field may be a signed
// offset from `now`); 0 and *code set, or -1.
int parsedate(time_t now, const char *text, unsigned long long *code, bool isfrom, bool utc);
void code2date(unsigned int daynum, unsigned int *day, unsigned int *month, unsigned int *year);
time_t shifttime(time_t t, int minutes);
// Count one request (or `reqs` of them) into its day and slot; the slot
// of the request before is known without working it out again.
void datehashday(unsigned long long code, Dateman *dm, unsigned long long reqs,
                 unsigned long long pages, unsigned int slots, double bytes);
inline void datehash(unsigned long long code, Dateman *dm, unsigned long long reqs,
                     unsigned long long pages, unsigned int slots, double bytes) {
  if (code >= dm->slotfrom && code < dm->slotto && slots == dm->slots) {
    Daysdata *d = dm->curr;
    d->reqs[dm->slot] += reqs;
    d->pages[dm->slot] += pages;
    d->bytes[dm->slot] += bytes;
    return;
  }
  datehashday(code, dm, reqs, pages, slots, bytes);
}
Daysdata *newday(unsigned int slots);
void dmaninit(Dateman *dm, unsigned int daynum, unsigned int slots);
// Empty date manager: no window, no days.
void dmanempty(Dateman *dm);
// The last-seven-days window ends at TO when set, else at `nowcode`.
void last7window(Dateman *dm, unsigned long long nowcode);
inline bool inlast7(const Dateman *dm, unsigned long long code) {
  return dm->last7from < code && code <= dm->last7to;
}

/* ---- DNS ---- */
extern unsigned char dnslevel;  // DNS: 0 none, 1 read, 2 lookup, 3 write
extern char *dnsfile, *dnslockfile;
extern unsigned int dnsgoodhrs, dnsbadhrs, dnstimeout;  // DNSGOODHOURS, DNSBADHOURS, DNSTIMEOUT
extern FILE *dnsfilep;  // DNS cache output file, while open
extern FILE *dnslock;   // DNS lock file, while held
extern Hashtable *dnstable;  // every address met or loaded, with its outcome
// Resolve the address in `name` (a BLOCKSIZE buffer) in place, or with
// `result` record what an address resolves to ("*": it does not).
void do_dns(char *name, char *result, int level);
// Look the address in `name` up (level 2 and above), bounded by DNSTIMEOUT
// seconds; true with the host's name written over `name`.
bool dnsresolve(char *name, int level);
// The next record of a DNS cache file, its fields in the input block: 1
// good, 0 bad (already warned about), -1 end of file.
int nextdnsline(FILE *f, unsigned long *time, char **address, char **result);
// Start of the run, unless DNS is NONE: load the fresh records of DNSFILE;
// for DNS WRITE take the lock and open DNSFILE for appending, or back off
// to DNS LOOKUP.
void dnsinit(void);
// End of the run: close the cache output file and give up the lock.
void dnsclose(void);
// Exit path: give up the lock if it is still held.
void dnsunlock(void);
// The same from a signal handler, with async-signal-safe calls only and no
// messages: 0 no lock was held, 1 deleted, -1 it could not be deleted.
int dnssigunlock(void);

/* ---- include and exclude rules (include.cpp) ---- */
struct pcre2_real_code_8;  // a compiled PCRE2 pattern

// One rule; a list holds its rules newest first and is never reversed.
struct Include {
  char *pattern;               // as written, or "pages"
  pcre2_real_code_8 *regex;    // REGEXP:/REGEXPI: rules
  unsigned long long low, high;  // address range rules
  signed char kind;  // 1/-1 wildcard, 2/-2 regular expression, 3/-3 address range (+ include, - exclude)
  // Wildcards: 0 any pattern, 1 the word "pages", 2 a star and then only
  // literal bytes (a plain suffix test).
  signed char shape;
  unsigned int patlen;  // strlen(pattern)
  Include *next;
  // A regular expression that is only literal bytes, some optional, before
  // a final $: matched here without the library (null for any other).
  struct Litsuffix *suffix;
};
// Such an expression: its bytes (lower case when caseless) and which are optional.
#define MAXLITSUFFIX 32
struct Litsuffix {
  unsigned char n;
  bool caseless;
  unsigned char ch[MAXLITSUFFIX];
  bool opt[MAXLITSUFFIX];
  unsigned long long last[4];  // bit b: a name ending in byte b may match (see lastbytes)
};
// Set `last` of an expression from its bytes and case rule.
void lastbytes(Litsuffix *s);
// The Litsuffix of the text after REGEXP:/REGEXPI:, or null when it is
// not of that form; litsuffixmatch answers as the library would.
Litsuffix *litsuffix(const char *text, bool caseless);
bool litsuffixmatch(const Litsuffix *s, const char *name, size_t len);
#define MAXPAIRS 15  // match-offset pairs recorded by matchq and the aliases

void configinc(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configexc(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configincd(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configexcd(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configincs(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configexcs(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void confighostinc(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void confighostexc(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configscinc(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configscexc(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configinex(Include **list, char *cmd, char *pattern, char *second, int rc, bool include,
                bool stripdot, bool stripslash);
void confighostinex(Include **list, char *cmd, char *pattern, char *second, int rc, bool include);
void configscinex(unsigned char *table, char *cmd, char *codes, char *second, int rc, bool include);
bool parseiprange(const char *text, unsigned long long *low, unsigned long long *high);
// Compile the text after a REGEXP:/REGEXPI: prefix (dot matches newline);
// null with the library's message in `err` (at least 120 bytes) on failure.
pcre2_real_code_8 *compileregex(const char *text, bool caseless, char *err, size_t errlen);
// Does `rules` let the name through? A null list includes everything.
bool included(const char *name, int ispage, Include *rules);
bool includedn(const char *name, size_t len, bool ispage, const Include *rules);
// Page flag of a name of item `kind`: files by PAGEINCLUDE (query cut), referrers always.
int pageq(const char *name, Include *pagerules, int kind);
bool wildmatch(const char *name, const char *pattern, const char *base, int slots, int *offsets);
bool matchq(const char *name, const void *pattern, bool isregex, int *offsets);
bool genwildmatch(const char *start, const char *end, const char *pattern);
bool headmatch(const char *name, const char *prefix);
bool incstrlist(const char *name, const Strlist *list);
// Prepare a list for case-insensitive names (REGEXP: recompiled caseless).
void tolowerinc(Include *list);
// Turn the status marks of codes 100-599 into classes (SUCCESS ... UNWANTED).
void scclasses(unsigned char *table, bool succ304);

/* ---- aliases (alias.cpp) ---- */
struct Aliaspiece {
  char *text;          // literal text
  signed char index;   // offset of the capture pair to put after the text, -1 none
  Aliaspiece *next;
};

// One rule; commands add at the head, final initialisation reverses the lists.
struct Alias {
  char *pattern;               // as written
  pcre2_real_code_8 *regex;    // REGEXP:/REGEXPI: rules
  Aliaspiece *to;
  bool isregex;
  Alias *next;
};

// Item kinds beyond the six items that do_alias cleans (derived reports).
enum { ALIAS_SEARCHQ = REP_SEARCHREP, ALIAS_SEARCHW = REP_SEARCHSUM,
       ALIAS_INTSEARCHQ = REP_INTSEARCHREP, ALIAS_INTSEARCHW = REP_INTSEARCHSUM,
       ALIAS_BROWSUM = REP_BROWSUM };

void configalias(void *opt, char *cmd, char *arg1, char *arg2, int rc);
Aliaspiece *configaliasto(const char *replacement, bool isregex);
int aliastocount(const char *replacement);
// Clean `name` for `kind` and apply the first matching rule: 0 unchanged,
// 1 changed (the new name is the current string of `out`), -1 rejected.
int do_alias(const char *name, Memman *out, Alias *rules, const char *dirsuffix,
             unsigned int dirsufflen, bool usercase, int searchconv, int keepcase, int kind);
// The same for a name of known length.
int do_aliasn(const char *name, size_t len, Memman *out, Alias *rules, const char *dirsuffix,
              unsigned int dirsufflen, bool usercase, int searchconv, int keepcase, int kind);
// Apply the first matching rule to `name`, a buffer of BLOCKSIZE bytes; 1 if one matched.
int do_aliasx(char *name, const Alias *rules);
// Replace `name` (a BLOCKSIZE buffer) by the pieces; false if it would be too long.
bool wildalias(char *name, const Aliaspiece *pieces, const int *offsets);
void reversealias(Alias **list);
/* Prepare the file or referrer name that is the current string of `pool`:
** lower case up to '?', the logfile prefix with its %v (at `pvpos`, -1
** none) replaced by the virtual host, and the query field joined to the
** name or a query in the name cut, as `argsrules` say. The query field is
** used up. 0 done, -1 %v but no virtual host on the line, -2 too long;
** with `namelen`, done also gives the prepared name's length there. */
int prealias(Memman *pool, Memman *vhostpool, Hashdata *vhostdata, Memman *querypool,
             bool lowercase, const char *prefix, size_t prefixlen, int pvpos,
             Include *argsrules, size_t *namelen = nullptr);
// A host that is empty or "-" takes the secondary host's value; the
// secondary host value is used up.
void prealiasS(Memman *hostpool, Memman *secondarypool);
void toloweralias(Alias *list, bool replacements);

struct Logfile;
struct Logformat;
/* What is worked out for a record while the record before it is counted:
** its file and referrer prepared, the names of its items kept in tables
** hashed, and their index slots fetched, so that these cache misses overlap
** the other record's work. */
struct Lineahead {
  bool hashed[ITEM_NUMBER];      // hash and len hold the name's
  signed char prep[ITEM_NUMBER];  // prepared: 1 done, -1 or -2 prealias failed, 0 not
  unsigned long long hash[ITEM_NUMBER];
  size_t len[ITEM_NUMBER];
  unsigned char pools;  // the value pools its format writes (swappools)
};
// Work out `a` for the record that a format has just read, and with
// `fetch` start fetching its index slots.
void process_ahead(Logfile *lf, Options *op, Logformat *format, Lineahead *a, bool fetch = true);
// Fetch the index slots of a record worked out ahead without them.
void process_fetchslots(Options *op, const Lineahead *a);
// Then, once its slots have come in, fetch the entries they point to.
void process_fetch(Options *op, const Lineahead *a);
struct Recordvalues;
// Count one record that a format of the logfile's list has read; its
// fields are in the value pools and in `v` (null: the item globals), and
// `a` (if given) is what process_ahead worked out for it.
void process_data(Logfile *lf, Options *op, Logformat *format, const Lineahead *a = nullptr,
                  const Recordvalues *v = nullptr);
// Forget the previous line's entries and this thread's plans (before
// counting into other tables or under other settings).
void process_forget(void);
/* The value pools that process_ahead and process_data of this thread
** read the record's names from: mm, mmq and mms, unless the thread counts
** records that another thread reads (run.cpp) and has pools of its own. */
extern thread_local Memman *vmm, *vmmq, *vmms;

#endif
