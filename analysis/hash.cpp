// hash.cpp: the item hash tables: entries and counter blocks, lookup with the per-raw-name cache of aliasing and filtering, growth, scoring, the sentinels, and turning tables into lists.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "analysis/hashint.h"

Aliasfn hash_alias = do_aliasn;
Includefn hash_included = included;
Pagefn hash_pageq = pageq;

/* The sentinels need no start-up step: they are static blocks with the full
** fourteen counters, so any counter map can index them harmlessly. */
static unsigned long long blankdata[DATASETS], unwanteddata[DATASETS], dummydata[DATASETS];
static Hashdata blankblock = {0.0, 0.0, blankdata, 1, 0};
static Hashdata unwantedblock = {0.0, 0.0, unwanteddata, 1, 0};
static Hashdata dummyblock = {0.0, 0.0, dummydata, 1, 0};
static Hashentry dummynode = {nullptr, &dummyblock, {nullptr}, nullptr, 0, 0, 0};

Hashdata *blank_entry = &blankblock;
Hashdata *unwanted_entry = &unwantedblock;
Hashentry *dummy_item = &dummynode;

/* Eight bytes at a time give the same value as eight steps of h = 9h + b:
** h = 9^8 h + (9^7 b0 + 9^6 b1 + ... + b7), and the bracket, below 2^31, is
** built in the lanes of one 64-bit word (pairs, then fours, then the whole
** eight) with three multiplications instead of eight. */
static inline unsigned long long chunk8(const unsigned char *p) {
  unsigned long long x;
  memcpy(&x, p, 8);
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  x = __builtin_bswap64(x);
#endif
  // 16-bit lanes: 9 b(2j) + b(2j+1), each below 2560
  x = (x & 0x00FF00FF00FF00FFULL) * 9 + ((x >> 8) & 0x00FF00FF00FF00FFULL);
  // 32-bit lanes: 81 pair(2k) + pair(2k+1), each below 2^18
  x = (x & 0x0000FFFF0000FFFFULL) * 81 + ((x >> 16) & 0x0000FFFF0000FFFFULL);
  return (x & 0xFFFFFFFFULL) * 6561 + (x >> 32);
}

#ifdef __SSE2__
/* Sixteen bytes at once the same way in vector lanes: pairs (9 a + b) and
** fours (81 x + y) by multiply-adds of 16-bit lanes, then each eight as
** 6561 u + v in a 64-bit lane. Returns h advanced over the sixteen. */
static inline unsigned long long chunk16(unsigned long long h, const unsigned char *p) {
  const __m128i zero = _mm_setzero_si128();
  __m128i v = _mm_loadu_si128((const __m128i *)p);
  const __m128i by9 = _mm_set1_epi32(0x00010009), by81 = _mm_set1_epi32(0x00010051);
  __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), by9),
                                  _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), by9));
  __m128i fours = _mm_madd_epi16(pairs, by81);
  __m128i eights = _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(6561)),
                                 _mm_srli_epi64(fours, 32));
  unsigned long long c0 = (unsigned long long)_mm_cvtsi128_si64(eights);
  unsigned long long c1 = (unsigned long long)_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights));
  return h * 1853020188851841ULL + c0 * 43046721ULL + c1;  // 9^16 and 9^8
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WIDEHASH 1
/* With AVX2, thirty-two bytes at once: byte pairs (9 a + b) straight from
** the bytes by one multiply-add, fours (81 x + y) by another, eights
** (6561 u + v) and sixteens (9^8 s + t) in 64-bit lanes; the two sixteens
** then join h. The last 1 to 31 bytes are the thirty-two that end the
** name with the ones already hashed masked to zero, which leaves each
** remaining byte its right weight. */
static unsigned long long pow9[32];  // 9^r mod 2^64
static const unsigned char tailmask[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

__attribute__((target("avx2"))) static inline unsigned long long value32(__m256i v) {
  const __m256i by9 = _mm256_set1_epi16(0x0109), by81 = _mm256_set1_epi32(0x00010051);
  const __m256i by6561 = _mm256_set1_epi64x(6561), by9e8 = _mm256_set1_epi64x(43046721);
  __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(v, by9), by81);
  __m256i eights = _mm256_add_epi64(_mm256_mul_epu32(fours, by6561), _mm256_srli_epi64(fours, 32));
  __m256i sixteens = _mm256_add_epi64(_mm256_mul_epu32(eights, by9e8), _mm256_srli_si256(eights, 8));
  unsigned long long s0 = (unsigned long long)_mm_cvtsi128_si64(_mm256_castsi256_si128(sixteens));
  unsigned long long s1 = (unsigned long long)_mm_cvtsi128_si64(_mm256_extracti128_si256(sixteens, 1));
  return s0 * 1853020188851841ULL + s1;  // 9^16
}

