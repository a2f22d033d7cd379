// Unit tests of the diagnostics writer, memory pools and text helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/analysis.h"
#include "driver/driver.h"

TEST(Pool, ZeroSizeAndBlockOverflow) {
  Memman m;
  initmm(&m, 8);
  char *a = (char *)submalloc(&m, 10);
  EXPECT_EQ(m.next_pos, a + 16);
  char *z = (char *)submalloc(&m, 0);
  EXPECT_EQ(z, a + 16);
  EXPECT_EQ(m.next_pos, a + 16);
  char *big = (char *)submalloc(&m, BLOCKSIZE - 8);  // does not fit the rest
  EXPECT_NE(m.first_block, m.last_block);
  EXPECT_EQ(big, m.last_block->mem);
  freemm(&m);
}

// Each request is rounded up to the pool's alignment, whether the
// alignment is a power of two (rounded by a mask) or not (by division),
// and an exact fit uses the block to its last byte.
TEST(Pool, RequestsRoundUpToTheAlignment) {
  struct Case {
    unsigned short align;
    size_t size, rounded;
  } cases[] = {{1, 7, 7}, {1, 0, 0}, {2, 3, 4}, {8, 1, 8}, {8, 8, 8}, {8, 9, 16},
               {16, 17, 32}, {0, 5, 5}, {12, 5, 12}, {12, 13, 24}, {3, 7, 9}};
  for (const Case &c : cases) {
    Memman m;
    initmm(&m, c.align);
    char *a = (char *)submalloc(&m, c.size);
    char *b = (char *)submalloc(&m, 1);
    EXPECT_EQ(b - a, (ptrdiff_t)c.rounded) << "align " << c.align << " size " << c.size;
    EXPECT_EQ(m.curr_pos, b);
    freemm(&m);
  }
  Memman m;
  initmm(&m, 8);
  char *a = (char *)submalloc(&m, 64);
  char *rest = (char *)submalloc(&m, BLOCKSIZE - 64);  // exactly what is left
  EXPECT_EQ(rest, a + 64);
  EXPECT_EQ(m.first_block, m.last_block);
  EXPECT_EQ(m.next_pos, m.limit);
  freemm(&m);
}

TEST(Pool, OversizedRequestGetsItsOwnBlock) {
  Memman m;
  initmm(&m, 1);
  submalloc(&m, 100);
  char *big = (char *)submalloc(&m, BLOCKSIZE + 1000);
  EXPECT_EQ(m.limit - big, BLOCKSIZE + 1000);
  memset(big, 'x', BLOCKSIZE + 1000);  // all of it is ours (ASan checks)
  char *next = (char *)submalloc(&m, 10);  // the full block is left behind
  EXPECT_EQ(next, m.last_block->mem);
  freemm(&m);
}

// Blocks that one pool gives back serve the next pool, whole and aligned;
// blocks never overlap, and a block's last byte is usable.
TEST(Pool, GivenBackBlocksServeTheNextPool) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer every block comes from the heap";
#endif
  Memman a;
  initmm(&a, 8);
  std::vector<char *> given;
  for (int i = 0; i < 40; i++) {
    char *p = (char *)submalloc(&a, BLOCKSIZE);
    EXPECT_EQ((uintptr_t)p % 8, 0u);
    memset(p, 'a' + i % 26, BLOCKSIZE);
    given.push_back(p);
  }
  std::sort(given.begin(), given.end());
  for (size_t i = 1; i < given.size(); i++)
    EXPECT_GE(given[i] - given[i - 1], BLOCKSIZE);
  freemm(&a);
  Memman b;
  initmm(&b, 1);
  for (int i = 0; i < 40; i++) {
    char *p = (char *)submalloc(&b, BLOCKSIZE);
    EXPECT_TRUE(std::binary_search(given.begin(), given.end(), p)) << i;
    memset(p, 'z', BLOCKSIZE);
  }
  char *fresh = (char *)submalloc(&b, 10);  // the given-back ones are used up
  EXPECT_FALSE(std::binary_search(given.begin(), given.end(), fresh));
  freemm(&b);
}

