// cache.cpp: the cache file of aggregated counts: writing it (outputcache), and reading it back and merging it (readcache, the old hourly types, parsecacheline, hashbuild, arrayscore).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "cache/cache.h"
#include "config/config.h"

const unsigned char cache_records[CACHECOUNTERS] = {REQUESTS,   PAGES,      REDIR,      FAIL,
                                                    SUCCDATE,   REDIRDATE,  FAILDATE,   SUCCFIRSTD,
                                                    REDIRFIRSTD, FAILFIRSTD};

static inline bool isdig(char c) { return c >= '0' && c <= '9'; }

// The end band of a band array: the one with the bound below -0.5.
static Arraydata *endband(Arraydata *a) {
  while (a->threshold >= -0.5)
    a++;
  return a;
}

// The value that stands for band `b` of `a` in a cache file: its bound, or
// for the unbounded end band the bound before it plus 1.
static double bandvalue(const Arraydata *a, const Arraydata *b) {
  if (b->threshold >= -0.5)
    return b->threshold;
  return b == a ? 0 : (b - 1)->threshold + 1;
}

/* ---- writing ---- */

// One logical counter of an item, 0 when its type does not hold it.
static inline unsigned long long held(const Hashdata *d, const unsigned char *map, unsigned int ndata,
                                      int kind) {
  return (map[kind] != UNSET && map[kind] < ndata) ? d->data[map[kind]] : 0;
}

static inline bool realblock(const Hashdata *d) {
  return d != nullptr && d != blank_entry && d != unwanted_entry;
}

/* ---- fast line building: item and day lines are most of a cache ---- */

static const char digitpairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/* Decimal digits of `v` at `p`; returns the end. Up to 8 bytes beyond the
** digits may be written: every caller leaves room for 21 bytes a number. */
static char *putcount(char *p, unsigned long long v) {
  if (v < 10) {  // most counters of most items
    *p = (char)('0' + v);
    return p + 1;
  }
  if (v < 100000000) {
    /* Up to eight digits, as every time and most counts are: all eight
    ** from two halves without a loop, then the leading zeros skipped (the
    ** first of them is the lowest byte of the first word). */
    unsigned int w = (unsigned int)v, hi = w / 10000, lo = w % 10000;
    char t[16];
    memcpy(t, digitpairs + 2 * (hi / 100), 2);
    memcpy(t + 2, digitpairs + 2 * (hi % 100), 2);
    memcpy(t + 4, digitpairs + 2 * (lo / 100), 2);
    memcpy(t + 6, digitpairs + 2 * (lo % 100), 2);
    unsigned long long x;
    memcpy(&x, t, 8);
    unsigned int zeros = (unsigned int)__builtin_ctzll(x ^ 0x3030303030303030ULL) >> 3;
    memcpy(p, t + zeros, 8);
    return p + 8 - zeros;
  }
  static const unsigned long long pow10[] = {
      1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
      1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
      100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
      1000000000000000000ULL, 10000000000000000000ULL};
  // Digits from the bit length (1233/4096 is just above log10 2), then
  // one comparison; the number is written backwards from its end.
  unsigned int n = (unsigned int)((64 - __builtin_clzll(v)) * 1233) >> 12;
  n += n < 20 && v >= pow10[n];
  char *end = p + n, *t = end;
  while (v > 0xFFFFFFFFULL) {  // two digits per division
    unsigned int r = (unsigned int)(v % 100);
    v /= 100;
    t -= 2;
    memcpy(t, digitpairs + 2 * r, 2);
  }
  unsigned int w = (unsigned int)v;  // the rest in cheaper 32-bit steps
  while (w >= 100) {
    unsigned int r = w % 100;
    w /= 100;
    t -= 2;
    memcpy(t, digitpairs + 2 * r, 2);
  }
  if (w >= 10) {
    t -= 2;
    memcpy(t, digitpairs + 2 * w, 2);
  } else
    *--t = (char)('0' + w);
  return end;
}

// A byte count as "%.0f" writes it; whole numbers without printf.
static char *putamount(char *p, double v) {
  if (v >= 0 && v < 9e18 && v == (double)(unsigned long long)v)
    return putcount(p, (unsigned long long)v);
  return p + snprintf(p, 400, "%.0f", v);
}

/* An item to write. The items of a cache file go in the order of their
** name hashes, names on equal hashes: a function of the names alone, so
** that the same counts always give the same file whatever order the table
** held them in. (Not the order of an index, whose position is the top
** bits of the hash times a constant: a file in that order, read back,
** would hand a growing index its names in the order of their positions,
** all crowded into its first slots.) */
struct Itemkey {
  unsigned long long hash;
  const Hashentry *e;
};

static inline bool bykey(const Itemkey &x, const Itemkey &y) {
  if (x.hash != y.hash)
    return x.hash < y.hash;
  return strcmp(x.e->name, y.e->name) < 0;
}