// A name of at least 32 bytes.
__attribute__((target("avx2"))) static unsigned long long widehash(const unsigned char *p,
                                                                    size_t len) {
  unsigned long long h = 0;
  for (; len >= 32; len -= 32, p += 32)
    h = h * 8733086111712066817ULL + value32(_mm256_loadu_si256((const __m256i *)p));  // 9^32
  if (len > 0) {
    __m256i v = _mm256_loadu_si256((const __m256i *)(p + len - 32));
    v = _mm256_and_si256(v, _mm256_loadu_si256((const __m256i *)(tailmask + len)));
    h = h * pow9[len] + value32(v);
  }
  return h;
}

static bool widesetup() {
  pow9[0] = 1;
  for (int i = 1; i < 32; i++)
    pow9[i] = pow9[i - 1] * 9;
  return __builtin_cpu_supports("avx2");
}
bool hashwide = widesetup();
#else
bool hashwide = false;
#endif

static unsigned long long namehashn(const char *name, size_t len) {
  const unsigned char *p = (const unsigned char *)name;
  unsigned long long h = 0;
#ifdef WIDEHASH
  if (len >= 32 && hashwide)
    return widehash(p, len);
#endif
#ifdef __SSE2__
  for (; len >= 16; len -= 16, p += 16)
    h = chunk16(h, p);
#endif
  for (; len >= 8; len -= 8, p += 8)
    h = h * 43046721ULL + chunk8(p);
  for (; len > 0; len--, p++)
    h = h * 9 + *p;
  return h;
}

unsigned long long namehash(const char *name) { return namehashn(name, strlen(name)); }

unsigned long long hashbucket(const char *name, unsigned long long size) {
  return hashreduce(namehash(name), size);
}

unsigned long long treebucket(const char *start, const char *end, unsigned long long size) {
  unsigned long long h = 0;
  for (const unsigned char *p = (const unsigned char *)start; p < (const unsigned char *)end; p++)
    h = h * 33 + *p;
  return h % (size - 1) + 1;
}

// Put chain `i` of a table that keeps its chains in the order their entries
// were made into the order that pushing at each doubling gives (Hashtable).
static void chainorder(Hashtable *table, unsigned long long i) {
  /* An entry made before an odd number of the table's doublings has been
  ** reversed an odd number of times: those entries lead, the last made
  ** first, and the others follow in the order they were made. */
  Hashentry *odd = nullptr, *oddlast = nullptr, *even = nullptr, **eventail = &even;
  for (Hashentry *e = table->buckets[i], *next; e != nullptr; e = next) {
    next = e->next;
    if ((table->doublings - e->doublings) & 1) {
      if (odd == nullptr)
        oddlast = e;
      e->next = odd;
      odd = e;
    } else {
      *eventail = e;
      eventail = &e->next;
    }
  }
  *eventail = nullptr;
  if (oddlast != nullptr) {
    oddlast->next = even;
    table->buckets[i] = odd;
  } else
    table->buckets[i] = even;
}

// Tree tables are pool-carved while their bucket array is small.
static bool inpool(Memman *pool, unsigned long long size) {
  return pool != nullptr && size * sizeof(Hashentry *) < BLOCKSIZE;
}

