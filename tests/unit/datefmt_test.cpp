// Unit tests of the date-format language.
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "config/options.h"
#include "reports/reports.h"

TEST(Datefmt, Sequences) {
  unsigned int day = daynumber(5, 1, 2024);  // Mon 5 Feb 2024
  // Months count from 0, so month 1 is February. h1 and h2 are the hours of the two dates: %E%L%Z
  // reads the second one, 7 March 2025, and %k%b its hour. Hours 0 and 24 both print as 12am.
  struct { const char *fmt; unsigned int h1, h2; const char *want; } cases[] = {
      {"%D/%M/%Y %H:%n", 9, 0, "05/02/2024 09:07"},
      {"%d %m %y", 9, 0, " 5 Feb 24"},
      {"%w %X q%q", 9, 0, "Mon 2024-02-05 q1"},
      {"%j%a %k%b", 0, 24, "12am 12am"},
      {"%j%a %k%b", 13, 12, " 1pm 12pm"},
      {"%E%L%Z", 9, 0, "07032025"},
      {"100%% %Q%", 9, 0, "100% %"},
  };
  for (auto &c : cases)
    EXPECT_STREQ(datesprintf(nullptr, c.fmt, day, c.h1, 7, daynumber(7, 2, 2025), c.h2, 0, true,
                             1),
                 c.want)
        << c.fmt;
  // Without the month flag the month number is left out.
  EXPECT_STREQ(datesprintf(nullptr, "%D%M", day, 0, 0, 0, 0, 0, true, 0), "05");
}

// Day 0 stands for no date: %D then prints nothing, while each %\b still yields compsep, so the
// columns stay aligned.
TEST(Datefmt, NoDateGivesSeparators) {
  Outchoices od = {};
  od.compsep = (char *)"\t";
  EXPECT_STREQ(datesprintf(&od, "%\b%D%\b", 0, 0, 0, 0, 0, 0, true, 1), "\t\t");
  EXPECT_STREQ(datesprintf(&od, "%D%\b", daynumber(1, 0, 2000), 0, 0, 0, 0, 0, true, 1), "01\t");
}

TEST(Datefmt, Timesprintf) {
  // A date code is the day number times 1440 plus the minute of the day, here 1439.
  unsigned long long code = (unsigned long long)daynumber(31, 11, 1999) * 1440 + 23 * 60 + 59;
  EXPECT_STREQ(timesprintf(nullptr, "%d/%m/%y:%H%n", code, false), "31/Dec/99:2359");
}