/* Item lines are built whole, names included, in one buffer that goes to
** the file when it fills: a few hundred thousand lines are written without
** a stdio call each. */
struct Outbuf {
  FILE *f;
  size_t n;
  char b[1 << 16];
};

static void outflush(Outbuf *o) {
  if (o->n > 0)
    fwrite(o->b, 1, o->n, o->f);
  o->n = 0;
}

// An item line up to its name: the type, the counters and the bytes, each
// followed by a tab.
static char *putcounters(char *p, int type, const Hashdata *d, const unsigned int *col,
                         const bool *any) {
  *p++ = (char)('0' + type);
  *p++ = '\t';
  for (int c = 0; c < CACHECOUNTERS; c++) {
    p = putcount(p, any[c] ? d->data[col[c]] : 0);
    *p++ = '\t';
  }
  p = putamount(p, d->bytes);
  *p++ = '\t';
  return p;
}

/* Keys in their file order: by hash with a least-significant-digit radix
** sort, eleven bits per pass (a pass is skipped when every key has the
** same digit there, as the high digits of short names do), then each run
** of equal hashes by name. */
#define RADIXBITS 11
#define RADIXPASSES ((64 + RADIXBITS - 1) / RADIXBITS)
static void sortkeys(Itemkey *v, size_t n) {
  if (n < 256) {
    std::sort(v, v + n, bykey);
    return;
  }
  const unsigned long long digit = (1ULL << RADIXBITS) - 1;
  static size_t count[RADIXPASSES][1 << RADIXBITS];
  memset(count, 0, sizeof(count));
  for (size_t i = 0; i < n; i++)
    for (int b = 0; b < RADIXPASSES; b++)
      count[b][(v[i].hash >> (RADIXBITS * b)) & digit]++;
  Itemkey *tmp = (Itemkey *)xmalloc(n * sizeof(Itemkey));
  Itemkey *src = v, *dst = tmp;
  for (int b = 0; b < RADIXPASSES; b++) {
    if (count[b][(src[0].hash >> (RADIXBITS * b)) & digit] == n)
      continue;
    static size_t at[1 << RADIXBITS];
    size_t sum = 0;
    for (unsigned d = 0; d <= digit; d++) {
      at[d] = sum;
      sum += count[b][d];
    }
    for (size_t i = 0; i < n; i++)
      dst[at[(src[i].hash >> (RADIXBITS * b)) & digit]++] = src[i];
    Itemkey *t = src;
    src = dst;
    dst = t;
  }
  if (src != v)
    memcpy(v, src, n * sizeof(Itemkey));
  free(tmp);
  for (size_t i = 0, j; i < n; i = j) {
    for (j = i + 1; j < n && v[j].hash == v[i].hash; j++)
      ;
    if (j - i > 1)
      std::sort(v + i, v + j, bykey);
  }
}

static void writeitems(Outbuf *o, int type, const Hashtable *t, const unsigned char *map,
                       unsigned int ndata) {
  if (t == nullptr || t->n == 0)  // an item type whose table was never made, or is empty
    return;
  Itemkey *v = (Itemkey *)xmalloc(t->n * sizeof(Itemkey));
  size_t n = 0;
  if (t->index != nullptr && !t->seeded) {
    /* The index gives every key without reading an entry: its slots hold
    ** the hashes side by side. */
    const Hashslot *s = t->index;
    for (unsigned long long i = 0, slots = 1ULL << t->indexbits; i < slots; i++)
      if (s[i].e != nullptr)
        v[n++] = {s[i].hash, s[i].e};
  } else if (t->index != nullptr) {
    // A seeded index holds other keys: each entry gives its hash.
    for (const Hashentry *e = t->first; e != nullptr; e = e->next)
      v[n++] = {e->hash, e};
  } else {
    /* The keys are gathered bucket by bucket: the chains of neighbouring
    ** buckets are independent, so their entries are fetched side by side,
    ** and only the entry itself is read here. */
    for (unsigned long long i = 0; i < t->size; i++) {
      if (i + 16 < t->size)
        __builtin_prefetch(t->buckets[i + 16]);
      for (const Hashentry *e = t->buckets[i]; e != nullptr; e = e->next)
        v[n++] = {e->hash, e};
    }
  }
  sortkeys(v, n);
  /* Where each written counter sits in this type's blocks; one that the
  ** type does not hold is written as 0. */
  unsigned int col[CACHECOUNTERS];
  bool any[CACHECOUNTERS];
  for (int c = 0; c < CACHECOUNTERS; c++) {
    unsigned char m = map[cache_records[c]];
    any[c] = m != UNSET && m < ndata;
    col[c] = any[c] ? m : 0;
  }
  const size_t room = CACHECOUNTERS * 21 + 420;  // a line's counters and bytes at most
  for (size_t i = 0; i < n; i++) {
    /* The items lie all over memory: each entry is fetched well ahead, and
    ** once it is in, its counter block and its name. */
    if (i + 16 < n)
      fetchline(v[i + 16].e);
    if (i + 8 < n) {
      const Hashentry *f = v[i + 8].e;
      if (f->own != nullptr) {
        fetchline(f->own);
        fetchline((const char *)f->own + 64);
      }
      fetchline(f->name);
    }
    const Hashentry *e = v[i].e;
    const Hashdata *d = e->own;
    if (!realblock(d))
      continue;
    if (held(d, map, ndata, REQUESTS) + held(d, map, ndata, REDIR) + held(d, map, ndata, FAIL) == 0)
      continue;
    size_t len = e->len;
    if (sizeof(o->b) - o->n < room + len + 1) {
      outflush(o);
      if (sizeof(o->b) < room + len + 1) {  // a name longer than the buffer
        char line[room];
        fwrite(line, 1, (size_t)(putcounters(line, type, d, col, any) - line), o->f);
        fwrite(e->name, 1, len, o->f);
        putc('\n', o->f);
        continue;
      }
    }
    char *p = putcounters(o->b + o->n, type, d, col, any);
    memcpy(p, e->name, len);
    p += len;
    *p++ = '\n';
    o->n = (size_t)(p - o->b);
  }
  free(v);
}

