// threads_test.cpp: with two processors or more the logfiles are read in
// one thread and counted in another; on one processor a single thread
// does both. The two ways must write the same cache file and the same
// messages, in the same order, whatever the logfiles hold.
#include <sched.h>
#include <csignal>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e.h"

namespace {

std::vector<std::string> samplelines() {
  std::ifstream in("/work/shared/bench/apache_sample.log", std::ios::binary);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);)
    v.push_back(l);
  return v;
}

/* The sample log with damage on the way: lines no format fits, a line
** longer than the input block, dates that do not exist (found only when
** the record is counted) and a NUL inside a line. */
std::string damaged(const std::vector<std::string> &lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); i++) {
    std::string l = lines[i];
    if (i % 97 == 5)
      l = "no request here " + std::to_string(i);
    else if (i % 131 == 7 && l.find("/May/2015") != std::string::npos)
      l.replace(l.find('[') + 1, 2, "31").replace(l.find("/May/"), 5, "/Feb/");
    else if (i == 4321)
      l = l.substr(0, 20) + std::string(40000, 'x');
    else if (i == 777)
      l[l.size() / 2] = '\0';
    s += l + "\n";
  }
  return s;
}

// Lines of a declared format with virtual hosts, some of them blank.
std::string vhostlog(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++)
    s += "2015-05-17 10:" + std::to_string(10 + i % 50) + " " + (i % 53 == 0 ? "-" : "vh" + std::to_string(i % 7) + ".com") +
         " 10.0." + std::to_string(i % 9) + "." + std::to_string(i % 251) + " /f" + std::to_string(i % 613) +
         ".html - " + (i % 11 == 0 ? "404" : "200") + " " + std::to_string(100 + i) + "\n";
  return s;
}

// A W3C extended log whose fields change order halfway, under a new header.
std::string extendedlog(size_t n) {
  std::string s =
      "#Software: test\n#Fields: date time c-ip cs-username cs-method cs-uri-stem cs-uri-query sc-status "
      "sc-bytes cs(Referer) cs(User-Agent)\n";
  for (size_t i = 0; i < n; i++) {
    std::string day = std::to_string(10 + i % 15), ip = "1.2.3." + std::to_string(i % 200),
                file = "/e" + std::to_string(i % 300) + ".html";
    if (i == n / 2)
      s += "#Fields: time date cs-uri-stem c-ip sc-status cs(User-Agent) sc-bytes\n";
    if (i < n / 2)
      s += "2015-05-" + day + " 10:00:00 " + ip + " - GET " + file + " - 200 " + std::to_string(i) +
           " \"http://r/\" \"Moz/" + std::to_string(i % 5) + "\"\n";
    else
      s += "10:00:00 2015-05-" + day + " " + file + " " + ip + " 200 \"Moz/" + std::to_string(i % 5) + "\" " +
           std::to_string(i) + "\n";
  }
  return s;
}

// The messages with the clock times of progress lines blanked out.
std::string untimed(std::string s) {
  return std::regex_replace(s, std::regex("\\[[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\] "), "[..:..:..] ");
}

struct Case {
  const char *name;
  std::string config;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> shows;  // in the messages of both runs, in this order
};

class Threads : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) != 0 || CPU_COUNT(&set) < 2)
      GTEST_SKIP() << "one processor: the runs would take the same way";
  }
};

