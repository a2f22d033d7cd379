// parsers.cpp: the field parsers of the item-code table, reading in place
// from the input block, and the item globals they store numbers into.
#include <cstring>

#include "input/fieldscan.h"

unsigned int date, month, year, hour, minute, code;
char am;
double bytes;
unsigned long long proctime, unixtime;

/* Scan from pos to the first byte that ends a string field with separator
** `sep` (255: space or tab), refilling the block when the scan reaches
** block_end, where the separator itself stands as the sentinel. pos stays
** at the start of the field (the shunt may move it). Returns the byte that
** stopped the scan, or null when the data ends first. */
template <int kind>
static char *scanfield(Logfile *lf, int sep) {
  char *p = pos;
  for (;;) {
    *block_end = sep == 255 ? ' ' : (char)sep;
    p = vectorscan<kind>(p, block_end, sep);
    while (!endsstring<kind>(*p, sep))
      p++;
    if (p < block_end)
      return p;
    size_t off = (size_t)(p - pos);
    shunt(lf);
    p = pos + off;
    if (p >= block_end)
      return nullptr;
  }
}

/* The end of a run of line ends that starts at p (pos at or before it)
** and reaches the block end: the block is refilled as often as the run
** reaches its end, so that blank lines are passed over however many there
** are. When a shunt cannot make room, because the block holds the record
** and line ends up to its end, the line ends after the run's first one are
** dropped and the block is refilled behind that one: the record before
** them stays as it is. */
static char *skiplineends(Logfile *lf, char *p) {
  size_t run = (size_t)(p - pos);
  for (;;) {
    *block_end = 'a';
    while (islineend(*p))
      p++;
    if (p < block_end)
      return p;
    size_t off = (size_t)(p - pos);
    shunt(lf);
    p = pos + off;
    if (p < block_end)
      continue;
    char *keep = pos + run + 1;
    if (keep >= block_end || getmoredata(lf, keep, BLOCKSIZE - (size_t)(keep - block_start)) < 0)
      return block_end;
    p = keep;
  }
}

// Step past the separator at p: the whole run of line ends for a line-end
// separator (blank lines after it included), nothing for white space (left
// to a following %w), else one byte.
static void consumesep(Logfile *lf, char *p, int sep) {
  if (sep == '\n' || sep == '\r') {
    char *run = p;
    while (p < block_end && islineend(*p))
      p++;
    if (p == block_end)
      p = skiplineends(lf, run);
  } else if (sep != 255)
    p++;
  pos = p;
}

/* Scan one string field ended by `sep`; on success *end is the byte that
** ended it (pos still at the field's start). */
static bool scanstring(Logfile *lf, int sep, char **end) {
  char *p;
  switch (sepkind(sep)) {
  case SEP_SPACE:
    p = scanfield<SEP_SPACE>(lf, sep);
    break;
  case SEP_BLANK:
    p = scanfield<SEP_BLANK>(lf, sep);
    break;
  case SEP_HIGH:
    p = scanfield<SEP_HIGH>(lf, sep);
    break;
  default:
    p = scanfield<SEP_LOW>(lf, sep);
    break;
  }
  if (p == nullptr || !endsfield(*p, sep))
    return false;
  *end = p;
  return true;
}

/* %v %r %u %f %B %S %q %s: a string field up to its separator. */
int parsestring(Logfile *lf, void *pool, int sep) {
  char *p;
  if (!scanstring(lf, sep, &p))
    return 0;
  storefield((Memman *)pool, pos, (size_t)(p - pos), block_end - pos >= 16);
  consumesep(lf, p, sep);
  return 1;
}