static void writebands(FILE *f, Arraydata *const *arrays) {
  if (arrays[0] != nullptr)
    for (Arraydata *a = arrays[0], *b = a;; b++) {
      if (b->reqs > 0)
        fprintf(f, "z\t%d\t%llu\t%llu\t%llu\t%.0f\n", (int)(b - a), b->reqs, b->pages, b->lastdate,
                b->bytes);
      if (b->threshold < -0.5)
        break;
    }
  if (arrays[1] != nullptr)
    for (Arraydata *a = arrays[1], *b = a;; b++) {
      if (b->reqs > 0)
        fprintf(f, "c\t%u\t%llu\t%llu\n", (unsigned int)bandvalue(a, b), b->reqs, b->lastdate);
      if (b->threshold < -0.5)
        break;
    }
  if (arrays[2] != nullptr)
    for (Arraydata *a = arrays[2], *b = a;; b++) {
      if (b->reqs > 0)
        fprintf(f, "P\t%llu\t%llu\t%llu\t%llu\t%.0f\n", (unsigned long long)bandvalue(a, b), b->reqs,
                b->pages, b->lastdate, b->bytes);
      if (b->threshold < -0.5)
        break;
    }
}

static bool isstdoutname(const char *path) {
  return strcmp(path, "-") == 0 || strcaseeq(path, "stdout");
}

static const char *volatile writing = nullptr;  // the file outputcache has open

void cacheabandon(void) {
  const char *path = writing;
  if (path != nullptr) {
    writing = nullptr;
    unlink(path);
  }
}

void outputcache(const char *path, Options *op, unsigned int slots) {
  FILE *f;
  bool tostdout = isstdoutname(path);
  if (tostdout) {
    f = stdout;
    debug('F', "Opening stdout as cache output file");
  } else {
    /* The terminating signals wait while the file is made, so that the
    ** handler, which removes the file being written, knows of it as soon
    ** as it exists: a signal just after the open had left an empty file,
    ** which the next run would refuse to overwrite. */
    sigset_t term, old;
    termsignals(&term);
    pthread_sigmask(SIG_BLOCK, &term, &old);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    int err = errno;
    if (fd >= 0)
      writing = path;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (fd < 0) {
      if (err == EEXIST)
        error("cache output file %s already exists: won't overwrite", path);
      error("failed to open cache output file %s for writing", path);
    }
    f = fdopen(fd, "w");
    if (f == nullptr) {
      close(fd);
      cacheabandon();
      error("failed to open cache output file %s for writing", path);
    }
    debug('F', "Opening %s as cache output file", path);
  }
  static char buf[1 << 16];
  if (!tostdout)
    setvbuf(f, buf, _IOFBF, sizeof(buf));

  const Totals *t = &op->totals;
  fprintf(f, "CACHE type %d produced by tallix %s. Do not modify or delete!\n", CACHETYPE, VERSION);
  fprintf(f, "T\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%.0f\n", t->nostatus, t->info, t->succ, t->page,
          t->redir, t->fail, t->bytes);
  const Dateman *dm = &op->dman;
  if (dm->firsttime <= dm->lasttime)
    fprintf(f, "D\t%llu\t%llu\n", dm->firsttime, dm->lasttime);
  else  // no dated request
    fprintf(f, "D\t0\t%llu\n", DATECODE_MAX);

  /* A cache-writing run keeps five-minute slots. A coarser run writes
  ** each slot as its first five minutes, kept inside the D line's range
  ** so that the file reads back whole. */
  unsigned int step = (slots > 0 && slots <= 288) ? 288 / slots : 1;
  unsigned int day = dm->firstdate;
  for (const Daysdata *d = dm->first; d != nullptr; d = d->next, day++)
    for (unsigned int s = 0; s < slots; s++) {
      if (d->reqs[s] == 0)
        continue;
      unsigned long long t = (unsigned long long)day * MINS_PER_DAY + s * step * 5;
      if (step > 1 && dm->firsttime <= dm->lasttime) {
        if (t + 5 <= dm->firsttime)
          t = dm->firsttime;
        if (t > dm->lasttime)
          t = dm->lasttime;
      }
      char line[4 * 21 + 420], *p = line;
      /* A reader tells a day line from an item line ("type<tab>") by a
      ** second digit, so a day number of one digit (the first days of
      ** 1970) gets a leading zero; it reads back as the same number. */
      if (day < 10)
        *p++ = '0';
      p = putcount(p, day);
      *p++ = '\t';
      p = putcount(p, (t % MINS_PER_DAY) / 5);
      *p++ = '\t';
      p = putcount(p, d->reqs[s]);
      *p++ = '\t';
      p = putcount(p, d->pages[s]);
      *p++ = '\t';
      p = putamount(p, d->bytes[s]);
      *p++ = '\n';
      fwrite(line, 1, (size_t)(p - line), f);
    }

  static Outbuf out;  // after the lines above in the same stream
  out.f = f;
  out.n = 0;
  for (int type = 0; type < ITEM_NUMBER; type++)
    writeitems(&out, type, op->hash[type], op->datacols[type], op->ndata[type]);
  outflush(&out);
  writebands(f, op->arraydata);

  if (tostdout) {
    // Standard output that cannot take it all (a full disk behind a
    // redirection) must not pass for a cache written.
    if (fflush(f) != 0 || ferror(f))
      error("failed to write cache output file %s", "stdout");
    return;
  }
  debug('F', "Closing %s", path);
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0 || bad) {
    // A cut-short cache would lose counts silently in the runs that read it.
    cacheabandon();
    error("failed to write cache output file %s", path);
  }
  writing = nullptr;
}

