// memory.cpp: heap allocation that cannot fail silently, block pools for
// the many small never-freed objects, the second set of value-pool
// positions, and the list reversers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

#include "driver/driver.h"

// Records need alignment 8 even before start-up sets the pools up.
static Memman aligned8() {
  Memman m;
  m.align = 8;
  return m;
}
Memman xmemman = aligned8(), amemman = aligned8(), mmq, mms;
Memman mm[ITEM_NUMBER];
thread_local Memman *xpool = &xmemman;

/* The second set of value pools, for a line read while the one before it
** waits to be counted. swappools exchanges only the positions in the
** current blocks: every block either set starts is chained in the pool's
** one block list. The fields are moved one by one, as the field parsers
** have just stored them: wider moves would wait on those stores. */
struct Poolpos {
  char *limit, *curr_pos, *next_pos;
};
static Poolpos altpos[ITEM_NUMBER + 2];

static inline void swappos(Memman *m, Poolpos *p) {
  char *l = m->limit, *c = m->curr_pos, *n = m->next_pos;
  m->limit = p->limit;
  m->curr_pos = p->curr_pos;
  m->next_pos = p->next_pos;
  p->limit = l;
  p->curr_pos = c;
  p->next_pos = n;
}

__attribute__((optimize("no-tree-vectorize"))) void swappools(unsigned int which) {
  for (int i = 0; i < ITEM_NUMBER; i++)
    if (which & (1u << i))
      swappos(&mm[i], &altpos[i]);
  if (which & (1u << ITEM_NUMBER))
    swappos(&mmq, &altpos[ITEM_NUMBER]);
  if (which & (1u << (ITEM_NUMBER + 1)))
    swappos(&mms, &altpos[ITEM_NUMBER + 1]);
}

void *xmalloc(size_t size) {
  void *p = malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    error("Ran out of memory: cannot continue");
  return p;
}

#define HUGEPAGESIZE ((size_t)2 << 20)

