// block.cpp: the shared input block, its refill and shunt, the reading of
// one record with a compiled format, the record held back for counting,
// and the reporting of corrupt lines.
#include <bzlib.h>
#include <unzip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/fieldscan.h"
#include "input/readerint.h"

char *block_end = nullptr;   // one past the last valid byte; the sentinel goes here
char *block_bell = nullptr;  // refill once the reading position passes this
char *record_start = nullptr;
char *pos = nullptr;         // null: nothing read yet from this file
bool termchar[256] = {true, false, false, false, false, false, false, false, false, false,
                      true, false, false, true};

static bool ateof;           // the stream has delivered its last byte
static unsigned char lastbyte;  // last byte delivered from this stream

// The held record: in the block at held_start, or (held_start null) in
// heldcopy; held_len 0 when none is held.
static char *held_start;
static size_t held_len;
static char heldcopy[HELDMAX];

static unsigned char unread[4];  // the stream's first bytes, to be read again
static size_t nunread;

void block_reset(void) {
  ateof = false;
  lastbyte = '\n';
  nunread = 0;
}

void block_unread(const unsigned char *bytes, size_t n) {
  nunread = n < sizeof(unread) ? n : sizeof(unread);
  memcpy(unread, bytes, nunread);
}

// Up to `n` bytes of the open file f: first the bytes handed back by
// block_unread, then what f gives. Plain files, pipes and the compressed
// data of gzip and bzip2 files are all read through here.
static size_t streamread(void *at, size_t n, FILE *f) {
  size_t k = nunread < n ? nunread : n;
  if (k > 0) {
    memcpy(at, unread, k);
    memmove(unread, unread + k, nunread - k);
    nunread -= k;
  }
  return k + fread((char *)at + k, 1, n - k, f);
}

/* ---- compressed streams ----
** A gzip or bzip2 file is decompressed here from our own reads of it, not
** through the libraries' file readers: those drop what they had already
** decompressed in a call that meets damaged data (zlib's gzread up to the
** whole of its buffers, BZ2_bzRead what it wrote in that call), while the
** low-level decompressors say how much they put out whatever they return.
** So damaged or cut-short data ends the file's data and marks it damaged,
** and everything decompressed before the damage is read. */
#define ZINBUF (128 * 1024)  // compressed bytes read from the file at a time

struct Zstream {
  unsigned char type;  // LF_GZIP or LF_BZIP2
  FILE *f;
  z_stream gz;
  bz_stream bz;
  bool live;     // bz holds a decompressor (gz always does)
  bool between;  // a gzip member or bzip2 stream has ended and no other has begun
  bool ended;    // nothing more is to be read
  int streams;   // bzip2 streams begun
  unsigned char *next;  // the compressed bytes not yet decompressed
  size_t avail;
  unsigned char in[ZINBUF];
};

void *zstream_open(FILE *f, unsigned char type) {
  Zstream *s = (Zstream *)xmalloc(sizeof(Zstream));
  memset(s, 0, offsetof(Zstream, in));
  s->type = type;
  s->f = f;
  s->next = s->in;
  if (type == LF_GZIP) {
    s->live = inflateInit2(&s->gz, 16 + MAX_WBITS) == Z_OK;  // a gzip header is required
  } else {
    s->live = BZ2_bzDecompressInit(&s->bz, 0, 0) == BZ_OK;
    s->streams = 1;
  }
  if (!s->live) {
    free(s);
    return nullptr;
  }
  return s;
}

void zstream_close(void *zs) {
  Zstream *s = (Zstream *)zs;
  if (s == nullptr)
    return;
  if (s->type == LF_GZIP)
    inflateEnd(&s->gz);
  else if (s->live)
    BZ2_bzDecompressEnd(&s->bz);
  free(s);
}

// Have at least `need` compressed bytes at s->next, reading more from the
// file when fewer are left; false when the file ends first (after a read
// error, which marks it damaged).
static bool zinput(Logfile *lf, Zstream *s, size_t need) {
  if (s->avail >= need)
    return true;
  memmove(s->in, s->next, s->avail);
  s->next = s->in;
  size_t n = streamread(s->in + s->avail, ZINBUF - s->avail, s->f);
  if (n == 0 && ferror(s->f))
    lf->damaged = true;
  s->avail += n;
  return s->avail >= need;
}

