// datefmt.cpp: the date-format language: dates, times and periods written
// with "%" sequences, for report labels, file names and statistics lines.
#include <cstring>

#include "analysis/analysis.h"
#include "config/config.h"
#include "reports/reports.h"

// Expands a date format into one growing static buffer: plain characters are copied as they stand,
// and each percent sequence writes a number, a name or a separator. timesprintf splits a code in
// minutes into day, hour and minute and hands them to datesprintf, which restarts the buffer and
// appends through putbytes. Since both return that same buffer, a caller must use or copy one
// result before asking for the next, and must not pass a result back in as the format.
static const char *const engmonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static const char *const engdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

static char *fmtbuf = nullptr;
static size_t fmtcap = 0, fmtlen = 0;

// The capacity check counts one byte more than the text, because a NUL is kept after it without
// being counted in fmtlen. Growth doubles the needed size, so appending byte by byte seldom
// reallocates, but a reallocation may move the buffer.
static void putbytes(const char *s, size_t n) {
  if (fmtlen + n + 1 > fmtcap) {
    fmtcap = (fmtlen + n + 1) * 2 + 64;
    fmtbuf = (char *)xrealloc(fmtbuf, fmtcap);
  }
  memcpy(fmtbuf + fmtlen, s, n);
  fmtlen += n;
  fmtbuf[fmtlen] = '\0';
}

static void puts_(const char *s) { putbytes(s, strlen(s)); }

// Digits come out lowest first, are padded, and are then written backwards: 7 with two digits and
// '0' gives "07". The width is a minimum, so 2003 with two digits stays "2003", and zero still
// yields one digit.
static void putnum(unsigned int v, int digits, char pad) {
  char b[16];
  int n = 0;
  do {
    b[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 15);
  while (n < digits)
    b[n++] = pad;
  while (n > 0)
    putbytes(&b[--n], 1);
}

// A name padded with spaces to `width` display positions (`len` is its own).
static void putpadded(const char *s, size_t len, size_t width, bool nopad) {
  puts_(s);
  if (!nopad)
    for (; len < width; len++)
      putbytes(" ", 1);
}

/* Format `format` for up to two dates (day numbers, hours, minutes). `od`
** is the report options, or null for English names and byte lengths.
** Returns a buffer that the next call overwrites. */
char *datesprintf(void *vod, const char *format, unsigned int day1, unsigned int hour1,
                  unsigned int min1, unsigned int day2, unsigned int hour2, unsigned int min2,
                  bool nopad, unsigned char monthflag) {
  const Outchoices *od = (const Outchoices *)vod;
  const char *compsep = (od != nullptr && od->compsep != nullptr) ? od->compsep : "";
  fmtlen = 0;
  // Appending nothing still allocates the buffer and ends it, so an empty format returns an empty
  // string, not null or the previous text.
  putbytes("", 0);
  if (day1 == 0) {  // no date: one separator for every code-8 escape
    for (const char *c = format; *c != '\0'; c++)
      if (*c == '\b')
        puts_(compsep);
    return fmtbuf;
  }
  unsigned int d1, m1, y1, d2 = 0, m2 = 0, y2 = 0;
  code2date(day1, &d1, &m1, &y1);
  if (day2 != 0)
    code2date(day2, &d2, &m2, &y2);
  // The first month name decides whether all names and widths come from the options; only the am
  // and pm texts fall back singly.
  bool lang = od != nullptr && od->monthname[0] != nullptr;
  const char *const *months = lang ? (const char *const *)od->monthname : engmonths;
  const char *const *days = lang ? (const char *const *)od->dayname : engdays;
  const char *am = lang && od->lngstr[LNG_AM] != nullptr ? od->lngstr[LNG_AM] : "am";
  const char *pm = lang && od->lngstr[LNG_PM] != nullptr ? od->lngstr[LNG_PM] : "pm";
  size_t monthw = lang ? od->monthwidth : 3, dayw = lang ? od->daywidth : 3;
  size_t ampmw = lang ? od->ampmwidth : 2;
  // Day 1, 1 January 1970, gives 11 % 7 = 4, "Thu" in a week starting on Sunday.
  unsigned int wday = (day1 + 10) % 7;
  for (const char *c = format; *c != '\0'; c++) {
    if (*c != '%') {
      putbytes(c, 1);
      continue;
    }
    c++;
    switch (*c) {
    // A lone percent at the end is written literally; returning here keeps the loop's increment
    // from stepping past the NUL.
    case '\0':
      puts_("%");
      return fmtbuf;
    case 'D': putnum(d1, 2, '0'); break;
    case 'E': putnum(d2, 2, '0'); break;
    case 'd': putnum(d1, 2, ' '); break;
    case 'e': putnum(d2, 2, ' '); break;
    case 'M': if (monthflag) putnum(m1 + 1, 2, '0'); break;
    case 'L': if (monthflag) putnum(m2 + 1, 2, '0'); break;
    case 'm': putpadded(months[m1], strlen(months[m1]), monthw, nopad); break;
    case 'l': putpadded(months[m2], strlen(months[m2]), monthw, nopad); break;
    case 'Y': putnum(y1, 4, '0'); break;
    case 'Z': putnum(y2, 4, '0'); break;
    case 'y': putnum(y1 % 100, 2, '0'); break;
    case 'z': putnum(y2 % 100, 2, '0'); break;
    // Months count from 0, so May (4) gives 4 / 3 + 1 = 2.
    case 'q': putnum(m1 / 3 + 1, 1, '0'); break;
    case 'X':
      putnum(y1, 4, '0'); puts_("-"); putnum(m1 + 1, 2, '0'); puts_("-"); putnum(d1, 2, '0');
      break;
    case 'w': putpadded(days[wday], strlen(days[wday]), dayw, nopad); break;
    case 'H': putnum(hour1, 2, '0'); break;
    case 'I': putnum(hour2, 2, '0'); break;
    case 'h': putnum(hour1, 2, ' '); break;
    case 'i': putnum(hour2, 2, ' '); break;
    // Hours 0, 12 and 24 show as 12, and 13 as 1.
    case 'j': putnum(hour1 % 12 == 0 ? 12 : hour1 % 12, 2, ' '); break;
    case 'k': putnum(hour2 % 12 == 0 ? 12 : hour2 % 12, 2, ' '); break;
    case 'a':
    case 'b': {
      unsigned int h = (*c == 'a') ? hour1 : hour2;
      // Hour 24, the end of a day, counts as am like hour 0.
      const char *s = (h < 12 || h == 24) ? am : pm;
      putpadded(s, strlen(s), ampmw, nopad);
      break;
    }
    case 'n': putnum(min1, 2, '0'); break;
    case 'o': putnum(min2, 2, '0'); break;
    case 'x': puts_("-"); break;  // the plain en dash; styles supply their own
    case '\b': puts_(compsep); break;
    case '%': puts_("%"); break;
    default: break;  // any other sequence writes nothing
    }
  }
  return fmtbuf;
}

// Code 1505 splits into day 1, 01:05.
char *timesprintf(void *od, const char *format, unsigned long long code, bool monthflag) {
  return datesprintf(od, format, (unsigned int)(code / MINS_PER_DAY),
                     (unsigned int)(code % MINS_PER_DAY / 60), (unsigned int)(code % 60), 0, 0, 0,
                     true, monthflag);
}