/* A large table that is reached at random (an item table's index or
** bucket array): from 2 MB up it is aligned to 2 MB and the kernel is asked
** to back it with huge pages, so that its lookups and their prefetches do
** not also miss the address-translation cache. It is given back with
** freetable, or free. */
void *xmalloctable(size_t size) {
  if (size < HUGEPAGESIZE)
    return xmalloc(size);
  size_t rounded = (size + HUGEPAGESIZE - 1) & ~(HUGEPAGESIZE - 1);
  void *p = aligned_alloc(HUGEPAGESIZE, rounded);
  if (p == nullptr)
    error("Ran out of memory: cannot continue");
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void *xrealloc(void *block, size_t size) {
  void *p = realloc(block, size == 0 ? 1 : size);
  if (p == nullptr)
    error("Ran out of memory: cannot continue");
  return p;
}

char *xstrdup(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = (char *)xmalloc(n);
  memcpy(p, s, n);
  return p;
}

void initmm(Memman *m, unsigned short align) {
  *m = Memman();
  m->align = align;
}

/* Pool blocks of BLOCKSIZE bytes are carved from regions aligned to 2 MB
** that the kernel is asked to back with huge pages: the item tables reach
** their entries, names and counters at random, and with small pages nearly
** every such access would also miss the address-translation cache. A block
** that freemm gives back is kept for the next pool that needs one. Without
** regions (mmap refused) blocks come from the heap as before.
** Under AddressSanitizer every block comes from the heap, so that a write
** past a block's end is still caught. */
#if defined(__SANITIZE_ADDRESS__)
#define POOLREGIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOLREGIONS 0
#endif
#endif
#ifndef POOLREGIONS
#define POOLREGIONS 1
#endif
#define REGIONSIZE ((size_t)8 << 20)
static char *regionpos = nullptr, *regionend = nullptr;
struct Region {
  char *start;
  size_t size;
};
static Region *regions = nullptr;  // each region, for freemm
static size_t nregions = 0;
static char *spareblocks = nullptr;  // given-back blocks, chained through their first bytes
/* The reading thread and the counting thread (run.cpp) both start blocks:
** the regions and the spare blocks are taken under this lock, once a
** block, which costs nothing beside a block's use. */
static std::mutex blocklock;

static bool inregion(const char *mem) {
  for (size_t i = 0; i < nregions; i++)
    if (mem >= regions[i].start && mem < regions[i].start + regions[i].size)
      return true;
  return false;
}

static void addregion(char *start, size_t size) {
  regions = (Region *)xrealloc(regions, (nregions + 1) * sizeof(Region));
  regions[nregions++] = {start, size};
}

static char *newblock(void) {
  if (!POOLREGIONS)
    return (char *)malloc(BLOCKSIZE);
  std::lock_guard<std::mutex> hold(blocklock);
  if (spareblocks != nullptr) {
    char *b = spareblocks;
    memcpy(&spareblocks, b, sizeof(char *));
    return b;
  }
  if (regionpos == regionend) {
    void *r = mmap(nullptr, REGIONSIZE + HUGEPAGESIZE, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (r == MAP_FAILED)
      return (char *)malloc(BLOCKSIZE);
    uintptr_t start = ((uintptr_t)r + HUGEPAGESIZE - 1) & ~(uintptr_t)(HUGEPAGESIZE - 1);
    madvise((void *)start, REGIONSIZE, MADV_HUGEPAGE);
    addregion((char *)start, REGIONSIZE);
    regionpos = (char *)start;
    regionend = regionpos + REGIONSIZE;
  }
  char *b = regionpos;
  regionpos += BLOCKSIZE;
  return b;
}

// submalloc's out-of-line part: any alignment, and starting a new block.
void *submallocnew(Memman *m, size_t size) {
  size_t a = m->align ? m->align : 1;
  size = (size + a - 1) / a * a;
  if (m->curr_pos != nullptr && (size_t)(m->limit - m->next_pos) >= size) {
    m->curr_pos = m->next_pos;
    m->next_pos += size;
    return m->curr_pos;
  }
  Memblock *b = (Memblock *)malloc(sizeof(Memblock));
  size_t blocksize = size > BLOCKSIZE ? size : BLOCKSIZE;
  char *mem = size > BLOCKSIZE ? (char *)malloc(blocksize) : newblock();
  if (b == nullptr || mem == nullptr)
    error("Ran out of memory: cannot continue");
  b->mem = mem;
  b->next = nullptr;
  if (m->last_block != nullptr)
    m->last_block->next = b;
  else
    m->first_block = b;
  m->last_block = b;
  m->limit = mem + blocksize;
  m->curr_pos = mem;
  m->next_pos = mem + size;
  return mem;
}

void freemm(Memman *m) {
  std::lock_guard<std::mutex> hold(blocklock);
  Memblock *b = m->first_block;
  while (b != nullptr) {
    Memblock *n = b->next;
    if (inregion(b->mem)) {
      memcpy(b->mem, &spareblocks, sizeof(char *));
      spareblocks = b->mem;
    } else {
      free(b->mem);
    }
    free(b);
    b = n;
  }
}

/* A table that xmalloctable gave, no longer needed. Memory that the run
** has already touched is cheap to use again, while memory the kernel
** hands out afresh must be cleared first: a large table (a grown index)
** therefore becomes pool blocks instead of going back to the heap. It is
** then never freed, as pool blocks are not. */
void freetable(void *table, size_t size) {
  if (!POOLREGIONS || table == nullptr || size < HUGEPAGESIZE) {
    free(table);
    return;
  }
  std::lock_guard<std::mutex> hold(blocklock);
  addregion((char *)table, size);
  for (char *b = (char *)table; size >= BLOCKSIZE; b += BLOCKSIZE, size -= BLOCKSIZE) {
    memcpy(b, &spareblocks, sizeof(char *));
    spareblocks = b;
  }
}

char *poolstrdup(Memman *m, const char *s) {
  size_t n = strlen(s) + 1;
  char *p = (char *)submalloc(m, n);
  memcpy(p, s, n);
  return p;
}

void reversestrpairlist(Strpairlist **list) {
  Strpairlist *prev = nullptr, *p = *list;
  while (p != nullptr) {
    Strpairlist *n = p->next;
    p->next = prev;
    prev = p;
    p = n;
  }
  *list = prev;
}

void reversestrlist(Strlist **list) {
  Strlist *prev = nullptr, *p = *list;
  while (p != nullptr) {
    Strlist *n = p->next;
    p->next = prev;
    prev = p;
    p = n;
  }
  *list = prev;
}
