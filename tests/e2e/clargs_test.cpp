// End-to-end tests of the command-line arguments: option letters, their
// warnings, and what the options set.
#include "confrun.h"

using Cl = ConfRun;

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
      {"+1y", "Command line argument +1y too long: ignoring end of it\n"},
      {"-Ax", "Command line argument -Ax too long: ignoring end of it\n"},
      {"+ax", "Command line argument +ax too long: ignoring end of it\n"},
      {"-Xx", "Command line argument -Xx too long: ignoring end of it\n"},
      {"-Vx", "Command line argument -Vx too long: ignoring end of it\n"},
      {"-rb", "Command line argument -rb too long: ignoring end of it\n"},
      {"+S-20", "No sort method or floor given in command line option +S-20\n"},
      {"+rk5", "Unknown sort method in command line option +rk5\n"},
      {"+rr-5%", "Bad argument in command line argument +rr-5%: ignoring it\n"},
      {"+CNOSUCH a", "Unknown configuration command: ignoring it:\n  NOSUCH a\n"},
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

// -settings and --settings list the settings instead of analysing: no
// logfile is opened; +s only switches a report on.
TEST_F(Cl, SettingsOnly) {
  for (std::string arg : {"-settings", "+settings", "--settings"}) {
    RunResult r = cl({"+VF", arg, "nosuch.log"});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.err.find("nosuch.log"), std::string::npos) << arg << "\n" << r.err;
  }
  RunResult r = cl({"+VF", "+s", "nosuch.log", "-Onone"});
  EXPECT_NE(r.err.find("Failed to open logfile nosuch.log"), std::string::npos) << r.err;
}

// Bare names replace the logfiles of the configuration files; a second one
// adds to them; + and - alone name standard input.
TEST_F(Cl, BareNamesReplaceConfiguredLogfiles) {
  write("tallix.cfg", "ERRLINELENGTH 0\nLOGFILE a.log\n");
  RunResult r = cl({"b.log", "c.log", "-Onone"});
  EXPECT_EQ(r.err, diags({"tallix: Warning F: Failed to open logfile b.log: ignoring it\n",
                          "tallix: Warning F: Failed to open logfile c.log: ignoring it\n"}));
  RunOpts in = o;
  in.input = "";
  r = run({"+VF", "-", "-Onone"}, in);
  EXPECT_NE(r.err.find("F: Opening stdin as logfile\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("a.log"), std::string::npos) << r.err;
}

// A newline or carriage return in a +C line ends the line, as in a file,
// and what follows is a line of its own: no name is made with a line end
// in it, which would break the cache file's lines, and the cache file
// reads back as it was written.
TEST_F(Cl, LineEndsInsideConfigurationLines) {
  write("a.log",
        "h - - [01/Jan/2003:00:00:00 +0000] \"GET /a.html HTTP/1.0\" 200 5 \"-\" \"M\"\n"
        "h - - [01/Jan/2003:00:01:00 +0000] \"GET /c.html HTTP/1.0\" 200 7 \"-\" \"M\"\n");
  RunResult r = cl({"-G", "-COUTPUT NONE", "-CCACHEOUTFILE one.cache", "-CLOGFORMAT COMBINED",
                    "-CFILEALIAS /a.html /b\nFILEALIAS /c.html /d\rLOGFILE a.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::string one = read("one.cache");
  EXPECT_NE(one.find("\t5\t/b\n"), std::string::npos) << one;
  EXPECT_NE(one.find("\t7\t/d\n"), std::string::npos) << one;
  r = cl({"-G", "-COUTPUT NONE", "-Uone.cache", "-CCACHEOUTFILE two.cache"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read("two.cache"), one);
}
