// Unit tests of cache files: the field parser, band and item merging by LOWMEM level, reading every type with its corrupt-line rules, and writing back what was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/hashint.h"
#include "cache/cache.h"
#include "config/config.h"
#include "tests/unit/warncapture.h"

namespace {

// Counters held for the cache: the ten cached kinds, numbered in order.
const int heldkinds[CACHECOUNTERS] = {REQUESTS, PAGES, REDIR, FAIL, SUCCDATE,
                                      REDIRDATE, FAILDATE, SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD};

void cacheplan(Options *op) {
  for (int t = 0; t < ITEM_NUMBER; t++) {
    memset(op->datacols[t], UNSET, DATASETS);
    int n = 0;
    for (int k = 0; k < DATASETS; k++)
      for (int h : heldkinds)
        if (h == k)
          op->datacols[t][k] = (unsigned char)n++;
    op->ndata[t] = (unsigned int)n;
    const unsigned char *m = op->datacols[t];
    unsigned char succ[] = {m[REQUESTS], SCORE_REQS, m[PAGES], SCORE_PAGES, m[SUCCDATE], SCORE_LASTD,
                            m[SUCCFIRSTD], SCORE_FIRSTD, SCOREPROG_END};
    unsigned char fail[] = {m[FAIL], SCORE_REQS, m[FAILDATE], SCORE_LASTD, m[FAILFIRSTD], SCORE_FIRSTD,
                            SCOREPROG_END};
    unsigned char redir[] = {m[REDIR], SCORE_REQS, m[REDIRDATE], SCORE_LASTD, m[REDIRFIRSTD],
                             SCORE_FIRSTD, SCOREPROG_END};
    memcpy(op->prog[t][PROG_SUCC], succ, sizeof(succ));
    memcpy(op->prog[t][PROG_FAIL], fail, sizeof(fail));
    memcpy(op->prog[t][PROG_REDIR], redir, sizeof(redir));
  }
}

Arraydata *bandarray(std::initializer_list<double> bounds) {
  Arraydata *a = new Arraydata[bounds.size() + 1]();
  size_t i = 0;
  for (double b : bounds)
    a[i++].threshold = b;
  a[i].threshold = -1;
  for (size_t k = 0; k <= i; k++)
    a[k].firstdate = ULLONG_MAX;
  return a;
}

// Date code of a day of January 2003 at hh:mm.
unsigned long long jan(unsigned int d, unsigned int hh = 0, unsigned int mm = 0) {
  return (unsigned long long)daynumber(d, 0, 2003) * MINS_PER_DAY + hh * 60 + mm;
}
std::string num(unsigned long long v) { return std::to_string(v); }

struct Cache : ::testing::Test {
  Options *op = nullptr;
  std::string dir;
  Logfile lf = {};

  void SetUp() override {
    if (block_start == nullptr)
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
    char tmpl[] = "/tmp/cachetestXXXXXX";
    dir = mkdtemp(tmpl);
    reset();
  }
  // A fresh run: empty tables, days and bands, the counters of a cache.
  void reset() {
    initmm(&xmemman, 8);
    for (int i = 0; i < ITEM_NUMBER; i++)
      initmm(&mm[i], 1);
    op = new Options();
    for (int t = 0; t < ITEM_NUMBER; t++)
      op->hash[t] = newhashtable(8);
    cacheplan(op);
    op->arraydata[0] = bandarray({0, 10, 100, 1024, 10240, 102400, 1048576, 10485760, 104857600,
                                  1073741824});
    op->arraydata[1] = bandarray({100, 199, 200, 299, 304, 399, 404, 499, 599});
    op->arraydata[2] = bandarray({0, 10, 100, 1000, 600000});
    dmanempty(&op->dman);
    // A run long after the cached dates: no last-seven-days overlap.
    op->dman.last7to = (unsigned long long)daynumber(1, 0, 2030) * MINS_PER_DAY;
    op->dman.last7from = op->dman.last7to - MINS_PER_WEEK;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
      ADD_FAILURE() << cmd;
  }

