// fieldscan.h: the field readers shared by the field parsers (parsers.cpp)
// and the record reader's in-line steps (block.cpp). Each reads from a
// position in the block and gives the position after the field, or null
// when the field is not there, storing its value only when it is. The
// callers see to the block end: the parsers put a sentinel there, the
// reader's steps run only where the field cannot reach it.
#ifndef TALLIX_FIELDSCAN_H
#define TALLIX_FIELDSCAN_H

#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "input/inputint.h"

static inline bool isdig(char c) { return c >= '0' && c <= '9'; }
static inline bool islineend(char c) { return c == '\n' || c == '\r'; }

/* String fields end at their separator, a line end or a NUL. The kinds
** of separator, for scans made for one kind: */
enum : unsigned char {
  SEP_SPACE,  // ' '
  SEP_BLANK,  // 255: a space or a tab
  SEP_HIGH,   // any other byte above CR
  SEP_LOW,    // a byte up to CR (NUL and the line ends end every field anyway)
};
static inline unsigned char sepkind(int sep) {
  return sep == ' ' ? SEP_SPACE : sep == 255 ? SEP_BLANK : sep > '\r' ? SEP_HIGH : SEP_LOW;
}

// Whether `c` is the separator `sep` of a field of its kind.
template <int kind>
static inline bool issep(char c, int sep) {
  if (kind == SEP_SPACE)
    return c == ' ';
  if (kind == SEP_BLANK)
    return c == ' ' || c == '\t';
  return (unsigned char)c == (unsigned char)sep;
}

// Whether `c` ends a string field whose separator is `sep`.
template <int kind>
static inline bool endsstring(char c, int sep) {
  return issep<kind>(c, sep) || c == '\0' || c == '\n' || c == '\r';
}

#ifdef __SSE2__
/* Sixteen bytes are compared at a time with a wider class than the bytes
** that end a field: every byte up to the space for space and white-space
** separators, else every byte up to CR and (above CR) the separator. Each
** byte of the class found is then checked, and a scan goes on past those
** that do not end the field (control bytes, or tabs before a space). */
struct Sepclass {
  __m128i top, sep;
};
template <int kind>
static inline Sepclass sepclass(int sep) {
  return {_mm_set1_epi8(kind == SEP_SPACE || kind == SEP_BLANK ? ' ' : '\r'),
          _mm_set1_epi8((char)sep)};
}
// One bit for each of the sixteen bytes of v that is in the class.
template <int kind>
static inline unsigned inclassv(__m128i v, Sepclass c) {
  __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(v, c.top), v);
  if (kind == SEP_HIGH)
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, c.sep));
  return (unsigned)_mm_movemask_epi8(hit);
}
// The same for the sixteen bytes at p.
template <int kind>
static inline unsigned inclass(const char *p, Sepclass c) {
  return inclassv<kind>(_mm_loadu_si128((const __m128i *)p), c);
}
#endif

/* The first byte at or after p that ends a string field with separator
** `sep` of its kind, looked for sixteen bytes at a time with loads that
** never reach past `end`. When none is there before fewer than sixteen
** bytes are left, the position of those last bytes, for a byte scan to
** finish. */
template <int kind>
static inline char *vectorscan(char *p, const char *end, int sep) {
#ifdef __SSE2__
  Sepclass cl = sepclass<kind>(sep);
  if (end - p < 16)
    return p;
  const char *last = end - 16;  // the last place a load may start
  do {
    for (unsigned mask = inclass<kind>(p, cl); mask != 0; mask &= mask - 1) {
      char *c = p + __builtin_ctz(mask);
      if (endsstring<kind>(*c, sep))
        return c;
    }
    p += 16;
  } while (p <= last);
#else
  (void)end, (void)sep;
#endif
  return p;
}

// Whether the byte that ended a scan is the field's separator.
static inline bool endsfield(char c, int sep) {
  if (sep == 255)
    return c == ' ' || c == '\t';
  if (sep == '\n')
    return islineend(c);
  return (unsigned char)c == (unsigned char)sep && c != '\0';
}