Hashtable *rehash(Hashtable *table, unsigned long long newsize, Memman *pool) {
  Hashtable *t;
  size_t bsize = newsize * sizeof(Hashentry *);
  if (inpool(pool, newsize)) {
    t = (Hashtable *)submalloc(pool, sizeof(Hashtable));
    t->buckets = (Hashentry **)submalloc(pool, bsize);
  } else {
    t = (Hashtable *)xmalloc(sizeof(Hashtable));
    t->buckets = (Hashentry **)xmalloctable(bsize);
  }
  memset(t->buckets, 0, bsize);
  t->size = newsize;
  t->n = 0;
  t->doublings = 0;
  t->inorder = pool == nullptr;
  t->indexbits = 0;
  t->seeded = false;
  t->index = nullptr;
  t->first = nullptr;
  t->lastlink = &t->first;
  if (table == nullptr)
    return t;
  hashchains(table);
  if (table->inorder && newsize == 2 * table->size) {
    /* A doubling splits chain i into chains i and i + size (h mod 2size
    ** leaves h mod size unchanged), each keeping the order of its entries. */
    t->doublings = (unsigned char)(table->doublings + 1);
    for (unsigned long long i = 0; i < table->size; i++) {
      Hashentry **tail[2] = {&t->buckets[i], &t->buckets[i + table->size]};
      for (Hashentry *e = table->buckets[i]; e != nullptr; e = e->next) {
        int half = hashreduce(e->hash, newsize) != i;
        *tail[half] = e;
        tail[half] = &e->next;
      }
      *tail[0] = nullptr;
      *tail[1] = nullptr;
    }
    t->n = table->n;
  } else {
    if (table->inorder)  // any other growth starts from the pushed order
      for (unsigned long long i = 0; i < table->size; i++)
        chainorder(table, i);
    t->inorder = false;
    unsigned long long i = 0;
    if (pool != nullptr) {  // bucket 0 belongs to the tree
      t->buckets[0] = table->buckets[0];
      i = 1;
    }
    for (; i < table->size; i++) {
      Hashentry *e = table->buckets[i];
      while (e != nullptr) {
        Hashentry *next = e->next;
        unsigned long long b = pool != nullptr ? treebucket(e->name, e->name + strlen(e->name), newsize)
                                               : hashreduce(e->hash, newsize);
        e->next = t->buckets[b];
        t->buckets[b] = e;
        t->n++;
        e = next;
      }
    }
  }
  if (!inpool(pool, table->size)) {
    free(table->buckets);
    free(table);
  }
  return t;
}

Hashtable *newhashtable(unsigned long long size) { return rehash(nullptr, size, nullptr); }

Hashtable *newitemtable(unsigned long long size) {
  Hashtable *t = (Hashtable *)xmalloc(sizeof(Hashtable));
  t->buckets = nullptr;
  t->size = size;
  t->n = 0;
  t->doublings = 0;
  t->inorder = true;
  t->indexbits = 4;
  t->seeded = false;
  t->index = (Hashslot *)xmalloc(sizeof(Hashslot) << t->indexbits);
  memset(t->index, 0, sizeof(Hashslot) << t->indexbits);
  t->first = nullptr;
  t->lastlink = &t->first;
  return t;
}

/* The chains of a table that does not keep them: each entry, in the order
** they were made, is appended to its bucket's chain, which is how chains
** that were kept would stand (a doubling splits a chain and keeps its
** order). The list is reversed first, so that pushing each entry onto its
** chain appends it. The table then keeps its chains from here on. */
void hashchains(Hashtable *t) {
  if (t->index == nullptr)
    return;
  Hashentry *rev = nullptr;
  for (Hashentry *e = t->first, *next; e != nullptr; e = next) {
    next = e->next;
    e->next = rev;
    rev = e;
  }
  size_t bsize = t->size * sizeof(Hashentry *);
  t->buckets = (Hashentry **)xmalloctable(bsize);
  memset(t->buckets, 0, bsize);
  for (Hashentry *e = rev, *next; e != nullptr; e = next) {
    next = e->next;
    unsigned long long b = hashreduce(e->hash, t->size);
    e->next = t->buckets[b];
    t->buckets[b] = e;
  }
  freetable(t->index, sizeof(Hashslot) << t->indexbits);
  t->index = nullptr;
  t->indexbits = 0;
  t->seeded = false;
  t->first = nullptr;
  t->lastlink = &t->first;
}

Hashdata *newhashentry(unsigned int ndata, unsigned char ispage) {
  Hashdata *d = (Hashdata *)submalloc(xpool, sizeof(Hashdata) + ndata * sizeof(unsigned long long));
  d->bytes = 0.0;
  d->bytes7 = 0.0;
  d->data = (unsigned long long *)(d + 1);
  memset(d->data, 0, ndata * sizeof(unsigned long long));
  d->shared = 1;
  d->ispage = ispage;
  return d;
}

