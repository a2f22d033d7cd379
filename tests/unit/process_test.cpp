// Unit tests of record processing: small logfiles read through the real
// record reader and counted into a settings record made by the defaults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "warncapture.h"

namespace {

// Runs log text through the real reader and counter, then inspects the results in the logfile's
// counters, the item tables, the day list and the size and status bands. A test changes settings
// with `set`, fixes the counting plan with `prepare`, and then calls `read`, which writes a
// temporary file and hands it to `readfile`; that order matters because `prepare` works from the
// settings. Options and Logfile are new for each test, but the input block, `termchar` and the
// value pools are global and outlive it.
const char *const CLF = "%S %j %u [%d/%M/%Y:%h:%n:%j] \"%j %r %j\" %c %b";

// The date code of a calendar date and time, as the date parser makes it.
unsigned long long dcode(unsigned int d, unsigned int m, unsigned int y, unsigned int h,
                         unsigned int min) {
  // With an empty window no date is turned away, so wantdate serves purely as a converter. It
  // takes months from 0, hence m - 1: May is passed as 4.
  Dateman any;
  dmanempty(&any);
  unsigned long long c = 0;
  EXPECT_EQ(wantdate(&c, &any, h, min, d, m - 1, y, 0), 1);
  return c;
}

// Holds the settings and the logfile under test, with helpers to run a log and look up counters.
// googletest builds a new object for each test, so counts cannot leak through the members.
struct Proc : ::testing::Test {
  std::unique_ptr<Options> op{new Options()};
  Logfile lf = {};
  char path[64];

