// Unit tests of the item hash tables: the per-raw-name cache of aliasing and filtering, growth, sentinels, scoring and unhashing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "analysis/hashint.h"

namespace {

/* Doubles for aliasing, filtering and the page test, driven by small maps,
** counting their calls. */
std::map<std::string, std::string> aliasto;  // raw name -> new name ("" rejects)
std::set<std::string> excluded;
bool emptyincluded = false;
int aliascalls, includecalls, pagecalls;

int fakealias(const char *name, size_t len, Memman *out, Alias *, const char *, unsigned int, bool,
              int, int, int) {
  aliascalls++;
  EXPECT_EQ(len, strlen(name)) << name;
  auto it = aliasto.find(name);
  if (it == aliasto.end())
    return 0;
  if (it->second.empty())
    return -1;
  poolstrdup(out, it->second.c_str());
  return 1;
}

bool fakeincluded(const char *name, int, Include *) {
  includecalls++;
  if (name[0] == '\0')
    return emptyincluded;
  return excluded.count(name) == 0;
}

int fakepageq(const char *name, Include *, int kind) {
  pagecalls++;
  size_t n = strlen(name);
  return kind == ITEM_FILE && n > 0 && name[n - 1] == '/';
}

class HashTest : public ::testing::Test {
 protected:
  Hashtable *table = nullptr;
  Memman names;

  void SetUp() override {
    initmm(&xmemman, 8);
    initmm(&amemman, 8);
    initmm(&names, 1);
    hash_alias = fakealias;
    hash_included = fakeincluded;
    hash_pageq = fakepageq;
    aliasto.clear();
    excluded.clear();
    emptyincluded = false;
    aliascalls = includecalls = pagecalls = 0;
    table = newhashtable(8);
  }
  void TearDown() override {
    hash_alias = do_aliasn;
    hash_included = included;
    hash_pageq = pageq;
  }