/* Copy a field of `len` bytes at `from` in the block into a value pool,
** with its NUL. Fields of sixteen bytes or more are moved sixteen bytes at
** a time, the last move overlapping the one before; shorter ones in one
** move when sixteen bytes from `from` may be read (`whole`: they are
** before the block end).
** The room is taken as submalloc takes it from a byte-aligned pool, here
** only where the pool block also has room for the widest move (more than
** len | 15 bytes); a pool with no current string has no block (limit and
** next_pos null) and so no room. Any other case goes to submalloc and
** copies byte by byte where a move would pass the block's limit. */
static inline void storefield(Memman *pool, const char *from, size_t len, bool whole) {
#ifdef __SSE2__
  char *d = pool->next_pos;
  if ((size_t)(pool->limit - d) > (len | 15) && pool->align == 1) {
    pool->curr_pos = d;
    pool->next_pos = d + len + 1;
    if (len >= 16) {
      for (size_t i = 0; i + 16 < len; i += 16)
        _mm_storeu_si128((__m128i *)(d + i), _mm_loadu_si128((const __m128i *)(from + i)));
      _mm_storeu_si128((__m128i *)(d + len - 16), _mm_loadu_si128((const __m128i *)(from + len - 16)));
      d[len] = '\0';
      return;
    }
    if (whole) {
      _mm_storeu_si128((__m128i *)d, _mm_loadu_si128((const __m128i *)from));
      d[len] = '\0';
      return;
    }
  } else
    d = (char *)submalloc(pool, len + 1);
#else
  (void)whole;
  char *d = (char *)submalloc(pool, len + 1);
#endif
  memcpy(d, from, len);
  d[len] = '\0';
}

/* ---- numbers, dates and times: each stops at the first byte that does
** not fit, so a NUL sentinel at the block end stops it there ---- */

/* %h %d: one or two digits, or a space and an optional digit. */
static inline char *readuint2(char *p, unsigned int *target) {
  unsigned int v;
  if (isdig(*p)) {
    v = (unsigned int)(*p++ - '0');
    if (isdig(*p))
      v = v * 10 + (unsigned int)(*p++ - '0');
  } else if (*p == ' ') {
    p++;
    v = 0;
    if (isdig(*p))
      v = (unsigned int)(*p++ - '0');
  } else
    return nullptr;
  *target = v;
  return p;
}

// Exactly n digits at p (n at most 4): their value, or -1.
static inline int digitsat(const char *p, int n) {
  int v = 0;
  for (int i = 0; i < n; i++) {
    if (!isdig(p[i]))
      return -1;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

/* %M: an English month name's first three letters, any case. All three
** bytes are read, so p needs three bytes before the block end. */
static inline char *readmonth3(char *p, unsigned int *target) {
  // Each letter with its case bit set, packed: a multiplier that spreads
  // the twelve names over sixteen slots finds the only name it can be.
  static const uint32_t key[16] = {0x6c756a, 0x766f6e, 0, 0x74636f, 0x79616d, 0x636564, 0x72616d,
                                   0x727061, 0, 0x706573, 0, 0,
                                   0x6e616a, 0x6e756a, 0x626566, 0x677561};
  static const unsigned char month[16] = {6, 10, 0, 9, 4, 11, 2, 3, 0, 8, 0, 0, 0, 5, 1, 7};
  uint32_t k = ((uint32_t)(unsigned char)p[0] | (uint32_t)(unsigned char)p[1] << 8 |
                (uint32_t)(unsigned char)p[2] << 16) |
               0x202020;
  unsigned h = (k * 0x67e4u) >> 28;
  if (key[h] != k)
    return nullptr;
  *target = month[h];
  return p + 3;
}

/* %c: a status code 100 to 599; a lone '-' gives 200. */
static inline char *readscode(char *p, unsigned int *target) {
  if (*p == '-') {
    *target = 200;
    return p + 1;
  }
  if (*p < '1' || *p > '5')
    return nullptr;
  int v = digitsat(p, 3);
  if (v < 0)
    return nullptr;
  *target = (unsigned int)v;
  return p + 3;
}

/* %b: a byte count of any size; a lone '-' gives 0. */
static inline char *readbytes(char *p, double *target) {
  if (*p == '-') {
    *target = 0;
    return p + 1;
  }
  if (!isdig(*p))
    return nullptr;
  // Up to fifteen digits every step of v * 10 + digit is exact in a
  // double, so they are summed as an integer; any further digits go on
  // in the double as before.
  uint64_t n = 0;
  int i = 0;
  while (i < 15 && isdig(*p)) {
    n = n * 10 + (uint64_t)(*p++ - '0');
    i++;
  }
  double v = (double)n;
  while (isdig(*p))
    v = v * 10 + (*p++ - '0');
  *target = v;
  return p;
}

#endif
