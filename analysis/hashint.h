// hashint.h: inside the analysis core: the calls through which the item tables reach aliasing, filtering and the page test.
#ifndef TALLIX_HASHINT_H
#define TALLIX_HASHINT_H

#include "analysis/analysis.h"

// hashfind settles a raw name through these; they are do_aliasn, included
// and pageq, and a test may point them at its own doubles.
typedef int (*Aliasfn)(const char *name, size_t len, Memman *out, Alias *rules,
                       const char *dirsuffix, unsigned int dirsufflen, bool usercase,
                       int searchconv, int keepcase, int kind);
typedef bool (*Includefn)(const char *name, int ispage, Include *rules);
typedef int (*Pagefn)(const char *name, Include *pagerules, int kind);

extern Aliasfn hash_alias;
extern Includefn hash_included;
extern Pagefn hash_pageq;

// Names of 32 bytes or more are hashed with AVX2 where the processor has
// it; a test may turn this off to check the other way gives the same.
extern bool hashwide;

// do_alias tells most names its cleaning leaves alone by one pass over
// them; a test may turn this off to check the full cleaning gives the same.
extern bool aliasquick;

// How many slots past its position the farthest entry of an item table's
// index lies: a measure of how crowded the index is, for the tests.
inline unsigned long long indexfarthest(const Hashtable *t) {
  unsigned long long slots = 1ULL << t->indexbits, farthest = 0;
  for (unsigned long long p = 0; p < slots; p++)
    if (t->index[p].e != nullptr) {
      unsigned long long d = (p - hashslotpos(t, t->index[p].hash)) & (slots - 1);
      farthest = d > farthest ? d : farthest;
    }
  return farthest;
}

#endif