  // As record processing does at LOWMEM 0: the value parsed into its pool,
  // looked up raw; returns what the line counts into.
  Hashdata *raw(const char *name) {
    poolstrdup(&names, name);
    return hashfind(&names, &table, 3, nullptr, -1, nullptr, nullptr, "", 0, false, 0, 0,
                    ITEM_FILE, false)
        ->other;
  }
  Hashentry *resolved(const char *name, int ispage) {
    poolstrdup(&names, name);
    return hashfind(&names, &table, 3, nullptr, ispage, nullptr, nullptr, "", 0, false, 0, 0,
                    ITEM_FILE, true);
  }
  Hashentry *entry(const char *name) {
    for (Hashentry *e = table->buckets[hashbucket(name, table->size)]; e != nullptr; e = e->next)
      if (strcmp(e->name, name) == 0)
        return e;
    return nullptr;
  }
};

TEST_F(HashTest, AliasingAndFilteringOncePerRawName) {
  aliasto = {{"/a", "/b"}, {"bad", ""}, {"/old/", "/new/"}};
  excluded = {"/x"};
  const char *stream[] = {"/a", "/b", "/c", "/x", "bad", "/old/", "/new/"};
  const int distinct = 7;
  // Targets and unchanged names are filtered once each: /b, /c, /x, /new/,
  // and the empty name once for the rejected one.
  const int filters = 5;

  Hashdata *first[distinct];
  for (int i = 0; i < distinct; i++)
    first[i] = raw(stream[i]);
  char *poolmark = names.next_pos, *blockmark = xmemman.next_pos;
  for (int line = 0; line < 1000; line++) {
    int i = (line * 5) % distinct;
    EXPECT_EQ(raw(stream[i]), first[i]) << stream[i];
  }
  EXPECT_EQ(aliascalls, distinct);
  EXPECT_EQ(includecalls, filters);
  EXPECT_EQ(pagecalls, 4);
  // repeated names cost no pool space at all
  EXPECT_EQ(names.next_pos, poolmark);
  EXPECT_EQ(xmemman.next_pos, blockmark);

  EXPECT_EQ(first[0], first[1]);  // /a counts into /b
  EXPECT_NE(first[2], first[1]);
  EXPECT_EQ(first[3], unwanted_entry);
  EXPECT_EQ(first[4], unwanted_entry);
  EXPECT_EQ(first[5], first[6]);
  EXPECT_EQ(first[6]->ispage, 1);
  EXPECT_EQ(first[2]->ispage, 0);
  // the aliased raw name is an entry without a block of its own
  EXPECT_EQ(entry("/a")->own, nullptr);
  EXPECT_EQ(table->n, 7u);
}

TEST_F(HashTest, AliasTargetSeenRawEitherOrder) {
  aliasto = {{"/a", "/b"}};
  struct { const char *firstname, *second; } orders[] = {{"/a", "/b"}, {"/b", "/a"}};
  for (auto &o : orders) {
    SetUp();
    aliasto = {{"/a", "/b"}};
    Hashdata *x = raw(o.firstname), *y = raw(o.second);
    EXPECT_EQ(x, y) << o.firstname << " then " << o.second;
    EXPECT_NE(x, unwanted_entry);
    EXPECT_EQ(entry("/b")->own, x);
    EXPECT_EQ(includecalls, 1);
  }
}

TEST_F(HashTest, RejectedNameIsBlankOnlyWhenEmptyNameIncluded) {
  for (bool inc : {false, true}) {
    SetUp();
    aliasto = {{"bad", ""}};
    emptyincluded = inc;
    Hashdata *d = raw("bad");
    EXPECT_EQ(d, inc ? blank_entry : unwanted_entry);
    EXPECT_EQ(entry("bad")->own, d);
  }
  EXPECT_NE(blank_entry, unwanted_entry);
  for (Hashdata *s : {blank_entry, unwanted_entry, dummy_item->own}) {
    for (int i = 0; i < DATASETS; i++)
      EXPECT_EQ(s->data[i], 0u);
  }
}

TEST_F(HashTest, ResolvedLookupPageFlag) {
  excluded = {"/x/"};
  // page flag given: no test here, the caller has applied the rules
  Hashentry *e = resolved("/x/", 1);
  EXPECT_EQ(includecalls, 0);
  EXPECT_EQ(pagecalls, 0);
  EXPECT_EQ(e->own->ispage, 1);
  EXPECT_EQ(e->other, nullptr);
  // computed: page test and include test once
  Hashentry *f = resolved("/y/", -1);
  EXPECT_EQ(f->own->ispage, 1);
  Hashentry *g = resolved("/z.gif", -1);
  EXPECT_EQ(g->own->ispage, 0);
  EXPECT_EQ(pagecalls, 2);
  // a new excluded name at LOWMEM 1 is kept as unwanted
  SetUp();
  excluded = {"/x/"};
  EXPECT_EQ(resolved("/x/", -1)->own, unwanted_entry);
  EXPECT_EQ(resolved("/x/", -1)->own, unwanted_entry);
  EXPECT_EQ(includecalls, 1);
}

TEST_F(HashTest, GrowthKeepsEveryItem) {
  char buf[32];
  for (int i = 0; i < 9; i++) {
    snprintf(buf, sizeof buf, "/f%d", i);
    raw(buf);
  }
  EXPECT_EQ(table->size, 8u);  // the ninth name is added first
  EXPECT_EQ(table->n, 9u);
  raw("/f0");
  EXPECT_EQ(table->size, 16u);  // the next lookup grows the table

  std::vector<Hashdata *> blocks;
  for (int i = 0; i < 5000; i++) {
    snprintf(buf, sizeof buf, "/f%d", i);
    blocks.push_back(raw(buf));
  }
  EXPECT_EQ(table->n, 5000u);
  EXPECT_GE(table->size, 4096u);
  unsigned long long chained = 0;
  for (unsigned long long b = 0; b < table->size; b++)
    for (Hashentry *e = table->buckets[b]; e != nullptr; e = e->next) {
      EXPECT_EQ(hashbucket(e->name, table->size), b);
      chained++;
    }
  EXPECT_EQ(chained, 5000u);
  for (int i = 0; i < 5000; i++) {
    snprintf(buf, sizeof buf, "/f%d", i);
    ASSERT_EQ(raw(buf), blocks[i]) << buf;
  }
  EXPECT_EQ(aliascalls, 5000);
}

// Hosts and files of a real log: every distinct name becomes one entry,
// and every occurrence of a name finds it again.
TEST_F(HashTest, RealLogNames) {
  FILE *f = fopen("/work/shared/bench/apache_sample.log", "r");
  if (f == nullptr)
    GTEST_SKIP() << "no sample log on this machine";
  std::vector<std::string> names;
  char line[8192];
  while (fgets(line, sizeof line, f) != nullptr) {
    char *sp = strchr(line, ' ');
    char *rq = strchr(line, '"');
    if (sp == nullptr || rq == nullptr)
      continue;
    names.emplace_back(line, sp - line);
    char *a = strchr(rq, ' '), *b = a ? strchr(a + 1, ' ') : nullptr;
    if (b != nullptr)
      names.emplace_back(a + 1, b - a - 1);
  }
  fclose(f);
  ASSERT_GT(names.size(), 10000u);
  std::map<std::string, Hashdata *> seen;
  for (auto &n : names) {
    Hashdata *d = raw(n.c_str());
    auto it = seen.find(n);
    if (it == seen.end())
      seen[n] = d;
    else
      ASSERT_EQ(d, it->second) << n;
  }
  EXPECT_EQ(table->n, seen.size());
  EXPECT_EQ(aliascalls, (int)seen.size());
  EXPECT_LE(table->n, 2 * table->size);
}

// The same cache with the real alias, include and page rules of a
// configuration: file cleaning, a wildcard alias, an exclude and pages.
TEST_F(HashTest, WithConfiguredRules) {
  TearDown();  // the real do_aliasn, included and pageq
  if (workspace == nullptr)
    workspace = (char *)xmalloc(BLOCKSIZE);
  Alias *aliases = nullptr;
  Include *includes = nullptr, *pages = nullptr;
  configalias(&aliases, (char *)"FILEALIAS", (char *)"/old/*", (char *)"/new/$1", 2);
  configexc(&includes, (char *)"FILEEXCLUDE", (char *)"*.gif", nullptr, 1);
  configinc(&pages, (char *)"PAGEINCLUDE", (char *)"*.html", nullptr, 1);
  ASSERT_NE(aliases, nullptr);
  auto look = [&](const char *name) {
    poolstrdup(&names, name);
    return hashfind(&names, &table, 2, includes, -1, pages, aliases, "index.html", 10, false, 0,
                    0, ITEM_FILE, false)
        ->other;
  };
  Hashdata *a = look("/old/x.html"), *b = look("/new/x.html"), *c = look("/a/./b//x.html");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ispage, 1);
  EXPECT_EQ(c, look("/a/b/x.html"));
  EXPECT_EQ(look("/logo.gif"), unwanted_entry);
  EXPECT_EQ(look("/doc.html?id=1")->ispage, 1);  // the page test ignores the query
  EXPECT_EQ(look("/doc.htm")->ispage, 0);
  EXPECT_EQ(look("/d/index.html"), look("/d/"));  // DIRSUFFIX dropped
  EXPECT_EQ(entry("/old/x.html")->own, nullptr);
}

