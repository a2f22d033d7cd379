// Unit tests of the field parsers: numbers, dates and times, string fields
// with their separators, status words, line ends, and fields that run
// across the end of the input block.
#include <gtest/gtest.h>

#include "input_fixture.h"

using namespace std::string_literals;

// Checks single field parsers against text placed directly in the shared input block, then reads
// whole logs through the record reader. A parser takes a logfile, a target pointer and a
// separator, reads from the global `pos`, and returns 1 on success; tests compare the stored value
// and how far `pos` moved from `block_start`. String fields go to a Memman and are read back at
// `curr_pos`. The global block, `pos` and `termchar` are shared by the tests, so input is loaded
// anew before a parser runs.
static Logfile nofile = {};

// Run one parser on `in` (followed by a NUL sentinel at the block end).
// Returns its result; *used tells how many bytes it consumed.
static int run(Inpfn fn, const char *in, void *target, int sep, long *used) {
  loadblock(in);
  // The target is untyped, so the caller must pass the type this parser writes: the tables here
  // use unsigned int or unsigned long long, while parseudint gets a double and parseam a char.
  int r = fn(&nofile, target, sep);
  *used = pos - block_start;
  return r;
}

TEST(Parsers, UnsignedFields) {
  struct {
    Inpfn fn;
    const char *in;
    int ok;
    unsigned int value;
    long used;
  } cases[] = {
      {parsescode, "404 ", 1, 404, 3},      {parsescode, "- ", 1, 200, 1},
      {parsescode, "099 ", 0, 0, 0},        {parsescode, "600 ", 0, 0, 0},
      {parsescode, "20", 0, 0, 0},          {parsescode, "599", 1, 599, 3},
      {parseuint2, " 7/", 1, 7, 2},         {parseuint2, "07/", 1, 7, 2},
      {parseuint2, "7/", 1, 7, 1},          {parseuint2, " /", 1, 0, 1},
      {parseuint2, "/", 0, 0, 0},           {parseuint2strict, "5:", 0, 0, 0},
      {parseuint2strict, "05:", 1, 5, 2},   {parsenmonth, "1/", 1, 0, 1},
      {parsenmonth, "12/", 1, 11, 2},       {parsenmonth, "00/", 0, 0, 0},
      {parsenmonth, "0/", 0, 0, 0},         {parsenmonth, "13/", 1, 12, 2},
      {parsemonth, "Jan/", 1, 0, 3},        {parsemonth, "dEC/", 1, 11, 3},
      {parsemonth, "Jux/", 0, 0, 0},        {parsemonth, "Ja", 0, 0, 0},
      {parseyear2, "69:", 1, 2069, 2},      {parseyear2, "70:", 1, 1970, 2},
      {parseyear2, "7:", 0, 0, 0},          {parseuint4strict, "2003:", 1, 2003, 4},
      {parseuint4strict, "203:", 0, 0, 0},  {parseyear2or4, "69,", 1, 2069, 2},
      {parseyear2or4, "70,", 1, 1970, 2},   {parseyear2or4, "2003,", 1, 2003, 4},
      {parseyear2or4, "200/", 0, 0, 0},     {parseyear2or4, "7", 0, 0, 0},
  };
  for (auto &c : cases) {
    // The start value matches no expected result, so a parser that reports success without storing
    // anything fails the comparison.
    unsigned int v = 12345;
    long used;
    int r = run(c.fn, c.in, &v, 0, &used);
    EXPECT_EQ(r, c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.in;
      EXPECT_EQ(used, c.used) << c.in;
    }
  }
}