  std::string file(const std::string &name, const std::string &text) {
    std::string p = dir + "/" + name;
    FILE *f = fopen(p.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return p;
  }
  // Read `text` as a cache file and close it as the driver does; returns
  // the warnings given.
  std::string readtext(const std::string &text, const char *name = "in.cache") {
    std::string p = file(name, text);
    Warncapture w;
    lf = {};
    lf.name = xstrdup(p.c_str());
    lf.pvpos = -1;
    EXPECT_TRUE(my_lfopen(&lf, "cache file"));
    readcache(&lf, op, 288);
    Logfile copy = lf;
    my_lfclose(&lf, &lf, nullptr, "cache file", &op->dman.firsttime, &op->dman.lasttime, &op->totals);
    lf = copy;  // the file's own counters, for the checks
    return w.text();
  }
  // Write the cache from the tables; returns its text.
  std::string writetext(const char *name = "out.cache") {
    std::string p = dir + "/" + name;
    outputcache(p.c_str(), op, 288);
    FILE *f = fopen(p.c_str(), "rb");
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
      s.append(buf, n);
    fclose(f);
    return s;
  }
  // The entry of `name` among items of `type`, or null.
  Hashentry *item(int type, const char *name) {
    Hashtable *t = op->hash[type];
    hashchains(t);
    for (Hashentry *e = t->buckets[hashbucket(name, t->size)]; e != nullptr; e = e->next)
      if (strcmp(e->name, name) == 0)
        return e;
    return nullptr;
  }
  unsigned long long counter(Hashentry *e, int type, int kind) {
    return e->own->data[op->datacols[type][kind]];
  }
  const Daysdata *day(unsigned int n) {
    const Daysdata *d = op->dman.first;
    for (unsigned int k = op->dman.firstdate; d != nullptr && k < n; k++)
      d = d->next;
    return d;
  }
};

const std::string header = "CACHE type 5 produced by tallix 6.0.12. Do not modify or delete!\n";
const std::string nodates = "D\t0\t18446744073709551615\n";
const std::string zeros = "T\t0\t0\t0\t0\t0\t0\t0\n";

// An item line of type 5 with the given name, requests 1 and time `t`.
std::string hostline(const std::string &name, unsigned long long t) {
  return "5\t1\t0\t0\t0\t" + num(t) + "\t0\t0\t" + num(t) + "\t0\t0\t10\t" + name + "\n";
}

TEST_F(Cache, ParseFieldsAndRefuseEveryMalformedLine) {
  struct Case {
    const char *line;
    bool ok;
    const char *name = "name";
  } cases[] = {
      {"3\t1\t2\t7.5\tname", true},
      {"3\t\t\t1\t2\t7\tname", true},        // runs of tabs are one separator
      {"3\t1\t2\t7\tna\tme", true, "na\tme"},  // the name is the rest of the line
      {"3\t1\t2\t7\t\tname", true, "\tname"},  // even a tab at its start
      {"6\t1\t2\t7\tname", false},           // index at the limit
      {"3\t1\tx2\t7\tname", false},          // letters in a counter
      {"3\t1\t2x\t7\tname", false},          // letters after the digits
      {"3\t1\t2\tname", false},              // the bytes missing
      {"3\t1\t2\t7", false},                 // the name missing
      {"3\t1\t2\t7\t", true, ""},            // an empty name, as written for one
      {"3\t1\t99999999999999999999\t7\tn", false},  // above 64 bits
      {"3\t1\t-2\t7\tname", false},
      {"3\t1\t2\t1e5\tname", false},
  };
  for (const Case &c : cases) {
    Warncapture w;
    unsigned long long idx = 0, cnt[2] = {};
    double b = 0;
    initmm(&mm[3], 1);
    bool ok = parsecacheline(c.line, c.line, &idx, 6, 2, cnt, &b, &mm[3]);
    EXPECT_EQ(ok, c.ok) << c.line;
    if (ok) {
      EXPECT_EQ(idx, 3u);
      EXPECT_EQ(cnt[0], 1u);
      EXPECT_EQ(cnt[1], 2u);
      EXPECT_EQ(std::string(mm[3].curr_pos), c.name);
    } else {
      EXPECT_EQ(w.text(), std::string("tallix: Warning F: Ignoring corrupt line in cache file looking like\n  ") +
                              c.line + "\n  (For help on all errors and warnings, see docs/errors.html)\n")
          << c.line;
    }
  }
  // Without a name, a field left over is corrupt; trailing tabs are not.
  unsigned long long idx, cnt[1];
  Warncapture w;
  EXPECT_TRUE(parsecacheline("5\t7\t", "5\t7\t", &idx, 288, 1, cnt, nullptr, nullptr));
  EXPECT_FALSE(parsecacheline("5\t7\t8", "5\t7\t8", &idx, 288, 1, cnt, nullptr, nullptr));
  // The shown copy is cut to 76 characters.
  std::string longer = "5\t" + std::string(100, 'y');
  EXPECT_FALSE(parsecacheline(longer.c_str(), longer.c_str(), &idx, 288, 1, cnt, nullptr, nullptr));
  EXPECT_NE(w.text().find(longer.substr(0, 76) + "\n"), std::string::npos);
  EXPECT_EQ(w.text().find(longer.substr(0, 77)), std::string::npos);
}

TEST_F(Cache, ArrayscoreFindsTheBandAndMovesItsTimes) {
  Arraydata *a = op->arraydata[2];  // bounds 0 10 100 1000 600000, then the end band
  arrayscore(a, 2, 1, 1, 0, 500, 10, 30, 5);
  arrayscore(a, 1, 0, 0, 0, 200, 11, 1, 0);
  arrayscore(a, 1, 0, 0, 0, 0, 600001, 1, 0);
  arrayscore(a, 3, 0, 0, 0, 900, 600001, 1, 0);
  EXPECT_EQ(a[1].reqs, 2u);
  EXPECT_EQ(a[1].reqs7, 1u);
  EXPECT_EQ(a[1].pages, 1u);
  EXPECT_EQ(a[1].bytes, 30);
  EXPECT_EQ(a[1].bytes7, 5);
  EXPECT_EQ(a[2].reqs, 1u);
  EXPECT_EQ(a[5].reqs, 4u);
  EXPECT_EQ(a[5].lastdate, 900u);
  EXPECT_EQ(a[5].firstdate, 900u);  // a time of 0 is no time
  EXPECT_EQ(a[1].firstdate, 500u);
}

// A cache of every kind of line, in the order and form it is written.
std::string fullcache() {
  unsigned long long first = jan(1, 0, 2), last = jan(2, 0, 53);
  return header + "T\t1\t2\t30\t12\t4\t5\t123456\n" + "D\t" + num(first) + "\t" + num(last) + "\n" +
         num(daynumber(1, 0, 2003)) + "\t0\t3\t1\t300\n" +
         num(daynumber(1, 0, 2003)) + "\t287\t2\t2\t200\n" +
         num(daynumber(2, 0, 2003)) + "\t10\t25\t9\t122956\n" +
         "0\t3\t0\t0\t0\t" + num(jan(1, 5)) + "\t0\t0\t" + num(jan(1, 1)) + "\t0\t0\t900\tvh.example.com\n" +
         "1\t10\t2\t0\t1\t" + num(jan(2, 0, 50)) + "\t0\t" + num(jan(1, 9)) + "\t" + num(jan(1, 0, 2)) +
         "\t0\t" + num(jan(1, 9)) + "\t23456\t/a\tb.html\n" +
         "1\t20\t10\t4\t4\t" + num(jan(2)) + "\t" + num(jan(1, 3)) + "\t" + num(jan(1, 4)) + "\t" +
         num(jan(1, 6)) + "\t" + num(jan(1, 2)) + "\t" + num(jan(1, 1)) + "\t100000\t/index.html\n" +
         "5\t30\t12\t4\t5\t" + num(last) + "\t" + num(jan(1, 3)) + "\t" + num(jan(1, 4)) + "\t" +
         num(first) + "\t" + num(jan(1, 2)) + "\t" + num(jan(1, 1)) + "\t123456\t10.0.0.1\n" +
         "z\t3\t5\t2\t" + num(jan(1, 3)) + "\t5000\n" + "z\t10\t1\t0\t" + num(jan(1, 4)) + "\t2000000000\n" +
         "c\t200\t30\t" + num(last) + "\n" + "c\t404\t5\t" + num(jan(1, 4)) + "\n" +
         "P\t10\t3\t1\t" + num(jan(1, 5)) + "\t300\n" + "P\t600001\t1\t0\t" + num(jan(1, 6)) + "\t50\n";
}

TEST_F(Cache, ReadEveryKindOfLine) {
  EXPECT_EQ(readtext(fullcache()), "");
  EXPECT_EQ(lf.nostatus, 1u);
  EXPECT_EQ(lf.info, 2u);
  EXPECT_EQ(lf.succ, 30u);
  EXPECT_EQ(lf.page, 12u);
  EXPECT_EQ(lf.redir, 4u);
  EXPECT_EQ(lf.fail, 5u);
  EXPECT_EQ(lf.bytes, 123456);
  EXPECT_EQ(lf.from, jan(1, 0, 2));
  EXPECT_EQ(lf.to, jan(2, 0, 53));
  // Day lines: slots 0 and 287 of the first day, 10 of the second.
  const Daysdata *d1 = day(daynumber(1, 0, 2003)), *d2 = day(daynumber(2, 0, 2003));
  ASSERT_NE(d1, nullptr);
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d1->reqs[0], 3u);
  EXPECT_EQ(d1->pages[0], 1u);
  EXPECT_EQ(d1->bytes[0], 300);
  EXPECT_EQ(d1->reqs[287], 2u);
  EXPECT_EQ(d2->reqs[10], 25u);
  EXPECT_EQ(d2->bytes[10], 122956);
  // Items, with a tab kept inside a name.
  Hashentry *e = item(ITEM_FILE, "/index.html");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(counter(e, ITEM_FILE, REQUESTS), 20u);
  EXPECT_EQ(counter(e, ITEM_FILE, PAGES), 10u);
  EXPECT_EQ(counter(e, ITEM_FILE, REDIR), 4u);
  EXPECT_EQ(counter(e, ITEM_FILE, FAIL), 4u);
  EXPECT_EQ(counter(e, ITEM_FILE, SUCCDATE), jan(2));
  EXPECT_EQ(counter(e, ITEM_FILE, FAILFIRSTD), jan(1, 1));
  EXPECT_EQ(e->own->bytes, 100000);
  EXPECT_EQ(e->own->bytes7, 0);
  ASSERT_NE(item(ITEM_FILE, "/a\tb.html"), nullptr);
  ASSERT_NE(item(ITEM_HOST, "10.0.0.1"), nullptr);
  ASSERT_NE(item(ITEM_VHOST, "vh.example.com"), nullptr);
  // Bands: the end band of the sizes by its index, the unbounded
  // processing-time band by its value.
  EXPECT_EQ(op->arraydata[0][3].reqs, 5u);
  EXPECT_EQ(op->arraydata[0][10].reqs, 1u);
  EXPECT_EQ(op->arraydata[0][0].reqs, 0u);
  EXPECT_EQ(op->arraydata[0][10].bytes, 2000000000);
  EXPECT_EQ(op->arraydata[1][2].reqs, 30u);
  EXPECT_EQ(op->arraydata[1][6].reqs, 5u);
  EXPECT_EQ(op->arraydata[2][1].reqs, 3u);
  EXPECT_EQ(op->arraydata[2][5].reqs, 1u);
  EXPECT_EQ(op->arraydata[2][5].lastdate, jan(1, 6));
}

// The lines of a text, sorted.
std::vector<std::string> sortedlines(const std::string &text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    v.push_back(l);
  std::sort(v.begin(), v.end());
  return v;
}

// What is read is written back line for line, and that file read back is
// written again byte for byte: the item order depends on the names alone.
TEST_F(Cache, WhatIsReadIsWrittenBackTheSame) {
  readtext(fullcache());
  std::string once = writetext();
  EXPECT_EQ(sortedlines(once), sortedlines(fullcache()));
  EXPECT_EQ(once.substr(0, once.find("\n0\t")), fullcache().substr(0, fullcache().find("\n0\t")));
  reset();
  readtext(once, "again");
  EXPECT_EQ(writetext("twice"), once);
}

// Counters at every digit-count boundary, up to the largest (bytes up to
// what a double holds exactly), and enough items to fill the write buffer
// several times over, come back as read.
TEST_F(Cache, CountersAndManyItemsWrittenBackAsRead) {
  std::string text = header + zeros + nodates;
  const unsigned long long values[] = {1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 99999, 100000,
                                       1000001, 9999999, 10000000, 12345678, 99999999, 100000000,
                                       4294967295ULL, 4294967296ULL, 99999999999ULL,
                                       10000000000000000000ULL, 18446744073709551615ULL};
  int k = 0;
  for (unsigned long long v : values)
    text += "1\t" + num(v) + "\t" + num(v) + "\t0\t0\t" + num(v) + "\t0\t0\t" + num(v) +
            "\t0\t0\t" + num(v % 9007199254740992ULL) + "\t/v" + std::to_string(k++) + "\n";
  for (int i = 0; i < 3000; i++)  // about 200 KB of item lines
    text += hostline("host-" + std::to_string(i) + std::string(40, 'x') + ".example", 1000 + i);
  readtext(text);
  std::string once = writetext();
  EXPECT_EQ(sortedlines(once), sortedlines(text));
}

// Items are written by name hash, and names of equal hashes by name,
// whether the table still has its index or has built its chains: from a
// small table, from one big enough for the radix sort, and from 512 names
// on one hash, whose index goes over to seeded keys. "AJ" and "@S" hash
// alike (9 * 65 + 74 == 9 * 64 + 83), and so does any text with either in
// the same place.
TEST_F(Cache, ItemsInHashOrderAndEqualHashesByName) {
  std::vector<std::string> many;
  for (int bits = 0; bits < 512; bits++) {
    std::string name = "h";
    for (int k = 0; k < 9; k++)
      name += (bits >> k) & 1 ? "AJ" : "@S";
    many.push_back(name);
  }
  for (int pairs : {3, 400, 0}) {
    std::string written[2];
    for (bool chains : {false, true}) {
      reset();
      op->hash[ITEM_HOST] = newitemtable(8);  // as the run makes them
      std::string text = header + zeros + nodates;
      if (pairs == 0)
        for (const std::string &name : many)
          text += hostline(name, 1000);
      for (int i = pairs - 1; i >= 0; i--)
        for (const char *tail : {"AJ", "@S"})
          text += hostline("h" + std::to_string(i * 7919) + tail, 1000);
      readtext(text);
      ASSERT_NE(op->hash[ITEM_HOST]->index, nullptr);
      EXPECT_EQ(op->hash[ITEM_HOST]->seeded, pairs == 0);  // 512 names on one hash
      if (chains)
        hashchains(op->hash[ITEM_HOST]);
      std::string name = std::to_string(pairs) + (chains ? "chains.cache" : "index.cache");
      written[chains] = writetext(name.c_str());
      std::istringstream in(written[chains]);
      std::vector<std::pair<unsigned long long, std::string>> got;
      for (std::string l; std::getline(in, l);)
        if (l.rfind("5\t", 0) == 0) {
          std::string name = l.substr(l.rfind('\t') + 1);
          got.push_back({namehash(name.c_str()), name});
        }
      ASSERT_EQ(got.size(), pairs == 0 ? many.size() : 2u * pairs);
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << pairs << " " << chains;
      for (size_t i = 0; pairs > 0 && i + 1 < got.size(); i += 2)  // each pair lies together
        EXPECT_EQ(got[i].first, got[i + 1].first) << got[i].second;
    }
    EXPECT_EQ(written[0], written[1]) << pairs;
  }
}

// Names that share a long beginning have hashes that differ only in their
// low bits, below what the radix passes sort on: they still come in the
// order of their full hashes.
TEST_F(Cache, ItemsWhoseHashesDifferInTheLowBitsInHashOrder) {
  op->hash[ITEM_HOST] = newitemtable(8);
  std::string text = header + zeros + nodates;
  for (int i = 0; i < 900; i++)
    text += hostline("a-long-common-beginning.example/" + std::string(1, (char)('!' + i % 90)) +
                         std::string(1, (char)('!' + i / 90)),
                     1000);
  readtext(text);
  std::istringstream in(writetext());
  std::vector<std::pair<unsigned long long, std::string>> got;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("5\t", 0) == 0) {
      std::string name = l.substr(l.rfind('\t') + 1);
      got.push_back({namehash(name.c_str()), name});
    }
  ASSERT_EQ(got.size(), 900u);
  ASSERT_GT(got.front().first >> 40, 0u);  // hashes wider than the radix passes
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

// A cache read back hands the growing index its names in the file's order,
// which must not be the order of their positions: they would crowd into
// the first slots and the index would go over to seeded keys. So the
// written file, read into a fresh table, leaves every entry near its
// position, and writes back the same.
TEST_F(Cache, ReadingBackLeavesTheIndexUncrowded) {
  op->hash[ITEM_HOST] = newitemtable(8);
  std::string text = header + zeros + nodates;
  unsigned int x = 1;
  for (int i = 0; i < 20000; i++) {
    x = x * 1103515245u + 12345u;
    text += hostline("host" + std::to_string(x) + ".example", 1000);
  }
  readtext(text);
  std::string written = writetext("first.cache");
  reset();
  op->hash[ITEM_HOST] = newitemtable(8);
  readtext(written, "again");
  const Hashtable *t = op->hash[ITEM_HOST];
  ASSERT_NE(t->index, nullptr);
  EXPECT_FALSE(t->seeded);
  EXPECT_LT(indexfarthest(t), 64u);
  EXPECT_EQ(writetext("second.cache"), written);
}

// Byte counts read as strtod reads them, whole numbers short and long
// (past what 64 bits hold), with fractions and leading zeros.
TEST_F(Cache, ByteCountsReadAsStrtodReadsThem) {
  const char *amounts[] = {"0", "7", "00012", "999999999999999", "1000000000000000",
                           "9007199254740993", "18446744073709551617", "123456789012345678901234",
                           "12.5", "3.", "0.0001"};
  std::string text = header + zeros + nodates;
  for (size_t i = 0; i < sizeof(amounts) / sizeof(*amounts); i++)
    text += "1\t1\t0\t0\t0\t5\t0\t0\t5\t0\t0\t" + std::string(amounts[i]) + "\t/b" +
            std::to_string(i) + "\n";
  EXPECT_EQ(readtext(text), "");
  for (size_t i = 0; i < sizeof(amounts) / sizeof(*amounts); i++) {
    Hashentry *e = item(ITEM_FILE, ("/b" + std::to_string(i)).c_str());
    ASSERT_NE(e, nullptr) << amounts[i];
    EXPECT_EQ(e->own->bytes, strtod(amounts[i], nullptr)) << amounts[i];
  }
}

TEST_F(Cache, TwoCachesMergeCounterByCounter) {
  readtext(header + zeros + nodates + "1\t2\t1\t1\t0\t500\t400\t0\t300\t350\t0\t10\t/x\n");
  readtext(header + zeros + nodates + "1\t3\t0\t0\t1\t200\t0\t900\t100\t0\t800\t5\t/x\n", "two");
  Hashentry *e = item(ITEM_FILE, "/x");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(counter(e, ITEM_FILE, REQUESTS), 5u);
  EXPECT_EQ(counter(e, ITEM_FILE, PAGES), 1u);
  EXPECT_EQ(counter(e, ITEM_FILE, REDIR), 1u);
  EXPECT_EQ(counter(e, ITEM_FILE, FAIL), 1u);
  EXPECT_EQ(counter(e, ITEM_FILE, SUCCDATE), 500u);      // the later
  EXPECT_EQ(counter(e, ITEM_FILE, SUCCFIRSTD), 100u);    // the earlier
  EXPECT_EQ(counter(e, ITEM_FILE, REDIRFIRSTD), 350u);   // the earlier non-zero
  EXPECT_EQ(counter(e, ITEM_FILE, FAILDATE), 900u);
  EXPECT_EQ(counter(e, ITEM_FILE, FAILFIRSTD), 800u);
  EXPECT_EQ(e->own->bytes, 15);
}

// Each bad line is skipped with its warning; the good lines around it count.
TEST_F(Cache, BadLinesAreSkippedAndTheRestCounts) {
  unsigned long long first = jan(1), last = jan(3);
  std::string dline = "D\t" + num(first) + "\t" + num(last) + "\n";
  std::string d1 = num(daynumber(1, 0, 2003)), d4 = num(daynumber(4, 0, 2003));
  struct Case {
    std::string line;
    const char *warning;
  } cases[] = {
      {"5\t1\t0\tq\t0\t0\t0\t0\t0\t0\t0\t10\tletters\n", "Ignoring corrupt line in cache file looking like"},
      {"5\t1\t0\t0\t0\t0\t0\t0\t0\t10\tshort\n", "Ignoring corrupt line in cache file looking like"},
      {"8\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t10\ttype\n", "Ignoring corrupt line in cache file looking like"},
      {"5\t" + std::string(CACHEBLOCK - 1, '1') + "\n", "Ignoring long line in cache file starting\n  5\t111"},
      {"5\t" + std::string(40000, '2') + "\n", "Ignoring long line in cache file starting\n  5\t222"},
      {d1 + "\tx\t1\t1\t1\n", "Ignoring corrupt line in cache file looking like"},
      {d1 + "\t288\t1\t1\t1\n", "Ignoring corrupt line in cache file looking like"},
      {d1 + "1\n", "Ignoring corrupt line in cache file looking like"},
      {d4 + "\t0\t1\t1\t1\n", "Ignoring line in cache file with out-of-range dates looking like"},
      {num(daynumber(31, 11, 2002)) + "\t286\t1\t1\t1\n",
       "Ignoring line in cache file with out-of-range dates looking like"},
      {"z\t11\t1\t0\t0\t5\n", "Ignoring corrupt line in cache file looking like"},
      {"c\t600\t1\t0\n", "Ignoring corrupt line in cache file looking like"},
      {"P\t600002\t1\t0\t0\t5\n", "Ignoring corrupt line in cache file looking like"},
      {"X\t1\n", "Ignoring corrupt line in cache file looking like"},
      {std::string("5\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t10\tnul") + '\0' + "byte\n",
       "Ignoring corrupt line in cache file looking like"},
  };
  for (const Case &c : cases) {
    reset();
    std::string text = header + zeros + dline + hostline("before", first + 5) + c.line +
                       d1 + "\t287\t1\t1\t1\n" + hostline("after", first + 6);
    std::string w = readtext(text);
    EXPECT_NE(w.find(c.warning), std::string::npos) << c.line.substr(0, 40) << "\n" << w;
    EXPECT_EQ(w.find("Warning F", w.find("Warning F") + 1), std::string::npos) << w;  // one warning
    EXPECT_NE(item(ITEM_HOST, "before"), nullptr) << c.line.substr(0, 40);
    EXPECT_NE(item(ITEM_HOST, "after"), nullptr) << c.line.substr(0, 40);
    ASSERT_NE(day(daynumber(1, 0, 2003)), nullptr);
    EXPECT_EQ(day(daynumber(1, 0, 2003))->reqs[287], 1u);
  }
}

// A line as long as the reader's block holds is an item like any other:
// the writer writes names of any length, so a cache must read them back.
TEST_F(Cache, LongestLineThatFitsTheBlockIsRead) {
  for (size_t len : {(size_t)2100, (size_t)BLOCKSIZE - 1, (size_t)BLOCKSIZE + 200, (size_t)CACHEBLOCK - 1}) {
    reset();
    std::string prefix = hostline("", 5);
    prefix.pop_back();  // its line end
    std::string name = "long" + std::string(len - prefix.size() - 4, 'n');
    std::string line = hostline(name, 5);
    ASSERT_EQ(line.size(), len + 1);  // the line and its end
    std::string w = readtext(header + zeros + nodates + hostline("before", 5) + line + hostline("after", 5));
    EXPECT_EQ(w.find("Warning"), std::string::npos) << len << "\n" << w.substr(0, 300);
    EXPECT_NE(item(ITEM_HOST, name.c_str()), nullptr) << len;
    EXPECT_NE(item(ITEM_HOST, "before"), nullptr) << len;
    EXPECT_NE(item(ITEM_HOST, "after"), nullptr) << len;
  }
}

TEST_F(Cache, FilesIgnoredWhole) {
  struct Case {
    std::string text;
    const char *warning;
  } cases[] = {
      {"", "is not an tallix cache file: ignoring it"},
      {"a logfile line\n" + zeros, "is not an tallix cache file: ignoring it"},
      {"CACHE type 5 produced by tallis 6\n" + zeros, "is not an tallix cache file: ignoring it"},
      {"CACHE type 0 produced by tallix 6\n" + zeros, "is not an tallix cache file: ignoring it"},
      {"CACHE type 6 produced by tallix 7\n" + zeros,
       "Can't understand cache file %s written by a later version of tallix: ignoring it"},
      {header + "T\t1\t2\t3\t4\t5\t6\n" + nodates, "Cache file %s is corrupt: ignoring it"},
      {header + "T\t1\t2\t3\t4\t5\t6\t7\t8\n" + nodates, "Cache file %s is corrupt: ignoring it"},
      {header + "T\t1\t2\tx\t4\t5\t6\t7\n" + nodates, "Cache file %s is corrupt: ignoring it"},
      {header + "T\t1\t2\t3\t4\t5\t6\t7\t\n" + nodates, "Cache file %s is corrupt: ignoring it"},
      {header + zeros + "D\t5\t4\n", "Cache file %s is corrupt: ignoring it"},
      {header + zeros + "D\t4\t5\t\n", "Cache file %s is corrupt: ignoring it"},
      {header + zeros + "D\t5\n", "Cache file %s is corrupt: ignoring it"},
      {header + zeros + hostline("h", 5), "Cache file %s is corrupt: ignoring it"},
  };
  for (const Case &c : cases) {
    reset();
    std::string w = readtext(c.text + hostline("h", jan(1)));
    std::string expect = c.warning;
    size_t at = expect.find("%s");
    if (at != std::string::npos)
      expect.replace(at, 2, lf.name);
    else
      expect = std::string(lf.name) + " " + expect;
    EXPECT_NE(w.find(expect), std::string::npos) << c.text.substr(0, 50) << "\n" << w;
    EXPECT_EQ(item(ITEM_HOST, "h"), nullptr);
    EXPECT_EQ(lf.succ + lf.nostatus, 0u);
  }
}

TEST_F(Cache, EmptyLineEndsTheFileAndCrLfEndsLines) {
  std::string text = header + "T\t0\t0\t3\t0\t0\t0\t0\n" + nodates + hostline("one", jan(1)) + "\n" +
                     hostline("two", jan(1));
  std::string crlf;
  for (char c : text)
    crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  for (const std::string &t : {text, crlf}) {
    reset();
    EXPECT_EQ(readtext(t), "");
    EXPECT_EQ(lf.succ, 3u);
    EXPECT_NE(item(ITEM_HOST, "one"), nullptr);
    EXPECT_EQ(item(ITEM_HOST, "two"), nullptr);
  }
}

TEST_F(Cache, DayLinesInsideTheWindowOnlyAndTimesClamped) {
  op->dman.from = jan(2);
  op->dman.to = jan(2, 23, 59);
  std::string text = header + "T\t0\t0\t6\t0\t0\t0\t60\n" + "D\t" + num(jan(1, 0, 3)) + "\t" +
                     num(jan(3, 12, 2)) + "\n" + num(daynumber(1, 0, 2003)) + "\t0\t1\t0\t10\n" +
                     num(daynumber(2, 0, 2003)) + "\t100\t2\t1\t20\n" +
                     num(daynumber(3, 0, 2003)) + "\t144\t3\t0\t30\n" + hostline("h", jan(1));
  EXPECT_EQ(readtext(text), "");
  EXPECT_EQ(op->dman.firstdate, daynumber(2, 0, 2003));
  EXPECT_EQ(op->dman.lastdate, daynumber(2, 0, 2003));
  EXPECT_EQ(day(daynumber(2, 0, 2003))->reqs[100], 2u);
  EXPECT_EQ(lf.succ, 6u);                  // the totals are taken whole
  EXPECT_NE(item(ITEM_HOST, "h"), nullptr);  // and so are the items
  EXPECT_EQ(lf.from, jan(2, 8, 20));
  EXPECT_EQ(lf.to, jan(2, 8, 20));
}

TEST_F(Cache, SevenDayWindowAndItsWarning) {
  op->dman.last7to = jan(3);
  op->dman.last7from = jan(3) - MINS_PER_WEEK;
  std::string text = header + "T\t0\t0\t5\t2\t0\t0\t50\n" + "D\t" + num(jan(2)) + "\t" + num(jan(2, 1)) +
                     "\n" + num(daynumber(2, 0, 2003)) + "\t0\t5\t2\t50\n";
  std::string w = readtext(text);
  EXPECT_NE(w.find("Warning M: Cache file " + std::string(lf.name) +
                   " doesn't contain last-seven-day statistics; so these may be underestimated"),
            std::string::npos)
      << w;
  EXPECT_EQ(lf.succ7, 5u);
  EXPECT_EQ(lf.page7, 2u);
  EXPECT_EQ(lf.bytes7, 50);
  reset();
  op->dman.last7to = jan(3);
  op->dman.last7from = jan(3) - MINS_PER_WEEK;
  EXPECT_EQ(readtext(header + zeros + nodates), "");  // no dates: no warning
}

TEST_F(Cache, OlderTypesWithoutFirstTimesOrDateLine) {
  std::string item7 = "1\t4\t1\t2\t3\t500\t600\t700\t10\t/old\n";
  std::string w = readtext(std::string("CACHE type 4 produced by tallix 4.0\n") + zeros + nodates + item7);
  EXPECT_NE(w.find("Warning M: Old-style cache file " + std::string(lf.name) +
                   " doesn't contain data on first-request times of items; so these may be "
                   "overestimated"),
            std::string::npos)
      << w;
  Hashentry *e = item(ITEM_FILE, "/old");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(counter(e, ITEM_FILE, SUCCFIRSTD), 500u);
  EXPECT_EQ(counter(e, ITEM_FILE, REDIRFIRSTD), 600u);
  EXPECT_EQ(counter(e, ITEM_FILE, FAILFIRSTD), 700u);
  EXPECT_EQ(counter(e, ITEM_FILE, FAIL), 3u);
  // Type 3 has no D line: every day line is in range. Without first-time
  // counters held there is nothing to warn about.
  reset();
  for (int t = 0; t < ITEM_NUMBER; t++)
    op->datacols[t][SUCCFIRSTD] = op->datacols[t][REDIRFIRSTD] = op->datacols[t][FAILFIRSTD] = UNSET;
  w = readtext(std::string("CACHE type 3 produced by tallix 3.0\n") + zeros +
               num(daynumber(9, 0, 2003)) + "\t7\t4\t1\t40\n" + item7);
  EXPECT_EQ(w, "");
  EXPECT_EQ(day(daynumber(9, 0, 2003))->reqs[7], 4u);
  EXPECT_NE(item(ITEM_FILE, "/old"), nullptr);
  // Days off the calendar are refused even so.
  reset();
  w = readtext(std::string("CACHE type 3 produced by tallix 3.0\n") + zeros + "99999999\t7\t4\t1\t40\n");
  EXPECT_NE(w.find("out-of-range dates"), std::string::npos);
  EXPECT_EQ(op->dman.first, nullptr);
}

TEST_F(Cache, HourlyTypesSpreadEachHourOverItsSlots) {
  std::string w = readtext("CACHE type 2 produced by tallix 2.0\n"
                           "2003010122:12:6:1200:24:12:2400:\n"
                           "2003010210:7:0:70:*\n"
                           "2003010212:4:*:\n"      // '*' in any field ends the line
                           "2003010213:4:2:*\n"
                           "2003010211:5:x:\n"
                           "2003130111:5:1:1:\n");
  EXPECT_NE(w.find("Incomplete line in cache file looking like\n  2003010211:5:x:"), std::string::npos) << w;
  EXPECT_NE(w.find("Ignoring corrupt line in cache file looking like\n  2003130111"), std::string::npos) << w;
  // The lines ended by a star are quiet.
  EXPECT_EQ(w.find("2003010212:"), std::string::npos) << w;
  EXPECT_EQ(w.find("2003010213:"), std::string::npos) << w;
  const Daysdata *d = day(daynumber(1, 0, 2003));
  ASSERT_NE(d, nullptr);
  for (int k = 0; k < 12; k++) {
    EXPECT_EQ(d->reqs[264 + k], 1u);
    EXPECT_EQ(d->pages[276 + k], 1u);
    EXPECT_EQ(d->reqs[276 + k], 2u);
    EXPECT_DOUBLE_EQ(d->bytes[276 + k], 200);
  }
  unsigned long long pages22 = 0, sum = 0;
  for (int k = 0; k < 12; k++)
    pages22 += d->pages[264 + k];
  EXPECT_EQ(pages22, 6u);
  for (int s = 0; s < 288; s++)
    sum += day(daynumber(2, 0, 2003))->reqs[s];
  EXPECT_EQ(sum, 7u);  // 7 over twelve slots: 0 or 1 each, nothing lost
  EXPECT_EQ(lf.succ, 12u + 24u + 7u);
  EXPECT_EQ(lf.page, 18u);
  EXPECT_EQ(lf.from, jan(1, 22));
  reset();
  w = readtext("CACHE type 1 produced by tallix 1.0\n2003010123:12:600:\n");
  EXPECT_EQ(w, "");
  EXPECT_EQ(lf.succ, 12u);
  EXPECT_EQ(lf.page, 0u);
  EXPECT_DOUBLE_EQ(day(daynumber(1, 0, 2003))->bytes[287], 50);
}

// An hourly line counts in the last seven days, whole, when the hour's last
// slot (hh:55) does, whatever part of the hour FROM and TO take.
TEST_F(Cache, HourlyTypesCountTheLastSevenDaysByTheHoursLastSlot) {
  struct {
    unsigned long long last7to, to;
    unsigned long long succ7;
  } cases[] = {
      {jan(1, 10, 55), DATECODE_MAX, 12},  // the last slot is the window's end
      {jan(1, 10, 54), DATECODE_MAX, 0},   // and a minute after it
      {jan(1, 10, 30), jan(1, 10, 30), 0},  // TO takes half the hour: its last slot is out
      {jan(3), jan(1, 9), 12},              // TO takes none of the hour: it still counts
  };
  for (const auto &c : cases) {
    reset();
    op->dman.last7to = c.last7to;
    op->dman.last7from = c.last7to - MINS_PER_WEEK;
    op->dman.to = c.to;
    EXPECT_EQ(readtext("CACHE type 1 produced by tallix 1.0\n2003010110:12:120:*\n"), "");
    EXPECT_EQ(lf.succ, 12u);
    EXPECT_EQ(lf.succ7, c.succ7) << c.last7to << " " << c.to;
    EXPECT_DOUBLE_EQ(lf.bytes7, c.succ7 * 10.0);
  }
}

// Include rules and page rules by LOWMEM level: what is kept, what is dropped.
TEST_F(Cache, HashbuildByLowmemLevel) {
  for (int level = 0; level <= 3; level++) {
    reset();
    configinex(&op->wanthead[ITEM_FILE], (char *)"FILEEXCLUDE", (char *)"/no*", nullptr, 1, false,
               false, false);
    configinex(&op->pageinc, (char *)"PAGEINCLUDE", (char *)"*.html", nullptr, 1, true, false, false);
    op->lowmem[ITEM_FILE] = (unsigned char)level;
    readtext(header + zeros + nodates + "1\t2\t1\t0\t0\t9\t0\t0\t9\t0\t0\t10\t/yes.html\n" +
             "1\t2\t1\t0\t0\t9\t0\t0\t9\t0\t0\t10\t/no.html\n" + "1\t2\t1\t0\t0\t9\t0\t0\t9\t0\t0\t10\t/yes.gif\n");
    Hashentry *yes = item(ITEM_FILE, "/yes.html"), *no = item(ITEM_FILE, "/no.html"),
              *gif = item(ITEM_FILE, "/yes.gif");
    if (level == 3) {
      EXPECT_EQ(op->hash[ITEM_FILE]->n, 0u);  // nothing is stored
      continue;
    }
    ASSERT_NE(yes, nullptr) << level;
    EXPECT_EQ(yes->own->ispage, 1) << level;
    EXPECT_EQ(counter(yes, ITEM_FILE, REQUESTS), 2u);
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->own->ispage, 0) << level;
    if (level == 2) {
      EXPECT_EQ(no, nullptr);
    } else if (no != nullptr) {
      EXPECT_EQ(no->own, unwanted_entry) << level;
    }
  }
}

}  // namespace
