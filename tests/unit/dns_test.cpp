// Unit tests of reverse DNS: reading the cache file, freshness, the lock, appending outcomes and the time-bounded resolver process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/dnsint.h"
#include "config/config.h"
#include "warncapture.h"

namespace {

const unsigned long NOW = 29000000;  // the run's start in UTC minutes
const Dnsresolver platformresolver = dnsresolverfn;

std::string slurp(const std::string &name) {
  std::ifstream f(name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void spit(const std::string &name, const std::string &text) {
  std::ofstream f(name);
  f << text;
}

// Names for the fake resolver: 10.0.0.N resolves to what the table says.
bool fakeresolve(const struct in_addr *addr, char *host, size_t hostlen) {
  unsigned char *b = (unsigned char *)addr;
  std::string name;
  switch (b[3]) {
    case 1: name = "one.example"; break;
    case 2: name = "two words.example"; break;  // never written
    case 3: name = std::string(236, 'x'); break;  // 8 + 236 > 239: never written
    case 4: name = std::string(231, 'y'); break;  // 8 + 231 = 239: written
    default: return false;
  }
  snprintf(host, hostlen, "%s", name.c_str());
  return true;
}

bool slowresolve(const struct in_addr *, char *host, size_t hostlen) {
  sleep(30);
  snprintf(host, hostlen, "late.example");
  return true;
}

struct Dns : ::testing::Test {
  std::string dir, cache, lock;
  Warncapture *wc = nullptr;
  void SetUp() override {
    char tmpl[] = "/tmp/tallix-dns-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    cache = dir + "/dnscache";
    lock = dir + "/dnslock";
    if (block_start == nullptr)
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
    if (workspace == nullptr)
      workspace = (char *)xmalloc(BLOCKSIZE);
    dnsfile = (char *)cache.c_str();
    dnslockfile = (char *)lock.c_str();
    dnstable = nullptr;
    dnsgoodhrs = 100;
    dnsbadhrs = 10;
    dnstimeout = 5;
    starttimeuxc = NOW;
    dnsresolverfn = fakeresolve;
    wc = new Warncapture;
    debug_args = (char *)"DF";
  }
  void TearDown() override {
    dnsclose();
    debug_args = (char *)"";
    delete wc;
    dnsresolverfn = platformresolver;
    std::string cmd = "rm -rf " + dir;
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // The name do_dns leaves in a host buffer holding `address`.
  std::string lookup(const std::string &address) {
    static char buf[BLOCKSIZE];
    snprintf(buf, sizeof(buf), "%s", address.c_str());
    do_dns(buf, nullptr, dnslevel);
    return buf;
  }
};

TEST_F(Dns, RecordsAndTheirWarnings) {
  struct Case {
    std::string line;
    int rc;
    std::string warning;  // after "tallix: Warning G: "
  };
  std::string long255 = "1 10.0.0.1 " + std::string(244, 'a');
  std::string long254 = "1 10.0.0.1 " + std::string(243, 'a');
  const Case cases[] = {
      {"28999000 10.1.2.3 host.example", 1, ""},
      {"7 10.1.2.3 *", 1, ""},
      {"1 10.1.2.3 host.example extra", 0, "Ignoring corrupt line in DNS file\n1 10.1.2.3 host.example"},
      {"0 10.1.2.3 host.example", 0, "Ignoring corrupt line in DNS file\n0 10.1.2.3 host.example"},
      {"x1 10.1.2.3 host.example", 0, "Ignoring corrupt line in DNS file\nx1 10.1.2.3 host.example"},
      {"12x 10.1.2.3 host.example", 0, "Ignoring corrupt line in DNS file\n12x 10.1.2.3 host.example"},
      {"1 10.1.2.3", 0, "Ignoring corrupt line in DNS file\n1 10.1.2.3 "},
      {"1 10.1.2.3 ", 0, "Ignoring corrupt line in DNS file\n1 10.1.2.3 "},
      {"1  host.example", 0, "Ignoring corrupt line in DNS file\n1  host.example"},
      {"99999999999999999999999 10.1.2.3 h", 0,
       "Ignoring corrupt line in DNS file\n99999999999999999999999 10.1.2.3 h"},
      {long255, 0, "Ignoring long line in DNS file starting\n" + long255.substr(0, 70)},
      {long254, 1, ""},
  };
  for (const Case &c : cases) {
    spit(cache, c.line + "\n");
    FILE *f = fopen(cache.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string before = wc->text();
    unsigned long t = 0;
    char *address = nullptr, *result = nullptr;
    EXPECT_EQ(nextdnsline(f, &t, &address, &result), c.rc) << c.line;
    std::string got = wc->text().substr(before.size());
    size_t trailer = got.find("  (For help");
    if (trailer != std::string::npos)
      got.erase(trailer, got.find('\n', trailer) + 1 - trailer);
    if (c.rc == 1) {
      EXPECT_EQ(got, "") << c.line;
      std::string joined = std::to_string(t) + " " + address + " " + result;
      EXPECT_EQ(joined, c.line);
    } else {
      // the warning wraps its second line after "\n  "
      std::string want = "tallix: Warning G: " + c.warning + "\n";
      size_t nl = want.find('\n');
      want.replace(nl, 1, "\n  ");
      EXPECT_EQ(got, want) << c.line;
    }
    EXPECT_EQ(nextdnsline(f, &t, &address, &result), -1);
    fclose(f);
  }
  // A line longer than the block is one bad line, not several.
  spit(cache, "1 10.9.9.9 " + std::string(BLOCKSIZE + 100, 'z') + "\n2 10.1.1.1 ok.example\n");
  FILE *f = fopen(cache.c_str(), "r");
  unsigned long t;
  char *address, *result;
  EXPECT_EQ(nextdnsline(f, &t, &address, &result), 0);
  EXPECT_EQ(nextdnsline(f, &t, &address, &result), 1);
  EXPECT_STREQ(address, "10.1.1.1");
  EXPECT_EQ(nextdnsline(f, &t, &address, &result), -1);
  fclose(f);
}

// DNS READ: fresh records are used, stale and future ones dropped, the
// later of two records wins, unknown addresses stay numeric and the file
// is never written.
TEST_F(Dns, ReadKeepsFreshRecords) {
  const unsigned long good = NOW - 100 * 60, bad = NOW - 10 * 60, week = NOW + 10080;
  std::string text;
  auto rec = [&](unsigned long t, const char *a, const char *r) {
    text += std::to_string(t) + " " + a + " " + r + "\n";
  };
  rec(good, "10.0.1.1", "goodedge.example");       // exactly at the cut-off: kept
  rec(good - 1, "10.0.1.2", "stale.example");      // dropped
  rec(bad, "10.0.1.3", "*");                       // kept: known unresolvable
  rec(bad - 1, "10.0.1.4", "*");                   // dropped: to be looked up again
  rec(bad - 1, "10.0.1.5", "oldbutgood.example");  // a name lasts longer than a failure
  rec(week, "10.0.1.6", "nextweek.example");       // a week ahead: kept
  rec(week + 1, "10.0.1.7", "future.example");     // later: dropped
  rec(NOW + 43200, "10.0.1.8", "*");               // a month ahead: dropped
  rec(NOW, "10.0.2.1", "first.example");
  rec(NOW, "10.0.2.1", "second.example");          // later record wins
  rec(NOW, "10.0.2.2", "named.example");
  rec(NOW, "10.0.2.2", "*");                       // ... also when it is a failure
  rec(NOW, "10.0.2.3", "*");
  rec(NOW, "10.0.2.3", "revived.example");
  for (int i = 0; i < 200; i++)  // enough to make the table grow several times
    rec(NOW, ("10.3.0." + std::to_string(i)).c_str(), ("h" + std::to_string(i)).c_str());
  spit(cache, text);
  dnslevel = 1;
  dnsinit();
  EXPECT_EQ(dnslevel, 1);
  EXPECT_EQ(dnslock, nullptr);
  EXPECT_EQ(dnsfilep, nullptr);
  const std::pair<const char *, const char *> want[] = {
      {"10.0.1.1", "goodedge.example"}, {"10.0.1.2", "10.0.1.2"},
      {"10.0.1.3", "10.0.1.3"},         {"10.0.1.4", "10.0.1.4"},
      {"10.0.1.5", "oldbutgood.example"}, {"10.0.1.6", "nextweek.example"},
      {"10.0.1.7", "10.0.1.7"},         {"10.0.1.8", "10.0.1.8"},
      {"10.0.2.1", "second.example"},   {"10.0.2.2", "10.0.2.2"},
      {"10.0.2.3", "revived.example"},  {"10.0.0.1", "10.0.0.1"},  // READ never resolves
  };
  for (auto &w : want)
    EXPECT_EQ(lookup(w.first), w.second) << w.first;
  for (int i = 0; i < 200; i++)
    ASSERT_EQ(lookup("10.3.0." + std::to_string(i)), "h" + std::to_string(i));
  EXPECT_GE(dnstable->size, dnstable->n / 2);
  EXPECT_EQ(slurp(cache), text);
  EXPECT_EQ(wc->text().find("Looking up"), std::string::npos);
}

// Host cleaning asks the table for numeric hosts only.
TEST_F(Dns, HostCleaningResolvesNumericHosts) {
  spit(cache, std::to_string(NOW) + " 10.0.0.9 Mixed.Example.\n" + std::to_string(NOW) +
                  " 10.0.0.x never.example\n");
  dnslevel = 1;
  dnsinit();
  Memman pool;
  initmm(&pool, 8);
  auto clean = [&](const char *host) {
    int r = do_alias(host, &pool, nullptr, nullptr, 0, false, 0, 0, ITEM_HOST);
    return r == 1 ? std::string(pool.curr_pos) : std::string(host);
  };
  EXPECT_EQ(clean("10.0.0.9"), "mixed.example");
  EXPECT_EQ(clean("10.0.0.x"), "10.0.0.x");  // does not end in a digit
  dnslevel = 0;
  EXPECT_EQ(clean("10.0.0.9"), "10.0.0.9");
  freemm(&pool);
}

// DNS WRITE: the lock is created with mode 0600, each new outcome is
// appended once and flushed, and the end of the run gives up the lock.
TEST_F(Dns, WriteAppendsOutcomesUnderTheLock) {
  std::string old = "28990000 10.0.0.1 stale.example\n";
  spit(cache, old);
  dnsgoodhrs = 1;
  dnslevel = 3;
  dnsinit();
  ASSERT_EQ(dnslevel, 3);
  ASSERT_NE(dnslock, nullptr);
  struct stat st;
  ASSERT_EQ(stat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(lookup("10.0.0.1"), "one.example");           // stale record: looked up again
  EXPECT_EQ(lookup("10.0.0.2"), "two words.example");     // used, but never written
  EXPECT_EQ(lookup("10.0.0.3"), std::string(236, 'x'));   // too long to write
  EXPECT_EQ(lookup("10.0.0.4"), std::string(231, 'y'));
  EXPECT_EQ(lookup("10.0.0.5"), "10.0.0.5");              // does not resolve
  EXPECT_EQ(lookup("10.0.0.1"), "one.example");           // once per run
  EXPECT_EQ(lookup("10.0.0.5"), "10.0.0.5");
  EXPECT_EQ(lookup("1 10.0.0.1"), "1 10.0.0.1");          // not an address; never written
  EXPECT_EQ(lookup("300.0.0.1"), "300.0.0.1");
  std::string n = std::to_string(NOW);
  std::string added = n + " 10.0.0.1 one.example\n" + n + " 10.0.0.4 " + std::string(231, 'y') +
                      "\n" + n + " 10.0.0.5 *\n" + n + " 300.0.0.1 *\n";
  EXPECT_EQ(slurp(cache), old + added);  // flushed as it goes
  dnsclose();
  EXPECT_NE(access(lock.c_str(), F_OK), 0);
  EXPECT_EQ(dnslock, nullptr);
  EXPECT_EQ(dnsfilep, nullptr);
  std::string log = wc->text();
  for (const std::string &line :
       {"F: Opening " + cache + " as DNS input file\n", "F: Closing DNS input file " + cache + "\n",
        "F: Creating " + lock + " as DNS lock file\n", "F: Opening " + cache + " as DNS output file\n",
        std::string("D: Looking up 10.0.0.1:\nD:   resolved to one.example\n"),
        std::string("D: Looking up 10.0.0.5:\nD:   can't resolve\n"),
        "F: Closing DNS output file " + cache + "\nF: Deleting DNS lock file " + lock + "\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "in:\n" << log;
  EXPECT_EQ(log.find("Looking up 10.0.0.1:", log.find("Looking up 10.0.0.1:") + 1), std::string::npos);

  // The next run reads what this one wrote, taking the later record.
  dnstable = nullptr;
  dnsgoodhrs = 100;
  dnslevel = 1;
  dnsinit();
  EXPECT_EQ(lookup("10.0.0.1"), "one.example");
}

// Every form of the classic IPv4 syntax is looked up as the address it
// stands for, and written down as it appeared in the log.
TEST_F(Dns, ShortAndNonDecimalAddressesResolve) {
  const std::pair<const char *, const char *> cases[] = {  // host, the name it counts under
      {"10.0.0.1", "one.example"}, {"10.1", "one.example"},        {"10.0.1", "one.example"},
      {"0xa.0.0.1", "one.example"}, {"012.0.0.01", "one.example"}, {"167772161", "one.example"},
      {"10.0.0.5", "10.0.0.5"},    {"10.0.0.256", "10.0.0.256"},  {"1.2.3.4.1", "1.2.3.4.1"},
      {"x 10.0.0.1", "x 10.0.0.1"}, {"10.0.0.1\t1", "10.0.0.1\t1"},
  };
  spit(cache, "");
  dnslevel = 3;
  dnsinit();
  ASSERT_NE(dnsfilep, nullptr);
  std::string want;
  for (const auto &c : cases) {
    EXPECT_EQ(lookup(c.first), c.second) << c.first;
    if (strchr(c.first, ' ') == nullptr && strchr(c.first, '\t') == nullptr)
      want += std::to_string(NOW) + " " + c.first + " " +
              (strcmp(c.first, c.second) == 0 ? "*" : c.second) + "\n";
  }
  EXPECT_EQ(slurp(cache), want);
}

// The last record of an address decides, even when it is out of date: an
// expired failure leaves the address to be looked up again (LOOKUP, WRITE) or
// numeric (READ) rather than bringing back the name it replaced. Records
// too far ahead are still ignored.
TEST_F(Dns, LastRecordDecidesEvenWhenStale) {
  struct Case {
    const char *what;
    long first, second;  // minutes before NOW (negative: after it)
    const char *firstname, *secondname;
    const char *read, *lookup;  // the name READ uses, and LOOKUP or WRITE
  };
  // Names last 100 hours, failures 10.
  const Case cases[] = {
      {"expired failure after a fresh name", 50 * 60, 20 * 60, "old.example", "*", "10.0.0.1",
       "one.example"},
      {"fresh failure after a fresh name", 50 * 60, 5 * 60, "old.example", "*", "10.0.0.1",
       "10.0.0.1"},
      {"fresh name after a fresh failure", 5 * 60, 60, "*", "new.example", "new.example",
       "new.example"},
      {"fresh name after an expired failure", 20 * 60, 60, "*", "new.example", "new.example",
       "new.example"},
      {"failure too far ahead after a fresh name", 50 * 60, -2 * 10080, "old.example", "*",
       "old.example", "old.example"},
  };
  for (const Case &c : cases) {
    for (unsigned char level : {1, 2, 3}) {
      spit(cache, std::to_string((long)NOW - c.first) + " 10.0.0.1 " + c.firstname + "\n" +
                      std::to_string((long)NOW - c.second) + " 10.0.0.1 " + c.secondname + "\n");
      const std::string want = level == 1 ? c.read : c.lookup;
      std::string before = wc->text();
      dnstable = nullptr;
      dnslevel = level;
      dnsinit();
      EXPECT_EQ(lookup("10.0.0.1"), want) << c.what << ", level " << (int)level;
      bool asked = wc->text().find("Looking up 10.0.0.1:", before.size()) != std::string::npos;
      EXPECT_EQ(asked, want == "one.example") << c.what << ", level " << (int)level;
      dnsclose();
    }
  }
}

// Appending to a file whose last line has no line end first ends that
// line, so that both the old record and the new one read back whole.
TEST_F(Dns, AppendEndsAnUnendedLastLine) {
  const std::string old = std::to_string(NOW) + " 10.0.0.9 kept.example";
  const std::string added = std::to_string(NOW) + " 10.0.0.1 one.example\n";
  const std::pair<std::string, std::string> cases[] = {  // the file before, and after the run
      {old, old + "\n" + added},
      {old + "\n", old + "\n" + added},
      {old + "\r", old + "\r" + added},  // a line end to the reader too
      {"", added},
  };
  for (const auto &c : cases) {
    spit(cache, c.first);
    std::string before = wc->text();
    dnstable = nullptr;
    dnslevel = 3;
    dnsinit();
    ASSERT_NE(dnsfilep, nullptr);
    EXPECT_EQ(slurp(cache), c.first);  // nothing written before a record is
    if (!c.first.empty()) {
      EXPECT_EQ(lookup("10.0.0.9"), "kept.example");
    }
    EXPECT_EQ(lookup("10.0.0.1"), "one.example");
    dnsclose();
    EXPECT_EQ(slurp(cache), c.second);
    // The next run reads every record, with no complaint.
    dnstable = nullptr;
    dnslevel = 1;
    dnsinit();
    if (!c.first.empty()) {
      EXPECT_EQ(lookup("10.0.0.9"), "kept.example");
    }
    EXPECT_EQ(lookup("10.0.0.1"), "one.example");
    EXPECT_EQ(wc->text().find("Warning", before.size()), std::string::npos) << wc->text();
    dnsclose();
  }
}

TEST_F(Dns, WriteBacksOffWithoutTheLock) {
  struct Case {
    const char *what;
    std::string lockname, outname, warning;
  };
  const Case cases[] = {
      {"lock held", lock, cache,
       "DNS lock file " + lock + " already exists: backing off to DNS LOOKUP"},
      {"lock not creatable", dir + "/nodir/dnslock", cache,
       "Failed to create DNS lock file " + dir + "/nodir/dnslock: backing off to DNS LOOKUP"},
      {"output not writable", lock, dir + "/nodir/dnscache",
       "Failed to open DNS output file " + dir + "/nodir/dnscache for writing: backing off to DNS LOOKUP"},
  };
  for (const Case &c : cases) {
    bool held = std::string(c.what) == "lock held";
    dnslockfile = (char *)c.lockname.c_str();
    dnsfile = (char *)c.outname.c_str();
    spit(cache, "");
    if (held)
      spit(lock, "other run\n");
    dnstable = nullptr;
    std::string before = wc->text();
    dnslevel = 3;
    dnsinit();
    EXPECT_EQ(dnslevel, 2) << c.what;
    EXPECT_EQ(dnslock, nullptr) << c.what;
    EXPECT_EQ(dnsfilep, nullptr) << c.what;
    EXPECT_EQ(lookup("10.0.0.1"), "one.example") << c.what;  // still looks names up
    dnsclose();
    std::string got = wc->text().substr(before.size());
    EXPECT_NE(got.find("Warning F: " + c.warning + "\n"), std::string::npos) << got;
    EXPECT_EQ(slurp(cache), "") << c.what;
    if (held) {
      EXPECT_EQ(slurp(lock), "other run\n");  // left alone
      EXPECT_EQ(got.find("Deleting DNS lock file"), std::string::npos) << got;
      unlink(lock.c_str());
    }
    EXPECT_NE(access(c.lockname.c_str(), F_OK), 0) << c.what;
    if (c.outname != cache) {  // the lock was taken, then given up at once
      size_t created = got.find("F: Creating " + lock + " as DNS lock file\n");
      EXPECT_NE(created, std::string::npos) << got;
      EXPECT_NE(got.find("F: Deleting DNS lock file " + lock + "\n", created), std::string::npos) << got;
    }
  }
  dnslockfile = (char *)lock.c_str();
  dnsfile = (char *)cache.c_str();
}

// The longest chain of the table of addresses.
size_t longestdnschain() {
  size_t longest = 0;
  for (unsigned long long i = 0; i < dnstable->size; i++) {
    size_t n = 0;
    for (const Hashentry *e = dnstable->buckets[i]; e != nullptr; e = e->next)
      n++;
    longest = std::max(longest, n);
  }
  return longest;
}

/* A log's hosts are its clients' choice, and with IPv6 their text too:
** "a9" and "b0" hash alike, so 4096 addresses made of them in twelve
** places share one hash. The table goes over to seeded keys instead of
** growing one chain of them all, and still knows every address, those
** it loaded from the cache file before the change among them. */
TEST_F(Dns, AddressesOfOneHashGoOverToSeededKeys) {
  std::vector<std::string> flood;
  for (int bits = 0; bits < 4096; bits++) {
    std::string a = "2001:db8";
    for (int k = 0; k < 12; k++)
      a += std::string(k % 2 == 0 ? ":" : "") + ((bits >> k) & 1 ? "a9" : "b0");
    flood.push_back(a + "::1");
    ASSERT_EQ(namehash(flood.back().c_str()), namehash(flood[0].c_str()));
  }
  dnslevel = 1;
  static char result[] = "first.example";
  static char buf[BLOCKSIZE];
  snprintf(buf, sizeof(buf), "%s", flood[0].c_str());
  do_dns(buf, result, dnslevel);  // a record loaded from the file
  for (const std::string &a : flood)
    ASSERT_EQ(lookup(a), a == flood[0] ? "first.example" : a);
  EXPECT_EQ(dnstable->n, flood.size());
  EXPECT_LT(longestdnschain(), 100u);
  EXPECT_EQ(lookup(flood[0]), "first.example");
  EXPECT_EQ(lookup(flood[4095]), flood[4095]);
  EXPECT_EQ(dnstable->n, flood.size());
  dnslevel = 0;
}

// When no resolver process can be started the address stays numeric but
// is not written down as one that fails to resolve.
TEST_F(Dns, NoResolverProcessWritesNothing) {
  EXPECT_EXIT(
      {
        dnslevel = 3;
        dnsinit();
        int next = dup(0);  // the lowest free descriptor
        close(next);
        struct rlimit rl;
        rl.rlim_cur = rl.rlim_max = (rlim_t)next + 1;  // room for one more, not two
        setrlimit(RLIMIT_NOFILE, &rl);
        bool numeric = lookup("10.0.0.1") == "10.0.0.1";
        struct stat st;  // no descriptor is left to read the file with
        bool unwritten = stat(cache.c_str(), &st) != 0 || st.st_size == 0;
        _exit(numeric && unwritten ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A fatal error or a terminating signal during the run still gives up the
// lock that start-up took.
TEST_F(Dns, EveryExitGivesUpTheLock) {
  struct Case {
    const char *what;
    int sig, status;
    const char *err;
  };
  const Case cases[] = {
      {"fatal error", 0, 1, "Fatal error: out of luck: exiting\n(.|\n)*F: Deleting DNS lock file "},
      {"termination", SIGTERM, 2, "Received termination signal: exiting\nF: Deleting DNS lock file "},
      {"quit", SIGQUIT, 2, "Received quit signal: exiting\nF: Deleting DNS lock file "},
  };
  for (const Case &c : cases) {
    EXPECT_EXIT(
        {
          errfile = stderr;
          debug_args = (char *)"F";
          dnslevel = 3;
          dnsinit();
          if (dnslock == nullptr)
            _exit(99);
          lookup("10.0.0.1");  // with the resolver process running
          if (c.sig != 0)
            sighandler(c.sig);
          error("out of luck");
        },
        ::testing::ExitedWithCode(c.status), c.err)
        << c.what;
    EXPECT_NE(access(lock.c_str(), F_OK), 0) << c.what << ": lock file left behind";
    EXPECT_EQ(slurp(cache), std::to_string(NOW) + " 10.0.0.1 one.example\n") << c.what;
    unlink(cache.c_str());
  }
}

// A look-up that outlasts DNSTIMEOUT fails in time; the resolver process is
// killed and reaped, and the next look-up gets a new one.
TEST_F(Dns, LookupTimesOut) {
  dnstimeout = 1;
  dnsresolverfn = slowresolve;
  char buf[BLOCKSIZE] = "10.0.0.1";
  time_t t0 = time(nullptr);
  EXPECT_FALSE(dnsresolve(buf, 2));
  time_t took = time(nullptr) - t0;
  EXPECT_LE(took, 3);
  EXPECT_STREQ(buf, "10.0.0.1");
  EXPECT_NE(wc->text().find("D: Looking up 10.0.0.1:\nD:   can't resolve\n"), std::string::npos);
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left, not even a zombie
  EXPECT_EQ(errno, ECHILD);
  dnsresolverfn = fakeresolve;
  EXPECT_TRUE(dnsresolve(buf, 2));
  EXPECT_STREQ(buf, "one.example");
  strcpy(buf, "10.0.0.1");
  EXPECT_FALSE(dnsresolve(buf, 1));  // below LOOKUP: no look-up at all
  EXPECT_STREQ(buf, "10.0.0.1");
}

// The platform resolver answers 127.0.0.1 from the hosts file with the
// host's official name, its first name there.
TEST_F(Dns, LoopbackResolvesLocally) {
  std::ifstream hosts("/etc/hosts");
  std::string line, want;
  while (want.empty() && std::getline(hosts, line)) {
    std::istringstream words(line);
    std::string addr, name;
    if (words >> addr >> name && addr == "127.0.0.1")
      want = name;
  }
  if (want.empty())
    GTEST_SKIP() << "no 127.0.0.1 line in /etc/hosts";
  dnsresolverfn = platformresolver;
  dnslevel = 2;
  dnsinit();
  EXPECT_EQ(lookup("127.0.0.1"), want);
  EXPECT_NE(wc->text().find("D: Looking up 127.0.0.1:\nD:   resolved to " + want + "\n"),
            std::string::npos);
}

}  // namespace