/* Decompress up to `length` bytes of a gzip file into `at`. A file of
** several members is read whole; bytes after the last member that do not
** start another are ignored, as gzip and zlib ignore them (trailing zeros,
** for one). */
static size_t gzreadsome(Logfile *lf, Zstream *s, char *at, size_t length) {
  z_stream *z = &s->gz;
  z->next_out = (Bytef *)at;
  z->avail_out = (uInt)length;
  while (z->avail_out > 0 && !s->ended) {
    if (!zinput(lf, s, s->between ? 2 : 1)) {
      if (!s->between)  // cut short
        lf->damaged = true;
      s->ended = true;
      break;
    }
    if (s->between) {
      if (s->next[0] != 0x1F || s->next[1] != 0x8B) {
        s->ended = true;
        break;
      }
      inflateReset(z);
      s->between = false;
    }
    z->next_in = s->next;
    z->avail_in = (uInt)s->avail;
    int rc = inflate(z, Z_NO_FLUSH);
    s->next = (unsigned char *)z->next_in;
    s->avail = z->avail_in;
    if (rc == Z_STREAM_END) {
      s->between = true;
    } else if (rc != Z_OK) {  // damaged data: what came out before it stays
      lf->damaged = true;
      s->ended = true;
    }
  }
  return length - z->avail_out;
}

/* Decompress up to `length` bytes of a bzip2 file into `at`. A file may
** hold several streams one after another (parallel compressors write them
** so): at the end of each, the next is started on the bytes left. Bytes
** after the last stream that are no stream at all are ignored, as bzip2
** itself ignores them. */
static size_t bzreadsome(Logfile *lf, Zstream *s, char *at, size_t length) {
  bz_stream *b = &s->bz;
  b->next_out = at;
  b->avail_out = (unsigned)length;
  while (b->avail_out > 0 && !s->ended) {
    if (!zinput(lf, s, 1)) {
      if (!s->between)  // cut short
        lf->damaged = true;
      s->ended = true;
      break;
    }
    if (s->between) {
      BZ2_bzDecompressEnd(b);
      s->live = BZ2_bzDecompressInit(b, 0, 0) == BZ_OK;
      if (!s->live) {
        lf->damaged = true;
        s->ended = true;
        break;
      }
      s->between = false;
      s->streams++;
    }
    b->next_in = (char *)s->next;
    b->avail_in = (unsigned)s->avail;
    int rc = BZ2_bzDecompress(b);
    s->next = (unsigned char *)b->next_in;
    s->avail = b->avail_in;
    if (rc == BZ_STREAM_END) {
      s->between = true;
    } else if (rc != BZ_OK) {  // what came out before the damage stays
      if (!(rc == BZ_DATA_ERROR_MAGIC && s->streams > 1))
        lf->damaged = true;
      s->ended = true;
    }
  }
  return length - b->avail_out;
}

// Read up to `length` bytes from the logfile's stream into the block at
// `at`. A stream whose last line has no line end gets one: a complete
// last record is then read like any other, not dropped.
int getmoredata(Logfile *lf, char *at, size_t length) {
  long count = 0;
  if (!ateof && length > 0) {
    switch (lf->type) {
    case LF_NORMAL:
    case LF_PIPE:  // a failing uncompressor shows in its exit status instead
      count = (long)streamread(at, length, (FILE *)lf->file);
      if (count < (long)length && lf->type == LF_NORMAL && ferror((FILE *)lf->file))
        lf->damaged = true;
      break;
    case LF_GZIP:
      count = (long)gzreadsome(lf, (Zstream *)lf->zstream, at, length);
      break;
    case LF_ZIPMEMBER:
      count = unzReadCurrentFile((unzFile)lf->file, at, (unsigned)length);
      if (count < 0)
        lf->damaged = true;
      break;
    case LF_BZIP2:
      count = (long)bzreadsome(lf, (Zstream *)lf->zstream, at, length);
      break;
    default:
      break;
    }
    if (count <= 0) {
      count = 0;
      ateof = true;
    }
  }
  if (count > 0) {
    lastbyte = (unsigned char)at[count - 1];
  } else if (ateof && length > 0 && lastbyte != '\n' && lastbyte != '\r') {
    at[0] = '\n';
    lastbyte = '\n';
    count = 1;
  }
  block_end = at + count;
  block_bell = (block_end - block_start > BLOCKBELL) ? block_end - BLOCKBELL : block_start;
  return (count == 0) ? -1 : 0;
}