TEST(HashScore, Kinds) {
  initmm(&xmemman, 8);
  // held counters: 0 requests, 1 requests7, 2 pages, 3 pages7, 4 last, 5 first
  Hashdata *d = newhashentry(6, 0);
  const unsigned char succ[] = {0, SCORE_REQS, 1, SCORE_REQS7, 2, SCORE_PAGES, 3, SCORE_PAGES7,
                                4, SCORE_LASTD, 5, SCORE_FIRSTD, SCOREPROG_END};
  const unsigned char fail[] = {0, SCORE_REQS, 4, SCORE_LASTD, 5, SCORE_FIRSTD, SCOREPROG_END};
  struct {
    unsigned long long in7, page, date;
    const unsigned char *prog;
    int cls;
    double bytes;
  } lines[] = {
      {0, 1, 5000, succ, PROG_SUCC, 100}, {1, 0, 3000, succ, PROG_SUCC, 10},
      {1, 1, 0, succ, PROG_SUCC, 1},      {1, 0, 9000, fail, PROG_FAIL, 777},
      {0, 1, 2000, fail, PROG_REDIR, 555}, {1, 1, 4000, succ, PROG_SUCC, 1000},
  };
  for (auto &l : lines) {
    unsigned long long counts[CNT_NUMBER] = {1, l.in7, l.page, l.page && l.in7, l.date, l.date};
    hashscore(d, counts, l.prog, l.cls, l.bytes);
  }
  EXPECT_EQ(d->data[0], 6u);
  EXPECT_EQ(d->data[1], 3u);
  EXPECT_EQ(d->data[2], 3u);
  EXPECT_EQ(d->data[3], 2u);
  EXPECT_EQ(d->data[4], 9000u);
  EXPECT_EQ(d->data[5], 2000u);  // earliest non-zero date, whatever the order
  EXPECT_DOUBLE_EQ(d->bytes, 1111);  // failures and redirections add no bytes
  EXPECT_DOUBLE_EQ(d->bytes7, 1011);
}

