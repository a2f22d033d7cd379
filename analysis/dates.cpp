// dates.cpp: date codes (minutes since 31 Dec 1969 00:00), the FROM/TO parser, the date window with its day-and-hour cache, the last-seven-days window and the per-day time buckets.
#include <cstring>
#include <ctime>

#include "analysis/analysis.h"

int tz = 0;
int stz = 0;

static const unsigned int monthdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
static const unsigned int daysbefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Years divisible by 4 are leap years: exact for 1901 to 2099.
static bool leapyear(unsigned int year) { return year % 4 == 0; }

unsigned int monthlength(unsigned int month, unsigned int year) {
  return (month == 1 && leapyear(year)) ? 29 : monthdays[month];
}

unsigned int daynumber(unsigned int day, unsigned int month, unsigned int year) {
  unsigned int d = day + 365 * year + (year - 1968) / 4 + daysbefore[month];
  if (leapyear(year) && month < 2)
    d--;
  return d - 719050;  // 1 January 1970 is day 1
}

// The last minute of the calendar that date codes cover.
static const unsigned long long lastcode =
    (unsigned long long)daynumber(31, 11, LASTYEAR) * MINS_PER_DAY + MINS_PER_DAY - 1;

/* The day-and-hour part of the last date seen: lines of one hour share it,
** so the calendar arithmetic runs once per hour of log. It starts as a
** checked hour too, 00:00 on 1 January of the first year (day 1), so that
** no line matches it unchecked. */
static unsigned int cache_hour = 0, cache_day = 1, cache_month = 0, cache_year = FIRSTYEAR;
static unsigned long long cache_part = MINS_PER_DAY;

int wantdate(unsigned long long *code, const Dateman *dm, unsigned int hour, unsigned int minute,
             unsigned int day, unsigned int month, unsigned int year, int offset) {
  if (minute > 59)
    return -1;
  if (hour != cache_hour || day != cache_day || month != cache_month || year != cache_year) {
    if (month > 11 || hour > 23 || day == 0 || year < FIRSTYEAR || year > LASTYEAR ||
        day > monthlength(month, year))
      return -1;
    cache_part = (unsigned long long)daynumber(day, month, year) * MINS_PER_DAY + hour * 60;
    cache_hour = hour;
    cache_day = day;
    cache_month = month;
    cache_year = year;
  }
  long long c = (long long)(cache_part + minute) + offset;
  if (c <= 0)  // moved before the start of the calendar, or onto "no date"
    return -1;
  *code = (unsigned long long)c;
  return (dm->from <= *code && *code <= dm->to) ? 1 : 0;
}

int wantunixtime(unsigned long long *code, const Dateman *dm, unsigned long long unixtime,
                 int offset) {
  unsigned long long m = unixtime / 60 + MINS_PER_DAY;
  if (m > lastcode)  // beyond the calendar: a garbled number, not a date
    return -1;
  long long c = (long long)m + offset;
  if (c <= 0)  // as for wantdate
    return -1;
  *code = (unsigned long long)c;
  return (dm->from <= *code && *code <= dm->to) ? 1 : 0;
}

/* One field of a FROM/TO text: a sign and two digits (an offset from the
** present), or `ndigits` digits (at least that many, all read, when `more`).
** Returns the text after the field, or null. */
static const char *datefield(const char *p, int *val, bool *rel, int ndigits, bool more) {
  int sign = 0;
  if (*p == '+' || *p == '-') {
    sign = (*p == '-') ? -1 : 1;
    p++;
  }
  *rel = (sign != 0);
  int v = 0, n = 0;
  while (*p >= '0' && *p <= '9' && (n < ndigits || more)) {
    if (v < 1000000)  // beyond any calendar; keep the number bounded
      v = v * 10 + (*p - '0');
    p++;
    n++;
  }
  if (n < ndigits)
    return nullptr;
  *val = sign < 0 ? -v : v;
  return p;
}

/* A field that is either absolute, within [lo, hi], or a signed offset
** from the present value `cur`; the result in *out. Null on a bad field. */
static const char *datepart(const char *p, long cur, int lo, int hi, int ndigits, bool more,
                            long *out) {
  int v;
  bool rel;
  if ((p = datefield(p, &v, &rel, ndigits, more)) == nullptr)
    return nullptr;
  if (rel) {
    *out = cur + v;
  } else {
    if (v < lo || v > hi)
      return nullptr;
    *out = v;
  }
  return p;
}