// A large table given up becomes pool blocks: pools are served from it
// before any fresh memory, and a pool that holds such blocks gives them
// back like its own.
TEST(Pool, GivenUpTablesServeThePools) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer every block comes from the heap";
#endif
  const size_t size = (size_t)4 << 20;
  char *table = (char *)xmalloctable(size);
  memset(table, 1, size);
  freetable(table, size);
  auto intable = [&](const char *p) { return p >= table && p + BLOCKSIZE <= table + size; };
  Memman a;
  initmm(&a, 8);
  const size_t blocks = size / BLOCKSIZE;
  std::vector<char *> got;
  for (size_t i = 0; i < blocks; i++) {
    char *p = (char *)submalloc(&a, BLOCKSIZE);
    EXPECT_TRUE(intable(p)) << i;
    memset(p, 'a', BLOCKSIZE);
    got.push_back(p);
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(std::unique(got.begin(), got.end()), got.end());  // no block twice
  EXPECT_FALSE(intable((char *)submalloc(&a, 10)));  // used up: fresh memory now
  freemm(&a);
  Memman b;  // freemm gave all of them back, with the fresh one
  initmm(&b, 1);
  size_t again = 0;
  for (size_t i = 0; i <= blocks; i++)
    again += intable((char *)submalloc(&b, BLOCKSIZE));
  EXPECT_EQ(again, blocks);
  freemm(&b);
}

TEST(Text, Delimit) {
  struct { const char *in, *out; } cases[] = {
      {"plain", "plain"}, {"two words", "\"two words\""}, {"a#b", "\"a#b\""},
      {"\"q) x", "'\"q) x'"}, {"\"q x", "(\"q x)"}, {"(x", "\"(x\""},
  };
  for (auto &c : cases)
    EXPECT_STREQ(delimit((char *)c.in), c.out) << c.in;
}

TEST(Text, Numbers) {
  EXPECT_EQ(atoi255("255"), 255);
  EXPECT_EQ(atoi255("256"), -1);
  EXPECT_EQ(atoi255(""), -1);
  EXPECT_EQ(atoi255("12a"), -1);
  EXPECT_EQ(findbmult(0, 1023), 0u);
  EXPECT_EQ(findbmult(0, 1024), 1u);
  EXPECT_EQ(findbmult(0, 1023487), 1u);
  EXPECT_EQ(findbmult(0, 1023488), 2u);
  EXPECT_EQ(findbmult(2, 1000000), 1u);
  EXPECT_EQ(findbmult(0, 1e30), 8u);  // no unit beyond yotta
  EXPECT_EQ(findbmult(2, HUGE_VAL), 8u);
  EXPECT_EQ(log10x(HUGE_VAL, nullptr), 400u);
  EXPECT_EQ(log10i(9), 0u);
  EXPECT_EQ(log10i(12345), 4u);
  EXPECT_EQ(chrdistn("a//b/", '/'), 2);
  EXPECT_EQ(chrn("a//b/", '/'), 3);
}

TEST(Text, Buildfilename) {
  commandpath = (char *)"/usr/local/bin/tallix";
  EXPECT_STREQ(buildfilename(nullptr, "", "access.log"), "/usr/local/bin/access.log");
  EXPECT_STREQ(buildfilename(nullptr, "lang", "uk.lng"), "/usr/local/bin/lang/uk.lng");
  EXPECT_STREQ(buildfilename(nullptr, "", "/var/x.log"), "/var/x.log");
  EXPECT_STREQ(buildfilename("/etc/tallix/a.cfg", "", "b.cfg"), "/etc/tallix/b.cfg");
}

