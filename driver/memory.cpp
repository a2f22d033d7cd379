// memory.cpp: heap allocation that cannot fail silently, block pools for
// the many small never-freed objects, and the list reversers.
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"

// Records need alignment 8 even before start-up sets the pools up.
static Memman aligned8() {
  Memman m;
  m.align = 8;
  return m;
}
Memman xmemman = aligned8(), amemman = aligned8(), mmq, mms;
Memman mm[ITEM_NUMBER];

void *xmalloc(size_t size) {
  void *p = malloc(size == 0 ? 1 : size);
  if (p == nullptr)
    error("Ran out of memory: cannot continue");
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

/* Give `size` bytes (rounded up to the pool's alignment) from the current
** block, or start a new BLOCKSIZE block when they do not fit; the rest of
** the old block is abandoned. Callers send requests above BLOCKSIZE to the
** heap; one that comes here anyway gets a block of its own size. */
void *submalloc(Memman *m, size_t size) {
  size_t a = m->align ? m->align : 1;
  size = (size + a - 1) / a * a;
  if (m->curr_pos != nullptr && (size_t)(m->limit - m->next_pos) >= size) {
    m->curr_pos = m->next_pos;
    m->next_pos += size;
    return m->curr_pos;
  }
  Memblock *b = (Memblock *)malloc(sizeof(Memblock));
  size_t blocksize = size > BLOCKSIZE ? size : BLOCKSIZE;
  char *mem = (char *)malloc(blocksize);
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
  Memblock *b = m->first_block;
  while (b != nullptr) {
    Memblock *n = b->next;
    free(b->mem);
    free(b);
    b = n;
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
