// Unit tests of date codes, the FROM/TO parser, the date window and the day buckets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "analysis/analysis.h"

namespace {

// The date code of a UTC calendar time, by the C library: minutes since
// 1970 plus one day.
unsigned long long oracle(int y, int mon, int d, int h, int mi) {
  // mon counts from 0, as in struct tm. The added day makes 1 January 1970 00:00 code 1440 and
  // leaves 0 free to mean no date. The cast to unsigned comes before the division, so only times
  // from 1970 on give a usable result.
  struct tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mon;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  return (unsigned long long)timegm(&tm) / 60 + MINS_PER_DAY;
}

// Takes the extra day off the code again and turns minutes into seconds, which gives the Unix time
// that parsedate and shifttime expect as their starting point.
time_t utctime(int y, int mon, int d, int h, int mi) {
  return (time_t)((oracle(y, mon, d, h, mi) - MINS_PER_DAY) * 60);
}

TEST(Dates, DayNumbersRoundTrip) {
  EXPECT_EQ(daynumber(1, 0, 1970), 1u);
  // n runs on across month and year ends without being reset, so a wrong month length or leap year
  // shows at the first day after it. The ASSERTs stop there, since all later days would be off as
  // well.
  unsigned int n = 1;
  for (unsigned int y = FIRSTYEAR; y <= LASTYEAR; y++)
    for (unsigned int m = 0; m < 12; m++)
      for (unsigned int d = 1; d <= monthlength(m, y); d++, n++) {
        ASSERT_EQ(daynumber(d, m, y), n) << y << "-" << m << "-" << d;
        unsigned int dd, mm, yy;
        code2date(n, &dd, &mm, &yy);
        ASSERT_EQ(dd, d);
        ASSERT_EQ(mm, m);
        ASSERT_EQ(yy, y);
      }
  unsigned int dd, mm, yy;
  code2date(0, &dd, &mm, &yy);  // day 0 is 31 December 1969
  EXPECT_EQ(dd, 31u);
  EXPECT_EQ(mm, 11u);
  EXPECT_EQ(yy, 1969u);
}

TEST(Dates, WantdateValidity) {
  Dateman dm;
  // Months count from 0: {29, 1, 2003} is 29 February 2003 and month 12 does not exist. The
  // default window of a Dateman takes in the whole calendar, from 1970 to the last minute of 2069,
  // so the valid dates here return 1 and the others -1.
  struct { unsigned int h, mi, d, m, y; int want; } cases[] = {
      {0, 0, 29, 1, 2004, 1}, {0, 0, 29, 1, 2000, 1}, {0, 0, 29, 1, 2003, -1},
      {0, 0, 31, 3, 2003, -1}, {24, 0, 1, 0, 2003, -1}, {23, 60, 1, 0, 2003, -1},
      {0, 0, 1, 12, 2003, -1}, {0, 0, 0, 0, 2003, -1}, {0, 0, 1, 0, 2070, -1},
      {23, 59, 31, 11, 1969, -1}, {0, 0, 1, 0, 1970, 1}, {23, 59, 31, 11, 2069, 1},
      {0, 0, 31, 0, 2003, 1},
  };
  for (auto &c : cases) {
    unsigned long long code = 0;
    int r = wantdate(&code, &dm, c.h, c.mi, c.d, c.m, c.y, 0);
    EXPECT_EQ(r, c.want) << c.y << "-" << c.m << "-" << c.d << " " << c.h << ":" << c.mi;
    // Only accepted dates are compared, because timegm would carry an impossible date on, 29
    // February 2003 becoming 1 March, instead of refusing it.
    if (r == 1) {
      EXPECT_EQ(code, oracle(c.y, c.m, c.d, c.h, c.mi));
    }
  }
}

// Lines alternating between hours, days, months and years must never be
// given the cached part of another date.
TEST(Dates, WantdateCacheKeys) {
  Dateman dm;
  // From the second entry to the sixth one field changes at a time: minute, hour, day, month,
  // year. The last two jump back to earlier dates, and the second round starts from a full cache.
  // The same Dateman must serve all the calls, or there would be no cached part to mistake.
  struct { unsigned int h, mi, d, m, y; } seq[] = {
      {10, 5, 3, 4, 2005}, {10, 6, 3, 4, 2005}, {11, 6, 3, 4, 2005}, {11, 6, 4, 4, 2005},
      {11, 6, 4, 5, 2005}, {11, 6, 4, 5, 2006}, {10, 5, 3, 4, 2005}, {11, 6, 4, 5, 2006},
  };
  for (int round = 0; round < 2; round++)
    for (auto &s : seq) {
      unsigned long long code;
      ASSERT_EQ(wantdate(&code, &dm, s.h, s.mi, s.d, s.m, s.y, 0), 1);
      EXPECT_EQ(code, oracle(s.y, s.m, s.d, s.h, s.mi));
    }
  // a valid date cached does not make an invalid minute valid
  unsigned long long code;
  EXPECT_EQ(wantdate(&code, &dm, 10, 60, 3, 4, 2005, 0), -1);
}

TEST(Dates, WindowAndOffsets) {
  // The window is the hour from 10:00 to 10:59 on 3 May 2005, with both ends inside it.
  Dateman dm;
  dm.from = oracle(2005, 4, 3, 10, 0);
  dm.to = oracle(2005, 4, 3, 10, 59);
  // The offset is in minutes and is added before the date is held against the window: 9:30 with 60
  // becomes 10:30 and is wanted, while 10:30 with -1440 falls on the day before and is not. A
  // result of 0 means a valid date outside the window, and its code is still stored.
  struct { unsigned int h, mi; int offset; int want; unsigned long long code; } cases[] = {
      {10, 0, 0, 1, oracle(2005, 4, 3, 10, 0)},   {9, 59, 0, 0, oracle(2005, 4, 3, 9, 59)},
      {10, 59, 0, 1, oracle(2005, 4, 3, 10, 59)}, {11, 0, 0, 0, oracle(2005, 4, 3, 11, 0)},
      {9, 30, 60, 1, oracle(2005, 4, 3, 10, 30)}, {11, 30, -60, 1, oracle(2005, 4, 3, 10, 30)},
      {10, 30, -1440, 0, oracle(2005, 4, 2, 10, 30)},
  };
  for (auto &c : cases) {
    unsigned long long code;
    EXPECT_EQ(wantdate(&code, &dm, c.h, c.mi, 3, 4, 2005, c.offset), c.want) << c.h << ":" << c.mi;
    EXPECT_EQ(code, c.code);
  }
  Dateman all;
  unsigned long long code;
  // an offset that moves a date before the calendar is no date
  EXPECT_EQ(wantdate(&code, &all, 0, 0, 1, 0, 1970, -2 * MINS_PER_DAY), -1);
  // ... and so is one that lands on code 0, which means "no date"; the
  // minute after it is the first of the calendar
  EXPECT_EQ(wantdate(&code, &all, 0, 0, 1, 0, 1970, -MINS_PER_DAY), -1);
  EXPECT_EQ(wantdate(&code, &all, 0, 1, 1, 0, 1970, -MINS_PER_DAY), 1);
  EXPECT_EQ(code, 1u);
  // Seconds are cut to whole minutes first: 59 seconds is minute 0, code 1440, and the offset
  // brings it to 0, which is no date. 60 seconds ends at code 1.
  EXPECT_EQ(wantunixtime(&code, &all, 59, -MINS_PER_DAY), -1);
  EXPECT_EQ(wantunixtime(&code, &all, 60, -MINS_PER_DAY), 1);
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(wantunixtime(&code, &all, 0, 0), 1);
  EXPECT_EQ(code, 1440u);
  EXPECT_EQ(wantunixtime(&code, &all, 1117800000, -30), 1);
  EXPECT_EQ(code, 1117800000 / 60 + 1440 - 30);
  EXPECT_EQ(wantunixtime(&code, &all, ~0ULL, 0), -1);
  // Undoes the code to get Unix seconds one minute before the window opens: valid, but not wanted.
  EXPECT_EQ(wantunixtime(&code, &dm, (oracle(2005, 4, 3, 10, 0) - 1441) * 60, 0), 0);
}

TEST(Dates, ParseAbsoluteAndRelative) {
  const time_t now = utctime(2010, 2, 31, 14, 30);  // 31 March 2010 14:30 UTC
  const time_t jan = utctime(2010, 0, 15, 0, 30);
  const time_t mar1 = utctime(2004, 2, 1, 23, 59);
  // An absolute day up to 31 that its month lacks is cut to the month's last day, so 030231 is 28
  // February, but 100332 is refused. Two-digit years from 70 on are 19xx, the others 20xx. Without
  // a time, a FROM date starts at 0:00 and a TO date ends at 23:59. A relative time counts from
  // the clock time of now, even after an absolute date: 100331:-15+00 takes 15 hours from 14:30
  // and lands on 30 March 23:30.
  struct {
    time_t now;
    const char *text;
    bool isfrom;
    int y, mon, d, h, mi;  // y 0: the text is invalid
  } cases[] = {
      {now, "030231", true, 2003, 1, 28, 0, 0},
      {now, "030231", false, 2003, 1, 28, 23, 59},
      {now, "040231", true, 2004, 1, 29, 0, 0},
      {now, "000229:1200", true, 2000, 1, 29, 12, 0},
      {now, "991231:2359", true, 1999, 11, 31, 23, 59},
      {now, "691231", true, 2069, 11, 31, 0, 0},
      {now, "700101", true, 1970, 0, 1, 0, 0},
      {now, "-00-01-00", true, 2010, 2, 3, 0, 0},  // 31 February is carried on
      {jan, "-00-01-00", true, 2009, 11, 15, 0, 0},
      {jan, "+00-13+00", false, 2008, 11, 15, 23, 59},
      {now, "+00+10+00", true, 2011, 0, 31, 0, 0},
      {now, "-01+00+00", true, 2009, 2, 31, 0, 0},
      {now, "-00-00-00:-00-00", true, 2010, 2, 31, 14, 30},
      {now, "-00-00-31", true, 2010, 1, 28, 0, 0},
      {now, "-00-00+001", true, 2010, 3, 1, 0, 0},
      {mar1, "-00-00-01", true, 2004, 1, 29, 0, 0},
      {mar1, "-00-00-00:-00+01", true, 2004, 2, 2, 0, 0},
      {mar1, "-00-00-00:+01-00", true, 2004, 2, 2, 0, 59},
      {jan, "-00-00-00:-01-00", true, 2010, 0, 14, 23, 30},
      {now, "100331:-15+00", true, 2010, 2, 30, 23, 30},
      {now, "1003", true, 0, 0, 0, 0, 0},
      {now, "10033", true, 0, 0, 0, 0, 0},
      {now, "100332", true, 0, 0, 0, 0, 0},
      {now, "100300", true, 0, 0, 0, 0, 0},
      {now, "101301", true, 0, 0, 0, 0, 0},
      {now, "100001", true, 0, 0, 0, 0, 0},
      {now, "1003a1", true, 0, 0, 0, 0, 0},
      {now, "100331:2400", true, 0, 0, 0, 0, 0},
      {now, "100331:2360", true, 0, 0, 0, 0, 0},
      {now, "100331:12", true, 0, 0, 0, 0, 0},
      {now, "100331:1200x", true, 0, 0, 0, 0, 0},
      {now, "100331x", true, 0, 0, 0, 0, 0},
      {now, "+1-00-00", true, 0, 0, 0, 0, 0},
      {now, "-50+00+00", true, 0, 0, 0, 0, 0},  // before 1970
      {now, "", true, 0, 0, 0, 0, 0},
  };
  for (auto &c : cases) {
    unsigned long long code = 12345;
    int r = parsedate(c.now, c.text, &code, c.isfrom, true);
    if (c.y == 0) {
      EXPECT_EQ(r, -1) << c.text;
      continue;
    }
    ASSERT_EQ(r, 0) << c.text;
    // With the last argument true, parsedate returns plain minutes since 1970, without the extra
    // day of a date code, so the day is taken off the expected value.
    EXPECT_EQ(code, oracle(c.y, c.mon, c.d, c.h, c.mi) - MINS_PER_DAY) << c.text;
  }
}

TEST(Dates, ParseLocalAndUtcStart) {
  // The clock is read once, so that both calls and the expected values belong to the same minute.
  time_t now = time(nullptr);
  unsigned long long local, utc;
  ASSERT_EQ(parsedate(now, "-00-00-00:-00-00", &local, true, false), 0);
  ASSERT_EQ(parsedate(now, "-00-00-00:-00-00", &utc, true, true), 0);
  EXPECT_EQ(utc, (unsigned long long)now / 60);
  struct tm tm;
  localtime_r(&now, &tm);
  // In local mode the result is a date code: tm_gmtoff, in seconds, shifts the time to the local
  // clock and the extra day is included, unlike in the UTC result above.
  EXPECT_EQ(local, (unsigned long long)(now + tm.tm_gmtoff) / 60 + MINS_PER_DAY);
}

TEST(Dates, ShiftTimeAndLastSeven) {
  time_t t = utctime(2010, 2, 31, 14, 30);
  EXPECT_EQ(shifttime(t, 90), t + 90 * 60);
  EXPECT_EQ(shifttime(t, -1440), t - 86400);
  Dateman dm;
  // The week ends at the given code and leaves out its own start: 50000 - 10080 = 39920 is outside
  // and 39921 is the first minute inside, which makes exactly 10080 minutes.
  last7window(&dm, 50000);
  EXPECT_EQ(dm.last7to, 50000u);
  EXPECT_EQ(dm.last7from, 50000u - MINS_PER_WEEK);
  EXPECT_FALSE(inlast7(&dm, 50000u - MINS_PER_WEEK));
  EXPECT_TRUE(inlast7(&dm, 50000u - MINS_PER_WEEK + 1));
  EXPECT_TRUE(inlast7(&dm, 50000));
  EXPECT_FALSE(inlast7(&dm, 50001));
  // A TO date earlier than the given code ends the week instead, and the start moves back with it.
  dm.to = 30000;
  last7window(&dm, 50000);
  EXPECT_EQ(dm.last7to, 30000u);
  EXPECT_EQ(dm.last7from, 30000u - MINS_PER_WEEK);
}

class DayTest : public ::testing::Test {
 protected:
  Dateman dm;
  void SetUp() override { initmm(&xmemman, 8); }
  // Counts the blocks from first onwards and checks on the way that each one's successor points
  // back to it, so a test that counts blocks also tests the links.
  int blocks() {
    int n = 0;
    for (Daysdata *d = dm.first; d != nullptr; d = d->next, n++) {
      if (d->next != nullptr) {
        EXPECT_EQ(d->next->prev, d);
      }
    }
    return n;
  }
};

TEST_F(DayTest, SlotsOfTheDay) {
  unsigned long long code = oracle(2005, 4, 3, 23, 59);
  // 23:59 is minute 1439, and slots * 1439 / 1440 rounded down is the last slot, as in 288 * 1439
  // / 1440 = 287.
  struct { unsigned int slots, slot; } cases[] = {{288, 287}, {96, 95}, {24, 23}, {1, 0}};
  for (auto &c : cases) {
    dm = Dateman();
    datehash(code, &dm, 1, 1, c.slots, 512);
    datehash(oracle(2005, 4, 3, 0, 0), &dm, 2, 0, c.slots, 0);
    // The second call adds 2 requests at midnight, in slot 0, without pages or bytes. With a
    // single slot both calls meet there and 1 + 2 = 3.
    EXPECT_EQ(dm.curr->reqs[c.slot], c.slots == 1 ? 3u : 1u) << c.slots;
    EXPECT_EQ(dm.curr->pages[c.slot], 1u);
    EXPECT_DOUBLE_EQ(dm.curr->bytes[c.slot], 512);
    EXPECT_EQ(dm.curr->reqs[0], c.slots == 1 ? 3u : 2u);
  }
}

/* Requests of the same slot as the one before count there without the
** slot being worked out again: every minute of two days, forwards, then
** back and forth, must land where slots * minute / 1440 says. */
TEST_F(DayTest, EachMinuteInItsSlot) {
  const unsigned long long day0 = daynumber(10, 4, 2005);
  std::vector<unsigned long long> minutes;
  for (unsigned long long m = 0; m < 2 * MINS_PER_DAY; m++)
    minutes.push_back(m);
  for (unsigned long long m = 0; m < 2 * MINS_PER_DAY; m += 7)
    minutes.push_back(2 * MINS_PER_DAY - 1 - m);  // backwards, across both days
  for (unsigned long long m = 0; m < 400; m++)
    minutes.push_back((m * 977) % (2 * MINS_PER_DAY));  // jumping about
  // 7 does not divide 1440, so its slots differ in length and the rounding matters: minute 205 is
  // still in slot 0 (1435 / 1440) and minute 206 begins slot 1 (1442 / 1440). With 1440 slots each
  // minute has its own.
  for (unsigned int slots : {1u, 7u, 24u, 96u, 288u, 1440u}) {
    dm = Dateman();
    std::vector<unsigned long long> want(2 * slots, 0);
    for (unsigned long long m : minutes) {
      datehash(day0 * MINS_PER_DAY + m, &dm, 1, m % 2, slots, 1.0);
      // Both days lie one after the other in want: with 24 slots, minute 1500 is 1:00 on the
      // second day, index 24 + 1 = 25.
      want[(m / MINS_PER_DAY) * slots + slots * (m % MINS_PER_DAY) / MINS_PER_DAY]++;
    }
    ASSERT_EQ(blocks(), 2) << slots;
    unsigned int k = 0;
    for (Daysdata *d = dm.first; d != nullptr; d = d->next)
      for (unsigned int s = 0; s < slots; s++, k++) {
        ASSERT_EQ(d->reqs[s], want[k]) << slots << " slots, slot " << k;
        // Each request carries 1.0 bytes, so the byte total must equal the request count.
        ASSERT_EQ(d->bytes[s], (double)want[k]) << slots << " slots, slot " << k;
      }
  }
}

TEST_F(DayTest, BlocksWithoutGaps) {
  const unsigned int day0 = daynumber(10, 4, 2005);
  // days relative to day0, in log order: forward, a gap, back a week twice,
  // inside the range from first and from curr
  int seq[] = {0, 0, 1, 4, -7, -7, -3, 2, 3, -5, 4, 10, -7};
  // One entry for each day from -7 to 10, with day s at index s + 7. Days without a request, such
  // as -6 or 5 to 9, keep 0 here and must still have a block of their own.
  std::vector<unsigned long long> want(18, 0);
  for (int s : seq) {
    // Minute 600 is 10:00, which is slot 10 of 24, the one read back below.
    datehash((unsigned long long)(day0 + s) * MINS_PER_DAY + 600, &dm, 1, 0, 24, 0);
    want[s + 7]++;
    // currdate follows the latest request, backwards too, while firstdate and lastdate only widen.
    EXPECT_EQ(dm.currdate, day0 + s);
  }
  EXPECT_EQ(dm.firstdate, day0 - 7);
  EXPECT_EQ(dm.lastdate, day0 + 10);
  EXPECT_EQ(blocks(), 18);
  int i = 0;
  for (Daysdata *d = dm.first; d != nullptr; d = d->next, i++)
    EXPECT_EQ(d->reqs[10], want[i]) << "day " << i - 7;
  EXPECT_EQ(dm.last->next, nullptr);
  EXPECT_EQ(dm.first->prev, nullptr);
}

}  // namespace
