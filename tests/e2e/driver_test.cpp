// End-to-end tests of the program driver: help and version words, the
// default configuration file switch, finding the program's own directory,
// signals and the exit statuses.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e.h"

static const char *const helptext =
    "This is tallix version 6.0.12/Unix\n"
    "For help see docs/Readme.html, or man tallix, or https://tallix.invalid/\n";

TEST_F(E2E, HelpAndVersionWordsAnywhere) {
  const std::vector<std::vector<std::string>> cases = {
      {"-help"}, {"-version"}, {"--help"}, {"--version"},
      {"+VF", "x.log", "-help"}, {"--version", "+Zq", "y.log"}, {"-G", "--help", "+G"},
  };
  for (auto &args : cases) {
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.err, helptext) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
  }
  // Only the exact words count; a longer word is an ordinary argument.
  write("tallix.cfg", "");
  RunResult r = run({"-helpme", "-G"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find("This is tallix"), std::string::npos);
}

TEST_F(E2E, RunWithNoFilesExitsZero) {
  write("tallix.cfg", "ALLCHART OFF\n");  // charts to stdout would draw a warning
  write("logfile.log", "");  // the built-in LOGFILE, empty
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// The expected stderr of a run whose default configuration file is
// missing, with the program called "tallix" from `dir`. The file name does
// not fit the first line, so it starts the indented second one.
static std::string nocfg(const std::string &dir, const std::string &name = "tallix") {
  return e2e_banner(name) + name + ": Warning F: Failed to open configuration file\n  " + dir +
         "/tallix.cfg: ignoring it\n" + e2e_trailer;
}

TEST_F(E2E, DefaultConfigurationFileSwitch) {
  ASSERT_GE(dir.size(), 14u);  // long enough for the wrap that nocfg() expects
  ASSERT_LE(dir.size(), 60u);
  struct Case {
    std::vector<std::string> args;
    bool reads;           // the default file is looked for
    std::string toolong;  // the argument that draws the too-long warning
  };
  const Case cases[] = {
      {{}, true, ""},
      {{"-G"}, false, ""},
      {{"-G", "+G"}, true, ""},
      {{"+G", "-G"}, false, ""},
      {{"-G", "x.log", "+G", "y.log"}, true, ""},
      {{"-Gxyz"}, false, "-Gxyz"},
      {{"+G", "-Gq"}, false, "-Gq"},
  };
  RunOpts o;
  o.argv0 = "tallix";
  o.env = {{"PATH", dir}};
  write("logfile.log", "");  // the built-in LOGFILE
  write("x.log", "");
  write("y.log", "");
  for (auto &c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("+CALLCHART OFF");  // charts to stdout would draw a warning
    RunResult r = run(args, o);
    std::string want;
    if (!c.toolong.empty())
      want = e2e_banner("tallix") + "tallix: Warning C: Command line argument " + c.toolong +
             " too long: ignoring end of it\n" + e2e_trailer;
    if (c.reads)
      want = nocfg(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, want) << (c.args.empty() ? "(none)" : c.args.back());
  }
}

// The program finds its own directory (where tallix.cfg is looked for)
// through PATH, skipping entries that are not executable regular files,
// and through symbolic links as installed (bin/tallix -> lib/tallix/tallix).
TEST_F(E2E, CommandPathFromPathAndLinks) {
  ASSERT_EQ(mkdir(path("notexec").c_str(), 0755), 0);
  write("notexec/tallix", "not a program");
  ASSERT_EQ(mkdir(path("adir").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path("adir/tallix").c_str(), 0755), 0);  // a directory, not a file
  ASSERT_EQ(mkdir(path("bin").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../tallix", path("bin/tallix").c_str()), 0);

  write("logfile.log", "");  // the built-in LOGFILE
  RunOpts o;
  o.argv0 = "tallix";
  o.env = {{"PATH", dir + "/notexec:" + dir + "/nosuchdir:" + dir + "/adir:" + dir + "/bin"}};
  RunResult r = run({"+CALLCHART OFF"}, o);  // charts to stdout would draw a warning
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, nocfg(dir));

  // With a "/" in its name the program resolves the name itself.
  o.argv0 = "./bin/tallix";
  o.env = {};
  r = run({"+CALLCHART OFF"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, nocfg(dir, "./bin/tallix"));
}

// A terminating signal ends the run with status 2 and its message. The
// default configuration file is a FIFO with no writer, so that the program
// waits in start-up until the signal comes.
TEST_F(E2E, SignalsExitWithStatusTwo) {
  mkfifo("tallix.cfg");
  struct { int sig; const char *word; } cases[] = {
      {SIGTERM, "termination"}, {SIGINT, "interrupt"}, {SIGHUP, "HUP"}, {SIGQUIT, "quit"}};
  for (auto &c : cases) {
    RunOpts o;
    o.argv0 = "tallix";
    o.env = {{"PATH", dir}};
    o.sigs = {{c.sig, 300}};
    o.timeout_ms = 20000;
    RunResult r = run({}, o);
    EXPECT_EQ(r.status, 2) << c.word;
    EXPECT_EQ(r.termsig, 0) << c.word;
    EXPECT_EQ(r.err, std::string("tallix: Received ") + c.word + " signal: exiting\n");
  }
}

// A broken-pipe signal is ignored: the run goes on until the next signal.
TEST_F(E2E, BrokenPipeIgnored) {
  mkfifo("tallix.cfg");
  RunOpts o;
  o.argv0 = "tallix";
  o.env = {{"PATH", dir}};
  o.sigs = {{SIGPIPE, 200}, {SIGTERM, 600}};
  RunResult r = run({}, o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tallix: Received termination signal: exiting\n");
}