/* ---- reading: lines out of the input block ---- */

/* Cache files are read through a block of their own, longer than the
** input block: an item line holds a name as long as any the program keeps
** (up to a block's length) after its counters and bytes, and the writer
** writes such lines whole. */
static char *cacheblock = nullptr;  // CACHEBLOCK + 1 bytes, made at first use

struct Cachelines {
  Logfile *lf;
  char *end;     // end of the data in cacheblock
  char *next;    // start of the next line
  bool aftercr;  // the last line ended with a carriage return
  bool skipping; // inside a line longer than the block
};

// Read up to `n` bytes of the file at `at` in the cache block, leaving the
// logfile reader's block positions as they were.
static void readmore(Cachelines *r, char *at, size_t n) {
  char *end = block_end, *bell = block_bell;
  getmoredata(r->lf, at, n);
  r->end = block_end;
  block_end = end;
  block_bell = bell;
}

// Move the unread bytes to the block's start and read more after them;
// false when nothing more came.
static bool refill(Cachelines *r) {
  size_t have = (size_t)(r->end - r->next);
  if (r->next != cacheblock)
    memmove(cacheblock, r->next, have);
  r->next = cacheblock;
  r->end = cacheblock + have;
  if (have >= CACHEBLOCK)
    return false;
  readmore(r, cacheblock + have, CACHEBLOCK - have);
  return (size_t)(r->end - cacheblock) > have;
}

static void startlines(Cachelines *r, Logfile *lf) {
  if (cacheblock == nullptr)
    cacheblock = (char *)xmalloc(CACHEBLOCK + 1);
  r->lf = lf;
  r->aftercr = r->skipping = false;
  readmore(r, cacheblock, CACHEBLOCK);
  r->next = cacheblock;
}

/* The next line, its end byte made NUL, with its length in *len; null at
** the end of the data. A line longer than the block comes back as its
** first block with *len = CACHEBLOCK, and the rest of it is skipped. */
static char *nextline(Cachelines *r, size_t *len) {
  for (;;) {
    if (r->next >= r->end && !refill(r))
      return nullptr;
    if (r->aftercr) {  // a CR LF pair ends one line
      r->aftercr = false;
      if (*r->next == '\n') {
        r->next++;
        continue;
      }
    }
    char *p = r->next, *e = p;
    *r->end = '\n';
    while (*e != '\n' && *e != '\r')
      e++;
    if (e < r->end) {
      r->aftercr = (*e == '\r');
      *e = '\0';
      r->next = e + 1;
      if (r->skipping) {
        r->skipping = false;
        continue;
      }
      *len = (size_t)(e - p);
      return p;
    }
    if (r->skipping) {  // the rest of an overlong line: drop what is held
      r->next = r->end;
      continue;
    }
    if (p == cacheblock && r->end - cacheblock >= CACHEBLOCK) {
      r->skipping = true;
      r->next = r->end;
      *len = CACHEBLOCK;
      return p;
    }
    if (!refill(r)) {  // data ended inside a line: that ends the line
      e = r->end;
      *e = '\0';
      r->next = r->end;
      *len = (size_t)(e - cacheblock);
      if (*len == 0)
        return nullptr;
      return cacheblock;
    }
  }
}