void shunt(Logfile *lf) {
  if (ateof && (lastbyte == '\n' || lastbyte == '\r'))
    return;  // no more data can come
  ptrdiff_t dist = record_start - block_start;
  if (dist > 0 && held_start != nullptr) {  // the held record moves out of the way
    memcpy(heldcopy, held_start, held_len);
    held_start = nullptr;
  }
  if (dist > 0) {
    memmove(block_start, record_start, (size_t)(block_end - record_start));
    block_end -= dist;
    record_start = block_start;
    pos -= dist;
  }
  // A record that starts the block can still grow while the block is not
  // full: the last read stopped short at the end of the stream.
  size_t kept = (size_t)(block_end - block_start);
  if (kept < BLOCKSIZE)
    getmoredata(lf, block_end, BLOCKSIZE - kept);
}

// Abandon the strings that the elements before `failed` stored: each
// pool's free position goes back to its current string.
static void discardstrings(Inputformat *chain, Inputformat *failed) {
  for (Inputformat *e = chain; e != failed; e = e->next) {
    unsigned char k = e->inpfns->type;
    if (k < ITEM_NUMBER || k == INP_QUERY || k == INP_HOST2) {
      Memman *m = (Memman *)e->inpfns->target;
      if (m != nullptr && m->curr_pos != nullptr)
        m->next_pos = m->curr_pos;
    }
  }
}

/* ---- steps: a compiled chain as the record reader runs it ----
** Each step is one element that reads a field (or none, for literal bytes
** at its start) followed by up to eight literal elements. A step reads its
** field in line when the field begins before the bell, so that the
** element-by-element reading would not shunt before it either (and more
** than BLOCKBELL bytes are left for the fixed-size fields), and when the
** field also ends before the block end, where that reading would shunt;
** the literals after it are compared at once where they too start before
** the bell. In every other case, and whenever a field or literal does not
** fit, the rest of the line is read element by element from that element
** on, so a line reads the same either way. */
enum : unsigned char {
  ST_END,     // the chain is done: a record
  ST_CALL,    // a field read by its element's parser
  ST_LIT,     // no field: literal bytes only
  ST_STRING,  // parsestring, by separator kind (SEP_*), four in all
  ST_JUNK = ST_STRING + 4,  // parsejunk, likewise
  ST_SPACE = ST_JUNK + 4,   // parsespace
  ST_NEWLINE,  // parsenewline
  ST_UINT2,    // parseuint2
  ST_UINT2S,   // parseuint2strict
  ST_MONTH,    // parsemonth
  ST_UINT4,    // parseuint4strict
  ST_SCODE,    // parsescode
  ST_BYTES,    // parseudint
  ST_CLFDATE,  // "dd/Mon/yyyy:hh:mm:" read at once, before the five steps that read it
  ST_STRWS,    // parsestring ended by white space, and the parsespace after it
  ST_JUNKWS,   // parsejunk likewise
  ST_NUMBER
};

struct Readstep {
  unsigned char op;
  unsigned char sep;   // the field element's separator
  unsigned char nlit;  // literal bytes after the field, 0 to 8
  uint64_t lit;        // those bytes, the first in the lowest byte
  uint64_t litmask;    // the bytes of lit that count
  void *target;        // the field element's target
  Inputformat *elem;   // the step's first element
  // Where the reader goes for the step, and after its field (to the next
  // step when there are no literals): set by the reader on first use.
  const void *go, *after;
};

static unsigned char stepop(const Inputformat *e) {
  Inpfn f = e->inpfns->func;
  if (f == parsestring || f == parsejunk) {
    // A field ended by a line end also takes the line ends after it.
    if (e->sep == 0 || e->sep == '\n' || e->sep == '\r')
      return ST_CALL;
    return (unsigned char)((f == parsestring ? ST_STRING : ST_JUNK) + sepkind(e->sep));
  }
  static const struct {
    Inpfn f;
    unsigned char op;
  } ops[] = {{parsespace, ST_SPACE},   {parsenewline, ST_NEWLINE},   {parseuint2, ST_UINT2},
             {parseuint2strict, ST_UINT2S}, {parsemonth, ST_MONTH}, {parseuint4strict, ST_UINT4},
             {parsescode, ST_SCODE},   {parseudint, ST_BYTES}};
  for (const auto &o : ops)
    if (f == o.f)
      return o.op;
  return ST_CALL;
}

