// End-to-end tests of the command-line arguments: option letters, their
// warnings, and what the options set.
#include "e2e.h"

// stderr of a run whose only diagnostics are `lines` (the first one with
// the help trailer after it), with the program called "tallix".
static std::string diags(const std::vector<std::string> &lines) {
  std::string s = e2e_banner("tallix");
  for (size_t i = 0; i < lines.size(); i++) {
    s += lines[i];
    if (i == 0)
      s += e2e_trailer;
  }
  return s;
}

// Runs as "tallix" found through PATH, so that messages wrap the same in
// every temporary directory.
struct Cl : E2E {
  RunOpts o;
  void SetUp() override {
    E2E::SetUp();
    o.argv0 = "tallix";
    o.env = {{"PATH", dir}};
    write("tallix.cfg", "");
    write("logfile.log", "");  // the built-in LOGFILE
  }
  RunResult cl(const std::vector<std::string> &args) { return run(args, o); }
};

#define NOARG(a) \
  "No argument specified after " a " command line option (or\n  space wrongly left before argument)\n"

TEST_F(Cl, Faults) {
  const std::string w = "tallix: Warning C: ";
  struct Case {
    std::string arg;
    std::string msg;  // the warning, after the prefix
  } cases[] = {
      {"+e", "Ignoring unknown command line argument +e\n"},
      {"-9x", "Ignoring unknown command line argument -9x\n"},
      {"--foo", "Ignoring unknown command line argument --foo\n"},
      {"+-settingsx", "Ignoring unknown command line argument +-settingsx\n"},
      {"+C", NOARG("+C")},
      {"+F", NOARG("+F")},
      {"-O", NOARG("-O")},
      {"+U", NOARG("+U")},
      {"-g", NOARG("-g")},
      {"-Fnow", "Command line argument -Fnow too long: ignoring end of it\n"},
      {"-Tx", "Command line argument -Tx too long: ignoring end of it\n"},
  };
  for (auto &c : cases) {
    RunResult r = cl({c.arg});
    EXPECT_EQ(r.status, 0) << c.arg;
    EXPECT_EQ(r.err, diags({w + c.msg})) << c.arg;
  }
}

TEST_F(Cl, IgnoredArguments) {
  for (std::string arg : {"", "+C   ", "+C# just a comment"}) {
    RunResult r = cl({arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.err, "") << arg;
  }
  std::string longarg = "+C" + std::string(298, 'L');
  RunResult r = cl({longarg});
  EXPECT_EQ(r.err, diags({"tallix: Warning C: Ignoring long command line argument starting\n  " +
                                    longarg.substr(0, 70) + "\n"}));
}