// Capture what the wrapping writer produces for a prefix and a message.
static std::string wrapped(int width, const char *prefix, const char *msg) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  diag_reset();
  mprintf(f, width, "%s", prefix);
  mprintf(f, width, "%s", msg);
  mprintf(f, 0, "");
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(Diag, Wrapping) {
  EXPECT_EQ(wrapped(20, "x: Warning C: ", "aaaa bbbb cccc"), "x: Warning C: aaaa\n  bbbb cccc\n");
  EXPECT_EQ(wrapped(5, "", "abcdefghijkl"), "abcdefghijkl\n");
  EXPECT_EQ(wrapped(-1, "p: ", "one two three four five six seven"),
            "p: one two three four five six seven\n");
  EXPECT_EQ(wrapped(78, "p: ", "Bad:\nKEY arg"), "p: Bad:\n  KEY arg\n");
  std::string longmsg(2000, 'y');
  EXPECT_EQ(wrapped(-1, "", longmsg.c_str()).size(), 510u + 1u);  // cut, never overrun
}

TEST(Diag, WrapColumnsCarryOver) {
  // After a wrap the column counts from 1, after an embedded newline from 2.
  EXPECT_EQ(wrapped(10, "", "abcd efgh ijkl mnop"), "abcd efgh\n  ijkl mnop\n");
  EXPECT_EQ(wrapped(10, "", "ab\ncdefgh ij"), "ab\n  cdefgh\n  ij\n");
  // A prefix ending in a space lets the next call's first word wrap.
  EXPECT_EQ(wrapped(10, "p: ", "xxxxxxxxxxxx"), "p: \n  xxxxxxxxxxxx\n");
  // Runs of spaces are kept; an empty message writes nothing.
  EXPECT_EQ(wrapped(-1, "a  b", ""), "a  b\n");
}

// Diagnostics of one test captured in memory, with known names and letters.
struct DiagCapture {
  char *buf = nullptr;
  size_t len = 0;
  FILE *old;
  DiagCapture(const char *warnletters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", const char *debugletters = "") {
    old = errfile;
    errfile = open_memstream(&buf, &len);
    commandname = (char *)"tx";
    warn_args = (char *)warnletters;
    debug_args = (char *)debugletters;
    errwidth = 78;
    cgi = false;
    diag_reset();
  }
  std::string text() {
    fflush(errfile);
    return std::string(buf, len);
  }
  ~DiagCapture() {
    fclose(errfile);
    free(buf);
    errfile = old;
    cgi = false;
    errwidth = 78;
  }
};

static const std::string banner = "tx: tallix Velloc Edition version 6.0.12/Unix\n";
static const std::string trailer = "  (For help on all errors and warnings, see docs/errors.html)\n";

TEST(Diag, BannerAndTrailerOnceEach) {
  DiagCapture d;
  warn('C', 1, "first %d", 1);
  warn('C', 1, "second");
  EXPECT_EQ(d.text(), banner + "tx: Warning C: first 1\n" + trailer + "tx: Warning C: second\n");
  EXPECT_TRUE(anywarns);
}

TEST(Diag, TrailerFlagAndContinuation) {
  DiagCapture d;
  warn('L', 0, "held back");
  warn('L', -1, "more");
  warn('L', 1, "now");
  EXPECT_EQ(d.text(), banner + "tx: Warning L: held back\ntx: ...cont..: more\n" + trailer +
                          "tx: Warning L: now\n");
}

TEST(Diag, LettersFilterWarningsAndDebug) {
  DiagCapture d("C", "FS");
  warn('D', 1, "not shown");
  debug('C', "not shown");
  EXPECT_EQ(d.text(), "");  // no banner, no flags
  EXPECT_FALSE(anywarns);
  debug('S', "count %d", 3);
  EXPECT_TRUE(anywarns);
  EXPECT_EQ(d.text(), banner + "S: count 3\n");
}

TEST(Diag, DebugClassDLeavesAnywarns) {
  DiagCapture d("", "D");
  debug('D', "looked up %s", "1.2.3.4");
  EXPECT_FALSE(anywarns);
  EXPECT_EQ(d.text(), banner + "D: looked up 1.2.3.4\n");
}