void buildsteps(Inputformat *chain) {
  if (chain == nullptr)
    return;
  size_t n = 1;
  for (Inputformat *e = chain; e != nullptr && e->inpfns != nullptr; e = e->next)
    n++;
  Readstep *steps = (Readstep *)submalloc(&xmemman, (n + 1) * sizeof(Readstep));
  Readstep *s = steps;
  Inputformat *e = chain;
  while (e != nullptr && e->inpfns != nullptr) {
    *s = Readstep{};
    s->elem = e;
    if (e->inpfns->func == checkchar) {
      s->op = ST_LIT;
    } else {
      s->op = stepop(e);
      s->sep = e->sep;
      s->target = e->inpfns->target;
      e = e->next;
      // A field ended by white space and the white space itself: one step.
      const int strblank = (int)ST_STRING + (int)SEP_BLANK, junkblank = (int)ST_JUNK + (int)SEP_BLANK;
      if ((s->op == strblank || s->op == junkblank) && e != nullptr && e->inpfns != nullptr &&
          e->inpfns->func == parsespace) {
        s->op = s->op == strblank ? ST_STRWS : ST_JUNKWS;
        e = e->next;
      }
    }
    for (; e != nullptr && e->inpfns != nullptr && e->inpfns->func == checkchar && s->nlit < 8;
         e = e->next)
      s->lit |= (uint64_t)e->sep << (8 * s->nlit++);
    s->litmask = s->nlit == 8 ? ~0ULL : (1ULL << (8 * s->nlit)) - 1;
    s++;
  }
  *s = Readstep{};
  s->op = ST_END;
  s->elem = e;
#ifdef __SSE2__
  // A date of the common log format, %d/%M/%Y:%h:%n: (the five steps
  // below), gets a step that reads its usual shape at once.
  static const struct {
    unsigned char op, lit;
  } clf[5] = {{ST_UINT2, '/'}, {ST_MONTH, '/'}, {ST_UINT4, ':'}, {ST_UINT2, ':'}, {ST_UINT2S, ':'}};
  for (Readstep *d = steps; d + 5 <= s; d++) {
    bool match = true;
    for (int i = 0; i < 5 && match; i++)
      match = d[i].op == clf[i].op && d[i].nlit == 1 && d[i].lit == clf[i].lit;
    if (match) {
      memmove(d + 1, d, (size_t)(s + 1 - d) * sizeof(Readstep));
      *d = Readstep{};
      d->op = ST_CLFDATE;
      d->elem = d[1].elem;
      s++;
      break;
    }
  }
#endif
  chain->steps = steps;
}

// The element of literal byte k of a step.
static Inputformat *litelem(const Readstep *s, unsigned k) {
  Inputformat *e = s->op == ST_LIT ? s->elem : s->elem->next;
  if (s->op == ST_STRWS || s->op == ST_JUNKWS)
    e = e->next;
  while (k-- > 0)
    e = e->next;
  return e;
}

/* Run element e's parser at pos, first refilling the block once pos has
** passed the bell: 1 when the field matched; -1 when the data has ended;
** else the parser's answer, the strings that the chain stored before e
** given up. */
static inline int runelement(Logfile *lf, Inputformat *chain, Inputformat *e) {
  if (pos > block_bell)
    shunt(lf);
  if (pos == block_end && pos - record_start < BLOCKSIZE)
    return -1;
  int rc = e->inpfns->func(lf, e->inpfns->target, e->sep);
  if (rc != 1)
    discardstrings(chain, e);
  return rc;
}

// Read the rest of a record element by element, from element `from` at pos.
static int readchain(Logfile *lf, Inputformat *chain, Inputformat *from) {
  for (Inputformat *e = from; e != nullptr && e->inpfns != nullptr; e = e->next) {
    Inpfn func = e->inpfns->func;
    // A literal byte, the commonest element, matched where it stands; only
    // at the end of the data does it take the refilling path below.
    if (func == checkchar && pos < block_end && (unsigned char)*pos == e->sep) {
      pos++;
      continue;
    }
    int rc = runelement(lf, chain, e);
    if (rc != 1)
      return rc;
  }
  return 1;
}

