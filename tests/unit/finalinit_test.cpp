// Unit tests of final initialisation: status classes, file names with date
// escapes and wildcards, chart directories, the style, built-in aliases.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"
#include "tests/unit/warncapture.h"

namespace {

// Runs configuration commands on a fresh settings record and checks what final initialisation
// makes of them. SetUp loads the built-in defaults, a test feeds command lines through cmd, and
// init then completes the record and keeps the diagnostics of that step alone in warnings. The
// checks read the finished record, so commands have to come before init. Each test has its own
// record, but the command path, the input block and the log list flag are globals shared by the
// whole process.
struct Finalinit : ::testing::Test {
  std::unique_ptr<Options> op{new Options()};
  std::string warnings;
  void SetUp() override {
    // The language files are found beside the program: the source tree.
    commandpath = (char *)TALLIX_SOURCE_DIR "/tallix";
    if (block_start == nullptr)  // the shared input block, as start-up makes it
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
    Warncapture cap;
    defaults(op.get());
    newloglist = true;
  }
  void cmd(const char *c, const char *a1 = nullptr, const char *a2 = nullptr) {
    std::string k = c, x = a1 ? a1 : "", y = a2 ? a2 : "";
    // An argument that is not given goes in as null, not as an empty string, and the count agrees
    // with it: two, one or none.
    confline(op.get(), k.data(), a1 ? x.data() : nullptr, a2 ? y.data() : nullptr,
             a2 ? 2 : a1 ? 1 : 0);
  }
  void init() {
    Warncapture cap;
    finalinit(op.get());
    warnings = cap.text();
  }
};

TEST_F(Finalinit, StatusClasses) {
  cmd("STATUSEXCLUDE", "404");
  init();
  EXPECT_EQ(op->statusclass[404], UNWANTED);
  EXPECT_EQ(op->statusclass[304], SUCCESS);  // 304ISSUCCESS is on by default
  EXPECT_EQ(op->statusclass[302], REDIRECT);
  EXPECT_EQ(op->statusclass[500], FAILURE);
  EXPECT_EQ(op->statusclass[101], INFO);
}

TEST_F(Finalinit, PlainBecomesAscii) {
  cmd("OUTPUT", "PLAIN");
  init();
  EXPECT_EQ(op->outopts.outstyle, ASCII);
}

TEST_F(Finalinit, ChartsToStdoutAreTurnedOff) {
  cmd("OUTPUT", "HTML");
  cmd("CHARTDIR", "charts/");
  init();
  // OUTFILE is not given, so the report goes to stdout. CHARTDIR is dropped first for want of
  // LOCALCHARTDIR; it then counts as unset, which brings the second warning and turns the charts
  // off.
  EXPECT_EQ(warnings,
            "tallix: Warning C: Ignoring CHARTDIR because LOCALCHARTDIR is unset\n"
            "  (For help on all errors and warnings, see docs/errors.html)\n"
            "tallix: Warning D: Turning all pie charts off because OUTFILE is stdout and CHARTDIR "
            "is unset\n");
  for (int g = 0; g < GENREPS; g++)
    EXPECT_EQ(op->outopts.chart[g], CHART_NONE) << g;
}

TEST_F(Finalinit, ChartsBesideTheReport) {
  cmd("OUTPUT", "HTML");
  cmd("OUTFILE", "/var/www/report.html");
  init();
  EXPECT_EQ(warnings, "");
  ASSERT_NE(op->outopts.localchartdir, nullptr);
  // The directory is the output file's name up to and including its last slash. The charts lie
  // beside the report, so the prefix in chartdir can be empty.
  EXPECT_STREQ(op->outopts.localchartdir, "/var/www/");
  EXPECT_STREQ(op->outopts.chartdir, "");
  EXPECT_NE(op->outopts.chart[REP_REQ - FIRST_GENREP], CHART_NONE);
}

TEST_F(Finalinit, LogfileDateEscapesThenWildcards) {
  char tmpl[] = "/tmp/tallix-fi-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  for (const char *f : {"/acc-2024-a.log", "/acc-2024-b.log", "/acc-2023-a.log"})
    fclose(fopen((dir + f).c_str(), "w"));
  // Months count from 0, so 5 is June, and dates are held in minutes, 1440 to the day. With this
  // date %Y becomes 2024, which leaves the 2023 file outside the pattern.
  op->dman.last7to = (unsigned long long)daynumber(15, 5, 2024) * 1440;  // TO: 15 Jun 2024
  cmd("LOGFILE", (dir + "/acc-%Y-*.log").c_str());
  cmd("OUTPUT", "NONE");
  init();
  std::string names;
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next)
    names += std::string(lf->name).substr(dir.size()) + " ";
  // Only the matches are listed, in name order; neither the pattern itself nor the default log
  // file remains.
  EXPECT_EQ(names, "/acc-2024-a.log /acc-2024-b.log ");
  for (const char *f : {"/acc-2024-a.log", "/acc-2024-b.log", "/acc-2023-a.log"})
    remove((dir + f).c_str());
  // rmdir takes only an empty directory, so the files have to go first.
  rmdir(dir.c_str());
}

TEST_F(Finalinit, OutputNoneSwitchesReportsOff) {
  cmd("OUTPUT", "NONE");
  init();
  for (int r = 0; r < REP_NUMBER; r++)
    EXPECT_EQ(op->outopts.repq[r], 0) << r;
  EXPECT_EQ(op->outopts.lngstr[LNG_AM], nullptr);  // no language file read
}

TEST_F(Finalinit, LanguageAndBuiltinOutputAliases) {
  cmd("OUTPUT", "ASCII");
  cmd("DIROUTPUTALIAS", "[root directory]", "top");  // the user's comes after the built-in
  init();
  ASSERT_NE(op->outopts.lngstr[LNG_AM], nullptr);
  Alias *a = op->outalias[REP_DIR - FIRST_GENREP];
  ASSERT_NE(a, nullptr);
  // do_aliasx rewrites the name in place and the new text may be longer, so it gets a writable
  // buffer of BLOCKSIZE bytes.
  static char name[BLOCKSIZE];
  strcpy(name, "[root directory]");
  EXPECT_EQ(do_aliasx(name, a), 1);
  EXPECT_STREQ(name, op->outopts.lngstr[LNG_ROOTDIR]);
}

}  // namespace