/* ---- reading: fields ---- */

// An unsigned decimal that fills its field (up to a tab or the end).
static const char *readcount(const char *p, unsigned long long *v) {
  if (!isdig(*p))
    return nullptr;
  unsigned long long x = 0;
  for (; isdig(*p); p++) {
    unsigned int d = (unsigned int)(*p - '0');
    if (x > (ULLONG_MAX - d) / 10)
      return nullptr;
    x = x * 10 + d;
  }
  if (*p != '\t' && *p != '\0')
    return nullptr;
  *v = x;
  return p;
}

// A byte count: digits with an optional fraction, filling its field. A
// whole number of up to 15 digits, as nearly every one is, is exact as a
// double and needs no strtod.
static const char *readamount(const char *p, double *v) {
  const char *s = p;
  if (!isdig(*p))
    return nullptr;
  unsigned long long x = 0;
  for (; isdig(*p); p++)
    x = x * 10 + (unsigned int)(*p - '0');  // meaningless past 19 digits, and not used
  bool whole = *p != '.' && p - s <= 15;
  if (*p == '.')
    for (p++; isdig(*p);)
      p++;
  if (*p != '\t' && *p != '\0')
    return nullptr;
  *v = whole ? (double)x : strtod(s, nullptr);
  return p;
}

// From the end of one field to the start of the next; null when none follows.
static const char *nextfield(const char *p) {
  if (*p != '\t')
    return nullptr;
  while (*p == '\t')
    p++;
  return *p == '\0' ? nullptr : p;
}

/* The fields of parsecacheline without its warning; `index` null reads
** no index field. */
static bool cachefields(const char *start, unsigned long long *index, unsigned long long limit,
                        int ncounters, unsigned long long *counters, double *bytes, Memman *pool) {
  const char *p = start;
  bool first = true;
  if (index != nullptr) {
    p = readcount(p, index);
    if (p == nullptr || *index >= limit)
      return false;
    first = false;
  }
  for (int i = 0; i < ncounters; i++) {
    if (!first && (p = nextfield(p)) == nullptr)
      return false;
    first = false;
    if ((p = readcount(p, &counters[i])) == nullptr)
      return false;
  }
  if (bytes != nullptr) {
    if (!first && (p = nextfield(p)) == nullptr)
      return false;
    first = false;
    if ((p = readamount(p, bytes)) == nullptr)
      return false;
  }
  if (pool != nullptr) {
    /* The name is the rest of the line after the one tab that the writer
    ** puts before it: a name may hold tabs of its own, even at its start,
    ** and may be empty (cleaning can leave an item no name, and the writer
    ** writes it so). */
    if (first || *p != '\t')
      return false;
    poolstrdup(pool, p + 1);
    return true;
  }
  while (*p == '\t')
    p++;
  return *p == '\0';
}

static void corruptline(const char *line) {
  warn('F', 1, "Ignoring corrupt line in cache file looking like\n%.76s", line);
}

bool parsecacheline(const char *line, const char *start, unsigned long long *index,
                    unsigned long long limit, int ncounters, unsigned long long *counters,
                    double *bytes, Memman *pool) {
  if (cachefields(start, index, limit, ncounters, counters, bytes, pool))
    return true;
  corruptline(line);
  return false;
}

/* ---- merging ---- */

void arrayscore(Arraydata *array, unsigned long long reqs, unsigned long long reqs7,
                unsigned long long pages, unsigned long long pages7, unsigned long long time,
                double value, double bytes, double bytes7) {
  Arraydata *b = array;
  while (b->threshold >= -0.5 && b->threshold < value)
    b++;
  b->reqs += reqs;
  b->reqs7 += reqs7;
  b->pages += pages;
  b->pages7 += pages7;
  b->bytes += bytes;
  b->bytes7 += bytes7;
  if (time > b->lastdate)
    b->lastdate = time;
  if (time != 0 && time < b->firstdate)
    b->firstdate = time;
}

// Score the cached counts of one outcome into `d` through `program`.
static void scorecached(Hashdata *d, const unsigned char *program, int cls, unsigned long long reqs,
                        unsigned long long pages, unsigned long long last, unsigned long long first,
                        double bytes) {
  unsigned long long counts[CNT_NUMBER] = {reqs, 0, pages, 0, last, first};
  hashscore(d, counts, program, cls, bytes);
}

