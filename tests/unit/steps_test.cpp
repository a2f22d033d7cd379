// Unit tests of the record reader's steps (the compiled chain read field by
// field in line): every line must read as element-by-element reading reads
// it, the same records, values, strings, corrupt lines and markers,
// whatever the line's shape and wherever the block ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "input_fixture.h"

// The values and strings a record left, for the transcript.
static void noterecord(void *arg, Logformat *f) {
  std::string &t = *(std::string *)arg;
  char buf[160];
  snprintf(buf, sizeof buf, "%u/%u/%u %u:%u c%u b%.17g|", date, month, year, hour, minute, code,
           bytes);
  t += buf;
  for (const Inputformat *e = f->form; e->inpfns != nullptr; e = e->next)
    if (storesstring(e->inpfns))
      t += std::string(((Memman *)e->inpfns->target)->curr_pos) + "|";
  t += "\n";
}

// Read `log` with the format, by its steps or (steps cleared) element by
// element; the transcript of what was read and reported.
static std::string transcript(const char *format, const std::string &log, bool steps) {
  Logformat *list = makelist(format);
  EXPECT_NE(list, nullptr) << format;
  if (list == nullptr)
    return "";
  for (Logformat *f = list; f != nullptr; f = f->next) {
    EXPECT_NE(f->form->steps, nullptr) << format;
    if (!steps)
      f->form->steps = nullptr;
  }
  date = month = year = hour = minute = code = 0;
  bytes = 0;
  std::string t;
  Capture cap("C");
  Readcounts rc = readlog(log, list, noterecord, &t);
  char buf[100];
  snprintf(buf, sizeof buf, "records %d corrupt %d\n", rc.records, rc.corrupt);
  return t + buf + cap.text();
}

static const char *const formats[] = {"COMBINED", "COMMON", "%S\\t%u\\t%r\\t%b\\t%B",
                                      "%S,%j,%d/%m/%Y,%h:%n:%j,%r,%c,%b", "%S %r %w%b %j"};

// Lines of the shapes servers write, and of shapes that test each place
// where a step hands the line over.
static const char *const lines[] = {
    "185.4.253.67 - - [01/Oct/2026:00:00:05 +0000] \"GET /about/ HTTP/1.0\" 200 11474 \"-\" "
    "\"Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US)\"",
    "h - bob [1/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 1 \"-\" \"-\"",
    "h - - [ 1/oct/2026:7:05:05 +0000] \"GET /a HTTP/1.1\" 304 - \"-\" \"-\"",
    "h - - [01/Oxt/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 1 \"-\" \"-\"",
    "h - - [01/Oct/26:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 1 \"-\" \"-\"",
    "h - - [01/Oct/2026:00:0:05 +0000] \"GET /a HTTP/1.1\" 200 1 \"-\" \"-\"",
    "h - - [01/OCT/2026:23:59:59 +0000] \"GET /a HTTP/1.1\" 599 123456789012345678901 \"r\" \"b\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 600 1 \"-\" \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" - - \"-\" \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET  \t /two/blanks   HTTP/1.1\" 200 5 \"-\" \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /no-protocol\" 200 5 \"-\" \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"/no-method\" 200 5 \"-\" \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"tab\tin the browser\"",
    "h\tx - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 5",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /ctl\x01\x02\x1f/x HTTP/1.1\" 200 5 \"-\" \"\x7f\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /caf\xc3\xa9\xff HTTP/1.1\" 200 5 \"\xe2\x82\xac\" \"\xc3\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"cr\rin the referrer\" \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\" \"-\"   ",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200 5 \"-\"",
    "h - - [01/Oct/2026:00:00:05 +0000] \"GET /a HTTP/1.1\" 200",
    "h - - [01/Oct/2026:00:00:05",
    "h - -",
    "x",
    "",
    "h\t-\t/a\t200\tMozilla (x)",
    "h\t-\t/a\t-\t",
    "h,-,31/12/2026,23:59:59,/a.html,404,77",
    "h,-,31/12/2026,23:59,/a.html,404,77",
    "h /only-file 200 x",
    "h /only-file   17 rest",
};

// Fields of 15, 16 and 17 bytes and around 32 and 48, which are copied in
// different ways, and very long ones.
static std::string sized(size_t n, char c) { return "/" + std::string(n - 1, c); }

static std::string linesof(unsigned seed, size_t size) {
  srand(seed);
  std::string log;
  static const char *const ends[] = {"\n", "\r\n", "\n\n", "\r", "\n\r\n\r\n"};
  while (log.size() < size) {
    int r = rand();
    if (r % 3 == 0) {
      log += lines[rand() % (sizeof lines / sizeof lines[0])];
    } else {
      static const size_t lens[] = {1, 15, 16, 17, 31, 32, 33, 47, 48, 49, 200, 2000};
      std::string file = sized(lens[rand() % 12], 'a' + r % 26);
      std::string browser = sized(lens[rand() % 12], 'A' + r % 26);
      log += "10.0.0." + std::to_string(r % 256) + " - u" + std::to_string(r % 7) + " [" +
             std::to_string(10 + r % 18) + "/Mar/2026:1" + std::to_string(r % 10) +
             ":00:59 +0100] \"GET " + file + " HTTP/1.1\" 200 " + std::to_string(r % 99999) +
             " \"http://ref/" + std::to_string(r) + "\" \"" + browser + "\"";
    }
    log += ends[rand() % 5];
  }
  return log;
}

TEST(Steps, EachLineShapeReadsAsElementByElement) {
  for (const char *format : formats)
    for (const char *line : lines)
      for (const char *end : {"\n", "\r\n", ""}) {
        std::string log = std::string(line) + end + lines[0] + "\n";
        EXPECT_EQ(transcript(format, log, true), transcript(format, log, false))
            << format << " / " << line;
      }
}

TEST(Steps, NulBytesReadAsElementByElement) {
  std::string base = std::string(lines[0]) + "\n";
  for (size_t at : {0, 3, 13, 20, 30, 40, 60, 75, 90, 110}) {
    std::string log = base;
    log[at] = '\0';
    log += base;
    for (const char *format : formats)
      EXPECT_EQ(transcript(format, log, true), transcript(format, log, false)) << format << " " << at;
  }
}

// Lines longer than the block, with the long part in each kind of field.
TEST(Steps, LinesLongerThanTheBlockReadAsElementByElement) {
  std::string big(BLOCKSIZE + 100, 'x'), ok = std::string(lines[0]) + "\n";
  std::string log = ok + "h - - [01/Oct/2026:00:00:05 +0000] \"GET /" + big + " HTTP/1.1\" 200 5\n" +
                    ok + big + "\n" + ok + ok.substr(0, 150) + big + "\"\n" + ok;
  for (const char *format : formats)
    EXPECT_EQ(transcript(format, log, true), transcript(format, log, false)) << format;
}

// Many blocks of lines of every shape and length, so that every kind of
// field and literal meets the bell and the block end somewhere.
TEST(Steps, BlocksOfMixedLinesReadAsElementByElement) {
  for (unsigned seed = 1; seed <= 3; seed++) {
    std::string log = linesof(seed, 6 * BLOCKSIZE);
    for (const char *format : formats) {
      std::string fast = transcript(format, log, true);
      EXPECT_EQ(fast, transcript(format, log, false)) << format << " seed " << seed;
      if (format == formats[0]) {  // most of the lines are records
        int records = 0;
        sscanf(fast.c_str() + fast.rfind("records "), "records %d", &records);
        EXPECT_GT(records, 300) << seed;
      }
    }
  }
}