TEST(Diag, CgiPrefix) {
  DiagCapture d("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "F");
  cgi = true;
  strcpy(starttimestr, "Mon Jan  1 00:00:00 2024");
  warn('C', 1, "x");
  debug('F', "y");
  std::string t = "[Mon Jan  1 00:00:00 2024] ";
  EXPECT_EQ(d.text(), t + banner + t + "tx: Warning C: x\n" + trailer + t + "tx: Debug F: y\n");
}

TEST(Diag, LineLengthZeroNeverWraps) {
  DiagCapture d;
  errwidth = 0;
  std::string msg;
  for (int i = 0; i < 30; i++)
    msg += "word ";
  msg += "end";
  warn('C', 0, "%s", msg.c_str());
  EXPECT_EQ(errwidth, -1);
  EXPECT_EQ(d.text(), banner + "tx: Warning C: " + msg + "\n");
  // A length too large for the signed width wraps nothing either.
  unsigned int huge = 3000000000u;
  memcpy(&errwidth, &huge, sizeof(errwidth));  // as ERRLINELENGTH stores it
  warn('C', 0, "%s", msg.c_str());
  EXPECT_EQ(d.text(), banner + "tx: Warning C: " + msg + "\n" + "tx: Warning C: " + msg + "\n");
  errwidth = 78;
}

TEST(Diag, LongMessageIsCutNotOverrun) {
  DiagCapture d;
  errwidth = -1;
  std::string big(3000, 'z');
  warn('C', 0, "%s and more", big.c_str());
  // The prefix and the message are formatted separately: the message keeps
  // its first 510 bytes.
  EXPECT_EQ(d.text(), banner + "tx: Warning C: " + std::string(510, 'z') + "\n");
}

// A fatal error while ERRFILE is a file: the file has the message with the
// banner and trailer, standard error the message alone at width 78.
TEST(DiagDeath, FatalErrorAlsoOnStderr) {
  char name[] = "/tmp/tallix-unit-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EXIT(
      {
        commandname = (char *)"tx";
        errfile = fopen(name, "w");
        errwidth = 0;  // no wrapping in the file
        diag_reset();
        error("Cannot open output file %s", "/a/very/long/directory/name/that/pushes/past/the/width/report.html");
      },
      ::testing::ExitedWithCode(1),
      "^tx: Fatal error: Cannot open output file\n  "
      "/a/very/long/directory/name/that/pushes/past/the/width/report.html: exiting\n$");
  FILE *f = fopen(name, "r");
  ASSERT_NE(f, nullptr);
  char buf[1024];
  size_t n = fread(buf, 1, sizeof(buf), f);
  fclose(f);
  unlink(name);
  EXPECT_EQ(std::string(buf, n),
            banner +
                "tx: Fatal error: Cannot open output file "
                "/a/very/long/directory/name/that/pushes/past/the/width/report.html: exiting\n" +
                trailer);
}

static std::string slurp(const std::string &name) {
  std::ifstream in(name);
  std::stringstream got;
  got << in.rdbuf();
  return got.str();
}

