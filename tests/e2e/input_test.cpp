// End-to-end tests of logfile input: every way of opening a logfile with
// its opening and closing lines, corrupt-line markers, and awkward files.
#include <cstdlib>
#include <sstream>

#include "e2e.h"

// A combined-format line with status `code`.
static std::string line(int i, int code = 200) {
  return "10.0.0." + std::to_string(i % 250) + " - - [01/Jan/2003:00:00:" + std::to_string(10 + i % 50) +
         " +0000] \"GET /p" + std::to_string(i) + ".html HTTP/1.0\" " + std::to_string(code) +
         " 1234 \"-\" \"Mozilla/4.0\"\n";
}
static std::string lines(int from, int n) {
  std::string s;
  for (int i = from; i < from + n; i++)
    s += line(i);
  return s;
}

struct Input : E2E {
  RunOpts o;
  void SetUp() override {
    E2E::SetUp();
    o.argv0 = "tallix";
    const char *path = getenv("PATH");
    o.env = {{"PATH", dir + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};  // gzip for UNCOMPRESS
  }
  // Run a shell command in the test directory (to make compressed files).
  void sh(const std::string &cmd) { ASSERT_EQ(std::system(("cd '" + dir + "' && " + cmd).c_str()), 0) << cmd; }
  // The diagnostics about logfiles: opening and closing lines and counts.
  static std::string filelines(const std::string &err) {
    std::istringstream in(err);
    std::string l, out;
    while (std::getline(in, l)) {
      bool f = l.rfind("F: ", 0) == 0 &&
               (l.find("logfile") != std::string::npos || l.find("zip file") != std::string::npos ||
                l.find("uncompress") != std::string::npos);
      bool s = l.rfind("S: ", 0) == 0 && l.find("time") == std::string::npos &&
               l.find("entry") == std::string::npos;
      if (f || s)
        out += l + "\n";
    }
    return out;
  }
  static std::string closing(const std::string &name, int succ, int fail = 0, int corrupt = 0) {
    return "F: Closing logfile " + name + "\nS: Successful requests: " + std::to_string(succ) +
           "\nS: Redirected requests: 0\nS: Failed requests: " + std::to_string(fail) +
           "\nS: Requests returning informational status code: 0\nS: Status code not given: 0\n"
           "S: Unwanted lines: 0\nS: Corrupt lines: " +
           std::to_string(corrupt) + "\n";
  }
};

// Plain, gzip, bzip2, a zip archive of two members, an UNCOMPRESS command
// and standard input, in the order configured; each file is opened in its
// own way and closed with its own counts.
TEST_F(Input, EveryKindOfLogfile) {
  write("plain.log", lines(0, 3) + line(3, 404));
  write("g.log", lines(10, 4));
  write("b.log", lines(20, 5));
  write("m1.log", lines(30, 2));
  write("m2.log", lines(40, 1));
  write("u.log", lines(50, 7));
  sh("gzip -c g.log > g.log.gz && bzip2 -c b.log > b.log.bz2 && zip -q z.zip m1.log m2.log && "
     "gzip -c u.log > u.log.Z");
  write("tallix.cfg",
        "LOGFORMAT COMBINED\nUNCOMPRESS *.Z \"gzip -dc\"\n"
        "LOGFILE plain.log\nLOGFILE g.log.gz,b.log.bz2\nLOGFILE z.zip\nLOGFILE -\nLOGFILE u.log.Z\n");
  o.input = lines(60, 6);
  RunResult r = run({"+VFS"}, o);
  EXPECT_EQ(r.status, 0);
  std::string d = dir + "/";
  EXPECT_EQ(filelines(r.err),
            "F: Opening " + d + "plain.log as logfile\n" + closing(d + "plain.log", 3, 1) +
                "F: Opening " + d + "g.log.gz as gzipped logfile\n" + closing(d + "g.log.gz", 4) +
                "F: Opening " + d + "b.log.bz2 as bzip2'ed logfile\n" + closing(d + "b.log.bz2", 5) +
                "F: Opening " + d + "z.zip as zip file\n" + "F: Opening " + d +
                "z.zip:m1.log as zipped logfile\n" + closing(d + "z.zip:m1.log", 2) + "F: Opening " +
                d + "z.zip:m2.log as zipped logfile\n" + closing(d + "z.zip:m2.log", 1) +
                "F: Closing zip file " + d + "z.zip\n" + "F: Opening stdin as logfile\n" +
                closing("stdin", 6) + "F: Opening " + d + "u.log.Z as logfile\n" +
                "F:   Using gzip -dc to uncompress it\n" + closing(d + "u.log.Z", 7));
}

// Of a line that no alternative of COMMON fits, the marker stands under
// the furthest column any of them reached (the first here), not where the
// last one stopped.
TEST_F(Input, CorruptLineMarkerAtFurthestReach) {
  std::string bad = "h - - [01/Jan/2003:00:00:00 +0000] \"GET /x HTTP/1.0 200 5";
  write("c.log", "h - - [01/Jan/2003:00:00:00 +0000] \"GET /x HTTP/1.0\" 200 5\n" + bad + "\n");
  write("tallix.cfg", "LOGFORMAT COMMON\nLOGFILE c.log\n");
  RunResult r = run({"+VC"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\nC: " + bad + "\nC: " + std::string(47, ' ') + "*\n"), std::string::npos) << r.err;
}

// Awkward logfiles never stop the run, and their lines are counted as
// records or as corrupt lines.
TEST_F(Input, AwkwardFiles) {
  std::string nul = line(2);
  nul[nul.find("Mozilla")] = '\0';
  struct Case {
    const char *name;
    std::string content;
    int succ, corrupt;
  } cases[] = {
      {"empty", "", 0, 0},
      {"blank leading lines", "\n\r\n\n" + lines(0, 2), 2, 0},
      {"last line without line end", lines(0, 3).substr(0, lines(0, 3).size() - 1), 3, 0},
      {"last line cut short", lines(0, 3).substr(0, lines(0, 3).size() - 20), 2, 1},
      {"NUL inside a line", line(1) + nul + line(3), 2, 1},
      {"40000-byte line", line(1) + std::string(40000, 'x') + "\n" + line(2), 2, 2},
      {"long request across the block end", lines(0, 200) + "h - - [01/Jan/2003:00:00:00 +0000] \"GET /" +
                                                std::string(20000, 'q') + " HTTP/1.0\" 200 5 \"-\" \"-\"\n" +
                                                line(2),
       202, 0},
  };
  for (auto &c : cases) {
    write("t.log", c.content);
    write("tallix.cfg", "LOGFORMAT COMBINED\nLOGFILE t.log\n");
    RunResult r = run({"+VS"}, o);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.err.find("S: Successful requests: " + std::to_string(c.succ) + "\n"), std::string::npos)
        << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("S: Corrupt lines: " + std::to_string(c.corrupt) + "\n"), std::string::npos)
        << c.name << "\n" << r.err;
  }
}

// A file is read by what its first bytes say, whatever its name; damaged
// compressed data reads as far as it goes.
TEST_F(Input, MagicBytesAndDamage) {
  write("a.log", lines(0, 2000));
  sh("gzip -c a.log > zipped.txt && cp a.log plain.gz && head -c 20000 zipped.txt > cut.gz && "
     "printf 'BZh9 not bzip2 at all\\n' > fake.bz2 && printf 'PK\\003\\004 not a zip\\n' > fake.zip");
  write("tallix.cfg",
        "LOGFORMAT COMBINED\nLOGFILE zipped.txt,plain.gz,cut.gz,fake.bz2,fake.zip\n");
  RunResult r = run({"+VFS"}, o);
  EXPECT_EQ(r.status, 0);
  std::string d = dir + "/";
  EXPECT_NE(r.err.find("F: Opening " + d + "zipped.txt as gzipped logfile\n" + closing(d + "zipped.txt", 2000)),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("F: Opening " + d + "plain.gz as logfile\n" + closing(d + "plain.gz", 2000)),
            std::string::npos);
  EXPECT_NE(r.err.find("F: Opening " + d + "cut.gz as gzipped logfile\nF: Closing logfile " + d + "cut.gz\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("F: Opening " + d + "fake.bz2 as bzip2'ed logfile\n" + closing(d + "fake.bz2", 0)),
            std::string::npos);
  EXPECT_NE(r.err.find("Warning F: Failed to open logfile " + d + "fake.zip as"), std::string::npos) << r.err;
}

// Standard input named twice is read once.
TEST_F(Input, StdinTwice) {
  write("tallix.cfg", "LOGFORMAT COMBINED\n");
  o.input = lines(0, 4);
  RunResult r = run({"+VF", "-", "stdin"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("stdin already used; cannot use it as logfile"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("F: Opening stdin as logfile"), r.err.rfind("F: Opening stdin as logfile"));
}