/* %F: the referrer of a referrer-log line. The separator ends the field
** only where "->" follows it, so the referrer may contain it; the end of
** the line always ends the scan. */
int parseref(Logfile *lf, void *pool, int sep) {
  bool lineend = islineend((char)sep);
  termchar[(unsigned char)sep] = true;
  size_t off = 0;  // scan position as an offset from pos, the field start
  bool ok = false;
  for (;;) {
    char *p = pos + off;
    *block_end = '\r';
    while (!termchar[(unsigned char)*p])
      p++;
    off = (size_t)(p - pos);
    if (p >= block_end) {
      shunt(lf);
      if (pos + off >= block_end)
        break;
      continue;
    }
    if (islineend(*p)) {
      ok = lineend;
      break;
    }
    if (*p == '\0' || (unsigned char)*p != (unsigned char)sep)
      break;
    if (block_end - p <= 2) {  // too near the end to see the arrow
      shunt(lf);
      p = pos + off;
    }
    if (block_end - p > 2 && p[1] == '-' && p[2] == '>') {
      ok = true;
      break;
    }
    off++;
  }
  if (sep != 0 && !lineend)  // NUL and the line ends stay flagged
    termchar[(unsigned char)sep] = false;
  if (!ok)
    return 0;
  storefield((Memman *)pool, pos, off, block_end - pos >= 16);
  consumesep(lf, pos + off, lineend ? '\n' : 0);
  return 1;
}

/* %A: a browser field with '+' for space. */
int parsemsbrow(Logfile *lf, void *pool, int sep) {
  if (!parsestring(lf, pool, sep))
    return 0;
  for (char *c = ((Memman *)pool)->curr_pos; *c != '\0'; c++)
    if (*c == '+')
      *c = ' ';
  return 1;
}

/* %j: a field read and thrown away. */
int parsejunk(Logfile *lf, void *, int sep) {
  char *p;
  if (!scanstring(lf, sep, &p))
    return 0;
  consumesep(lf, p, sep);
  return 1;
}

static bool wordis(const char *w, size_t len, const char *prefix) {
  size_t n = strlen(prefix);
  return len >= n && memcmp(w, prefix, n) == 0;
}

/* %C: a status word. Known words give their status code; any other word
** gives 1000, which record processing counts as no status code. */
int parsecode(Logfile *lf, void *target, int sep) {
  char *p;
  if (!scanstring(lf, sep, &p))
    return 0;
  const char *w = pos;
  size_t len = (size_t)(p - pos);
  if (len == 0 && sep == 255)  // consumed nothing
    return 0;
  unsigned int c = 1000;
  if (wordis(w, len, "OK"))
    c = 200;
  else if (wordis(w, len, "ERR!"))
    c = 404;
  else if (wordis(w, len, "PRIV"))
    c = 401;
  else if (wordis(w, len, "not modified"))
    c = 304;
  else if (wordis(w, len, "get file"))
    c = 200;
  else if (wordis(w, len, "get failed"))
    c = 499;
  *(unsigned int *)target = c;
  consumesep(lf, p, sep);
  return 1;
}

/* A literal byte of the format. */
int checkchar(Logfile *, void *, int byte) {
  if (pos >= block_end || (unsigned char)*pos != (unsigned char)byte)
    return 0;
  pos++;
  return 1;
}

// Skip spaces and tabs, refilling at block_end; returns how many.
static size_t skipblanks(Logfile *lf) {
  size_t off = 0;
  for (;;) {
    char *p = pos + off;
    *block_end = '\0';
    while (*p == ' ' || *p == '\t')
      p++;
    off = (size_t)(p - pos);
    if (p < block_end)
      break;
    shunt(lf);
    if (pos + off >= block_end)
      break;
  }
  pos += off;
  return off;
}

/* %w: at least one space or tab. */
int parsespace(Logfile *lf, void *, int) {
  return skipblanks(lf) > 0;
}

/* %W: any number of spaces and tabs. */
int parseoptspace(Logfile *lf, void *, int) {
  skipblanks(lf);
  return 1;
}

