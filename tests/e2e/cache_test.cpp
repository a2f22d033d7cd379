// End-to-end tests of cache files: written from logs and read back alone or with more logs, compressed, to standard output, the runs that must refuse or skip one, and hand-made files of every type whose merged counts and warnings are worked out here.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "e2e.h"

namespace {

// The lines of the real sample log, from `from` (0-based), `n` of them.
std::string sample(size_t from, size_t n) {
  std::ifstream in("/work/shared/bench/apache_sample.log", std::ios::binary);
  std::string l, s;
  for (size_t i = 0; i < from + n && std::getline(in, l); i++)
    if (i >= from)
      s += l + "\n";
  return s;
}

// Diagnostics with their wrapped lines joined again.
std::string flat(std::string s) {
  for (size_t at; (at = s.find("\n  ")) != std::string::npos;)
    s.replace(at, 3, " ");
  return s;
}

// No warning about the files or their lines.
bool nofilewarning(const std::string &err) {
  return err.find("Warning F") == std::string::npos && err.find("Warning L") == std::string::npos;
}

struct CacheRun : E2E {
  void SetUp() override {
    E2E::SetUp();
    write("tallix.cfg", "OUTPUT NONE\n");
  }
  void sh(const std::string &cmd) {
    ASSERT_EQ(std::system(("cd '" + dir + "' && " + cmd).c_str()), 0) << cmd;
  }
  // A run over `logs` (none: no logfile) and `caches`, writing `out`.
  RunResult cacherun(const std::vector<std::string> &logs, const std::vector<std::string> &caches,
                     const std::string &out, const std::vector<std::string> &more = {}) {
    std::vector<std::string> args = {"+CCACHEOUTFILE " + path(out)};
    for (const std::string &c : caches)
      args.push_back("-U" + path(c));
    if (logs.empty())
      args.push_back("+CLOGFILE none");
    for (const std::string &l : logs)
      args.push_back(path(l));
    args.insert(args.end(), more.begin(), more.end());
    return run(args);
  }
  // The cache `in` read alone, with no logfile, gives `expected` again and
  // no warning about the file or its lines.
  void readsbackas(const std::string &in, const std::string &expected) {
    std::string out = in + ".again";
    RunResult r = cacherun({}, {in}, out);
    EXPECT_EQ(r.status, 0) << in << r.err;
    EXPECT_TRUE(nofilewarning(r.err)) << in << r.err;
    EXPECT_EQ(read(out), expected) << in;
  }
};

TEST_F(CacheRun, ReadBackAloneGivesTheSameFile) {
  write("a.log", sample(0, 10000));
  RunResult r = cacherun({"a.log"}, {}, "c1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string c1 = read("c1");
  ASSERT_EQ(c1.rfind("CACHE type 5 produced by tallix 6.0.12. Do not modify or delete!\nT\t", 0), 0u);
  EXPECT_NE(c1.find("\n1\t"), std::string::npos);  // files
  EXPECT_NE(c1.find("\n5\t"), std::string::npos);  // hosts
  EXPECT_NE(c1.find("\nz\t"), std::string::npos);
  EXPECT_NE(c1.find("\nc\t200\t"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(path("c1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Read alone, plain and compressed: the same file again.
  sh("gzip -c c1 > c1.gz && bzip2 -c c1 > c1.bz2 && zip -q c1.zip c1");
  for (const char *in : {"c1", "c1.gz", "c1.bz2", "c1.zip"})
    readsbackas(in, c1);
}

/* Requests of the first days of 1970 (a server clock at zero) have day
** numbers of one digit. Their day lines must still read as day lines, not as
** item lines, so that a read-back keeps their traffic. */
TEST_F(CacheRun, DaysOfOneDigitSurviveTheRoundTrip) {
  std::string log;
  for (const char *date : {"01/Jan/1970:00:00:00", "05/Jan/1970:10:00:00", "09/Jan/1970:23:59:59",
                           "10/Jan/1970:00:00:00", "15/Jan/1970:10:00:00"})
    log += std::string("1.2.3.4 - - [") + date + " +0000] \"GET /a HTTP/1.0\" 200 100 \"-\" \"x\"\n";
  write("epoch.log", log);
  ASSERT_EQ(cacherun({"epoch.log"}, {}, "c1").status, 0);
  std::string c1 = read("c1");
  EXPECT_NE(c1.find("\n01\t0\t1\t0\t100\n"), std::string::npos) << c1;
  EXPECT_NE(c1.find("\n09\t287\t1\t0\t100\n"), std::string::npos) << c1;
  EXPECT_NE(c1.find("\n10\t0\t1\t0\t100\n"), std::string::npos) << c1;
  readsbackas("c1", c1);
}

/* A logfile's time offset can move a request off the calendar by up to 28
** days: before 1 January 1970 (day 0) or past 2069. Such days are written,
** and must read back; a day that no offset can reach is still refused. */
TEST_F(CacheRun, DaysMovedOffTheCalendarByAnOffsetSurviveTheRoundTrip) {
  struct {
    const char *date, *offset, *dayline;
  } cases[] = {
      {"01/Jan/1970:00:30:00", "-60", "\n00\t282\t1\t1\t100\n"},
      {"31/Dec/2069:23:30:00", "+60", "\n36526\t6\t1\t1\t100\n"},
      {"31/Dec/2069:23:30:00", "+40320", "\n36553\t282\t1\t1\t100\n"},
  };
  for (const auto &c : cases) {
    write("off.log", std::string("1.2.3.4 - - [") + c.date + " +0000] \"GET /a.html HTTP/1.0\" 200 100 \"-\" \"x\"\n");
    std::string out = std::string("c") + c.offset;
    ASSERT_EQ(run({"+CCACHEOUTFILE " + path(out), std::string("+CLOGTIMEOFFSET ") + c.offset,
                   path("off.log")}).status, 0);
    std::string cache = read(out);
    EXPECT_NE(cache.find(c.dayline), std::string::npos) << cache;
    readsbackas(out, cache);
  }
  // An offset that lands a request on the first minute of day 0 gives it
  // code 0, the code of "no date": it would count in its day's first slot
  // but not in the file's range, and the day line would not read back. Such
  // a line has no date the program can hold, so it is refused as corrupt.
  write("zero.log", "1.2.3.4 - - [01/Jan/1970:00:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 100 \"-\" \"x\"\n"
                    "1.2.3.4 - - [01/Jan/1970:01:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 100 \"-\" \"x\"\n");
  ASSERT_EQ(run({"+CCACHEOUTFILE " + path("czero"), "+CLOGTIMEOFFSET -1440", path("zero.log")}).status, 0);
  std::string zero = read("czero");
  EXPECT_NE(zero.find("\nT\t0\t0\t1\t1\t0\t0\t100\nD\t60\t60\n00\t12\t1\t1\t100\n"), std::string::npos) << zero;
  readsbackas("czero", zero);

  // One day further than the largest offset reaches, in a file that gives
  // no range of its own.
  write("far", "CACHE type 3 produced by tallix 6.0.12. Do not modify or delete!\n"
               "T\t0\t0\t2\t2\t0\t0\t200\n36554\t0\t1\t1\t100\n36553\t0\t1\t1\t100\n");
  RunResult r = cacherun({}, {"far"}, "far.out");
  EXPECT_NE(flat(r.err).find("Ignoring line in cache file with out-of-range dates looking like 36554\t0"),
            std::string::npos) << r.err;
  EXPECT_NE(read("far.out").find("\n36553\t0\t1\t1\t100\n"), std::string::npos);
}

/* A compressed cache file whose data is damaged or cut short is read as far
** as it goes, and the run says so: the cache it writes lacks what could not
** be read, and keeps everything that came out before the damage (all of it
** when only a checksum at the end is wrong). Bytes after the last bzip2
** stream that are no stream are ignored without a word, as bzip2 ignores
** them. */
TEST_F(CacheRun, DamagedCompressedCacheIsReadAsFarAsItGoesAndSaysSo) {
  write("a.log", sample(0, 10000));
  ASSERT_EQ(cacherun({"a.log"}, {}, "c1").status, 0);
  std::string c1 = read("c1");
  sh("gzip -c c1 > c1.gz && head -c $(( $(stat -c %s c1.gz) / 2 )) c1.gz > half.gz && "
     "head -c $(( $(stat -c %s c1.gz) - 4 )) c1.gz > notrailer.gz && "
     "bzip2 -c c1 > c1.bz2 && cat c1.bz2 c1.bz2 > twice.bz2 && "
     "head -c $(( $(stat -c %s c1.bz2) * 3 / 2 )) twice.bz2 > secondcut.bz2 && "
     "{ cat c1.bz2; echo; } > newline.bz2 && { cat c1.bz2; echo not bzip2; } > garbage.bz2 && "
     "cp c1 m && zip -q -0 stored.zip m");
  {  // one byte of the stored member's data changed: its CRC no longer fits
    std::string z = read("stored.zip");
    size_t at = z.find("\n1\t");
    ASSERT_NE(at, std::string::npos);
    z[at + 1] = '2';
    write("badcrc.zip", z);
  }
  // One byte changed in the checksum at the end: of the gzip trailer's CRC
  // (8 bytes from the end), of the bzip2 stream's combined CRC.
  for (auto [from, to, back] : {std::tuple{"c1.gz", "crc.gz", 8}, std::tuple{"c1.bz2", "crc.bz2", 3}}) {
    std::string data = read(from);
    ASSERT_GT(data.size(), (size_t)back);
    data[data.size() - back] ^= (char)0xff;
    write(to, data);
  }
  struct Case {
    const char *file, *shown;  // the file, and its name in the warning
    bool damaged;
    bool whole;  // every item of the cache came out before the damage
  } cases[] = {
      {"half.gz", "half.gz", true, false},           {"notrailer.gz", "notrailer.gz", true, false},
      {"secondcut.bz2", "secondcut.bz2", true, false}, {"badcrc.zip", "badcrc.zip:m", true, false},
      {"crc.gz", "crc.gz", true, true},              {"crc.bz2", "crc.bz2", true, true},
      {"newline.bz2", "newline.bz2", false, true},   {"garbage.bz2", "garbage.bz2", false, true},
  };
  for (const Case &c : cases) {
    std::string out = std::string("out-") + c.file;
    RunResult r = cacherun({}, {c.file}, out);
    EXPECT_EQ(r.status, 0) << c.file << r.err;
    // The warning ends the line, or runs on into the help line when it is
    // the run's first warning.
    std::string warning = "Warning F: Problems uncompressing cache file " + path(c.shown);
    std::string e = flat(r.err);
    bool warned = e.find(warning + "\n") != std::string::npos ||
                  e.find(warning + " (For help") != std::string::npos;
    EXPECT_EQ(warned, c.damaged) << c.file << "\n" << r.err;
    if (!c.damaged) {
      EXPECT_TRUE(nofilewarning(r.err)) << c.file << "\n" << r.err;
    }
    if (c.whole) {
      EXPECT_EQ(read(out), c1) << c.file;
    }
  }
  // What was read before the damage still counts, and nothing after it.
  std::string half = read("out-half.gz");
  EXPECT_GT(half.size(), 1000u);
  EXPECT_LT(half.size(), c1.size());
}

/* A member of a zipped cache file that cannot be read (compressed by bzip2,
** which is not read inside a zip archive) is skipped with a warning, and the
** cache files after it in the archive are still read: the cache written is
** the one the good members give read plain. */
TEST_F(CacheRun, UnreadableZipMemberIsSkipped) {
  write("a.log", sample(0, 6000));
  write("b.log", sample(6000, 4000));
  ASSERT_EQ(cacherun({"a.log"}, {}, "c1").status, 0);
  ASSERT_EQ(cacherun({"b.log"}, {}, "c2").status, 0);
  ASSERT_EQ(cacherun({}, {"c1", "c2"}, "want").status, 0);
  sh("cp c1 bad && zip -q mixed.zip c1 && zip -q -Z bzip2 mixed.zip bad && zip -q mixed.zip c2");
  RunResult r = cacherun({}, {"mixed.zip"}, "got");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("got"), read("want"));
  std::string warning = "Warning F: Failed to open cache file " + path("mixed.zip") + ":bad: ignoring it";
  std::string e = flat(r.err);
  EXPECT_TRUE(e.find(warning + "\n") != std::string::npos ||
              e.find(warning + " (For help") != std::string::npos)
      << r.err;
}

// Names a few kilobytes long (a referrer with its query, a long path) are
// written whole and read back whole.
TEST_F(CacheRun, LongNamesAndNamesWithTabsSurviveTheRoundTrip) {
  std::string referrer = "http://search.example/?q=" + std::string(3000, 'r');
  std::string file = "/" + std::string(2500, 'f');
  write("long.log", sample(0, 50) + "10.1.1.1 - - [01/Jan/2003:00:00:10 +0000] \"GET " + file +
                        " HTTP/1.0\" 200 1234 \"" + referrer + "\" \"Mozilla/4.0\"\n" +
                        // Tabs in a browser's name, one of them leading: kept too.
                        "10.1.1.1 - - [01/Jan/2003:00:00:20 +0000] \"GET / HTTP/1.0\" 200 1 \"-\" "
                        "\"\tMozilla/4.0\t(tab)\"\n");
  ASSERT_EQ(cacherun({"long.log"}, {}, "c1").status, 0);
  std::string c1 = read("c1");
  EXPECT_NE(c1.find("\t" + file + "\n"), std::string::npos);
  EXPECT_NE(c1.find("\t" + referrer + "\n"), std::string::npos);
  EXPECT_NE(c1.find("\t\tMozilla/4.0\t(tab)\n"), std::string::npos);
  readsbackas("c1", c1);
}

// Cleaning can leave an item no name at all (a file that is only a
// fragment, a host that is only a full stop): such an item is counted, is
// written with an empty name, and must read back as that item.
TEST_F(CacheRun, ItemsWithEmptyNamesSurviveTheRoundTrip) {
  write("empty.log", sample(0, 20) +
                         ". - - [01/Jan/2003:00:00:10 +0000] \"GET #top HTTP/1.0\" 200 1234 \"-\" "
                         "\"Mozilla/4.0\"\n");
  ASSERT_EQ(cacherun({"empty.log"}, {}, "c1").status, 0);
  std::string c1 = read("c1");
  EXPECT_NE(c1.find("\n1\t1\t"), std::string::npos);
  EXPECT_NE(c1.find("\t1234\t\n"), std::string::npos);  // the file's and the host's line
  readsbackas("c1", c1);
}

// The longest name a run keeps is nearly a block long (here a file name
// with its logfile's prefix), so its item line, counters first, is longer
// than the input block: the cache must still read back whole.
TEST_F(CacheRun, NamesAsLongAsTheBlockSurviveTheRoundTrip) {
  std::string prefix = "http://" + std::string(150, 'h') + ".example";  // fits an argument
  std::string name = prefix + "/" + std::string(32760 - prefix.size() - 1, 'f');
  write("long.log", sample(0, 20) + "10.1.1.1 - - [01/Jan/2003:00:00:10 +0000] \"GET " +
                        name.substr(prefix.size()) + " HTTP/1.0\" 200 1234 \"-\" \"-\"\n");
  RunResult r = cacherun({}, {}, "c1", {"+CLOGFILE " + path("long.log") + " " + prefix});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string c1 = read("c1");
  size_t at = c1.find("\t" + name + "\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(at + name.size() - c1.rfind('\n', at), 32768u);  // the line fills an input block
  readsbackas("c1", c1);
}

// The first part's cache with the second part's log makes the cache of one
// run over both parts.
TEST_F(CacheRun, SplitRunsMakeTheSameCacheAsOneRun) {
  write("first.log", sample(0, 4321));
  write("second.log", sample(4321, 10000));
  write("both.log", sample(0, 10000));
  ASSERT_EQ(cacherun({"first.log"}, {}, "part").status, 0);
  RunResult r = cacherun({"second.log"}, {"part"}, "joined");
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(nofilewarning(r.err)) << r.err;
  ASSERT_EQ(cacherun({"both.log"}, {}, "whole").status, 0);
  EXPECT_EQ(read("joined"), read("whole"));
  // Two caches of the two parts read together, no logfile: the same again.
  ASSERT_EQ(cacherun({"second.log"}, {}, "part2").status, 0);
  ASSERT_EQ(cacherun({}, {"part", "part2"}, "joined2").status, 0);
  EXPECT_EQ(read("joined2"), read("whole"));
}

/* A chain of three runs, each reading the cache of the one before, gives the
** one-run cache under settings that change how items are kept, merged or
** named on the way in and out: each LOWMEM level, aliases, exclusions and
** caseless names. */
TEST_F(CacheRun, ChainedRunsMatchOneRunUnderEachSetting) {
  write("p1.log", sample(0, 2500));
  write("p2.log", sample(2500, 4100));
  write("p3.log", sample(6600, 10000));
  write("all.log", sample(0, 10000));
  const char *settings[] = {
      "FILELOWMEM 1\nHOSTLOWMEM 1\nREFLOWMEM 1\nBROWLOWMEM 1\n",
      "FILELOWMEM 2\nHOSTLOWMEM 2\nREFLOWMEM 2\nBROWLOWMEM 2\n",
      "FILELOWMEM 2\nFILEEXCLUDE *.png\nHOSTLOWMEM 2\nHOSTEXCLUDE 1*\n",
      "FILELOWMEM 3\nHOSTLOWMEM 2\nREFLOWMEM 3\nBROWLOWMEM 1\n",
      "FILEALIAS /blog/* /b/*\nHOSTALIAS 66.249.* googlebot\nBROWALIAS Mozilla* moz\n",
      "FILEEXCLUDE *.png\nHOSTEXCLUDE 1*\nREFEXCLUDE *google*\n",
      "CASE INSENSITIVE\nTYPEALIAS .jpg .jpg [image]\n",
  };
  for (const char *s : settings) {
    SCOPED_TRACE(s);
    write("tallix.cfg", std::string("OUTPUT NONE\n") + s);
    for (const char *f : {"c1", "c2", "c3", "whole"})
      std::remove(path(f).c_str());
    ASSERT_EQ(cacherun({"p1.log"}, {}, "c1").status, 0);
    ASSERT_EQ(cacherun({"p2.log"}, {"c1"}, "c2").status, 0);
    RunResult r = cacherun({"p3.log"}, {"c2"}, "c3");
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(nofilewarning(r.err)) << r.err;
    ASSERT_EQ(cacherun({"all.log"}, {}, "whole").status, 0);
    std::string whole = read("whole");
    EXPECT_GT(whole.size(), 1000u);
    EXPECT_EQ(read("c3"), whole);
  }
}

// Each cache file is opened and closed with its summary like a logfile.
TEST_F(CacheRun, CacheFileHasItsOwnSummary) {
  write("a.log", sample(0, 300));
  ASSERT_EQ(cacherun({"a.log"}, {}, "c1").status, 0);
  RunResult r = cacherun({}, {"c1"}, "c2", {"+VFS"});
  EXPECT_EQ(r.status, 0);
  std::string c = path("c1");
  EXPECT_NE(r.err.find("F: Opening " + c + " as cache file\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("F: Closing cache file " + c + "\nS: Successful requests: 295\n"
                       "S: Redirected requests: 3\nS: Failed requests: 2\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("S: Earliest entry in cache file: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("F: Opening " + path("c2") + " as cache output file\nF: Closing " + path("c2")),
            std::string::npos)
      << r.err;
}

TEST_F(CacheRun, OutputFileRefusedOrSkipped) {
  write("a.log", sample(0, 50));
  write("exists", "keep me\n");
  RunResult r = cacherun({"a.log"}, {}, "exists");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(flat(r.err).find("Fatal error: cache output file " + path("exists")), std::string::npos) << r.err;
  EXPECT_NE(flat(r.err).find("already exists: won't overwrite: exiting"), std::string::npos) << r.err;
  EXPECT_EQ(read("exists"), "keep me\n");
  r = cacherun({"a.log"}, {}, "no/such/dir/c");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(flat(r.err).find("failed to open cache output file " + path("no/such/dir/c")), std::string::npos)
      << r.err;
  // "none" writes nothing (with a report to write, since nothing at all
  // would be a fatal error); "-" and "stdout" write to standard output.
  r = run({"+COUTPUT PLAIN", "-O" + path("report.txt"), "+CCACHEOUTFILE none", path("a.log")});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(exists("none"));
  for (const char *name : {"-", "STDOUT"}) {
    r = run({std::string("+CCACHEOUTFILE ") + name, path("a.log")});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out.rfind("CACHE type 5 produced by tallix", 0), 0u) << name;
    EXPECT_FALSE(exists(name));
  }
}

// A cache that standard output cannot take whole is a fatal error, not a
// run that ends as if the cache had been written.
TEST_F(CacheRun, StandardOutputThatFailsIsAnError) {
  write("a.log", sample(0, 2000));
  int rc = std::system(("cd '" + dir + "' && '" + prog + "' '+CCACHEOUTFILE -' a.log >/dev/full 2>err").c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_NE(flat(read("err")).find("Fatal error: failed to write cache output file stdout: exiting"),
            std::string::npos)
      << read("err");
}

// A file that is not a cache is skipped with its warning and the run goes
// on: the cache written has the logfile's counts only.
TEST_F(CacheRun, NotACacheFileIsSkipped) {
  write("a.log", sample(0, 200));
  ASSERT_EQ(cacherun({"a.log"}, {}, "plain").status, 0);
  RunResult r = cacherun({"a.log"}, {"a.log"}, "withbad");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(flat(r.err).find("Warning F: " + path("a.log") + " is not an tallix cache file: ignoring it"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read("withbad"), read("plain"));
}

/* A run stopped while it writes its cache file (here by an interrupt) must
** not leave the part written so far: a later run would read it as whole.
** The run is frozen as soon as the file appears; while the file is still
** shorter than a whole run makes it, the program is inside the writer. */
TEST_F(CacheRun, InterruptedWriteLeavesNoCacheFile) {
  std::string log;
  for (int i = 0; i < 150000; i++)  // a distinct file on every line: a long write
    log += "10.0.0." + std::to_string(i % 200) + " - - [01/Jan/2003:00:" + std::to_string(10 + i % 50) +
           ":00 +0000] \"GET /page" + std::to_string(i) + ".html HTTP/1.0\" 200 1234 \"-\" \"x\"\n";
  write("big.log", log);
  ASSERT_EQ(cacherun({"big.log"}, {}, "whole").status, 0);
  off_t whole = (off_t)read("whole").size();
  std::string out = path("cut");
  bool tried = false;
  for (int attempt = 0; attempt < 5 && !tried; attempt++) {
    unlink(out.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      if (chdir(dir.c_str()) != 0)
        _exit(127);
      execl(prog.c_str(), prog.c_str(), ("+CCACHEOUTFILE " + out).c_str(), "big.log", (char *)nullptr);
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    struct stat st;
    int status = 0;
    bool exited = false;
    while (!exited && stat(out.c_str(), &st) != 0) {
      exited = waitpid(pid, &status, WNOHANG) == pid;
      usleep(100);
    }
    if (exited)
      continue;  // gone before the file was seen: try again
    kill(pid, SIGSTOP);
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    bool inside = st.st_size < whole;
    kill(pid, SIGINT);
    kill(pid, SIGCONT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (!inside)
      continue;  // stopped too late to tell: try again
    tried = true;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_FALSE(exists("cut")) << "a cut-short cache file was left behind";
  }
  EXPECT_TRUE(tried) << "the run was never caught while writing its cache file";
}

/* ---- Hand-made cache files: what their counts must merge into ---- */

// Day number of a date (1 January 1970 is day 1), and the date code (in
// minutes) of a time of any date or of January 2003.
unsigned long long daynum(int y, int m, int d) {
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long long n = d + 365LL * y + (y - 1968) / 4 - (y % 4 == 0 && m <= 2 ? 1 : 0) + before[m - 1];
  return (unsigned long long)(n - 719050);
}
unsigned long long at(int y, int m, int d, int hh, int mm) { return daynum(y, m, d) * 1440 + hh * 60 + mm; }
unsigned long long jan(int d, int hh = 0, int mm = 0) { return at(2003, 1, d, hh, mm); }

// Numbers joined by tabs.
std::string nums(std::initializer_list<unsigned long long> v) {
  std::string s;
  for (unsigned long long x : v)
    s += (s.empty() ? "" : "\t") + std::to_string(x);
  return s;
}
// A line of numbers, after its letter (T, D, z, c, P) when it has one.
std::string ln(const std::string &lead, std::initializer_list<unsigned long long> v) {
  return (lead.empty() ? "" : lead + "\t") + nums(v) + "\n";
}
std::string ln(std::initializer_list<unsigned long long> v) { return ln("", v); }
// An item line: its type, ten counters (seven in old files), bytes, name.
std::string item(int type, std::initializer_list<unsigned long long> counters, unsigned long long bytes,
                 const std::string &name) {
  return std::to_string(type) + "\t" + nums(counters) + "\t" + std::to_string(bytes) + "\t" + name + "\n";
}

const std::string header5 = "CACHE type 5 produced by tallix 6.0.12. Do not modify or delete!\n";
const std::string header4 = "CACHE type 4 produced by tallix 4.0\n";
const std::string header3 = "CACHE type 3 produced by tallix 3.0\n";
const std::string nodates = "D\t0\t18446744073709551615\n";

// A cache text with its item lines sorted: the items of a written cache
// come in the order of their name hashes, which is no part of what they
// count.
std::string itemsorted(const std::string &text) {
  std::vector<std::string> lines, items;
  std::vector<size_t> where;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.size() > 1 && isdigit((unsigned char)l[0]) && l[1] == '\t') {
      where.push_back(lines.size());
      items.push_back(l);
    }
    lines.push_back(l);
  }
  std::sort(items.begin(), items.end());
  for (size_t i = 0; i < where.size(); i++)
    lines[where[i]] = items[i];
  std::string s;
  for (const std::string &l : lines)
    s += l + "\n";
  return s;
}

size_t occurrences(const std::string &s, const std::string &what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
    n++;
  return n;
}

// A combined-format request of 1 January 2003 at hh:mm.
std::string logline(const char *host, int hh, int mm, const char *file, int code, int bytes) {
  char b[256];
  snprintf(b, sizeof b, "%s - - [01/Jan/2003:%02d:%02d:00 +0000] \"GET %s HTTP/1.0\" %d %d \"-\" \"x\"\n", host,
           hh, mm, file, code, bytes);
  return b;
}

const char *const oldstyle =
    " doesn't contain data on first-request times of items; so these may be overestimated";
const char *const noseven = " doesn't contain last-seven-day statistics; so these may be underestimated";
std::string overlap(const std::string &kind, const std::string &earlier, const std::string &later) {
  return "Warning L: " + kind + "s " + earlier + " and " + later + " overlap: possible double counting";
}

/* Two caches that share items, a day and a slot, and bands, then a
** logfile: counts add, last times are the latest, first times the earliest
** that is set, and the totals and the date range span all three inputs.
** The caches overlap by five minutes, which is worth one warning; the
** logfile comes after both. */
TEST_F(CacheRun, TwoHandMadeCachesAndALogfileAddUp) {
  unsigned long long d1 = daynum(2003, 1, 1);
  write("a.cache", header5 + ln("T", {1, 2, 10, 4, 3, 2, 1000}) + ln("D", {jan(1, 10), jan(1, 11)}) +
                       ln({d1, 120, 6, 2, 600}) + ln({d1, 132, 4, 2, 400}) +
                       item(1, {6, 2, 3, 0, jan(1, 11), jan(1, 10, 30), 0, jan(1, 10), jan(1, 10, 10), 0}, 600,
                            "/a.html") +
                       item(1, {4, 2, 0, 2, jan(1, 11), 0, jan(1, 10, 50), jan(1, 11), 0, jan(1, 10, 20)}, 400,
                            "/b.html") +
                       item(5, {10, 4, 3, 2, jan(1, 11), jan(1, 10, 30), jan(1, 10, 50), jan(1, 10), jan(1, 10, 10),
                                jan(1, 10, 20)},
                            1000, "10.0.0.1") +
                       ln("z", {3, 10, 4, jan(1, 11), 1000}) + ln("c", {100, 2, jan(1, 10, 5)}) +
                       ln("c", {200, 10, jan(1, 11)}) + ln("c", {302, 3, jan(1, 10, 30)}) +
                       ln("c", {404, 2, jan(1, 10, 50)}));
  write("b.cache", header5 + ln("T", {0, 1, 5, 1, 1, 1, 500}) + ln("D", {jan(1, 10, 55), jan(1, 12)}) +
                       ln({d1, 131, 1, 0, 100}) + ln({d1, 132, 2, 1, 200}) + ln({d1, 144, 2, 0, 200}) +
                       item(1, {3, 1, 1, 1, jan(1, 12), jan(1, 11, 30), jan(1, 11, 40), jan(1, 10, 55),
                                jan(1, 11, 30), jan(1, 11, 40)},
                            300, "/a.html") +
                       item(1, {2, 0, 0, 0, jan(1, 12), 0, 0, jan(1, 12), 0, 0}, 200, "/c.html") +
                       item(5, {5, 1, 1, 1, jan(1, 12), jan(1, 11, 30), jan(1, 11, 40), jan(1, 10, 55),
                                jan(1, 11, 30), jan(1, 11, 40)},
                            500, "10.0.0.1") +
                       ln("z", {2, 2, 0, jan(1, 12), 200}) + ln("z", {3, 3, 1, jan(1, 12), 300}) +
                       ln("c", {100, 1, jan(1, 11, 45)}) + ln("c", {200, 5, jan(1, 12)}) +
                       ln("c", {301, 1, jan(1, 11, 30)}) + ln("c", {404, 1, jan(1, 11, 40)}));
  write("l.log", logline("10.0.0.1", 13, 0, "/a.html", 200, 500) + logline("10.0.0.2", 13, 10, "/b.html", 404, 0));
  RunResult r = cacherun({"l.log"}, {"a.cache", "b.cache"}, "out");
  ASSERT_EQ(r.status, 0) << r.err;
  // Totals: no status 1+0, informational 2+1, successes 10+5+1, pages
  // 4+1+1, redirections 3+1, failures 2+1+1, bytes 1000+500+500.
  std::string expected =
      header5 + ln("T", {1, 3, 16, 6, 4, 4, 2000}) + ln("D", {jan(1, 10), jan(1, 13, 10)}) +
      ln({d1, 120, 6, 2, 600}) + ln({d1, 131, 1, 0, 100}) + ln({d1, 132, 6, 3, 600}) + ln({d1, 144, 2, 0, 200}) +
      ln({d1, 156, 1, 1, 500}) +
      // No failure of /a.html in the first cache: the second cache's first
      // failure is the first.
      item(1, {10, 4, 4, 1, jan(1, 13), jan(1, 11, 30), jan(1, 11, 40), jan(1, 10), jan(1, 10, 10), jan(1, 11, 40)},
           1400, "/a.html") +
      item(1, {4, 2, 0, 3, jan(1, 11), 0, jan(1, 13, 10), jan(1, 11), 0, jan(1, 10, 20)}, 400, "/b.html") +
      item(1, {2, 0, 0, 0, jan(1, 12), 0, 0, jan(1, 12), 0, 0}, 200, "/c.html") +
      item(4, {1, 1, 0, 1, jan(1, 13), 0, jan(1, 13, 10), jan(1, 13), 0, jan(1, 13, 10)}, 500, "x") +
      item(5, {16, 6, 4, 3, jan(1, 13), jan(1, 11, 30), jan(1, 11, 40), jan(1, 10), jan(1, 10, 10), jan(1, 10, 20)},
           2000, "10.0.0.1") +
      item(5, {0, 0, 0, 1, 0, 0, jan(1, 13, 10), 0, 0, jan(1, 13, 10)}, 0, "10.0.0.2") +
      ln("z", {2, 2, 0, jan(1, 12), 200}) + ln("z", {3, 14, 6, jan(1, 13), 1800}) +
      ln("c", {100, 3, jan(1, 11, 45)}) + ln("c", {200, 16, jan(1, 13)}) + ln("c", {301, 1, jan(1, 11, 30)}) +
      ln("c", {302, 3, jan(1, 10, 30)}) + ln("c", {404, 4, jan(1, 13, 10)});
  EXPECT_EQ(itemsorted(read("out")), itemsorted(expected));
  std::string e = flat(r.err);
  EXPECT_EQ(occurrences(e, overlap("cache file", path("a.cache"), path("b.cache"))), 1u) << r.err;
  EXPECT_EQ(occurrences(e, "Warning L"), 1u) << r.err;
  EXPECT_EQ(occurrences(e, "Warning F"), 0u) << r.err;
}

// Bands are found by the value a line gives: the first band whose bound is
// at least the value, the end band past the last bound; lines of one band
// from two files add, the last time the later.
TEST_F(CacheRun, BandLinesLandInTheBandOfTheirValue) {
  std::string zeros = ln("T", {0, 0, 0, 0, 0, 0, 0});
  write("a.cache", header5 + zeros + nodates + ln("z", {0, 2, 0, 400, 0}) + ln("z", {10, 1, 1, 500, 7}) +
                       ln("c", {0, 1, 100}) + ln("c", {250, 1, 100}) + ln("c", {599, 1, 100}) +
                       ln("P", {0, 1, 0, 100, 5}) + ln("P", {5, 1, 0, 100, 5}) + ln("P", {700, 1, 0, 100, 5}) +
                       ln("P", {600000, 1, 0, 100, 5}) + ln("P", {600001, 1, 0, 100, 5}));
  write("b.cache", header5 + zeros + nodates + ln("z", {10, 3, 2, 300, 8}) + ln("c", {299, 1, 50}) +
                       ln("P", {1000, 1, 1, 700, 5}));
  RunResult r = cacherun({}, {"a.cache", "b.cache"}, "out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(nofilewarning(r.err)) << r.err;
  // Status bands end at 100, 101, 199, 200-206, 299, ...; processing-time
  // bands at 0, 10, 20, 50, 100, 200, 500, 1000, ... 600000, then the end
  // band, written as 600001.
  EXPECT_EQ(read("out"), header5 + zeros + nodates + ln("z", {0, 2, 0, 400, 0}) + ln("z", {10, 4, 3, 500, 15}) +
                             ln("c", {100, 1, 100}) + ln("c", {299, 2, 100}) + ln("c", {599, 1, 100}) +
                             ln("P", {0, 1, 0, 100, 5}) + ln("P", {10, 1, 0, 100, 5}) +
                             ln("P", {1000, 2, 1, 700, 10}) + ln("P", {600000, 1, 0, 100, 5}) +
                             ln("P", {600001, 1, 0, 100, 5}));
}

/* A type 4 file (item lines of seven counters) and a type 3 file (no D
** line either) read together: first times are the last times of the same
** line, every day line of the type 3 file counts however far apart, and
** each file gives the old-style warning once. */
TEST_F(CacheRun, OldTypesTakeFirstTimesFromLastTimes) {
  unsigned long long d2 = daynum(2003, 1, 2), d3 = daynum(2003, 3, 20), march = at(2003, 3, 20, 23, 55);
  write("four.cache", header4 + ln("T", {0, 0, 5, 2, 1, 1, 500}) + ln("D", {jan(2, 9), jan(2, 9, 30)}) +
                          ln({d2, 108, 3, 1, 300}) + ln({d2, 114, 2, 1, 200}) +
                          item(1, {5, 2, 1, 1, jan(2, 9, 30), jan(2, 9, 10), jan(2, 9, 20)}, 500, "/old.html") +
                          ln("c", {200, 5, jan(2, 9, 30)}));
  write("three.cache", header3 + ln("T", {0, 0, 4, 0, 0, 0, 40}) + ln({d3, 287, 3, 0, 30}) +
                           ln({daynum(2003, 1, 1), 0, 1, 0, 10}) + item(1, {4, 0, 0, 0, march, 0, 0}, 40, "/old.html"));
  RunResult r = cacherun({}, {"four.cache", "three.cache"}, "out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("out"), header5 + ln("T", {0, 0, 9, 2, 1, 1, 540}) + ln("D", {jan(1), march}) +
                             ln({daynum(2003, 1, 1), 0, 1, 0, 10}) + ln({d2, 108, 3, 1, 300}) +
                             ln({d2, 114, 2, 1, 200}) + ln({d3, 287, 3, 0, 30}) +
                             item(1, {9, 2, 1, 1, march, jan(2, 9, 10), jan(2, 9, 20), jan(2, 9, 30), jan(2, 9, 10),
                                      jan(2, 9, 20)},
                                  540, "/old.html") +
                             ln("c", {200, 5, jan(2, 9, 30)}));
  std::string e = flat(r.err);
  for (const char *f : {"four.cache", "three.cache"})
    EXPECT_EQ(occurrences(e, "Warning M: Old-style cache file " + path(f) + oldstyle), 1u) << r.err;
  // The second file spans the first: a warning of overlap, and no other.
  EXPECT_EQ(occurrences(e, overlap("cache file", path("four.cache"), path("three.cache"))), 1u) << r.err;
  EXPECT_EQ(occurrences(e, "Warning"), 3u) << r.err;
}

/* When a file is warned about missing first times (types 3 and 4, only
** when a first-time counter is kept: a cache is written, or a report needs
** one) and about missing last-seven-day counts (types 4 and 5, when the
** file's last time lies after the start of the last seven days). With TO
** 030108 those seven days start at 1 January 2003, 23:59. */
TEST_F(CacheRun, OldStyleAndSevenDayWarningsWhenDue) {
  std::string t = ln("T", {0, 0, 0, 0, 0, 0, 0});
  std::string late = ln("D", {jan(1), jan(2)}), edge = ln("D", {jan(1), jan(1, 23, 59)});
  std::vector<std::string> cacheout = {"+CCACHEOUTFILE " + path("out")},
                           report = {"+CCACHEOUTFILE none", "+COUTPUT PLAIN", "-O" + path("report.txt")},
                           spans = {report[0], report[1], report[2], "+CREPORTSPAN ON"};
  struct Case {
    std::string text;
    std::vector<std::string> args;
    bool old, seven;
  } cases[] = {
      {header5 + t + late, cacheout, false, true},
      {header5 + t + edge, cacheout, false, false},
      {header5 + t + nodates, cacheout, false, false},
      {header4 + t + late, cacheout, true, true},
      {header4 + t + nodates, cacheout, true, false},
      {header3 + t + ln({daynum(2003, 1, 5), 0, 1, 0, 0}), cacheout, true, false},
      {header4 + t + late, report, false, true},
      {header4 + t + nodates, spans, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text + c.args.back());
    std::remove(path("out").c_str());
    write("in.cache", c.text);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"+CLOGFILE none", "-U" + path("in.cache"), "+CTO 030108"});
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string e = flat(r.err);
    EXPECT_EQ(occurrences(e, "Warning M: Old-style cache file " + path("in.cache") + oldstyle), c.old ? 1u : 0u)
        << r.err;
    EXPECT_EQ(occurrences(e, "Warning M: Cache file " + path("in.cache") + noseven), c.seven ? 1u : 0u) << r.err;
    EXPECT_EQ(occurrences(e, "Warning"), (c.old ? 1u : 0u) + (c.seven ? 1u : 0u)) << r.err;
  }
}

/* Hourly files (types 1 and 2): each hour's requests, pages and bytes are
** shared out over its twelve five-minute slots, slot k taking
** v(k+1)/12 - vk/12; the file's totals take every hour whole, the day
** lines only the slots that FROM lets through. A line must give every hour
** to the end of the day or stop at a "*"; what it gave before a bad field
** counts. */
TEST_F(CacheRun, HourlyTypesShareEachHourOutOverItsSlots) {
  struct Hour {
    int day, hour;
    unsigned long long reqs, pages;
    double bytes;
    unsigned long long fromslot;  // the first of its slots inside FROM
  };
  struct Case {
    char type;
    std::string lines, from;
    std::vector<Hour> hours;
    unsigned long long first, last;  // the date range of the cache written
    std::vector<std::string> warnings;
  } cases[] = {
      {'2', "2003010122:12:6:1200:24:12:2400:\n2003010210:7:6:84:*\n", "",
       {{1, 22, 12, 6, 1200, 0}, {1, 23, 24, 12, 2400, 0}, {2, 10, 7, 6, 84, 0}}, jan(1, 22), jan(2, 10, 55), {}},
      {'1', "2003010123:12:600:\n", "", {{1, 23, 12, 0, 600, 0}}, jan(1, 23), jan(1, 23, 55), {}},
      {'2', "2003010122:12:6:1200:24:12:2400:\n", "030101:2230",
       {{1, 22, 12, 6, 1200, 6}, {1, 23, 24, 12, 2400, 0}}, jan(1, 22, 30), jan(1, 23, 55), {}},
      {'2', "2003010211:12:0:120:5:x:\n2003000111:5:1:1:*\n2003010220:24:0:240:\n", "",
       {{2, 11, 12, 0, 120, 0}, {2, 20, 24, 0, 240, 0}}, jan(2, 11), jan(2, 20, 55),
       {"Incomplete line in cache file looking like 2003010211:12:0:120:5:x:",
        "Ignoring corrupt line in cache file looking like 2003000111:5:1:1:*",
        "Incomplete line in cache file looking like 2003010220:24:0:240:"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    std::remove(path("out").c_str());
    write("old.cache", std::string("CACHE type ") + c.type + " produced by tallix 2.0\n" + c.lines);
    std::vector<std::string> more;
    if (!c.from.empty())
      more.push_back("+CFROM " + c.from);
    RunResult r = cacherun({}, {"old.cache"}, "out", more);
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned long long reqs = 0, pages = 0;
    double bytes = 0;
    std::string days;
    for (const Hour &h : c.hours) {
      reqs += h.reqs;
      pages += h.pages;
      bytes += h.bytes;
      for (unsigned long long k = h.fromslot; k < 12; k++) {
        unsigned long long v = h.reqs * (k + 1) / 12 - h.reqs * k / 12;
        unsigned long long p = h.pages * (k + 1) / 12 - h.pages * k / 12;
        char b[64];
        snprintf(b, sizeof b, "\t%.0f\n", h.bytes * (double)(k + 1) / 12 - h.bytes * (double)k / 12);
        if (v > 0)  // slots without requests are not written
          days += nums({daynum(2003, 1, h.day), (unsigned long long)h.hour * 12 + k, v, p}) + b;
      }
    }
    EXPECT_EQ(read("out"), header5 + ln("T", {0, 0, reqs, pages, 0, 0, (unsigned long long)bytes}) +
                               ln("D", {c.first, c.last}) + days);
    std::string e = flat(r.err);
    for (const std::string &w : c.warnings)
      EXPECT_EQ(occurrences(e, "Warning F: " + w), 1u) << r.err;
    EXPECT_EQ(occurrences(e, "Warning"), c.warnings.size()) << r.err;
  }
}

/* Day lines of a type 5 file against its D line: a line less than five
** minutes before the first time counts at the first time, one less than
** five minutes before the last time at the last time; earlier or later
** lines are refused with a warning. FROM and TO then drop lines silently,
** after they have been moved. Each file has a request at its first and
** last times (one each, in the slots where those times lie) and the probe
** line of 7 requests. */
TEST_F(CacheRun, DayLinesAgainstTheDateRangeOfTheirFile) {
  unsigned long long d0 = daynum(2002, 12, 31), d1 = daynum(2003, 1, 1);
  struct Case {
    unsigned long long first, last, probeday, probeslot;
    std::string window, days;  // a FROM or TO, and the day lines of the cache written
    unsigned long long outfirst, outlast;
    bool refused;
  } cases[] = {
      // Inside the range: counted in its own slot.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 1, "", ln({d1, 0, 1, 0, 0}) + ln({d1, 1, 7, 0, 0}) + ln({d1, 200, 1, 0, 0}),
       jan(1, 0, 3), jan(1, 16, 42), false},
      // 00:00 is 3 minutes before the first time: moved to it, same slot.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 0, "", ln({d1, 0, 8, 0, 0}) + ln({d1, 200, 1, 0, 0}), jan(1, 0, 3),
       jan(1, 16, 42), false},
      // Exactly 5 minutes before it: refused.
      {jan(1, 0, 5), jan(1, 16, 42), d1, 0, "", ln({d1, 1, 1, 0, 0}) + ln({d1, 200, 1, 0, 0}), jan(1, 0, 5),
       jan(1, 16, 42), true},
      // The day before, 8 minutes before it: refused.
      {jan(1, 0, 3), jan(1, 16, 42), d0, 287, "", ln({d1, 0, 1, 0, 0}) + ln({d1, 200, 1, 0, 0}), jan(1, 0, 3),
       jan(1, 16, 42), true},
      // 16:40 is 2 minutes before the last time: moved to it, same slot.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 200, "", ln({d1, 0, 1, 0, 0}) + ln({d1, 200, 8, 0, 0}), jan(1, 0, 3),
       jan(1, 16, 42), false},
      // 16:45 is after it: refused.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 201, "", ln({d1, 0, 1, 0, 0}) + ln({d1, 200, 1, 0, 0}), jan(1, 0, 3),
       jan(1, 16, 42), true},
      // FROM 00:04: the line of slot 0, moved to 00:03, is dropped without
      // a word; 00:05 counts.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 1, "+CFROM 030101:0004", ln({d1, 1, 7, 0, 0}) + ln({d1, 200, 1, 0, 0}),
       jan(1, 0, 5), jan(1, 16, 42), false},
      // FROM 00:02: the same line counts, at 00:03.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 1, "+CFROM 030101:0002",
       ln({d1, 0, 1, 0, 0}) + ln({d1, 1, 7, 0, 0}) + ln({d1, 200, 1, 0, 0}), jan(1, 0, 3), jan(1, 16, 42), false},
      // TO 16:41: the line of slot 200 (16:40), moved to 16:42, is dropped.
      {jan(1, 0, 3), jan(1, 16, 42), d1, 1, "+CTO 030101:1641", ln({d1, 0, 1, 0, 0}) + ln({d1, 1, 7, 0, 0}),
       jan(1, 0, 3), jan(1, 0, 5), false},
  };
  for (const Case &c : cases) {
    std::string probe = nums({c.probeday, c.probeslot, 7, 0, 0});
    SCOPED_TRACE(probe + " " + c.window);
    std::remove(path("out").c_str());
    write("in.cache", header5 + ln("T", {0, 0, 9, 0, 0, 0, 0}) + ln("D", {c.first, c.last}) +
                          ln({d1, (c.first % 1440) / 5, 1, 0, 0}) + probe + "\n" +
                          ln({d1, (c.last % 1440) / 5, 1, 0, 0}));
    std::vector<std::string> more;
    if (!c.window.empty())
      more.push_back(c.window);
    RunResult r = cacherun({}, {"in.cache"}, "out", more);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("out"), header5 + ln("T", {0, 0, 9, 0, 0, 0, 0}) + ln("D", {c.outfirst, c.outlast}) + c.days);
    std::string e = flat(r.err);
    EXPECT_EQ(occurrences(e, "Warning F: Ignoring line in cache file with out-of-range dates looking like " + probe),
              c.refused ? 1u : 0u)
        << r.err;
    // (TO also brings the last-seven-day warning, which is not counted.)
    EXPECT_EQ(occurrences(e, "Warning F") + occurrences(e, "Warning L"), c.refused ? 1u : 0u) << r.err;
  }
}

/* Cached names are taken as they are, not aliased by the reading run's
** aliases, while its exclusions drop them; at LOWMEM 3 nothing of that item
** type is kept. The logfile read after the cache is aliased and filtered
** as usual. The totals of the cache count whole in every case. */
TEST_F(CacheRun, ReadingRunExcludesButDoesNotAliasCachedItems) {
  unsigned long long d1 = daynum(2003, 1, 1), t = jan(1, 1), u = jan(1, 2);
  auto cached = [&](int type, const char *name) { return item(type, {2, 1, 0, 0, t, 0, 0, t, 0, 0}, 50, name); };
  auto logged = [&](int type, const char *name) { return item(type, {1, 1, 0, 0, u, 0, 0, u, 0, 0}, 100, name); };
  write("in.cache", header5 + ln("T", {0, 0, 6, 3, 0, 0, 150}) + ln("D", {t, t}) + ln({d1, 12, 6, 3, 150}) +
                        cached(1, "/old/a.html") + cached(1, "/x.png") + cached(1, "/keep.html") +
                        cached(5, "10.0.0.1") + cached(5, "11.0.0.1"));
  write("l.log", logline("10.0.0.1", 2, 0, "/old/a.html", 200, 100) + logline("11.0.0.1", 2, 0, "/x.png", 200, 100));
  std::string head = header5 + ln("T", {0, 0, 7, 4, 0, 0, 250}) + ln("D", {t, u}) + ln({d1, 12, 6, 3, 150}) +
                     ln({d1, 24, 1, 1, 100});
  std::string kept = cached(1, "/old/a.html") + cached(1, "/keep.html") + logged(1, "/new/a.html") +
                     cached(5, "10.0.0.1") + logged(5, "ten");
  std::string tail = logged(4, "x") + ln("z", {2, 1, 1, u, 100}) + ln("c", {200, 1, u});
  for (int level = 0; level <= 3; level++) {
    SCOPED_TRACE(level);
    std::remove(path("out").c_str());
    std::string lowmem = std::to_string(level);
    RunResult r = cacherun({"l.log"}, {"in.cache"}, "out",
                           {"+CFILELOWMEM " + lowmem, "+CHOSTLOWMEM " + lowmem, "+CFILEALIAS /old/* /new/*",
                            "+CFILEEXCLUDE *.png", "+CHOSTALIAS 10.* ten", "+CHOSTEXCLUDE 11.*"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(nofilewarning(r.err)) << r.err;
    EXPECT_EQ(itemsorted(read("out")), itemsorted(head + (level < 3 ? kept : "") + tail));
  }
}

/* A cache file's closing summary gives its own counters and the times of
** the day lines it counted (here moved to the first and last times of its
** D line); one whose day lines all fall before FROM has no times. */
TEST_F(CacheRun, CacheSummaryGivesTheFileCountersAndTimes) {
  unsigned long long d1 = daynum(2003, 1, 1);
  std::string totals = ln("T", {1, 2, 10, 4, 3, 2, 1000}), days = ln({d1, 0, 4, 2, 400}) + ln({d1, 200, 6, 2, 600});
  write("in.cache", header5 + totals + ln("D", {jan(1, 0, 3), jan(1, 16, 42)}) + days);
  std::string counters = "F: Closing cache file " + path("in.cache") +
                         "\nS: Successful requests: 10\nS: Redirected requests: 3\nS: Failed requests: 2\n"
                         "S: Requests returning informational status code: 2\nS: Status code not given: 1\n";
  RunResult r = cacherun({}, {"in.cache"}, "out", {"+VFS"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(counters + "S: Earliest entry in cache file:  1/Jan/03:0003\n"
                                  "S: Latest entry in cache file:  1/Jan/03:1642\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Unwanted lines"), std::string::npos) << r.err;
  EXPECT_EQ(read("out"), header5 + totals + ln("D", {jan(1, 0, 3), jan(1, 16, 42)}) + days);
  std::remove(path("out").c_str());
  r = cacherun({}, {"in.cache"}, "out", {"+VFS", "+CFROM 030102"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(counters + "S: No times in cache file\n"), std::string::npos) << r.err;
  EXPECT_EQ(read("out"), header5 + totals + nodates);
}

/* Inputs that cover the same minutes are warned about, once for each
** earlier input: a cache file's first time counts 4 minutes late (its day
** lines hold five-minute slots), and ranges that only touch do not
** overlap. Each cache has one request at its first and at its last time. */
TEST_F(CacheRun, OverlapOfCacheFilesAndLogfiles) {
  struct Span {
    unsigned long long first, last;
  };
  struct Warning {
    const char *kind, *earlier, *later;
  };
  const Warning ab = {"cache file", "a.cache", "b.cache"}, al = {"logfile", "a.cache", "l.log"},
                bl = {"logfile", "b.cache", "l.log"};
  const Span a = {jan(1, 10), jan(1, 11, 40)};
  struct Case {
    std::vector<Span> caches;  // a.cache, b.cache
    std::vector<Span> log;     // its first and last request, or none
    std::vector<Warning> warnings;
  } cases[] = {
      {{a, {jan(1, 11, 35), jan(1, 12)}}, {}, {ab}},
      {{a, {jan(1, 11, 36), jan(1, 12)}}, {}, {}},
      {{a}, {{jan(1, 9), jan(1, 10, 5)}}, {al}},
      {{a}, {{jan(1, 9), jan(1, 10, 4)}}, {}},
      {{a}, {{jan(1, 11, 39), jan(1, 12)}}, {al}},
      {{a}, {{jan(1, 11, 40), jan(1, 12)}}, {}},
      {{a, {jan(1, 11, 35), jan(1, 12)}}, {{jan(1, 11), jan(1, 11, 50)}}, {ab, al, bl}},
  };
  unsigned long long d1 = daynum(2003, 1, 1);
  for (const Case &c : cases) {
    std::vector<std::string> caches, logs;
    std::string trace;
    for (const Span &s : c.caches) {
      caches.push_back(caches.empty() ? "a.cache" : "b.cache");
      write(caches.back(), header5 + ln("T", {0, 0, 2, 0, 0, 0, 0}) + ln("D", {s.first, s.last}) +
                               ln({d1, (s.first % 1440) / 5, 1, 0, 0}) + ln({d1, (s.last % 1440) / 5, 1, 0, 0}));
      trace += nums({s.first % 1440, s.last % 1440}) + " ";
    }
    for (const Span &s : c.log) {
      write("l.log", logline("10.0.0.1", (int)(s.first % 1440) / 60, (int)(s.first % 60), "/a.html", 200, 1) +
                         logline("10.0.0.1", (int)(s.last % 1440) / 60, (int)(s.last % 60), "/a.html", 200, 1));
      logs.push_back("l.log");
      trace += "log " + nums({s.first % 1440, s.last % 1440});
    }
    SCOPED_TRACE(trace);
    std::remove(path("out").c_str());
    RunResult r = cacherun(logs, caches, "out");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string e = flat(r.err);
    for (const Warning &w : c.warnings)
      EXPECT_EQ(occurrences(e, overlap(w.kind, path(w.earlier), path(w.later))), 1u) << r.err;
    EXPECT_EQ(occurrences(e, "Warning"), c.warnings.size()) << r.err;
  }
}

}  // namespace