  void SetUp() override {
    // The buffers are allocated once per process and reused by later tests. The block has one byte
    // more than BLOCKSIZE, which leaves room for the sentinel behind a full block.
    if (workspace == nullptr)
      workspace = (char *)xmalloc(BLOCKSIZE);
    if (block_start == nullptr)
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
    termchar[(unsigned char)'\0'] = termchar[(unsigned char)'\n'] = termchar[(unsigned char)'\r'] =
        true;
    defaults(op.get());
    set("CACHEOUTFILE", "test.cache");  // every cached counter held
    // mkstemp overwrites the X characters in place, so the name must sit in a writable array. Only
    // the name is kept; `read` reopens the file later.
    strcpy(path, "/tmp/processtestXXXXXX");
    close(mkstemp(path));
  }
  void TearDown() override { unlink(path); }
  void set(const char *cmd, const char *arg, const char *arg2 = nullptr) {
    // confline takes writable strings, so the literals are copied first. A null `arg2` means one
    // argument, whereas an empty string still counts as a second one.
    std::string c = cmd, a = arg, b = arg2 ? arg2 : "";
    confline(op.get(), c.data(), a.data(), arg2 ? b.data() : nullptr, arg2 ? 2 : 1);
  }
  // What final initialisation does before counting: status classes, the
  // plan, a last-seven-days window ending at `now`.
  void prepare(unsigned long long now) {
    // Whether 304 is a success is settled here, so a 304ISSUCCESS setting made after `prepare`
    // would not reach the status classes.
    scclasses(op->statusclass, op->succ304 != 0);
    countplan(op.get());
    last7window(&op->dman, now);
    process_forget();
  }
  // Read `file` as the driver does, with format list `format`.
  void readfile(const char *file, const char *format, const char *prefix = nullptr) {
    Logformat *list = nullptr;
    std::string f = format;
    configlogfmt(&list, (char *)"LOGFORMAT", f.data(), nullptr, 1);
    // Clearing the whole struct drops the counts of an earlier read, so after several reads in one
    // test `lf` describes just the last one.
    lf = {};
    lf.name = (char *)file;
    lf.format = list;
    lf.pvpos = -1;
    if (prefix != nullptr) {
      lf.prefix = (char *)prefix;
      lf.prefixlen = strlen(prefix);
      const char *v = strstr(prefix, "%v");
      lf.pvpos = v == nullptr ? -1 : (int)(v - prefix);
    }
    Warncapture cap;
    char *debugs = debug_args;
    debug_args = (char *)"C";  // corrupt lines with their reasons
    ASSERT_TRUE(logfile_init(&lf));
    for (;;) {
      record_start = pos;
      // The farthest point that a failed format reached, as an offset from the record's start.
      // Starting at -1 lets a failure on the very first byte register as 0.
      long reach = -1;
      int rc = 0;
      Logformat *fm = lf.format;
      // Formats are tried in list order until one returns nonzero. Running off the list leaves
      // `fm` null, which marks the line as corrupt; -1 ends the file; 1 is a record to count, and
      // any other nonzero result is passed over.
      for (; fm != nullptr; fm = fm->next) {
        rc = parsenextrecord(&lf, fm->form);
        if (rc != 0)
          break;
        if (pos - record_start > reach)
          reach = (long)(pos - record_start);
      }
      if (rc == -1)
        break;
      if (fm == nullptr)
        corrupt_line(&lf, "", reach);
      else if (rc == 1)
        process_data(&lf, op.get(), fm);
    }
    // First starts at the largest date code and last at 0, so that any real date can replace them.
    unsigned long long first = DATECODE_MAX, last = 0;
    Logfile *keep = lf.next;
    my_lfclose(&lf, nullptr, nullptr, "logfile", &first, &last, &op->totals);
    lf.next = keep;
    // The text is taken after the close, so messages given while closing are included.
    diagnostics = cap.text();
    debug_args = debugs;

  }
  void read(const std::string &text, const char *format = CLF, const char *prefix = nullptr) {
    FILE *f = fopen(path, "w");
    fputs(text.c_str(), f);
    // The file must be closed before it is read, or buffered text might not have reached it yet.
    fclose(f);
    readfile(path, format, prefix);
  }
  std::string diagnostics;
  // The block an item counts into, or null when the table lacks it.
  Hashdata *item(int t, const char *name) {
    Hashtable *h = op->hash[t];
    // hashchains must run before the buckets are walked, as it does in `requests` too. A null
    // result can also mean that the name is present but has no block of its own.
    hashchains(h);
    for (Hashentry *e = h->buckets[hashbucket(name, h->size)]; e != nullptr; e = e->next)
      if (strcmp(e->name, name) == 0)
        return e->own;
    return nullptr;
  }
  unsigned long long count(int t, const char *name, int logical) {
    Hashdata *d = item(t, name);
    EXPECT_NE(d, nullptr) << name;
    // `datacols` maps a logical counter to its column in this table. If the counter is not kept,
    // the all-ones value is returned, which fails the comparison instead of reading a wrong
    // column.
    if (d == nullptr || op->datacols[t][logical] == UNSET)
      return ~0ULL;
    return d->data[op->datacols[t][logical]];
  }
  unsigned long long lines() {
    // These seven outcomes exclude each other, so their sum is the number of lines counted. Pages
    // are left out because they are already among the successes.
    return lf.succ + lf.redir + lf.fail + lf.info + lf.nostatus + lf.unwanted + lf.corrupt;
  }
  Arraydata *band(int arr, double threshold) {
    // The end band has a negative threshold, so testing against -0.5 stops there while still
    // accepting a band at 0. A threshold that is not in the list gives null, and callers
    // dereference the result directly.
    for (Arraydata *a = op->arraydata[arr]; a->threshold >= -0.5; a++)
      if (a->threshold == threshold)
        return a;
    return nullptr;
  }
  // Requests in every file-size band, the end band included.
  unsigned long long sizereqs() {
    unsigned long long n = 0;
    Arraydata *a = op->arraydata[0];
    for (; a->threshold >= -0.5; a++)
      n += a->reqs;
    return n + a->reqs;
  }
};

TEST_F(Proc, UnknownStatusWordCountsOnlyAsNoStatus) {
  unsigned long long now = dcode(20, 5, 2015, 12, 0);
  op->dman.from = dcode(1, 6, 2015, 0, 0);  // the line is before FROM
  prepare(now);
  read("19/05/2015 10:00 /a.html FOO\n19/05/2015 10:01 /b.html OK\n", "%d/%m/%Y %h:%n %r %C");
  EXPECT_EQ(lf.nostatus, 1u);
  // 19 May lies within the seven days before `now`, so a zero here shows that the unknown word
  // ended the matter before the date counted.
  EXPECT_EQ(lf.nostatus7, 0u);
  EXPECT_EQ(lf.unwanted, 1u);  // the known word meets the date window
  EXPECT_EQ(lf.succ + lf.corrupt, 0u);
  EXPECT_EQ(op->hash[ITEM_FILE]->n, 0u);
  EXPECT_EQ(lf.to, 0u);
}

TEST_F(Proc, ExcludedStatusIsUnwantedBeforeTheDateIsChecked) {
  set("STATUSEXCLUDE", "404");
  prepare(dcode(20, 5, 2015, 12, 0));
  // 31 February: a corrupt date, reported only on the wanted line
  read("h - - [31/Feb/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 404 10\n"
       "h - - [31/Feb/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 10\n"
       "h - - [19/May/2015:10:00:00 +0000] \"GET /y HTTP/1.0\" 404 10\n");
  // The first line has both an excluded status and an impossible date, yet counts as unwanted.
  // Only the line with status 200 gets as far as the date check and becomes corrupt.
  EXPECT_EQ(lf.unwanted, 2u);
  EXPECT_EQ(lf.corrupt, 1u);
  // Matching the end of the line together with the reason ties the message to the 200 line; the
  // two 404 lines would read "404 10" there.
  EXPECT_NE(diagnostics.find("200 10\nC:   (Corrupt date or time)"), std::string::npos) << diagnostics;
  EXPECT_EQ(lf.succ + lf.fail, 0u);
  EXPECT_EQ(op->hash[ITEM_FILE]->n, 0u);
  EXPECT_EQ(band(1, 404)->reqs, 0u);
}

TEST_F(Proc, TwelveHourClock) {
  prepare(dcode(20, 5, 2015, 12, 0));
  read("19/05/2015 12:30a /midnight 200\n"
       "19/05/2015 12:30p /noon 200\n"
       "19/05/2015 01:00p /one 200\n"
       "19/05/2015 13:00p /thirteen 200\n",
       "%d/%m/%Y %h:%n%a %r %c");
  // With one request per name, the last success date is that line's own date, which exposes the
  // converted hour: 12:30a becomes 0:30, 12:30p stays 12:30 and 01:00p becomes 13:00.
  EXPECT_EQ(count(ITEM_FILE, "/midnight", SUCCDATE), dcode(19, 5, 2015, 0, 30));
  EXPECT_EQ(count(ITEM_FILE, "/noon", SUCCDATE), dcode(19, 5, 2015, 12, 30));
  EXPECT_EQ(count(ITEM_FILE, "/one", SUCCDATE), dcode(19, 5, 2015, 13, 0));
  EXPECT_EQ(item(ITEM_FILE, "/thirteen"), nullptr);
  EXPECT_EQ(lf.corrupt, 1u);
  EXPECT_NE(diagnostics.find("13:00p /thirteen 200\nC:   (Hour greater than 12)"), std::string::npos)
      << diagnostics;
  EXPECT_EQ(lf.succ, 3u);
}

TEST_F(Proc, OutsideTheWindowTouchesNothing) {
  op->dman.from = dcode(1, 5, 2015, 0, 0);
  op->dman.to = dcode(10, 5, 2015, 0, 0);
  prepare(op->dman.to);
  // One line falls after the window and the other a minute before 1 May, so both edges are tried.
  read("h - u [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 10\n"
       "h - u [30/Apr/2015:23:59:00 +0000] \"GET /x HTTP/1.0\" 404 10\n");
  EXPECT_EQ(lf.unwanted, 2u);
  EXPECT_EQ(lines(), 2u);
  // All ones and zero are the starting values of the earliest and latest date; a rejected line
  // must not move them.
  EXPECT_EQ(lf.from, ~0ULL);
  EXPECT_EQ(lf.to, 0u);
  for (int t = 0; t < ITEM_NUMBER; t++)
    EXPECT_EQ(op->hash[t]->n, 0u) << t;
  EXPECT_EQ(op->dman.first, nullptr);
  EXPECT_EQ(band(1, 200)->reqs + band(1, 404)->reqs, 0u);
}

TEST_F(Proc, RedirectionRaisesOnlyRedirectionCounters) {
  unsigned long long when = dcode(19, 5, 2015, 10, 0);
  prepare(dcode(20, 5, 2015, 12, 0));
  read("h - u [19/May/2015:10:00:00 +0000] \"GET /x.html HTTP/1.0\" 302 5000\n");
  EXPECT_EQ(lf.redir, 1u);
  EXPECT_EQ(lf.redir7, 1u);
  // The 5000 bytes in the line are not added, because bytes are counted for successes alone.
  EXPECT_EQ(lf.bytes, 0.0);
  EXPECT_EQ(lf.to, when);
  for (int t : {ITEM_FILE, ITEM_HOST, ITEM_USER}) {
    const char *name = t == ITEM_FILE ? "/x.html" : t == ITEM_HOST ? "h" : "u";
    EXPECT_EQ(count(t, name, REDIR), 1u);
    // A single line makes the first and last redirection dates equal, while the success date stays
    // 0.
    EXPECT_EQ(count(t, name, REDIRDATE), when);
    EXPECT_EQ(count(t, name, REDIRFIRSTD), when);
    EXPECT_EQ(count(t, name, REQUESTS), 0u);
    EXPECT_EQ(count(t, name, FAIL), 0u);
    EXPECT_EQ(count(t, name, SUCCDATE), 0u);
    EXPECT_EQ(item(t, name)->bytes, 0.0);
  }
  EXPECT_EQ(op->dman.first, nullptr);  // no day bucket
  EXPECT_EQ(band(1, 302)->reqs, 1u);
  EXPECT_EQ(sizereqs(), 0u);
}

TEST_F(Proc, NotModifiedFollows304IsSuccess) {
  struct Case {
    const char *setting;
    unsigned long long succ, redir;
  } cases[] = {{"ON", 1, 0}, {"OFF", 0, 1}};
  for (const Case &c : cases) {
    // New Options drop what SetUp configured, so the defaults must be loaded again. The cache
    // setting is not repeated, which is harmless as the checks below use just the logfile's
    // counters.
    op.reset(new Options());
    defaults(op.get());
    set("304ISSUCCESS", c.setting);
    prepare(dcode(20, 5, 2015, 12, 0));
    read("h - - [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 304 0\n");
    EXPECT_EQ(lf.succ, c.succ) << c.setting;
    EXPECT_EQ(lf.redir, c.redir) << c.setting;
  }
}

TEST_F(Proc, InformationalOnlyInInfoAndTheStatusDistribution) {
  prepare(dcode(20, 5, 2015, 12, 0));
  read("h - u [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 101 50\n");
  EXPECT_EQ(lf.info, 1u);
  EXPECT_EQ(lf.info7, 1u);
  EXPECT_EQ(lines(), 1u);
  EXPECT_EQ(lf.bytes, 0.0);
  EXPECT_EQ(band(1, 101)->reqs, 1u);
  EXPECT_EQ(band(1, 101)->lastdate, dcode(19, 5, 2015, 10, 0));
  EXPECT_EQ(op->dman.first, nullptr);
  // `count` also demands that the name has a block, so /x must be in the table even though none of
  // these counters was raised.
  for (int logical : {REQUESTS, REDIR, FAIL, SUCCDATE})
    EXPECT_EQ(count(ITEM_FILE, "/x", logical), 0u);
  EXPECT_EQ(sizereqs(), 0u);
}

TEST_F(Proc, SuccessFeedsDaysBytesAndSizes) {
  unsigned long long when = dcode(19, 5, 2015, 10, 7);
  prepare(dcode(20, 5, 2015, 12, 0));
  read("h - - [19/May/2015:10:07:00 +0000] \"GET /a.html HTTP/1.0\" 200 2000\n"
       "h - - [19/May/2015:10:07:00 +0000] \"GET /b.gif HTTP/1.0\" 200 100\n");
  EXPECT_EQ(lf.succ, 2u);
  EXPECT_EQ(lf.page, 1u);  // .html is a page by the built-in rules
  EXPECT_EQ(lf.bytes, 2100.0);
  EXPECT_EQ(lf.bytes7, 2100.0);
  ASSERT_NE(op->dman.first, nullptr);
  EXPECT_EQ(op->dman.first->reqs[0], 2u);
  EXPECT_EQ(op->dman.first->pages[0], 1u);
  EXPECT_EQ(op->dman.first->bytes[0], 2100.0);
  // 2000 is above 1024 and not above 10240, so it falls in the 10240 band; 100 sits exactly on a
  // threshold and belongs to that band.
  EXPECT_EQ(band(0, 10240)->reqs, 1u);
  EXPECT_EQ(band(0, 10240)->pages, 1u);
  EXPECT_EQ(band(0, 100)->bytes, 100.0);
  EXPECT_EQ(band(0, 100)->firstdate, when);
  EXPECT_EQ(count(ITEM_HOST, "h", REQUESTS), 2u);
  EXPECT_EQ(count(ITEM_HOST, "h", PAGES), 1u);
  EXPECT_EQ(item(ITEM_HOST, "h")->bytes, 2100.0);
}

TEST_F(Proc, EmptyUserAndUserIncludeRules) {
  set("USERINCLUDE", "alice");
  prepare(dcode(20, 5, 2015, 12, 0));
  read("h - - [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 1\n"
       "h - alice [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 1\n"
       "h - bob [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 1\n");
  // The line without a user is refused along with bob, since an include rule for alice does not
  // match the empty name.
  EXPECT_EQ(lf.unwanted, 2u);
  EXPECT_EQ(lf.succ, 1u);
  EXPECT_EQ(count(ITEM_USER, "alice", REQUESTS), 1u);
  // an include rule that lets the empty name through keeps the blank user
  op.reset(new Options());
  defaults(op.get());
  set("USERINCLUDE", "alice");
  set("USERINCLUDE", "");
  prepare(dcode(20, 5, 2015, 12, 0));
  read("h - - [19/May/2015:10:00:00 +0000] \"GET /x HTTP/1.0\" 200 1\n");
  EXPECT_EQ(lf.succ, 1u);
}

/* A name repeated on the next line, a name met before, an alias target
** met later as a raw name, and the same names while the tables grow:
** each counts once per line, into the block its aliasing decides. */
TEST_F(Proc, RepeatedKnownAndAliasTargetNamesCountOncePerLine) {
  set("FILEALIAS", "/old/*", "/new/$1");
  prepare(dcode(20, 5, 2015, 12, 0));
  std::string text;
  auto line = [&](const std::string &host, const std::string &file, const std::string &agent) {
    text += host + " - - [19/May/2015:10:00:00 +0000] \"GET " + file + " HTTP/1.0\" 200 1 \"-\" \"" +
            agent + "\"\n";
  };
  line("h0", "/old/x", "A");
  line("h0", "/old/x", "A");  // the previous line's names
  line("h1", "/new/x", "B");  // the alias target, now as a raw name
  line("h0", "/old/x", "A");  // known, not the previous line's
  for (int i = 0; i < 300; i++) {  // enough names to grow the tables several times
    std::string f = "/f" + std::to_string(i), h = "h" + std::to_string(i % 7);
    line(h, f, "A");
    line(h, f, i % 2 ? "A" : "B");
    if (i % 10 == 0)
      line("h1", i % 20 ? "/old/x" : "/new/x", "B");
  }
  read(text, "%S %j %u [%d/%M/%Y:%h:%n:%j] \"%j %r %j\" %c %b \"%f\" \"%B\"");
  // Four opening lines, two for each of the 300 numbers, and one more for each tenth number make
  // 634.
  EXPECT_EQ(lf.succ, 4u + 600u + 30u);
  // Both spellings end up here: the four opening lines and the 30 later ones, whether they named
  // /old/x or /new/x.
  EXPECT_EQ(count(ITEM_FILE, "/new/x", REQUESTS), 4u + 30u);
  for (int i = 0; i < 300; i++)
    ASSERT_EQ(count(ITEM_FILE, ("/f" + std::to_string(i)).c_str(), REQUESTS), 2u) << i;
  // One opening line, the second line of the 150 even numbers, and the 30 extra lines carry B.
  EXPECT_EQ(count(ITEM_BROWSER, "B", REQUESTS), 1u + 150u + 30u);
  EXPECT_EQ(count(ITEM_BROWSER, "A", REQUESTS), 3u + 450u);
  // The numbers 1, 8 and so on up to 295 leave remainder 1 when divided by 7; that is 43 numbers
  // with two lines each.
  EXPECT_EQ(count(ITEM_HOST, "h1", REQUESTS), 1u + 30u + 2u * 43u);
  EXPECT_EQ(op->hash[ITEM_FILE]->n, 300u + 2u);  // /old/x raw, /new/x, the /f names
}

/* A size falls in the first band whose threshold is not below it, or in
** the end band past the last threshold; bands out of order are searched
** from the start the same way. */
TEST_F(Proc, EachSizeFallsInTheFirstBandNotBelowIt) {
  struct Case {
    double size, band;  // -1: the end band
  };
  const Case rising[] = {{0, 0},          {1, 10},         {10, 10},
                         {11, 100},       {1023, 1024},    {1024, 1024},
                         {1025, 10240},   {1048576, 1048576}, {1073741823, 1073741824},
                         {1073741824, 1073741824}, {1073741825, -1}, {5e12, -1}};
  // Static because `op` still points at these bands after the test body has returned, until the
  // fixture is destroyed.
  static Arraydata unordered[4];
  const double bounds[] = {100, 10, 1000, -1};
  // Size 5 goes to 100 and not to 10, because 100 comes first in the list; the 10 band therefore
  // stays empty. For 101 the search passes 100 and 10 and stops at 1000.
  const Case mixed[] = {{5, 100}, {50, 100}, {100, 100}, {101, 1000}, {1000, 1000}, {1001, -1}};
  for (bool ordered : {true, false}) {
    op.reset(new Options());
    defaults(op.get());
    if (!ordered) {
      for (int k = 0; k < 4; k++) {
        unordered[k] = {};
        unordered[k].threshold = bounds[k];
        unordered[k].firstdate = ~0ULL;
      }
      op->arraydata[0] = unordered;
    }
    prepare(dcode(20, 5, 2015, 12, 0));
    std::string text;
    std::map<double, unsigned long long> want;
    // The lengths 12 and 6 are written out by hand and must follow the arrays when a case is added
    // or removed.
    for (const Case &c : ordered ? std::vector<Case>(rising, rising + 12)
                                 : std::vector<Case>(mixed, mixed + 6)) {
      // The cast to an integer keeps decimals out of the log line, so 5e12 is written as
      // 5000000000000.
      text += "/x 200 " + std::to_string((unsigned long long)c.size) + "\n";
      want[c.band]++;
    }
    read(text, "%r %c %b");
    Arraydata *a = op->arraydata[0];
    for (;; a++) {
      double key = a->threshold >= -0.5 ? a->threshold : -1;
      // Looking up a band that has no case yields 0, so untouched bands are checked as well. The
      // end band is compared under the key -1 before the loop stops.
      EXPECT_EQ(a->reqs, want[key]) << "band " << key << (ordered ? "" : " (unordered)");
      if (a->threshold < -0.5)
        break;
    }
  }
}

TEST_F(Proc, WithoutADateNothingGetsAFirstDate) {
  prepare(dcode(20, 5, 2015, 12, 0));
  read("/x 200 10\n/x 404 10\n", "%r %c %b");
  EXPECT_EQ(lf.succ, 1u);
  EXPECT_EQ(lf.fail, 1u);
  EXPECT_EQ(lf.from, ~0ULL);
  // Both lines carry 10 bytes, but the failed one does not enter the size bands.
  EXPECT_EQ(band(0, 10)->reqs, 1u);
  EXPECT_EQ(band(0, 10)->firstdate, ~0ULL);
  EXPECT_EQ(band(1, 404)->firstdate, ~0ULL);
  // Without a date, an item's first date reads 0, while a band's stays at all ones.
  EXPECT_EQ(count(ITEM_FILE, "/x", SUCCFIRSTD), 0u);
  EXPECT_EQ(count(ITEM_FILE, "/x", FAIL), 1u);
  EXPECT_EQ(op->dman.first, nullptr);
}

static int blocks(const Memman *m) {
  int n = 0;
  for (const Memblock *b = m->first_block; b != nullptr; b = b->next)
    n++;
  return n;
}

// Repeated, blank, aliased and rejected values must not pile up in the
// value pools: each line's values are given back once counted.
TEST_F(Proc, ValuesOfCountedLinesAreGivenBack) {
  set("FILEALIAS", "/long/*", "/l/$1");
  set("HOSTEXCLUDE", "bad.example");
  for (int level = 0; level <= 3; level++) {
    // The settings and their tables carry over from one level to the next; just the memory level
    // changes, and the logfile's counts start again with each read.
    op->lowmem[ITEM_FILE] = op->lowmem[ITEM_HOST] = (unsigned char)level;
    prepare(dcode(20, 5, 2015, 12, 0));
    std::string name(150, 'n'), text;
    for (int i = 0; i < 3000; i++)
      text += std::string(i % 3 == 2 ? "bad.example" : "h" + std::to_string(i % 2)) + " - - " +
              "[19/May/2015:10:00:00 +0000] \"GET /long/" + name + std::to_string((i / 2) % 2) +
              " HTTP/1.0\" 200 1\n";
    int before[ITEM_NUMBER];
    // The pools are global and may already hold blocks, so growth is measured from here. One extra
    // block is tolerated; keeping 3000 long names would show up as more.
    for (int t = 0; t < ITEM_NUMBER; t++)
      before[t] = blocks(&mm[t]);
    int abefore = blocks(&amemman);
    read(text);
    EXPECT_EQ(lines(), 3000u);
    EXPECT_EQ(lf.unwanted, 1000u);
    for (int t = 0; t < ITEM_NUMBER; t++)
      EXPECT_LE(blocks(&mm[t]), before[t] + 1) << "item " << t << " level " << level;
    EXPECT_LE(blocks(&amemman), abefore + 1) << "level " << level;
  }
}

TEST_F(Proc, FilePrefixWithTheVirtualHost) {
  prepare(dcode(20, 5, 2015, 12, 0));
  read("www.a.example /x 200\n- /y 200\n", "%v %r %c", "http://%v");
  EXPECT_EQ(lf.succ, 1u);
  EXPECT_EQ(lf.corrupt, 1u);
  EXPECT_NE(diagnostics.find("(%v in file prefix but no VHOST in line)"), std::string::npos)
      << diagnostics;
  // The host replaces %v and the file name follows the prefix. The line with "-" as its host has
  // nothing to insert, so it is corrupt and leaves no name behind.
  EXPECT_EQ(count(ITEM_FILE, "http://www.a.example/x", REQUESTS), 1u);
  EXPECT_EQ(op->hash[ITEM_FILE]->n, 1u);
}

// Per-name request counts of one item table (names with a block of their own).
std::map<std::string, unsigned long long> requests(Options *op, int t) {
  std::map<std::string, unsigned long long> m;
  Hashtable *h = op->hash[t];
  hashchains(h);
  unsigned char idx = op->datacols[t][REQUESTS];
  for (unsigned long long b = 0; b < h->size; b++)
    for (Hashentry *e = h->buckets[b]; e != nullptr; e = e->next)
      if (e->own != nullptr && e->own != blank_entry && e->own != unwanted_entry &&
          e->own->data[idx] > 0)
        m[e->name] = e->own->data[idx];
  return m;
}

TEST_F(Proc, SampleLogEveryLineCountedOnceAtEachMemoryLevel) {
  const char *sample = "/work/shared/bench/apache_sample.log";
  std::map<std::string, unsigned long long> files[3], hosts[3];
  Logfile first = {};
  for (int level = 0; level <= 3; level++) {
    op.reset(new Options());
    defaults(op.get());
    std::string l = std::to_string(level);
    set("FILELOWMEM", l.c_str());
    set("HOSTLOWMEM", l.c_str());
    set("FILEEXCLUDE", "*.gif");
    set("FILEALIAS", "/blog/*", "/b/$1");
    set("STATUSEXCLUDE", "403");
    op->dman.to = dcode(19, 5, 2015, 12, 0);  // cuts off some lines
    prepare(op->dman.to);
    readfile(sample, "COMBINED");
    // The sample has 10000 lines, and each must land in exactly one outcome whatever the memory
    // level.
    EXPECT_EQ(lines(), 10000u) << "level " << level;
    if (level == 0) {
      // Level 0 is the reference: the checks below first make sure that each kind of outcome
      // occurs, so the later comparisons are not between zeros.
      first = lf;
      EXPECT_GT(lf.succ, 0u);
      EXPECT_GT(lf.redir, 0u);
      EXPECT_GT(lf.fail, 0u);
      EXPECT_GT(lf.unwanted, 0u);
      EXPECT_GT(lf.page, 0u);
    } else {
      EXPECT_EQ(lf.succ, first.succ) << "level " << level;
      EXPECT_EQ(lf.redir, first.redir) << "level " << level;
      EXPECT_EQ(lf.fail, first.fail) << "level " << level;
      EXPECT_EQ(lf.unwanted, first.unwanted) << "level " << level;
      EXPECT_EQ(lf.page, first.page) << "level " << level;
      EXPECT_EQ(lf.bytes, first.bytes) << "level " << level;
    }
    if (level < 3) {
      files[level] = requests(op.get(), ITEM_FILE);
      hosts[level] = requests(op.get(), ITEM_HOST);
      // `count` is used for the raw name because indexing the map would insert it and spoil the
      // later comparison of the maps.
      EXPECT_EQ(files[level].count("/blog/geekery/ssl-latency.html"), 0u);
      EXPECT_GT(files[level]["/b/geekery/ssl-latency.html"], 0u);
    } else {
      EXPECT_EQ(op->hash[ITEM_FILE]->n, 0u);  // nothing kept at LOWMEM 3
      EXPECT_EQ(op->hash[ITEM_HOST]->n, 0u);
    }
  }
  EXPECT_FALSE(files[0].empty());
  EXPECT_EQ(files[1], files[0]);
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(hosts[1], hosts[0]);
  EXPECT_EQ(hosts[2], hosts[0]);
  unsigned long long total = 0;
  for (auto &kv : files[0])
    total += kv.second;
  // Aliases merge names and exclusions remove whole lines, so the requests summed over the files
  // must still equal the successes.
  EXPECT_EQ(total, first.succ);  // every success has a file
}

}  // namespace