void hashbuild(Options *op, int type, const unsigned long long *data, double bytes, Memman *pool) {
  char *name = pool->curr_pos;
  Include *rules = op->wanthead[type];
  Hashentry *e;
  switch (op->lowmem[type]) {
    case 0:
    case 1:
      // Cached names are already aliased: look them up as resolved names.
      e = hashfind(pool, &op->hash[type], op->ndata[type], rules, -1, op->pageinc, nullptr,
                   op->dirsuffix, op->dirsufflen, op->usercase != 0, 0, 0, type, true);
      break;
    case 2: {
      int ispage = pageq(name, op->pageinc, type);
      if (!included(name, ispage, rules)) {
        pool->next_pos = pool->curr_pos;
        return;
      }
      e = hashfind(pool, &op->hash[type], op->ndata[type], rules, ispage, op->pageinc, nullptr,
                   op->dirsuffix, op->dirsufflen, op->usercase != 0, 0, 0, type, true);
      break;
    }
    default: {
      int ispage = pageq(name, op->pageinc, type);
      if (included(name, ispage, rules)) {
        /* TREES AND DERIVED SETS: when they land, the item goes as a
        ** transient item (dummy_item named `name`, through the type's
        ** counter map: successful requests data[REQUESTS], pages
        ** data[PAGES], last time data[SUCCDATE], first time
        ** data[SUCCFIRSTD], bytes) into every tree and derived set of this
        ** type that is built while reading, as record processing feeds
        ** them at this level. */
      }
      pool->next_pos = pool->curr_pos;
      return;
    }
  }
  Hashdata *d = e->own;
  if (!realblock(d))
    return;
  const unsigned char(*prog)[SCOREPROGLEN] = op->prog[type];
  scorecached(d, prog[PROG_SUCC], PROG_SUCC, data[REQUESTS], data[PAGES], data[SUCCDATE],
              data[SUCCFIRSTD], bytes);
  scorecached(d, prog[PROG_REDIR], PROG_REDIR, data[REDIR], 0, data[REDIRDATE], data[REDIRFIRSTD], 0);
  scorecached(d, prog[PROG_FAIL], PROG_FAIL, data[FAIL], 0, data[FAILDATE], data[FAILFIRSTD], 0);
}

/* ---- reading: the file ---- */

/* The last day a run can write: the calendar's last day moved by the
** largest logfile offset. Day 0 (31 December 1969) is the first, reached
** by a negative offset on 1 January 1970. */
static unsigned long long lastday(void) { return daynumber(31, 11, LASTYEAR) + MAXOFFSET / MINS_PER_DAY; }

static void longline(const char *line) {
  warn('F', 1, "Ignoring long line in cache file starting\n%.70s", line);
}

static void outofrange(const char *line) {
  warn('F', 1, "Ignoring line in cache file with out-of-range dates looking like\n%.76s", line);
}

static inline void widen(Logfile *lf, unsigned long long t) {
  if (t < lf->from)
    lf->from = t;
  if (t > lf->to)
    lf->to = t;
}

// The window of the cached day lines: [first, last] from the D line.
struct Cachewindow {
  unsigned long long first, last;
};

// "DAY\tSLOT\tREQS\tPAGES\tBYTES": one five-minute slot of one day.
static void dayline(char *line, Logfile *lf, Options *op, unsigned int slots, const Cachewindow *w) {
  unsigned long long day, slot, c[2];
  double b;
  const char *p = readcount(line, &day);
  if (p == nullptr || *p != '\t') {
    corruptline(line);
    return;
  }
  if (!parsecacheline(line, nextfield(p) != nullptr ? nextfield(p) : p, &slot, 288, 2, c, &b, nullptr))
    return;
  // Days no run can write are refused even where the file gives no range:
  // each day between would become a day block.
  if (day > lastday()) {
    outofrange(line);
    return;
  }
  unsigned long long t = day * MINS_PER_DAY + slot * 5;
  if (t + 5 <= w->first || t > w->last) {
    outofrange(line);
    return;
  }
  if (t < w->first)
    t = w->first;
  else if (w->last > t && w->last - t < 5)
    t = w->last;
  Dateman *dm = &op->dman;
  if (t < dm->from || t > dm->to)
    return;
  datehash(t, dm, c[0], c[1], slots, b);
  widen(lf, t);
  if (inlast7(dm, t)) {
    lf->succ7 += c[0];
    lf->page7 += c[1];
    lf->bytes7 += b;
  }
}

// "TYPE\tcounters...\tBYTES\tNAME": one item; `n` counters (7 or 10).
static void itemline(char *line, Options *op, int n) {
  int type = line[0] - '0';
  Memman *pool = &mm[type < ITEM_NUMBER ? type : 0];
  unsigned long long idx, c[CACHECOUNTERS], data[DATASETS] = {};
  double b;
  if (!parsecacheline(line, line, &idx, ITEM_NUMBER, n, c, &b, pool))
    return;
  for (int i = 0; i < n; i++)
    data[cache_records[i]] = c[i];
  if (n < CACHECOUNTERS) {  // older files keep no first times
    data[SUCCFIRSTD] = data[SUCCDATE];
    data[REDIRFIRSTD] = data[REDIRDATE];
    data[FAILFIRSTD] = data[FAILDATE];
  }
  hashbuild(op, (int)idx, data, b, pool);
}