/* The separator after a string field of the given kind at p, read sixteen
** bytes at a time while a load starts at or before `last`; null when the
** field does not end there, or ends at a line end or a NUL. With `store`,
** each sixteen bytes read are also written to `d` on, as far as the load
** that holds the separator, so that the field is copied while it is
** scanned. */
template <int kind, bool store>
static inline char *fieldend(char *p, const char *last, int sep, char *d) {
#ifdef __SSE2__
  const Sepclass cl = sepclass<kind>(sep);
  const size_t lim = (size_t)(last - p);  // the offset of the last load
  for (size_t i = 0;;) {
    __m128i v = _mm_loadu_si128((const __m128i *)(p + i));
    if (store)
      _mm_storeu_si128((__m128i *)(d + i), v);
    for (unsigned mask = inclassv<kind>(v, cl); mask != 0; mask &= mask - 1) {
      char *c = p + i + __builtin_ctz(mask);
      if (issep<kind>(*c, sep))
        return c;
      if (*c == '\0' || *c == '\n' || *c == '\r')
        return nullptr;
    }
    i += 16;
    if (i > lim)
      return nullptr;
  }
#else
  // Byte by byte, to the same bound.
  for (char *q = p; q < last + 16; q++) {
    if (issep<kind>(*q, sep))
      return q;
    if (*q == '\0' || *q == '\n' || *q == '\r')
      return nullptr;
    if (store)
      d[q - p] = *q;
  }
#endif
  return nullptr;
}

int parsenextrecord(Logfile *lf, Inputformat *chain) {
  if (pos == nullptr) {
    if (getmoredata(lf, block_start, BLOCKSIZE) < 0)
      return -1;
    pos = record_start = block_start;
    if (*pos == '\n' || *pos == '\r')
      parsenewline(lf, nullptr, '\n');
    record_start = pos;
  } else {
    pos = record_start;
  }
  // A chain always ends with a line end, so an empty one never occurs
  // from the format compiler.
  if (chain == nullptr || chain->steps == nullptr)
    return readchain(lf, chain, chain);

  // Each step jumps straight to the next one's code.
  static const void *const run[ST_NUMBER] = {
      &&end_, &&call, &&lits_room, &&str_space, &&str_blank, &&str_high, &&str_low,
      &&junk_space, &&junk_blank, &&junk_high, &&junk_low, &&space, &&newline,
      &&uint2, &&uint2s, &&month3, &&uint4, &&scode, &&bytes_, &&clfdate,
      &&str_ws, &&junk_ws};
  Readstep *s = (Readstep *)chain->steps;
  if (s->go == nullptr) {
    for (Readstep *x = s;; x++) {
      x->go = run[x->op];
      bool small = x->op >= ST_UINT2 && x->op <= ST_SCODE;
      x->after = x->nlit == 0 ? &&next : small ? &&compare : &&lits_room;
      if (x->op == ST_END)
        break;
    }
  }
  char *p = pos, *t;
  char *end = block_end, *bell = block_bell;  // only a parser's call changes them
  Inputformat *rest;  // where element-by-element reading takes over
  int v;
  goto *s->go;

  /* A string field is scanned as far as sixteen bytes before the block
  ** end; one that is stored goes straight into its pool's block, as
  ** submalloc would put it in a byte-aligned pool, while loads that the
  ** pool block has room for show where it ends. Near either end the
  ** field's parser reads it. */
#define STRING(kind, store, ws)                                                     \
  if (p >= bell)                                                                \
    goto slow;                                                                  \
  if (store) {                                                                  \
    Memman *m = (Memman *)s->target;                                            \
    char *d = m->next_pos;                                                      \
    size_t room = (size_t)(m->limit - d);                                       \
    if (room < 32 || m->align != 1)                                             \
      goto slow;                                                                \
    const char *last = end - 16;                                                \
    if (room - 16 < (size_t)(last - p))                                         \
      last = p + (room - 16);                                                   \
    if ((t = fieldend<kind, true>(p, last, s->sep, d)) == nullptr)             \
      goto slow;                                                                \
    size_t len = (size_t)(t - p);                                               \
    d[len] = '\0';                                                              \
    m->curr_pos = d;                                                            \
    m->next_pos = d + len + 1;                                                  \
  } else if ((t = fieldend<kind, false>(p, end - 16, s->sep, nullptr)) == nullptr) \
    goto slow;                                                                  \
  p = kind == SEP_BLANK ? t : t + 1;                                            \
  if (ws) { /* the white space at p, read as the space step reads it */        \
    if (p >= bell)                                                              \
      goto slow_ws;                                                             \
    *end = '\0';                                                                \
    for (t = p + 1; *t == ' ' || *t == '\t';)                                   \
      t++;                                                                      \
    if (t == end)                                                               \
      goto slow_ws;                                                             \
    p = t;                                                                      \
  }                                                                             \
  goto *s->after;
str_space:
  STRING(SEP_SPACE, true, false)
str_blank:
  STRING(SEP_BLANK, true, false)
str_high:
  STRING(SEP_HIGH, true, false)
str_low:
  STRING(SEP_LOW, true, false)
junk_space:
  STRING(SEP_SPACE, false, false)
junk_blank:
  STRING(SEP_BLANK, false, false)
junk_high:
  STRING(SEP_HIGH, false, false)
junk_low:
  STRING(SEP_LOW, false, false)
str_ws:
  STRING(SEP_BLANK, true, true)
junk_ws:
  STRING(SEP_BLANK, false, true)
#undef STRING

space:
  if (p >= bell)
    goto slow;
  *end = '\0';
  for (t = p; *t == ' ' || *t == '\t';)
    t++;
  if (t == p || t == end)
    goto slow;
  p = t;
  goto *s->after;

newline:
  if (p >= bell || !islineend(*p))
    goto slow;
  *end = 'a';
  for (t = p + 1; islineend(*t);)
    t++;
  if (t == end)
    goto slow;
  p = t;
  goto *s->after;

clfdate:
#ifdef __SSE2__
  // Two digits, '/', the month, '/', four digits, ':' and twice two digits
  // and ':': a shape that the five steps would read the same way. Any
  // other is left to them.
  if (p < bell) {
    __m128i v = _mm_loadu_si128((const __m128i *)p);
    __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    unsigned digit = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d));
    unsigned lit = (unsigned)_mm_movemask_epi8(
        _mm_cmpeq_epi8(v, _mm_setr_epi8(0, 0, '/', 0, 0, 0, '/', 0, 0, 0, 0, ':', 0, 0, ':', 0)));
    const unsigned digits = 0xb783, slashes = 0x4844;  // bits 0 1 7-10 12 13 15; 2 6 11 14
    if (((digit & digits) | (lit & slashes)) == (digits | slashes) && isdig(p[16]) &&
        p[17] == ':' && readmonth3(p + 3, (unsigned int *)s[2].target) != nullptr) {
      auto two = [&](int i) { return (unsigned int)((p[i] - '0') * 10 + (p[i + 1] - '0')); };
      *(unsigned int *)s[1].target = two(0);
      *(unsigned int *)s[3].target = two(7) * 100 + two(9);
      *(unsigned int *)s[4].target = two(12);
      *(unsigned int *)s[5].target = two(15);
      p += 18;
      s += 5;
    }
  }