/* The block of a name as an item of its own. With the page flag unknown
** (-1) it is computed and the include rules decide; a caller that gives the
** flag has already applied them. */
static Hashdata *ownblock(const char *name, unsigned int ndata, Include *includes, int ispage,
                          Include *pagerules, int item) {
  if (ispage < 0) {
    ispage = hash_pageq(name, pagerules, item);
    if (!hash_included(name, ispage, includes))
      return unwanted_entry;
  }
  return newhashentry(ndata, (unsigned char)(ispage != 0));
}

// What a name that aliasing rejects counts as.
static Hashdata *rejected(Include *includes) {
  return hash_included("", 0, includes) ? blank_entry : unwanted_entry;
}

unsigned long long namehashlen(const char *name, size_t len) { return namehashn(name, len); }

Hashentry *hashfind(Memman *namepool, Hashtable **table, unsigned int ndata, Include *includes,
                    int ispage, Include *pagerules, Alias *aliases, const char *dirsuffix,
                    unsigned int dirsufflen, bool usercase, int spare1, int spare2, int item,
                    bool resolved) {
  size_t len = strlen(namepool->curr_pos);
  return hashfindh(namepool, table, ndata, includes, ispage, pagerules, aliases, dirsuffix,
                   dirsufflen, usercase, spare1, spare2, item, resolved,
                   namehashn(namepool->curr_pos, len), len);
}

/* SipHash-2-4 of the name under a key drawn once from the system's random
** source (with the time and the process number beside it, should that
** fail): nobody who writes a log can know which names it puts together. */
static unsigned long long sipkey[2];
static bool sipkeyed = false;

static inline unsigned long long rotl(unsigned long long x, int b) {
  return (x << b) | (x >> (64 - b));
}

#define SIPROUND                                                                     \
  do {                                                                               \
    v0 += v1;                                                                        \
    v1 = rotl(v1, 13);                                                               \
    v1 ^= v0;                                                                        \
    v0 = rotl(v0, 32);                                                               \
    v2 += v3;                                                                        \
    v3 = rotl(v3, 16);                                                               \
    v3 ^= v2;                                                                        \
    v0 += v3;                                                                        \
    v3 = rotl(v3, 21);                                                               \
    v3 ^= v0;                                                                        \
    v2 += v1;                                                                        \
    v1 = rotl(v1, 17);                                                               \
    v1 ^= v2;                                                                        \
    v2 = rotl(v2, 32);                                                               \
  } while (0)

static void drawsipkey(void) {
  unsigned long long k[2] = {0, 0};
  FILE *f = fopen("/dev/urandom", "rb");
  bool got = f != nullptr && fread(k, sizeof(k), 1, f) == 1;
  if (f != nullptr)
    fclose(f);
  if (!got) {
    k[0] ^= (unsigned long long)time(nullptr) * 0x9E3779B97F4A7C15ULL;
    k[1] ^= (unsigned long long)getpid() * 0xC2B2AE3D27D4EB4FULL + (unsigned long long)clock();
  }
  sipkey[0] = k[0];
  sipkey[1] = k[1];
  sipkeyed = true;
}

void hashseedkey(void) {
  if (!sipkeyed)
    drawsipkey();
}

unsigned long long seededhash(const char *name, size_t len) {
  unsigned long long v0 = sipkey[0] ^ 0x736f6d6570736575ULL, v1 = sipkey[1] ^ 0x646f72616e646f6dULL,
                     v2 = sipkey[0] ^ 0x6c7967656e657261ULL, v3 = sipkey[1] ^ 0x7465646279746573ULL;
  const unsigned char *p = (const unsigned char *)name;
  size_t left = len;
  for (; left >= 8; left -= 8, p += 8) {
    unsigned long long m;
    memcpy(&m, p, 8);  // little-endian machines: the bytes in their order
    v3 ^= m;
    SIPROUND;
    SIPROUND;
    v0 ^= m;
  }
  unsigned long long b = (unsigned long long)len << 56;
  for (size_t i = 0; i < left; i++)
    b |= (unsigned long long)p[i] << (8 * i);
  v3 ^= b;
  SIPROUND;
  SIPROUND;
  v0 ^= b;
  v2 ^= 0xff;
  SIPROUND;
  SIPROUND;
  SIPROUND;
  SIPROUND;
  return v0 ^ v1 ^ v2 ^ v3;
}