// The z, c and P lines: a band of the size, status-code or processing-time array.
static void bandline(char *line, Options *op) {
  unsigned long long v, c[3];
  double b = 0;
  const char *start = nextfield(line + 1);
  if (start == nullptr)
    start = line + 1;
  switch (line[0]) {
    case 'z': {
      if (!parsecacheline(line, start, &v, 11, 3, c, &b, nullptr) || op->arraydata[0] == nullptr)
        return;
      Arraydata *a = op->arraydata[0], *end = endband(a);
      Arraydata *band = (v < (unsigned long long)(end - a)) ? a + v : end;
      arrayscore(a, c[0], 0, c[1], 0, c[2], bandvalue(a, band), b, 0);
      return;
    }
    case 'c':
      if (!parsecacheline(line, start, &v, SC_NUMBER, 2, c, nullptr, nullptr) ||
          op->arraydata[1] == nullptr)
        return;
      arrayscore(op->arraydata[1], c[0], 0, 0, 0, c[1], (double)v, 0, 0);
      return;
    default:
      if (!parsecacheline(line, start, &v, 600002, 3, c, &b, nullptr) || op->arraydata[2] == nullptr)
        return;
      arrayscore(op->arraydata[2], c[0], 0, c[1], 0, c[2], (double)v, b, 0);
      return;
  }
}

// A count of an hourly line: up to 15 digits, so that spreading it
// over the slots cannot overflow.
static const char *oldcount(const char *p, unsigned long long *v) {
  const char *s = p;
  unsigned long long x = 0;
  for (; isdig(*p); p++)
    x = x * 10 + (unsigned long long)(*p - '0');
  if (p == s || p - s > 15)
    return nullptr;
  *v = x;
  return p;
}