int parsedate(time_t now, const char *text, unsigned long long *code, bool isfrom, bool utc) {
  struct tm tm;
  if ((utc ? gmtime_r(&now, &tm) : localtime_r(&now, &tm)) == nullptr)
    return -1;
  int v;
  bool rel;
  const char *p = text;
  // year: two digits are 1970 to 2069
  if ((p = datefield(p, &v, &rel, 2, false)) == nullptr)
    return -1;
  long year = rel ? tm.tm_year + 1900 + v : (v < 70 ? 2000 + v : 1900 + v);
  // month, carrying into the year
  long month;
  if ((p = datepart(p, tm.tm_mon + 1, 1, 12, 2, false, &month)) == nullptr)
    return -1;
  month--;
  year += (month >= 0 ? month / 12 : -((11 - month) / 12));
  month = ((month % 12) + 12) % 12;
  if (year < FIRSTYEAR || year > LASTYEAR)
    return -1;
  // day: an absolute day past the month's end is its last day
  long day;
  bool dayrel = (*p == '+' || *p == '-');
  if ((p = datepart(p, tm.tm_mday, 1, 31, 2, true, &day)) == nullptr)
    return -1;
  if (!dayrel && day > (long)monthlength(month, year))
    day = monthlength(month, year);
  long hr = isfrom ? 0 : 23, min = isfrom ? 0 : 59;
  if (*p == ':') {
    if ((p = datepart(p + 1, tm.tm_hour, 0, 23, 2, false, &hr)) == nullptr ||
        (p = datepart(p, tm.tm_min, 0, 59, 2, false, &min)) == nullptr)
      return -1;
  }
  if (*p != '\0')
    return -1;
  // carry minutes into hours, hours into days, days across months
  hr += (min >= 0 ? min / 60 : -((59 - min) / 60));
  min = ((min % 60) + 60) % 60;
  day += (hr >= 0 ? hr / 24 : -((23 - hr) / 24));
  hr = ((hr % 24) + 24) % 24;
  while (day < 1) {
    if (--month < 0) {
      month = 11;
      if (--year < FIRSTYEAR)
        return -1;
    }
    day += monthlength(month, year);
  }
  while (day > (long)monthlength(month, year)) {
    day -= monthlength(month, year);
    if (++month > 11) {
      month = 0;
      if (++year > LASTYEAR)
        return -1;
    }
  }
  unsigned long long c = (unsigned long long)daynumber(day, month, year) * MINS_PER_DAY + hr * 60 + min;
  *code = utc ? c - MINS_PER_DAY : c;
  return 0;
}

void code2date(unsigned int daynum, unsigned int *day, unsigned int *month, unsigned int *year) {
  unsigned int a = daynum + 364;
  unsigned int y = 1969 + 4 * (a / 1461);
  a %= 1461;
  bool leap;
  if (a > 1094) {  // the leap year that ends each four-year cycle
    y += 3;
    a -= 1095;
    leap = true;
  } else {
    y += a / 365;
    a %= 365;
    leap = false;
  }
  unsigned int m = 11;
  while (m > 0 && daysbefore[m] + (leap && m >= 2 ? 1 : 0) > a)
    m--;
  *day = a - daysbefore[m] - (leap && m >= 2 ? 1 : 0) + 1;
  *month = m;
  *year = y;
}

time_t shifttime(time_t t, int minutes) {
  struct tm tm;
  if (localtime_r(&t, &tm) == nullptr)
    return t;
  tm.tm_min += minutes;
  time_t r = mktime(&tm);
  return r == (time_t)-1 ? t : r;
}

Daysdata *newday(unsigned int slots) {
  size_t n = slots * (2 * sizeof(unsigned long long) + sizeof(double));
  Daysdata *d = (Daysdata *)submalloc(xpool, sizeof(Daysdata) + n);
  d->reqs = (unsigned long long *)(d + 1);
  d->pages = d->reqs + slots;
  d->bytes = (double *)(d->pages + slots);
  memset(d->reqs, 0, n);
  d->prev = nullptr;
  d->next = nullptr;
  return d;
}

void dmaninit(Dateman *dm, unsigned int daynum, unsigned int slots) {
  dm->firstdate = dm->lastdate = dm->currdate = daynum;
  dm->first = dm->last = dm->curr = newday(slots);
  dm->slotfrom = 1;  // no slot known in the new day
  dm->slotto = 0;
}

void dmanempty(Dateman *dm) { *dm = Dateman(); }

void last7window(Dateman *dm, unsigned long long nowcode) {
  dm->last7to = (dm->to != DATECODE_MAX) ? dm->to : nowcode;
  dm->last7from = dm->last7to > MINS_PER_WEEK ? dm->last7to - MINS_PER_WEEK : 0;
}

void datehashday(unsigned long long code, Dateman *dm, unsigned long long reqs,
                 unsigned long long pages, unsigned int slots, double bytes) {
  unsigned int day = (unsigned int)(code / MINS_PER_DAY);
  Daysdata *d;
  if (dm->curr == nullptr) {
    dmaninit(dm, day, slots);
    d = dm->curr;
  } else if (day >= dm->lastdate) {  // the usual case: today or a new day
    for (; dm->lastdate < day; dm->lastdate++) {
      Daysdata *n = newday(slots);
      n->prev = dm->last;
      dm->last->next = n;
      dm->last = n;
    }
    d = dm->last;
  } else if (day >= dm->currdate) {
    d = dm->curr;
    for (unsigned int i = dm->currdate; i < day; i++)
      d = d->next;
  } else if (day > dm->firstdate) {
    d = dm->first;
    for (unsigned int i = dm->firstdate; i < day; i++)
      d = d->next;
  } else {  // before the first day: fill the gap backwards
    for (; dm->firstdate > day; dm->firstdate--) {
      Daysdata *n = newday(slots);
      n->next = dm->first;
      dm->first->prev = n;
      dm->first = n;
    }
    d = dm->first;
  }
  dm->curr = d;
  dm->currdate = day;
  unsigned int slot = (unsigned int)(slots * (code % MINS_PER_DAY) / MINS_PER_DAY);
  d->reqs[slot] += reqs;
  d->pages[slot] += pages;
  d->bytes[slot] += bytes;
  /* The minutes of the slot: the first m with slots * m / MINS_PER_DAY
  ** at least `slot`, up to the first with it beyond. */
  if (slots == 0)
    return;
  unsigned long long daystart = (unsigned long long)day * MINS_PER_DAY;
  dm->slotfrom = daystart + ((unsigned long long)slot * MINS_PER_DAY + slots - 1) / slots;
  dm->slotto = daystart + ((unsigned long long)(slot + 1) * MINS_PER_DAY + slots - 1) / slots;
  dm->slot = slot;
  dm->slots = slots;
}
