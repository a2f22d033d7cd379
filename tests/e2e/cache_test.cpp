// End-to-end tests of cache files: written from logs and read back alone or with more logs, compressed, to standard output, and the runs that must refuse or skip one.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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
** be read. Bytes after the last bzip2 stream that are no stream are ignored
** without a word, as bzip2 ignores them. */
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
  struct Case {
    const char *file, *shown;  // the file, and its name in the warning
    bool damaged;
  } cases[] = {
      {"half.gz", "half.gz", true},           {"notrailer.gz", "notrailer.gz", true},
      {"secondcut.bz2", "secondcut.bz2", true}, {"badcrc.zip", "badcrc.zip:m", true},
      {"newline.bz2", "newline.bz2", false},  {"garbage.bz2", "garbage.bz2", false},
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
      EXPECT_EQ(read(out), c1) << c.file;
    }
  }
  // What was read before the damage still counts, and nothing after it.
  std::string half = read("out-half.gz");
  EXPECT_GT(half.size(), 1000u);
  EXPECT_LT(half.size(), c1.size());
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

}  // namespace