// ERRFILE moves the diagnostics; the messages about each move go to the
// old stream, which is then closed.
TEST(Diag, ErrfileRedirection) {
  char dir[] = "/tmp/tallix-unit-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string d = dir, prog = d + "/tallix", first = d + "/first.txt", target = d + "/err.txt";
  commandpath = (char *)prog.c_str();
  commandname = (char *)"tx";
  warn_args = (char *)"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  debug_args = (char *)"F";
  errwidth = -1;
  diag_reset();
  errfile = fopen(first.c_str(), "w");
  ASSERT_NE(errfile, nullptr);
  FILE *firstf = errfile;

  // A file that cannot be opened changes nothing.
  std::string bad = d + "/no/such/dir/e.txt";
  configerrfile(&errfile, (char *)"ERRFILE", (char *)bad.c_str(), nullptr, 1);
  EXPECT_EQ(errfile, firstf);
  // A bare name goes beside the program.
  configerrfile(&errfile, (char *)"ERRFILE", (char *)"err.txt", nullptr, 1);
  EXPECT_NE(errfile, firstf);
  warn('C', 1, "into the file");
  configerrfile(&errfile, (char *)"ERRFILE", (char *)"STDERR", nullptr, 1);
  EXPECT_EQ(errfile, stderr);
  configerrfile(&errfile, (char *)"ERRFILE", (char *)"stderr", nullptr, 1);  // nothing to do
  debug_args = (char *)"";
  errwidth = 78;

  EXPECT_EQ(slurp(first), banner + "tx: Warning F: Failed to open ERRFILE " + bad + ": ignoring it\n" +
                              trailer + "F: Opening " + target +
                              " as new ERRFILE\ntx: Warning E: Redirecting future diagnostic messages to " +
                              target + "\n");
  EXPECT_EQ(slurp(target), "tx: Warning C: into the file\nF: Opening stderr as new ERRFILE\n"
                           "tx: Warning E: Redirecting future diagnostic messages to stderr\n");
  unlink(first.c_str());
  unlink(target.c_str());
  rmdir(dir);
}

// Both ways out of the run give up a held DNS lock file: the exit path and
// the handler of the terminating signals.
TEST(DiagDeath, ExitPathsDeleteDnsLock) {
  struct Case { const char *what; int sig; int status; const char *err; };
  const Case cases[] = {
      {"my_exit", 0, 0, "^$"},
      {"interrupt", SIGINT, 2, "^tx: Received interrupt signal: exiting\n$"},
      {"hang-up", SIGHUP, 2, "^tx: Received HUP signal: exiting\n$"},
  };
  for (auto &c : cases) {
    char name[] = "/tmp/tallix-lock-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EXIT(
        {
          commandname = (char *)"tx";
          errfile = stderr;
          debug_args = (char *)"";
          dnslockfile = name;
          dnslock = fopen(name, "w");
          if (c.sig != 0)
            sighandler(c.sig);
          my_exit(0);
        },
        ::testing::ExitedWithCode(c.status), c.err)
        << c.what;
    EXPECT_NE(access(name, F_OK), 0) << c.what << ": lock file left behind";
    unlink(name);
  }
}

// The lock file lines of a signal exit are the warning and debug lines of
// the exit path: banner when first, start-time prefix in CGI mode, wrapping
// and help trailer for the warning.
TEST(DiagDeath, SignalExitLockLinesAsOnTheExitPath) {
  struct Case { const char *what; bool gone; const char *debug; int width; std::string err; };
  const std::string t = "\\[Mon Jan  1 00:00:00 2024\\] ";
  const Case cases[] = {
      {"deleted", false, "F", 78,
       "^tx: Received termination signal: exiting\n" + t + "tx: tallix Velloc Edition version "
       "6.0.12/Unix\n" + t + "tx: Debug F: Deleting DNS lock file [^\n]*\n$"},
      {"already gone", true, "", 30,
       "^tx: Received termination signal: exiting\n" + t + "tx: tallix Velloc Edition version "
       "6.0.12/Unix\n" + t + "tx:\n  Warning F: Trouble deleting\n  DNS lock file\n  "
       "/tmp/tallix-lock-[^\n]*\n  \\(For help on all errors and warnings, see docs/errors.html\\)\n$"},
  };
  for (auto &c : cases) {
    char name[] = "/tmp/tallix-lock-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EXIT(
        {
          commandname = (char *)"tx";
          errfile = stderr;
          warn_args = (char *)"F";
          debug_args = (char *)c.debug;
          errwidth = c.width;
          cgi = true;
          strcpy(starttimestr, "Mon Jan  1 00:00:00 2024");
          diag_reset();
          dnslockfile = name;
          dnslock = fopen(name, "w");
          if (c.gone)
            unlink(name);
          sighandler(SIGTERM);
        },
        ::testing::ExitedWithCode(2), c.err.c_str())
        << c.what;
    unlink(name);
  }
}