Hashentry *hashlookupseeded(const Hashtable *t, const char *name, size_t len) {
  return indexfind(t, seededhash(name, len), name, len);
}

// Put `e` in the first free slot from the position of `key`; returns how
// many slots past that position it went.
static unsigned long long slotin(Hashtable *t, Hashentry *e, unsigned long long key) {
  unsigned long long mask = (1ULL << t->indexbits) - 1, home = hashslotpos(t, key), p = home;
  while (t->index[p].e != nullptr)
    p = (p + 1) & mask;
  t->index[p].hash = key;
  t->index[p].e = e;
  return (p - home) & mask;
}

// Double the index. Moving slots reads no entry.
static void growindex(Hashtable *t) {
  Hashslot *old = t->index;
  unsigned long long oldn = 1ULL << t->indexbits;
  t->indexbits++;
  t->index = (Hashslot *)xmalloctable(sizeof(Hashslot) << t->indexbits);
  memset(t->index, 0, sizeof(Hashslot) << t->indexbits);
  for (unsigned long long i = 0; i < oldn; i++)
    if (old[i].e != nullptr)
      slotin(t, old[i].e, old[i].hash);
  freetable(old, sizeof(Hashslot) * oldn);
}

// The index again, keyed by the seeded hash of every entry's name.
static void seedindex(Hashtable *t) {
  hashseedkey();
  t->seeded = true;
  memset(t->index, 0, sizeof(Hashslot) << t->indexbits);
  for (Hashentry *e = t->first; e != nullptr; e = e->next)
    slotin(t, e, seededhash(e->name, e->len));
}

Hashentry *hashfindh(Memman *namepool, Hashtable **table, unsigned int ndata, Include *includes,
                     int ispage, Include *pagerules, Alias *aliases, const char *dirsuffix,
                     unsigned int dirsufflen, bool usercase, int spare1, int spare2, int item,
                     bool resolved, unsigned long long h, size_t len) {
  Hashtable *t = *table;
  if (t->n > t->size) {
    if (t->index != nullptr) {  // the chains are not built: only count the doubling
      t->size *= 2;
      t->doublings++;
    } else
      *table = t = rehash(t, 2 * t->size, nullptr);
  }
  if (t->index != nullptr && 2 * (t->n + 1) > 1ULL << t->indexbits)
    growindex(t);
  char *name = namepool->curr_pos;
  Hashentry *e;
  Hashentry **link;
  unsigned long long key = h;  // the name's key in the index, once worked out
  if (t->index != nullptr) {  // a new entry goes at the end of the list
    key = indexkey(t, name, len, h);
    e = indexfind(t, key, name, len);
    link = t->lastlink;
  } else {  // a new entry goes at the end of its chain
    link = &t->buckets[hashreduce(h, t->size)];
    for (e = *link; e != nullptr; link = &e->next, e = e->next)
      if (e->hash == h && hashsame(e, name, len))
        break;
  }
  bool keep = false;  // the name stays in the pool that holds it
  if (e == nullptr) {
    /* A new entry carries its name right behind it, and its counter block
    ** usually follows: one cache miss then brings the entry, the name for
    ** the comparison and often the counters. The value pool's copy is
    ** released like a duplicate's. */
    if (namepool == xpool) {  // the name is already where it would go
      e = (Hashentry *)submalloc(xpool, sizeof(Hashentry));
      e->name = name;
      keep = true;
    } else {
      e = (Hashentry *)submalloc(xpool, sizeof(Hashentry) + len + 1);
      e->name = (char *)(e + 1);
      memcpy(e->name, name, len + 1);
    }
    e->own = nullptr;
    e->other = nullptr;
    e->next = nullptr;
    e->hash = h;
    e->doublings = t->doublings;
    e->len = (unsigned int)len;
    *link = e;
    t->n++;
    if (t->index != nullptr) {
      t->lastlink = &e->next;
      if (slotin(t, e, key) >= FLOODRUN && !t->seeded)
        seedindex(t);
    }
  }
  if (!keep)
    namepool->next_pos = namepool->curr_pos;  // release the pool's copy
  if (resolved) {
    if (e->own == nullptr)
      e->own = ownblock(e->name, ndata, includes, ispage, pagerules, item);
    return e;
  }
  if (e->other != nullptr)
    return e;
  /* A raw name seen for the first time in this mode: alias and filter it
  ** once. The lookup of an alias target may grow the table; `e` stays valid
  ** because entries are only relinked. */
  int r = hash_alias(e->name, len, &amemman, aliases, dirsuffix, dirsufflen, usercase, spare1, spare2,
                     item);
  if (r < 0) {
    e->other = rejected(includes);
    if (e->own == nullptr)
      e->own = e->other;
  } else if (r > 0) {
    Hashentry *target = hashfind(&amemman, table, ndata, includes, -1, pagerules, aliases,
                                 dirsuffix, dirsufflen, usercase, spare1, spare2, item, true);
    e->other = target->own;
  } else {
    if (e->own == nullptr)
      e->own = ownblock(e->name, ndata, includes, -1, pagerules, item);
    e->other = e->own;
  }
  return e;
}