#endif
  goto next;

bytes_:
  if (p >= bell)
    goto slow;
  *end = '\0';
  // Digits up to the block end may go on past it: the parser refills.
  if ((t = readbytes(p, (double *)s->target)) == nullptr || t == end)
    goto slow;
  p = t;
  goto *s->after;

  // The fields below read at most four bytes, so eight more are left for
  // the literals after them.
uint2:
  if (p >= bell || (t = readuint2(p, (unsigned int *)s->target)) == nullptr)
    goto slow;
  p = t;
  goto *s->after;
uint2s:
  if (p >= bell || (v = digitsat(p, 2)) < 0)
    goto slow;
  *(unsigned int *)s->target = (unsigned int)v;
  p += 2;
  goto *s->after;
uint4:
  if (p >= bell || (v = digitsat(p, 4)) < 0)
    goto slow;
  *(unsigned int *)s->target = (unsigned int)v;
  p += 4;
  goto *s->after;
month3:
  if (p >= bell || (t = readmonth3(p, (unsigned int *)s->target)) == nullptr)
    goto slow;
  p = t;
  goto *s->after;
scode:
  if (p >= bell || (t = readscode(p, (unsigned int *)s->target)) == nullptr)
    goto slow;
  p = t;
  goto *s->after;

call: {
  pos = p;
  int rc = runelement(lf, chain, s->elem);
  if (rc != 1)
    return rc;
  p = pos;
  end = block_end;
  bell = block_bell;
  goto *s->after;
}