/* End of a line: optional trailing blanks, then a newline or carriage
** return, then every following line end, so blank lines are passed over. */
int parsenewline(Logfile *lf, void *, int) {
  *block_end = 'a';
  char c = *pos;
  if (c != ' ' && c != '\t' && !islineend(c))
    return 0;
  skipblanks(lf);
  *block_end = 'a';
  if (!islineend(*pos))
    return 0;
  char *p = pos;
  while (islineend(*p))
    p++;
  if (p >= block_end)  // the run of line ends reaches the block end
    p = skiplineends(lf, pos);
  pos = p;
  return 1;
}

/* Pass over the rest of a line, NUL bytes included; 0 when the data ends
** before a line end. */
int parsenonnewline(Logfile *lf, void *, int) {
  char *p = pos;
  for (;;) {
    *block_end = '\n';
    while (!islineend(*p))
      p++;
    if (p < block_end) {
      pos = p;
      return 1;
    }
    size_t off = (size_t)(p - pos);
    shunt(lf);
    p = pos + off;
    if (p >= block_end) {
      pos = p;
      return 0;
    }
  }
}

/* ---- dates and times: no white space skipped, NUL sentinel ---- */

/* %h %d: one or two digits, or a space and an optional digit. */
int parseuint2(Logfile *, void *target, int) {
  *block_end = '\0';
  char *p = readuint2(pos, (unsigned int *)target);
  if (p == nullptr)
    return 0;
  pos = p;
  return 1;
}

// Exactly n digits at pos (n at most 4); -1 when they are not there.
static int digits(int n) {
  *block_end = '\0';
  int v = digitsat(pos, n);
  if (v >= 0)
    pos += n;
  return v;
}

/* %n: exactly two digits. */
int parseuint2strict(Logfile *, void *target, int) {
  int v = digits(2);
  if (v < 0)
    return 0;
  *(unsigned int *)target = (unsigned int)v;
  return 1;
}

/* %m: a month number 1 to 9 or two digits other than 00, stored from 0. */
int parsenmonth(Logfile *, void *target, int) {
  *block_end = '\0';
  char *p = pos;
  if (!isdig(*p))
    return 0;
  unsigned int v = (unsigned int)(*p++ - '0');
  if (isdig(*p))
    v = v * 10 + (unsigned int)(*p++ - '0');
  if (v == 0)
    return 0;
  *(unsigned int *)target = v - 1;
  pos = p;
  return 1;
}

