// End-to-end tests of configuration files: line syntax as the handlers
// see it, joined and over-long lines, nesting and the file limit, and the
// LOGFORMAT left unused at the end of a file.
#include "confrun.h"

using Conf = ConfRun;

static const std::string W = "tallix: Warning C: ";
static const std::string TOOMANY =
    "Too many arguments for configuration command: ignoring end\n  of line starting:\n  ";

TEST_F(Conf, ArgumentsAsTheHandlersSeeThem) {
  struct Case {
    std::string line;
    std::string err;  // the whole of stderr; empty: none
  } cases[] = {
      {"HOSTNAME \"my host # 1\"\n", ""},
      {"HOSTNAME \"my host # 1\" # comment\n", ""},
      {"HOSTNAME 'a b'#c d e\n", ""},
      {"HOSTNAME first second\n", diags({W + TOOMANY + "HOSTNAME first second\n"})},
      {"HOSTNAME first second third\n", diags({W + TOOMANY + "HOSTNAME first second\n"})},
      {"HOSTNAME \"a # b\"c\n", diags({W + TOOMANY + "HOSTNAME \"a # b\" c\n"})},
      {"hostname one two\n", diags({W + TOOMANY + "HOSTNAME one two\n"})},
      {"HOSTNAME one\\\ntwo three\n", diags({W + TOOMANY + "HOSTNAME onetwo three\n"})},
      {"HOSTNAME one\\\n\n\r\n\ntwo three\n", diags({W + TOOMANY + "HOSTNAME onetwo three\n"})},
      {"HoStNaMe one two # three four\n", diags({W + TOOMANY + "HOSTNAME one two\n"})},
      {"NOSUCH (a \"b\" c)\n",
       diags({W + "Unknown configuration command: ignoring it:\n  NOSUCH (a \"b\" c)\n"})},
  };
  for (auto &c : cases) {
    RunResult r = conf(c.line);
    EXPECT_EQ(r.status, 0) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
}

TEST_F(Conf, LineLengthLimit) {
  // 254 bytes is executed (the bad argument shows it), 255 is not.
  std::string cmd = "WEEKBEGINSON ";
  std::string ok = cmd + std::string(254 - cmd.size(), 'x');
  std::string bad = cmd + std::string(255 - cmd.size(), 'y');
  RunResult r = conf(ok + "\n" + bad + "\n");
  EXPECT_EQ(r.err, diags({W + "Bad argument in configuration command: ignoring it:\n  WEEKBEGINSON\n  " +
                              std::string(241, 'x') + "\n",
                          W + "Ignoring long configuration line starting\n  " + bad.substr(0, 70) + "\n"}));
  // Joining two short lines can make a long one.
  std::string half = std::string(130, 'j');
  r = conf("HOSTNAME " + half + "\\\n" + half + "\n");
  EXPECT_EQ(r.err, diags({W + "Ignoring long configuration line starting\n  HOSTNAME " +
                          half.substr(0, 61) + "\n"}));
}

TEST_F(Conf, SubdomainWithDescription) {
  RunResult r = conf("SUBDOMAIN *.example.com Example\nSUBDOMAIN example.org 'The Org'\n");
  EXPECT_EQ(r.err, diags({W + "Can't have * in first of two arguments to SUBDOMAIN:\n  ignoring second argument\n"}));
}

// A file that names itself is read again and again: the 51st reading is
// the fatal error, and none of the 50 files is closed before it.
TEST_F(Conf, FileNamingItself) {
  write("self.cfg", "CONFIGFILE self.cfg\n");
  RunResult r = conf("", {"+VF", "-G", "+gself.cfg"});
  EXPECT_EQ(r.status, 1);
  std::string want = e2e_banner("tallix") + "F: Opening self.cfg as configuration file\n";
  for (int i = 0; i < 50; i++)
    want += "F: Opening " + dir + "/self.cfg as configuration file\n";
  want += "tallix: Fatal error: Attempted to read more than 50 configuration files:\n  exiting\n";
  want += e2e_trailer;
  EXPECT_EQ(r.err, want);
}

// A LOGFORMAT that no logfile took draws warning D, and never reaches a
// later file. Every file leaves DEFAULT behind, a nested one too: a LOGFILE
// after the CONFIGFILE line has DEFAULT, and a LOGFORMAT of the nested file
// is not added to the outer file's alternatives.
TEST_F(Conf, LogformatScope) {
  write("my.log", "2024-01-02 10:00 host1 /a.html 10\n2024-01-03 11:00 host2 /b.html 20\n");
  const std::string nowrap = "ERRLINELENGTH 0\n";  // file names of any length
  const std::string fmt = "LOGFORMAT (%Y-%m-%d %h:%n %S %r %b)\n";
  const std::string unused = "tallix: Warning D: LOGFORMAT in configuration file ";
  const std::string noauto =
      "tallix: Warning F: Can't auto-detect format of logfile " + dir + "/my.log: ignoring it\n";
  struct Case {
    std::string cfg, inner, err;
  } cases[] = {
      {fmt + "LOGFILE my.log\n", "", ""},
      {fmt + "CONFIGFILE inner.cfg\nLOGFILE my.log\n", "HOSTNAME x\n",
       diags({unused + "tallix.cfg with no subsequent LOGFILE\n", noauto})},
      {"LOGFORMAT COMBINED\nCONFIGFILE inner.cfg\nLOGFILE my.log\n", fmt,
       diags({unused + "inner.cfg with no subsequent LOGFILE\n",
              unused + "tallix.cfg with no subsequent LOGFILE\n", noauto})},
      {"CONFIGFILE inner.cfg\nLOGFILE my.log\n", fmt,
       diags({unused + "inner.cfg with no subsequent LOGFILE\n", noauto})},
      {"CONFIGFILE inner.cfg\n" + fmt, "LOGFILE my.log\n",
       diags({unused + "tallix.cfg with no subsequent LOGFILE\n", noauto})},
      {fmt, "", diags({unused + "tallix.cfg with no subsequent LOGFILE\n"})},
  };
  for (auto &c : cases) {
    write("inner.cfg", c.inner);
    RunResult r = conf(nowrap + c.cfg, {"-Onone"});
    EXPECT_EQ(r.status, 0) << c.cfg;
    EXPECT_EQ(r.err, c.err) << c.cfg << "--\n" << c.inner;
  }
  // A LOGFORMAT last in the default file does not reach a logfile named in
  // a file read from the command line.
  write("second.cfg", "LOGFILE my.log\n");
  RunResult r = conf(nowrap + fmt, {"+gsecond.cfg", "-Onone"});
  EXPECT_EQ(r.err, diags({unused + "tallix.cfg with no subsequent LOGFILE\n", noauto}));
}

// Faulty and doubtful values as the user sees them, wrapped at the
// standard width: each leaves the setting as it was or takes its usable part.
TEST_F(Conf, HandlerWarningsAsWritten) {
  const std::string D = "tallix: Warning D: ";
  const std::string BAD = W + "Bad argument in configuration command: ignoring it:\n  ";
  struct Case {
    std::string line;
    std::string err;
  } cases[] = {
      {"REQCOLS RdD\n", diags({W + "Ignoring repeated columns in configuration command\n  REQCOLS RdD\n"})},
      {"REQCOLS RZZB\n", diags({W + "Ignoring unknown columns in\n  REQCOLS RZZB\n"})},
      {"TIMEOFFSET 45\n", diags({D + "Offset not a multiple of 30 in configuration command\n  TIMEOFFSET 45\n"})},
      {"TIMEOFFSET 1530\n", diags({D + "Offset more than 25 hours in configuration command\n  TIMEOFFSET 1530\n"})},
      {"TIMEOFFSET 50000\n",
       diags({W + "Ignoring offset of more than 28 days in configuration\n  command\n  TIMEOFFSET 50000\n"})},
      {"TIMEOFFSET +60\nTIMEOFFSET -60\n", ""},
      {"REQFLOOR 5%r\nREQFLOOR 10kb\nREQFLOOR -20p\nREQFLOOR 0.5:r\nREQFLOOR 20xyr\n", ""},
      {"REQFLOOR -5%r\nREQFLOOR 5Xb\nREQFLOOR 20\n",
       diags({BAD + "REQFLOOR -5%r\n", BAD + "REQFLOOR 5Xb\n", BAD + "REQFLOOR 20\n"})},
      {"REQSORTBY FOO\n", diags({BAD + "REQSORTBY FOO\n"})},
      // Without the trailer after the first line; after the continuation.
      {"LANGUAGE GREEK\n", e2e_banner("tallix") + BAD + "LANGUAGE GREEK\n" +
                               "tallix: ...cont..:   (language not yet translated for version 5)\n" +
                               e2e_trailer},
  };
  for (auto &c : cases) {
    RunResult r = conf(c.line);
    EXPECT_EQ(r.status, 0) << c.line;
    EXPECT_EQ(r.err, c.err) << c.line;
  }
  // REPORTORDER xm: the 42 other codes are added in table order, each said.
  RunResult r = conf("REPORTORDER xm\n");
  std::vector<std::string> added;
  for (const char *c = "1QWDH45dhw67rEItiSlLofskKBvRMujJZNnYybpzcP"; *c != '\0'; c++)
    added.push_back(W + "Character " + *c + " not used in REPORTORDER: adding it at end\n");
  EXPECT_EQ(added.size(), 42u);
  EXPECT_EQ(r.err, diags(added));
}