lits_room:
  if (p >= bell) {
    rest = litelem(s, 0);
    goto resume;
  }
  goto compare;
compare: {
  uint64_t w;
  memcpy(&w, p, 8);
  uint64_t diff = (w ^ s->lit) & s->litmask;
  if (diff != 0) {
    unsigned k = (unsigned)__builtin_ctzll(diff) / 8;
    p += k;
    rest = litelem(s, k);
    goto resume;
  }
  p += s->nlit;
}
next:
  s++;
  goto *s->go;

end_:
  pos = p;
  return 1;

slow_ws:  // the field was read; its white space is not
  rest = s->elem->next;
  goto resume;
slow:
  rest = s->elem;
resume:
  pos = p;
  return readchain(lf, chain, rest);
}

int nextlogline(Logfile *lf, Logformat **fmt, long *reachout) {
  record_start = pos;
  long reach = -1;  // furthest any format got into a line that none fits
  for (Logformat *f = lf->format; f != nullptr; f = f->next) {
    int rc = parsenextrecord(lf, f->form);
    if (rc != 0) {
      *fmt = f;
      return rc;
    }
    if (pos - record_start > reach)
      reach = (long)(pos - record_start);
  }
  *fmt = nullptr;
  if (reachout != nullptr)
    *reachout = reach;
  else
    corrupt_line(lf, "", reach);
  return 0;
}

void showcorrupt(Logfile *lf, const char *text, const char *reason, long reach) {
  debug('C', "%s", text);
  if (reach < 0) {
    debug('C', "  (%s)", reason);
  } else if (debugging('C')) {
    fputs("C: ", errfile);
    for (long i = 0; i < reach; i++)
      putc(' ', errfile);
    fputs("*\n", errfile);
  }
  lf->corrupt++;
}

thread_local void (*corruptsink)(Logfile *lf, const char *text, const char *reason, long reach);
thread_local const char *recordtext;
thread_local size_t recordlen;

void corrupt_line(Logfile *lf, const char *reason, long reach) {
  pos = record_start;
  int whole = parsenonnewline(lf, nullptr, 0);
  char save = *pos;
  *pos = '\0';
  char *cut = nullptr;
  char cutsave = '\0';
  if (pos - record_start > MAXPRINTED) {
    cut = record_start + MAXPRINTED;
    cutsave = *cut;
    *cut = '\0';
  }
  (corruptsink != nullptr ? corruptsink : showcorrupt)(lf, record_start, reason, reach);
  if (cut != nullptr)
    *cut = cutsave;
  *pos = save;
  /* A line longer than the block: the rest of it is part of this corrupt
  ** line, not lines of its own (whose text, from inside a field, could
  ** otherwise read as a request). It is passed over a block at a time. */
  while (!whole && pos == block_end && block_end - block_start == BLOCKSIZE) {
    record_start = pos;  // nothing before it is needed any more
    whole = parsenonnewline(lf, nullptr, 0);
  }
  parsenewline(lf, nullptr, '\n');
}

void holdrecord(void) {
  held_start = record_start;
  held_len = (size_t)(pos - record_start);
}

void releaserecord(void) {
  held_start = nullptr;
  held_len = 0;
}

void corrupt_record(Logfile *lf, const char *reason) {
  const char *text;
  size_t len;
  if (recordtext != nullptr) {  // a record that another thread read
    text = recordtext;
    len = recordlen;
  } else if (held_len == 0) {
    corrupt_line(lf, reason, -1);
    return;
  } else {
    text = held_start != nullptr ? held_start : heldcopy;
    len = held_len;
  }
  // What corrupt_line shows: the line up to its end, a NUL or MAXPRINTED.
  char shown[MAXPRINTED + 1];
  size_t n = 0;
  while (n < len && n < MAXPRINTED && !islineend(text[n]) && text[n] != '\0') {
    shown[n] = text[n];
    n++;
  }
  shown[n] = '\0';
  showcorrupt(lf, shown, reason, -1);
}

void savevalues(Recordvalues *v) {
  *v = {date, month, year, hour, minute, code, am, bytes, proctime, unixtime};
}

bool logfile_init(Logfile *lf) {
  if (lf->format == nullptr) {
    debug('F', "Ignoring logfile %s, which contains no items being analysed", lf->name);
    return false;
  }
  pos = nullptr;
  year = 0;
  bytes = 0;
  code = 0;
  return my_lfopen(lf, "logfile");
}