// A scoring plan scores as its program does, line after line; only a
// program that names a counter twice (where the order of the steps shows)
// is left to the interpreter.
TEST(HashScore, PlanScoresAsTheProgram) {
  initmm(&xmemman, 8);
  const unsigned char succ[] = {0, SCORE_REQS, 1, SCORE_REQS7, 2, SCORE_PAGES, 3, SCORE_PAGES7,
                                4, SCORE_LASTD, 5, SCORE_FIRSTD, SCOREPROG_END};
  const unsigned char cached[] = {0, SCORE_REQS, 2, SCORE_PAGES, 4, SCORE_LASTD, 5, SCORE_FIRSTD,
                                  SCOREPROG_END};
  const unsigned char reordered[] = {5, SCORE_FIRSTD, 3, SCORE_REQS, 4, SCORE_LASTD,
                                     SCOREPROG_END};
  const unsigned char oddkind[] = {1, 7, 0, SCORE_REQS, SCOREPROG_END};
  const unsigned char empty[] = {SCOREPROG_END};
  const unsigned char twice[] = {4, SCORE_REQS, 4, SCORE_LASTD, 5, SCORE_FIRSTD, SCOREPROG_END};
  const unsigned char twodates[] = {4, SCORE_LASTD, 5, SCORE_LASTD, SCOREPROG_END};
  struct {
    const unsigned char *prog;
    size_t len;
    bool general;
  } progs[] = {{succ, sizeof(succ), false},       {cached, sizeof(cached), false},
               {reordered, sizeof(reordered), false}, {oddkind, sizeof(oddkind), false},
               {empty, sizeof(empty), false},     {twice, sizeof(twice), true},
               {twodates, sizeof(twodates), true}};
  const struct {
    unsigned long long in7, page, date, first;
    int cls;
    double bytes;
  } lines[] = {{0, 1, 5000, 5000, PROG_SUCC, 100}, {1, 0, 3000, 3000, PROG_SUCC, 10},
               {1, 1, 0, 0, PROG_SUCC, 1},         {1, 0, 9000, 9000, PROG_FAIL, 777},
               {0, 1, 2000, 2000, PROG_REDIR, 555}, {1, 1, 4000, 0, PROG_SUCC, 1000},
               {0, 0, 1000, 1000, PROG_SUCC, 3}};
  for (const auto &pr : progs) {
    unsigned char prog[SCOREPROGLEN] = {};
    memcpy(prog, pr.prog, pr.len);
    Scoreplan plan;
    scoreplan(&plan, prog);
    EXPECT_EQ(plan.general, pr.general) << "program of " << pr.len << " bytes";
    Hashdata *byprog = newhashentry(6, 0), *byplan = newhashentry(6, 0);
    for (const auto &l : lines) {
      unsigned long long counts[CNT_NUMBER] = {1, l.in7, l.page, l.page && l.in7, l.date, l.first};
      hashscore(byprog, counts, prog, l.cls, l.bytes);
      hashscoreplan(byplan, counts, &plan, prog, l.cls, l.bytes);
    }
    for (int c = 0; c < 6; c++)
      EXPECT_EQ(byplan->data[c], byprog->data[c]) << "counter " << c << ", program of " << pr.len;
    EXPECT_EQ(byplan->bytes, byprog->bytes);
    EXPECT_EQ(byplan->bytes7, byprog->bytes7);
  }
}