TEST(Parsers, MillisecondsAndLongNumbers) {
  struct {
    Inpfn fn;
    const char *in;
    int ok;
    unsigned long long value;
    long used;
  } cases[] = {
      {parseproctime, "0.5 ", 1, 500, 3},
      {parseproctime, "12.3456 ", 1, 12345, 7},
      {parseproctime, "1234.5 ", 1, 1000000, 6},
      {parseproctime, "99999 ", 1, 1000000, 5},
      {parseproctime, "7. ", 1, 7000, 2},
      {parseproctime, "3 ", 1, 3000, 1},
      {parseproctime, "x", 0, 0, 0},
      {parseproctimeu, "1999 ", 1, 1, 4},
      {parseproctimeu, "4294967289 ", 1, 4294967, 10},
      {parseproctimeu, "42949672900 ", 0, 0, 0},
      {parseunixtime, "2147483639 ", 1, 2147483639ULL, 10},
      {parseunixtime, "2147483640 ", 0, 0, 0},
      {parseunixtime, "21474836400 ", 0, 0, 0},
      {parseunixtime, "-1", 0, 0, 0},
  };
  for (auto &c : cases) {
    unsigned long long v = 0;
    long used;
    int r = run(c.fn, c.in, &v, 0, &used);
    EXPECT_EQ(r, c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.in;
      EXPECT_EQ(used, c.used) << c.in;
    }
  }
  double b = -1;
  long used;
  // Twenty-one digits exceed 64 bits, which is why this parser stores a double. "-" counts as
  // zero, but a leading plus sign is refused.
  EXPECT_EQ(run(parseudint, "123456789012345678901 ", &b, 0, &used), 1);
  EXPECT_DOUBLE_EQ(b, 123456789012345678901.0);
  EXPECT_EQ(run(parseudint, "- ", &b, 0, &used), 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(run(parseudint, "+1", &b, 0, &used), 0);
  char a = 0;
  EXPECT_EQ(run(parseam, "PM", &a, 0, &used), 1);
  EXPECT_EQ(a, 'p');
  EXPECT_EQ(run(parseam, "xm", &a, 0, &used), 0);
}

// Numbers that stop at the block end read the sentinel, not what lies past it.
TEST(Parsers, NumbersStopAtTheBlockEnd) {
  loadblock("12345");
  block_end = block_start + 2;
  // The byte at the shortened block end is now a digit instead of the sentinel, so a parser that
  // took a third character would give 129, not 12.
  block_start[2] = '9';
  unsigned int v;
  EXPECT_EQ(parseuint2(&nofile, &v, 0), 1);
  EXPECT_EQ(v, 12u);
  loadblock("1");
  unsigned int y;
  EXPECT_EQ(parseyear2or4(&nofile, &y, 0), 0);
}

static std::string stored(Memman *m) { return m->curr_pos; }

TEST(Parsers, StringFields) {
  struct {
    Inpfn fn;
    std::string in;
    int sep;
    int ok;
    const char *value;
    long used;
  } cases[] = {
      {parsestring, "\" rest", '"', 1, "", 1},  // an empty quoted field
      {parsestring, "/a.html\" 200", '"', 1, "/a.html", 8},
      {parsestring, "/a.html\n", '"', 0, "", 0},  // the line ends first
      {parsestring, "ab\0c\""s, '"', 0, "", 0},    // NUL ends every field
      {parsestring, "GET\t/x", 255, 1, "GET", 3},  // white space left for %w
      {parsestring, "GET /x", 255, 1, "GET", 3},
      {parsestring, "last\r\n\n\nnext", '\n', 1, "last", 8},
      {parsestring, "a\\b,", ',', 1, "a\\b", 4},
      {parsemsbrow, "Mozilla/4.0+(compatible;+MSIE)\nX", '\n', 1, "Mozilla/4.0 (compatible; MSIE)",
       31},
      {parseref, "http://a/b c -> /d", ' ', 1, "http://a/b c", 13},
      {parseref, "http://a/ -", ' ', 0, "", 0},
      {parseref, "http://a/ x\n -> /d", ' ', 0, "", 0},  // never across a line end
      {parseref, "http://a/x\nX", '\n', 1, "http://a/x", 11},
  };
  for (auto &c : cases) {
    Memman m;
    initmm(&m, 1);
    // The input stays a std::string because one case holds a NUL in its middle, which a C string
    // would cut short.
    loadblock(c.in);
    int r = c.fn(&nofile, &m, c.sep);
    EXPECT_EQ(r, c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(stored(&m), c.value) << c.in;
      EXPECT_EQ(pos - block_start, c.used) << c.in;
    }
    // Parsers share the `termchar` table, so a separator entered for one field must be out again
    // afterwards, on failure too; otherwise it would cut later fields short. NUL, newline and
    // carriage return must stay in.
    EXPECT_FALSE(termchar[(unsigned char)' '] || termchar[(unsigned char)'\t'] ||
                 termchar[(unsigned char)'"'] || termchar[(unsigned char)','])
        << "separator left in termchar: " << c.in;
    EXPECT_TRUE(termchar[0] && termchar[(unsigned char)'\n'] && termchar[(unsigned char)'\r']);
    freemm(&m);
  }
}

TEST(Parsers, StatusWords) {
  struct {
    const char *in;
    int sep;
    int ok;
    unsigned int code;
  } cases[] = {
      {"OK ", 255, 1, 200},          {"OKAY ", 255, 1, 200},     {"ERR! ", 255, 1, 404},
      {"PRIV\t", 255, 1, 401},       {"not modified\t", '\t', 1, 304},
      {"get file\t", '\t', 1, 200},  {"get failed\t", '\t', 1, 499},
      {"get fxle\t", '\t', 1, 1000}, {"WHAT ", 255, 1, 1000},     {" x", 255, 0, 0},
      {"OK", 255, 0, 0},  // the word runs into the end of the data
  };
  for (auto &c : cases) {
    unsigned int v = 0;
    loadblock(c.in);
    EXPECT_EQ(parsecode(&nofile, &v, c.sep), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(v, c.code) << c.in;
    }
  }
}

TEST(Parsers, WhiteSpaceAndLineEnds) {
  long used;
  EXPECT_EQ(run(parsespace, " \t x", nullptr, 0, &used), 1);
  EXPECT_EQ(used, 3);
  EXPECT_EQ(run(parsespace, "x", nullptr, 0, &used), 0);
  EXPECT_EQ(run(parseoptspace, "x", nullptr, 0, &used), 1);
  EXPECT_EQ(used, 0);
  // Blanks before the line end and the whole mixed run of line ends are taken, 2 plus 5
  // characters, so blank lines vanish with the line before them.
  EXPECT_EQ(run(parsenewline, " \t\r\n\n\r\nX", nullptr, 0, &used), 1);
  EXPECT_EQ(used, 7);
  EXPECT_EQ(run(parsenewline, "  x\n", nullptr, 0, &used), 0);
  EXPECT_EQ(run(parsenewline, "x\n", nullptr, 0, &used), 0);
  EXPECT_EQ(run(checkchar, "[x", nullptr, '[', &used), 1);
  EXPECT_EQ(run(checkchar, "]x", nullptr, '[', &used), 0);
  // The explicit length keeps the text after the NUL. Unlike parsestring, this parser walks over a
  // NUL and stops in front of the newline, at offset 3.
  loadblock(std::string("a\0b\nc", 5));
  EXPECT_EQ(parsenonnewline(&nofile, nullptr, 0), 1);
  EXPECT_EQ(pos - block_start, 3);
}

// Called once per record by readlog; the semicolon keeps neighbouring names apart, so a split or
// joined name shows up in the comparison.
static void notefile(void *arg, Logformat *) { *(std::string *)arg += std::string(mm[ITEM_FILE].curr_pos) + ";"; }

// Lines long enough that fields straddle the block's end are read whole
// once the block has been refilled.
TEST(Parsers, FieldsAcrossTheBlockEnd) {
  Logformat *list = makelist("%S %r %c %b \"%B\"");
  std::string log, expect;
  int lines = 0;
  for (int i = 0; log.size() < 3 * BLOCKSIZE; i++, lines++) {
    // Name lengths run from 50 to 146 before the number is added, so the block ends fall at
    // varying places within the lines.
    std::string file = "/" + std::string(50 + i % 97, 'a' + i % 26) + std::to_string(i);
    log += "host" + std::to_string(i) + " " + file + " 200 " + std::to_string(1000 + i) +
           " \"Mozilla " + std::to_string(i) + "\"\n";
    expect += file + ";";
  }
  std::string noted;
  Readcounts rc = readlog(log, list, notefile, &noted);
  EXPECT_EQ(rc.records, lines);
  EXPECT_EQ(rc.corrupt, 0);
  EXPECT_EQ(noted, expect);

  // A field that ends the line, followed by blank lines that run across
  // the block end: the blank lines are passed over, not read as records.
  log.clear();
  expect.clear();
  lines = 0;
  for (int i = 0; log.size() < 3 * BLOCKSIZE; i++, lines++) {
    std::string file = "/" + std::string(40 + i % 31, 'a' + i % 26);
    // Runs of 1 to 40 newlines follow the name, and the count of records must still be one per
    // name.
    log += "h " + file + std::string(1 + i % 40, '\n');
    expect += file + ";";
  }
  noted.clear();
  rc = readlog(log, makelist("%S %r"), notefile, &noted);
  EXPECT_EQ(rc.records, lines);
  EXPECT_EQ(rc.corrupt, 0);
  EXPECT_EQ(noted, expect);
}