/* Types 1 and 2: "YYYYMMDDHH:" and then, for that hour and each later one
** of the day, "REQS:[PAGES:]BYTES:" (PAGES in type 2 only); a field
** starting with "*" ends the line. Each hour is spread evenly over its
** twelve five-minute slots. */
static void oldline(char *line, Logfile *lf, Options *op, unsigned int slots, bool withpages) {
  const char *p = line;
  for (int i = 0; i < 10; i++)
    if (!isdig(p[i])) {
      corruptline(line);
      return;
    }
  if (p[10] != ':') {
    corruptline(line);
    return;
  }
  unsigned int year = (unsigned int)((p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'));
  unsigned int month = (unsigned int)((p[4] - '0') * 10 + (p[5] - '0'));
  unsigned int mday = (unsigned int)((p[6] - '0') * 10 + (p[7] - '0'));
  unsigned int hour = (unsigned int)((p[8] - '0') * 10 + (p[9] - '0'));
  Dateman *dm = &op->dman;
  unsigned long long code;
  if (month < 1 || month > 12 || wantdate(&code, dm, hour, 0, mday, month - 1, year, 0) < 0) {
    corruptline(line);
    return;
  }
  p += 11;
  for (unsigned int h = hour; h < 24; h++) {
    if (*p == '*')
      return;
    unsigned long long reqs = 0, pages = 0;
    double b = 0;
    // Each field ends with a colon; the last one of the line may end it.
    // A field starting with '*' ends the line, the hour's fields before it
    // uncounted.
    const char *q = oldcount(p, &reqs);
    bool ok = q != nullptr && *q == ':';
    if (ok && withpages) {
      if (q[1] == '*')
        return;
      q = oldcount(q + 1, &pages);
      ok = q != nullptr && *q == ':';
    }
    if (ok) {
      if (q[1] == '*')
        return;
      q++;
      const char *s = q;
      ok = isdig(*q);
      while (isdig(*q) || *q == '.')
        q++;
      ok = ok && (*q == ':' || *q == '\0');
      if (ok)
        b = strtod(s, nullptr);
    }
    if (!ok) {
      warn('F', 1, "Incomplete line in cache file looking like\n%.76s", line);
      return;
    }
    p = (*q == ':') ? q + 1 : q;
    lf->succ += reqs;
    lf->page += pages;
    lf->bytes += b;
    for (unsigned int k = 0; k < 12; k++) {
      unsigned long long r = reqs * (k + 1) / 12 - reqs * k / 12;
      unsigned long long pg = pages * (k + 1) / 12 - pages * k / 12;
      double by = b * (k + 1) / 12 - b * k / 12;
      if (wantdate(&code, dm, h, 5 * k, mday, month - 1, year, 0) != 1)
        continue;
      if (r == 0 && pg == 0 && by == 0)
        continue;
      datehash(code, dm, r, pg, slots, by);
      widen(lf, code);
    }
    // The hour counts in the last seven days by its last slot, as a whole,
    // as it counts in the file's totals whatever FROM and TO take of it.
    wantdate(&code, dm, h, 55, mday, month - 1, year, 0);
    if (inlast7(dm, code)) {
      lf->succ7 += reqs;
      lf->page7 += pages;
      lf->bytes7 += b;
    }
  }
}

static void readoldcache(Cachelines *r, Logfile *lf, Options *op, unsigned int slots, bool withpages) {
  size_t len;
  char *line;
  while ((line = nextline(r, &len)) != nullptr && len > 0) {
    if (len >= CACHELONGLINE)
      longline(line);
    else if (strlen(line) != len)
      corruptline(line);
    else
      oldline(line, lf, op, slots, withpages);
  }
}

/* The T and D lines end with their last number, the line end right after
** it; other lines may end with separators, which leave no field over. */
static inline bool endsatlastfield(const char *line, size_t len) {
  return len > 0 && line[len - 1] != '\t';
}

// "CACHE type N produced by tallix": the type character, or 0.
static char cachetype(const char *line) {
  static const char head[] = "CACHE type ", by[] = " produced by talli";
  if (strncmp(line, head, sizeof(head) - 1) != 0)
    return 0;
  char t = line[sizeof(head) - 1];
  const char *p = line + sizeof(head);
  if (t == '\0' || strncmp(p, by, sizeof(by) - 1) != 0 || p[sizeof(by) - 1] != 'x' || t <= '0')
    return 0;
  return t;
}

void readcache(Logfile *lf, Options *op, unsigned int slots) {
  Cachelines r;
  startlines(&r, lf);
  size_t len;
  char *line = nextline(&r, &len);
  char type = (line != nullptr && len < CACHELONGLINE) ? cachetype(line) : 0;
  if (type == 0) {
    warn('F', 1, "%s is not an tallix cache file: ignoring it", lf->name);
    return;
  }
  if (type > '0' + CACHETYPE) {
    warn('F', 1, "Can't understand cache file %s written by a later version of tallix: ignoring it",
         lf->name);
    return;
  }
  if (type == '1' || type == '2') {
    readoldcache(&r, lf, op, slots, type == '2');
    return;
  }
  unsigned long long tot[6];
  double bytes;
  line = nextline(&r, &len);
  if (line == nullptr || line[0] != 'T' || nextfield(line + 1) == nullptr ||
      !endsatlastfield(line, len) ||
      !cachefields(nextfield(line + 1), nullptr, 0, 6, tot, &bytes, nullptr)) {
    warn('F', 1, "Cache file %s is corrupt: ignoring it", lf->name);
    return;
  }
  int ncounters = CACHECOUNTERS;
  if (type < '5') {
    ncounters = 7;
    bool firsts = false;
    for (int t = 0; t < ITEM_NUMBER; t++)
      for (int k = SUCCFIRSTD; k <= FAILFIRSTD; k++)
        firsts = firsts || op->datacols[t][k] != UNSET;
    if (firsts)
      warn('M', 1,
           "Old-style cache file %s doesn't contain data on first-request times of items; so these "
           "may be overestimated",
           lf->name);
  }
  Cachewindow w = {0, DATECODE_MAX};
  Dateman *dm = &op->dman;
  if (type >= '4') {
    unsigned long long d[2];
    line = nextline(&r, &len);
    if (line == nullptr || line[0] != 'D' || nextfield(line + 1) == nullptr ||
        !endsatlastfield(line, len) ||
        !cachefields(nextfield(line + 1), nullptr, 0, 2, d, nullptr, nullptr) || d[1] < d[0]) {
      warn('F', 1, "Cache file %s is corrupt: ignoring it", lf->name);
      return;
    }
    w.first = d[0];
    w.last = d[1];
    if (dm->last7from < w.last && w.last != DATECODE_MAX)
      warn('M', 1,
           "Cache file %s doesn't contain last-seven-day statistics; so these may be underestimated",
           lf->name);
  }
  lf->nostatus += tot[0];
  lf->info += tot[1];
  lf->succ += tot[2];
  lf->page += tot[3];
  lf->redir += tot[4];
  lf->fail += tot[5];
  lf->bytes += bytes;
  /* The D line spans every dated request, redirections and failures too,
  ** while day lines hold successes only: its ends, where the run's window
  ** takes them, are the file's earliest and latest times. */
  if (w.last != DATECODE_MAX) {
    if (w.first >= dm->from && w.first <= dm->to)
      widen(lf, w.first);
    if (w.last >= dm->from && w.last <= dm->to)
      widen(lf, w.last);
  }

  while ((line = nextline(&r, &len)) != nullptr && len > 0) {
    if (len >= CACHELONGLINE)
      longline(line);
    else if (strlen(line) != len)  // a NUL byte inside
      corruptline(line);
    else if (isdig(line[0]) && line[1] == '\t')
      itemline(line, op, ncounters);
    else if (isdig(line[0]) && isdig(line[1]))
      dayline(line, lf, op, slots, &w);
    else if ((line[0] == 'z' || line[0] == 'c' || line[0] == 'P') && line[1] == '\t')
      bandline(line, op);
    else
      corruptline(line);
  }
}