// The bucket of a name is h mod size for h = 9h + byte, over every length
// and every byte value (the hash folds several bytes at a time, wide or
// not), for sizes that are powers of two and sizes that are not.
TEST(Hashbucket, IsNineTimesPlusByteModSize) {
  bool wide = hashwide;
  for (bool w : {true, false}) {
    hashwide = w && wide;
    std::string name;
    unsigned int seed = 12345;
    for (int len = 0; len < 170; len++) {
      unsigned long long h = 0;
      for (unsigned char c : name)
        h = h * 9 + c;
      ASSERT_EQ(namehash(name.c_str()), h) << "length " << len << " wide " << hashwide;
      for (unsigned long long size : {8ULL, 1024ULL, 1ULL << 40, 7ULL, 1000003ULL})
        ASSERT_EQ(hashbucket(name.c_str(), size), h % size) << "length " << len << " size " << size;
      seed = seed * 1103515245 + 12345;
      // any byte but NUL, and runs of the largest, which the lanes must hold
      name.push_back(len % 40 < 20 ? (char)(1 + (seed >> 16) % 255) : (char)255);
    }
  }
  hashwide = wide;
}

TEST(Rehash, TreeTablesKeepBucketZero) {
  Memman pool;
  initmm(&pool, 8);
  Hashtable *t = rehash(nullptr, 3, &pool);
  Hashentry pattern = {(char *)"*", nullptr, {nullptr}, nullptr, 0, 0, 1};
  t->buckets[0] = &pattern;
  std::vector<std::string> names;
  std::vector<Hashentry> nodes(40);
  for (int i = 0; i < 40; i++)
    names.push_back("dir" + std::to_string(i));
  for (int i = 0; i < 40; i++) {
    Hashentry *e = &nodes[i];
    e->name = (char *)names[i].c_str();
    e->own = nullptr;
    e->other = nullptr;
    unsigned long long b = treebucket(e->name, e->name + names[i].size(), t->size);
    ASSERT_GE(b, 1u);
    e->next = t->buckets[b];
    t->buckets[b] = e;
    t->n++;
    if (t->n > t->size)
      t = rehash(t, 2 * t->size - 1, &pool);
  }
  EXPECT_EQ(t->buckets[0], &pattern);
  unsigned long long seen = 0;
  for (unsigned long long b = 1; b < t->size; b++)
    for (Hashentry *e = t->buckets[b]; e != nullptr; e = e->next) {
      EXPECT_EQ(treebucket(e->name, e->name + strlen(e->name), t->size), b);
      seen++;
    }
  EXPECT_EQ(seen, 40u);
  freemm(&pool);
}

TEST_F(HashTest, UnhashListsEveryEntryOnce) {
  Hashtable *tables[ITEM_NUMBER];
  std::set<std::string> want[ITEM_NUMBER];
  for (int i = 0; i < ITEM_NUMBER; i++) {
    table = i % 2 ? newitemtable(8) : newhashtable(8);
    for (int k = 0; k < 20 * i; k++) {
      std::string n = "n" + std::to_string(i) + "_" + std::to_string(k);
      raw(n.c_str());
      want[i].insert(n);
    }
    tables[i] = table;
  }
  Hashentry **lists, **leftout;
  unhashall(tables, &lists, &leftout);
  for (int i = 0; i < ITEM_NUMBER; i++) {
    std::set<std::string> got;
    for (Hashentry *e = lists[i]; e != nullptr; e = e->next)
      EXPECT_TRUE(got.insert(e->name).second) << e->name;
    EXPECT_EQ(got, want[i]);
    EXPECT_EQ(leftout[i], nullptr);
  }
  free(lists);
  free(leftout);
}