void hashscore(Hashdata *block, const unsigned long long *counts, const unsigned char *program,
               int cls, double bytes) {
  unsigned long long *data = block->data;
  for (const unsigned char *p = program; !(*p & 0x80); p += 2) {
    unsigned long long *c = &data[p[0]];
    switch (p[1]) {
      case SCORE_LASTD:
        if (counts[CNT_DATE] > *c)
          *c = counts[CNT_DATE];
        break;
      case SCORE_FIRSTD:
        if (*c == 0 || (counts[CNT_FIRSTD] != 0 && counts[CNT_FIRSTD] < *c))
          *c = counts[CNT_FIRSTD];
        break;
      case SCORE_REQS:
      case SCORE_REQS7:
      case SCORE_PAGES:
      case SCORE_PAGES7:  // the adding kinds take the count of their own number
        *c += counts[p[1]];
        break;
      default:
        break;
    }
  }
  if (cls == PROG_SUCC) {
    block->bytes += bytes;
    if (counts[CNT_REQS7])
      block->bytes7 += bytes;
  }
}

void scoreplan(Scoreplan *plan, const unsigned char *program) {
  plan->general = false;
  plan->nadd = 0;
  plan->lastd = plan->firstd = UNSET;
  bool used[256] = {};
  for (const unsigned char *p = program; !(*p & 0x80); p += 2) {
    if (used[p[0]]) {  // a counter twice: its steps' order matters
      plan->general = true;
      return;
    }
    used[p[0]] = true;
    switch (p[1]) {
      case SCORE_REQS:
      case SCORE_REQS7:
      case SCORE_PAGES:
      case SCORE_PAGES7:
        if (plan->nadd == SCOREPROGLEN / 2) {
          plan->general = true;
          return;
        }
        plan->addto[plan->nadd] = p[0];
        plan->addfrom[plan->nadd++] = p[1];
        break;
      case SCORE_LASTD:
        if (plan->lastd != UNSET) {
          plan->general = true;
          return;
        }
        plan->lastd = p[0];
        break;
      case SCORE_FIRSTD:
        if (plan->firstd != UNSET) {
          plan->general = true;
          return;
        }
        plan->firstd = p[0];
        break;
      default:  // a kind that does nothing
        break;
    }
  }
}

void unhash(Hashtable *table, Hashentry **list, Hashentry **spare) {
  Hashentry *head = nullptr;
  *spare = nullptr;
  if (table == nullptr) {  // an item type whose table was never made
    *list = nullptr;
    return;
  }
  hashchains(table);
  for (unsigned long long i = 0; i < table->size; i++) {
    if (table->inorder)
      chainorder(table, i);
    Hashentry *e = table->buckets[i];
    while (e != nullptr) {
      Hashentry *next = e->next;
      e->next = head;
      head = e;
      e = next;
    }
    table->buckets[i] = nullptr;
  }
  table->n = 0;
  *list = head;
}

void unhashall(Hashtable **tables, Hashentry ***lists, Hashentry ***leftout) {
  *lists = (Hashentry **)xmalloc(ITEM_NUMBER * sizeof(Hashentry *));
  *leftout = (Hashentry **)xmalloc(ITEM_NUMBER * sizeof(Hashentry *));
  for (int i = 0; i < ITEM_NUMBER; i++)
    unhash(tables[i], &(*lists)[i], &(*leftout)[i]);
}