TEST_F(Threads, CountingBesideReadingWritesWhatOneThreadWrites) {
  std::vector<std::string> lines = samplelines();
  ASSERT_EQ(lines.size(), 10000u);
  std::string half1, half2;
  for (size_t i = 0; i < lines.size(); i++)
    (i < 5000 ? half1 : half2) += lines[i] + "\n";
  const std::vector<Case> cases = {
      {"damaged lines, shown, with progress lines",
       "LOGFORMAT COMBINED\nDEBUG CF\nPROGRESSFREQ 997\nLOGFILE d.log\n",
       {{"d.log", damaged(lines)}},
       {"C: no request here 5\n", "  (Corrupt date or time)\n", "997 lines read\n", "9970 lines read\n"}},
      {"damaged lines, not shown", "LOGFORMAT COMBINED\nLOGFILE d.log\n", {{"d.log", damaged(lines)}}, {}},
      {"two logfiles, the second gzipped",
       "LOGFORMAT COMBINED\nDEBUG F\nLOGFILE h1.log\nLOGFILE h2.log.gz\n",
       {{"h1.log", half1}, {"h2.log", half2}},
       {"Opening "}},
      {"each LOWMEM level",
       "LOGFORMAT COMBINED\nFILELOWMEM 1\nHOSTLOWMEM 2\nREFLOWMEM 3\nBROWLOWMEM 2\nLOGFILE h1.log\n",
       {{"h1.log", half1}},
       {}},
      {"aliases and exclusions",
       "LOGFORMAT COMBINED\nFILEALIAS /blog/* /b/*\nHOSTALIAS 66.249.* googlebot\nFILEEXCLUDE *.png\n"
       "REFEXCLUDE *google*\nCASE INSENSITIVE\nLOGFILE h2.log\n",
       {{"h2.log", half2}},
       {}},
      {"file prefixes with the virtual host",
       "LOGFORMAT (%Y-%m-%d %h:%n %v %S %r %q %c %b)\nDEBUG C\nLOGFILE v.log http://%v\n",
       {{"v.log", vhostlog(6000)}},
       {"  (%v in file prefix but no VHOST in line)\n"}},
      {"a bad header line after a record found corrupt when counted",
       "LOGFORMAT EXTENDED\nDEBUG C\nLOGFILE b.log\n",
       {{"b.log",
         "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
         "2015-05-17 10:00:00 1.2.3.4 GET /a.html 200 100\n2015-02-30 10:00:01 1.2.3.4 GET /b.html 200 100\n"
         "#Fields: \n2015-05-17 10:00:02 1.2.3.4 GET /c.html 200 100\n"}},
       {"C: 2015-02-30 10:00:01 1.2.3.4 GET /b.html 200 100\nC:   (Corrupt date or time)\n",
        "Warning F: Ignoring corrupt format line in"}},
      {"a new header halfway", "LOGFORMAT EXTENDED\nDEBUG CF\nLOGFILE e.log\n", {{"e.log", extendedlog(6000)}},
       {"Opening "}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &f : c.files)
      write(f.first, f.second);
    if (c.config.find("h2.log.gz") != std::string::npos) {
      ASSERT_EQ(std::system(("gzip -c " + path("h2.log") + " > " + path("h2.log.gz")).c_str()), 0);
    }
    write("tallix.cfg", "OUTPUT NONE\n" + c.config);
    RunResult runs[2];
    std::string caches[2];
    for (int one = 0; one < 2; one++) {
      std::remove(path("out.cache").c_str());
      RunOpts opts;
      opts.one_processor = one == 1;
      runs[one] = run({"+CCACHEOUTFILE " + path("out.cache")}, opts);
      caches[one] = read("out.cache");
    }
    EXPECT_EQ(runs[0].status, 0) << runs[0].err.substr(0, 2000);
    for (int one = 0; one < 2; one++) {
      size_t at = 0;
      for (const std::string &m : c.shows) {
        at = runs[one].err.find(m, at);
        ASSERT_NE(at, std::string::npos) << m << " is not next in\n" << runs[one].err.substr(0, 2000);
      }
    }
    EXPECT_EQ(runs[0].status, runs[1].status);
    // More than the header, T and D lines: something was counted.
    EXPECT_GT(std::count(caches[1].begin(), caches[1].end(), '\n'), 3);
    EXPECT_TRUE(caches[0] == caches[1]) << "the caches differ";
    EXPECT_TRUE(untimed(runs[0].err) == untimed(runs[1].err)) << "two threads:\n"
                                            << runs[0].err.substr(0, 3000) << "\none:\n"
                                            << runs[1].err.substr(0, 3000);
  }
}

}  // namespace

namespace {

/* A terminating signal ends the run with its message last: the counting
** thread, which takes no signals, reports nothing after it. */
TEST_F(Threads, SignalMessageIsTheLastLine) {
  std::string log;
  for (int i = 0; i < 600000; i++)  // every line found corrupt when counted, and shown
    log += "1.2.3.4 - - [31/Feb/2015:10:00:00 +0000] \"GET /x" + std::to_string(i) +
           ".html HTTP/1.0\" 200 100 \"-\" \"agent\"\n";
  write("bad.log", log);
  write("tallix.cfg", "OUTPUT NONE\nLOGFORMAT COMBINED\nDEBUG C\nLOGFILE bad.log\n");
  RunOpts opts;
  opts.sigs = {{SIGINT, 300}};
  RunResult r = run({"+CCACHEOUTFILE " + path("out.cache")}, opts);
  ASSERT_EQ(r.status, 2) << "the run ended before the signal came";
  const std::string last = "Received interrupt signal: exiting\n";
  ASSERT_GE(r.err.size(), last.size());
  EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err.substr(r.err.size() - 500);
  EXPECT_FALSE(exists("out.cache"));
}

}  // namespace