int strtomonth(const char *t) {
  static const char names[12][4] = {"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
  char c0 = (char)(t[0] | 0x20);
  for (int i = 0; i < 12; i++) {
    // Each byte is only read once the one before it matched a letter, so
    // a NUL sentinel stops the comparison.
    if (c0 == names[i][0] && (t[1] | 0x20) == names[i][1] && (t[2] | 0x20) == names[i][2])
      return i;
  }
  return -1;
}

/* %M: an English month name's first three letters. */
int parsemonth(Logfile *, void *target, int) {
  *block_end = '\0';
  int m = strtomonth(pos);
  if (m < 0)
    return 0;
  *(unsigned int *)target = (unsigned int)m;
  pos += 3;
  return 1;
}

static inline unsigned int fullyear(int y2) { return (unsigned int)(y2 < 70 ? 2000 + y2 : 1900 + y2); }

/* %y: a two-digit year. */
int parseyear2(Logfile *, void *target, int) {
  int v = digits(2);
  if (v < 0)
    return 0;
  *(unsigned int *)target = fullyear(v);
  return 1;
}

/* %Y: a four-digit year. */
int parseuint4strict(Logfile *, void *target, int) {
  int v = digits(4);
  if (v < 0)
    return 0;
  *(unsigned int *)target = (unsigned int)v;
  return 1;
}

/* %Z: a year of two or four digits. */
int parseyear2or4(Logfile *, void *target, int) {
  *block_end = '\0';
  if (pos[0] == '\0' || pos[1] == '\0')
    return 0;
  int v;
  if (!isdig(pos[2])) {
    v = digits(2);
    if (v < 0)
      return 0;
    v = (int)fullyear(v);
  } else if ((v = digits(4)) < 0)
    return 0;
  *(unsigned int *)target = (unsigned int)v;
  return 1;
}

/* %a: the a or p of am/pm (the m is matched by the format). */
int parseam(Logfile *, void *target, int) {
  *block_end = '\0';
  char c = (char)(*pos | 0x20);
  if (c != 'a' && c != 'p')
    return 0;
  *(char *)target = c;
  pos++;
  return 1;
}

/* A number field whose digits run up to the block end may go on in data
** not yet read (leading zeros, or a byte count longer than the bytes kept
** past the bell): the record moves to the block start and the block is
** refilled. True when that brought more of the field, so that it is read
** again from its start; the line then reads as it would anywhere else in
** the file. */
static bool fieldgrew(Logfile *lf, const char *p) {
  if (p != block_end)
    return false;
  ptrdiff_t had = block_end - pos;
  shunt(lf);
  return block_end - pos > had;
}

/* Digits at pos, failing when a further digit follows a value already
** above `limit`; advances pos on success. */
static bool boundednum(Logfile *lf, unsigned long long limit, unsigned long long *v) {
  char *p;
  unsigned long long n;
  do {
    *block_end = '\0';
    p = pos;
    if (!isdig(*p))
      return false;
    n = 0;
    while (isdig(*p)) {
      if (n > limit)
        return false;
      n = n * 10 + (unsigned long long)(*p++ - '0');
    }
  } while (fieldgrew(lf, p));
  *v = n;
  pos = p;
  return true;
}

/* %U %T: a whole number, at most 2147483639. */
int parseunixtime(Logfile *lf, void *target, int) {
  return boundednum(lf, 214748363ULL, (unsigned long long *)target);
}

/* ---- numbers ---- */

/* %c: a status code 100 to 599; a lone '-' gives 200. */
int parsescode(Logfile *, void *target, int) {
  *block_end = '\0';
  char *p = readscode(pos, (unsigned int *)target);
  if (p == nullptr)
    return 0;
  pos = p;
  return 1;
}

/* %b: a byte count of any size; a lone '-' gives 0. */
int parseudint(Logfile *lf, void *target, int) {
  char *p;
  do {
    *block_end = '\0';
    p = readbytes(pos, (double *)target);
    if (p == nullptr)
      return 0;
  } while (fieldgrew(lf, p));
  pos = p;
  return 1;
}

/* %t: seconds with an optional decimal part, stored as milliseconds; four
** or more digits of seconds are capped at 1000 seconds. */
int parseproctime(Logfile *lf, void *target, int) {
  char *p;
  int n;
  for (;;) {  // the whole field first: digits, and any decimal part
    *block_end = '\0';
    p = pos;
    n = 0;
    while (isdig(p[n]))
      n++;
    const char *q = p + n;
    if (*q == '.')
      for (q++; isdig(*q); q++) {
      }
    if (!fieldgrew(lf, q))
      break;
  }
  unsigned long long ms = 0;
  bool any = n > 0;
  if (n >= 4) {
    ms = 1000000;
    p += n;
    if (*p == '.') {
      p++;
      while (isdig(*p))
        p++;
    }
  } else {
    for (int i = 0; i < n; i++)
      ms = ms * 10 + (unsigned long long)(*p++ - '0');
    ms *= 1000;
    if (*p == '.') {
      p++;
      static const unsigned int scale[3] = {100, 10, 1};
      for (int i = 0; isdig(*p); i++, p++) {
        if (i < 3)
          ms += (unsigned long long)(*p - '0') * scale[i];
        any = true;
      }
    }
  }
  if (!any)
    return 0;
  *(unsigned long long *)target = ms;
  pos = p;
  return 1;
}

/* %D: microseconds, stored as whole milliseconds. */
int parseproctimeu(Logfile *lf, void *target, int) {
  unsigned long long v;
  if (!boundednum(lf, 429496728ULL, &v))
    return 0;
  *(unsigned long long *)target = v / 1000;
  return 1;
}