/* The order of the lists, against a model of the plain table: a new entry
** appended to its chain, a table that grows rebuilt by walking its buckets
** in order and pushing each entry onto the head of its new chain, and the
** list made by pushing every entry in bucket and chain order. */
struct Plaintable {
  std::vector<std::vector<std::string>> chains = std::vector<std::vector<std::string>>(8);
  size_t n = 0;
  void grow(size_t newsize) {
    std::vector<std::vector<std::string>> grown(newsize);
    for (auto &c : chains)
      for (auto &name : c) {
        auto &to = grown[hashbucket(name.c_str(), newsize)];
        to.insert(to.begin(), name);
      }
    chains = grown;
  }
  void find(const std::string &name) {
    if (n > chains.size())
      grow(2 * chains.size());
    auto &c = chains[hashbucket(name.c_str(), chains.size())];
    for (auto &x : c)
      if (x == name)
        return;
    c.push_back(name);
    n++;
  }
  std::vector<std::string> list() const {
    std::vector<std::string> l;
    for (auto &c : chains)
      for (auto &name : c)
        l.insert(l.begin(), name);
    return l;
  }
};

std::vector<std::string> listnames(Hashtable *t) {
  Hashentry *list, *spare;
  unhash(t, &list, &spare);
  std::vector<std::string> l;
  for (Hashentry *e = list; e != nullptr; e = e->next)
    l.push_back(e->name);
  return l;
}

// Names with many repeats, so that chains hold entries made before and
// after several doublings.
std::vector<std::string> mixednames(int count) {
  std::vector<std::string> v;
  unsigned int x = 12345;
  for (int k = 0; k < count; k++) {
    x = x * 1103515245u + 12345u;
    v.push_back("/p" + std::to_string((x >> 8) % (count / 3)));
  }
  return v;
}

/* Both kinds of table: one that keeps its chains as it goes, and an item
** table that finds entries through its index and builds its chains only
** when the list is made. The lists must come out alike. */
Hashtable *(*const tablekinds[])(unsigned long long) = {newhashtable, newitemtable};

TEST_F(HashTest, ListOrderAsIfEachDoublingReversedTheChains) {
  for (auto make : tablekinds) {
    table = make(8);
    Plaintable model;
    for (const std::string &name : mixednames(6000)) {
      raw(name.c_str());
      model.find(name);
    }
    ASSERT_GE(table->size, 1024u);  // seven doublings or more
    EXPECT_EQ(table->n, model.n);
    EXPECT_EQ(listnames(table), model.list());
  }
}

// A growth other than doubling takes the table to the plain order first,
// and it keeps that order from then on.
TEST_F(HashTest, ListOrderAfterAGrowthOtherThanDoubling) {
  for (auto make : tablekinds) {
    table = make(8);
    Plaintable model;
    std::vector<std::string> names = mixednames(3000);
    for (size_t k = 0; k < names.size(); k++) {
      if (k == 1500) {
        table = rehash(table, 3 * table->size, nullptr);
        model.grow(3 * model.chains.size());
      }
      raw(names[k].c_str());
      model.find(names[k]);
    }
    EXPECT_EQ(listnames(table), model.list());
  }
}

/* An item table whose chains are built part way (as a test or a report
** may ask for them) goes on in the order it would have had. Names that
** share a hash ("a9" and "b0": 9 * 'a' + '9' = 9 * 'b' + '0'; "a" and
** "\x01X" of different lengths: 9 * 1 + 'X' = 'a'; a name and itself with
** "(" after it, as 8 * hash + '(' wraps to 0) must stay apart in the index
** and in the chains. */
TEST_F(HashTest, IndexedTableBuildsItsChainsPartWay) {
  table = newitemtable(8);
  Plaintable model;
  std::vector<std::string> names = mixednames(4000);
  names.insert(names.begin() + 100, {"a9", "b0", "a9", "b0", "a", "\x01X"});
  const std::string shorter = "\x01\x62\xfa\xfb\xfb\xf7\xff\xfd\xf7\xfd\xf8\xfa\xfc\xfa\xf8\xfa\xff\xf7\xf9";
  const std::string longer = shorter + "(";
  names.insert(names.begin() + 3000, {"\x01X", "a", "\x01Xx", "ax", longer, shorter});
  ASSERT_EQ(namehash(shorter.c_str()), namehash(longer.c_str()));
  ASSERT_EQ(namehash("a9"), namehash("b0"));
  ASSERT_EQ(namehash("a"), namehash("\x01X"));
  ASSERT_EQ(namehash("ax"), namehash("\x01Xx"));
  for (size_t k = 0; k < names.size(); k++) {
    if (k == 2000) {
      hashchains(table);
      ASSERT_NE(table->buckets, nullptr);
    }
    raw(names[k].c_str());
    model.find(names[k]);
  }
  EXPECT_EQ(table->n, model.n);
  EXPECT_NE(resolved("a9", 0), resolved("b0", 0));
  EXPECT_NE(resolved("a", 0), resolved("\x01X", 0));
  EXPECT_NE(resolved("ax", 0), resolved("\x01Xx", 0));
  EXPECT_NE(resolved(shorter.c_str(), 0), resolved(longer.c_str(), 0));
  EXPECT_EQ(listnames(table), model.list());
}

/* A log may hold thousands of names that share one hash, made on purpose
** (here with "AJ" and "@S", which hash alike, in eleven places). The
** index goes over to seeded keys, after which every entry lies near its
** position again, and the table still finds each name and lists its
** entries as it would have. */
TEST_F(HashTest, FloodOfOneHashGoesOverToSeededKeys) {
  table = newitemtable(8);
  Plaintable model;
  std::vector<std::string> names = mixednames(3000), flood;
  for (int bits = 0; bits < 2048; bits++) {
    std::string name = "/f";
    for (int k = 0; k < 11; k++)
      name += (bits >> k) & 1 ? "AJ" : "@S";
    flood.push_back(name);
    ASSERT_EQ(namehash(name.c_str()), namehash(flood[0].c_str()));
  }
  for (size_t k = 0; k < flood.size(); k++)
    names.insert(names.begin() + (long)(k * 7 % names.size()), flood[k]);
  for (size_t k = 0; k < names.size(); k++) {
    raw(names[k].c_str());
    model.find(names[k]);
  }
  ASSERT_TRUE(table->seeded);
  EXPECT_LT(indexfarthest(table), 64u);
  for (const std::string &name : {flood[0], flood[1000], flood[2047], names[1]}) {
    Hashentry *e = resolved(name.c_str(), 0);
    EXPECT_EQ(e->name, name);
    EXPECT_EQ(resolved(name.c_str(), 0), e);
  }
  EXPECT_EQ(table->n, model.n);
  EXPECT_EQ(listnames(table), model.list());
}

/* The fetch ahead of a lookup walks from a name's position to its entry;
** a name not in the table is walked past every entry of the run of slots
** there. A log can make that run long without any entry far from its own
** position (the hash is easy to invert), and a line that is not counted
** (a corrupt date, an unwanted status) inserts nothing that would end it,
** so that each such line walked the whole run again. The fetch stops where
** no entry of an unseeded index can lie: here the slots beyond that are
** unreadable. */
// Fetch ahead for a name not in a run of FLOODRUN slots that ends where
// the memory does; exits 0 if the walk stopped in time.
void walkreadableslots() {
  size_t page = (size_t)sysconf(_SC_PAGESIZE), room = FLOODRUN * sizeof(Hashslot);
  size_t mapped = (room + page - 1) / page * page;
  char *base = (char *)mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED || mprotect(base + mapped, page, PROT_NONE) != 0)
    _exit(2);
  static Hashentry other;
  Hashtable t = {};
  t.indexbits = 20;  // far more slots than the readable ones: a long run
  t.index = (Hashslot *)(base + mapped - room);
  for (unsigned int i = 0; i < FLOODRUN; i++) {  // none of hash 0
    t.index[i].hash = 1;
    t.index[i].e = &other;
  }
  if (hashslotpos(&t, 0) != 0)  // the walk starts at the first readable slot
    _exit(3);
  hashprefetchentry(&t, 0);
  _exit(0);
}

TEST(HashPrefetch, WalkStopsWhereNoEntryCanLie) {
  EXPECT_EXIT(walkreadableslots(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
