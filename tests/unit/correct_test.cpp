// Unit tests of the reconciliation of settings, read back from the settings
// record: what is counted and at which resolution, resolved charts and
// replaced criteria, the date window, case rules and prefixes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"
#include "tests/unit/warncapture.h"

namespace {

struct Reconcile : ::testing::Test {
  std::unique_ptr<Options> op{new Options()};
  std::string warnings;
  bool savedwant[INP_DATE + 1];
  time_t savedstart;
  unsigned long savedstartc;
  void SetUp() override {
    memcpy(savedwant, wantitem, sizeof(savedwant));
    savedstart = starttime;
    savedstartc = starttimec;
    reset();
  }
  // Fresh settings, as start-up makes them before any file is read.
  void reset() {
    op.reset(new Options());
    commandpath = (char *)"/opt/tallix/tallix";
    // The start of the run, as start-up computes it.
    starttime = time(nullptr);
    unsigned long long code = 0;
    parsedate(starttime, "-00-00-00:-00-00", &code, true, false);
    starttimec = (unsigned long)code;
    stz = 0;
    vblesonly = false;
    Warncapture cap;
    defaults(op.get());
    newloglist = true;
  }
  void TearDown() override {
    memcpy(wantitem, savedwant, sizeof(savedwant));
    starttime = savedstart;
    starttimec = savedstartc;
    stz = 0;
  }
  void cmd(const char *c, const char *a1 = nullptr, const char *a2 = nullptr) {
    std::string k = c, x = a1 ? a1 : "", y = a2 ? a2 : "";
    Warncapture cap;
    confline(op.get(), k.data(), a1 ? x.data() : nullptr, a2 ? y.data() : nullptr,
             a2 ? 2 : a1 ? 1 : 0);
    EXPECT_EQ(cap.text(), "") << c;
  }
  void run() {
    Warncapture cap;
    correct(op.get());
    warnings = cap.text();
  }
  Outchoices &od() { return op->outopts; }
  std::string cols(int r) {
    std::string s;
    for (const unsigned char *c = od().cols[r]; *c != COL_NUMBER; c++)
      s += colcodes[*c];
    return s;
  }
};

std::string wanted() {
  std::string s;
  for (int k = 0; k <= INP_DATE; k++)
    s += wantitem[k] ? '1' : '0';
  return s;
}

// Only what the switched-on reports need is counted, at the finest time
// resolution among them; a cache file to write needs everything at 288.
TEST_F(Reconcile, CountedDataAndGranularity) {
  struct Case {
    std::vector<std::pair<const char *, const char *>> cmds;
    const char *want;  // by kind: vhost file user ref brow host code bytes proc unix am date
    unsigned int slots;
  } cases[] = {
      // the built-in reports: Monthly, Daily and Hourly Summaries, General
      // Summary, files, types, sizes, directories, domains, organisations,
      // operating systems, search words, status codes
      {{}, "010111110001", 24},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"MONTHLY", "ON"}}, "000000000001", 1},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"FIVEREP", "ON"}}, "000000000001", 288},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"QUARTERSUM", "ON"}, {"WEEKHOUR", "ON"}}, "000000000001", 96},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"WEEKHOUR", "ON"}, {"DAILY", "ON"}}, "000000000001", 24},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"USER", "ON"}, {"PROCTIME", "ON"}, {"VHOST", "ON"}},
       "101000001000", 1},
      // the General Summary's distinct files (I) and hosts (J)
      {{{"ALL", "OFF"}}, "010001000000", 1},
      {{{"ALL", "OFF"}, {"GENSUMLINES", "J"}}, "000001000000", 1},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"GENSUMLINES", "IJ"}}, "000000000000", 1},
      {{{"ALL", "OFF"}, {"GENERAL", "OFF"}, {"CACHEOUTFILE", "/tmp/x.cache"}}, "111111111111", 288},
      {{{"OUTPUT", "NONE"}, {"CACHEOUTFILE", "/tmp/x.cache"}}, "111111111111", 288},
  };
  for (const Case &c : cases) {
    reset();
    for (auto &p : c.cmds)
      cmd(p.first, p.second);
    run();
    std::string label;
    for (auto &p : c.cmds)
      label += std::string(p.first) + " " + p.second + "; ";
    EXPECT_EQ(wanted(), c.want) << label;
    EXPECT_EQ(op->dayslots, c.slots) << label;
    EXPECT_EQ(warnings, "") << label;
  }
}

// A chart by the sort order takes the sort criterion when it counts, else
// the floor's, else requests; other styles leave the chart as it is.
TEST_F(Reconcile, ChartBySortOrder) {
  struct Case {
    const char *style, *sortby, *floor;
    unsigned char chart;
  } cases[] = {
      {"XHTML", "ALPHABETICAL", "-20b", BYTES},
      {"HTML", "BYTES7", "-20b", BYTES7},
      {"HTML", "ALPHABETICAL", "240101d", REQUESTS},
      {"HTML", "REQUESTS7", "-20b", REQUESTS7},
      {"PLAIN", "ALPHABETICAL", "-20b", CHART_SORTBY},
  };
  for (const Case &c : cases) {
    reset();
    cmd("OUTPUT", c.style);
    cmd("REQCHART", "ON");
    cmd("REQSORTBY", c.sortby);
    cmd("REQFLOOR", c.floor);
    run();
    EXPECT_EQ(od().chart[REP_REQ - FIRST_GENREP], c.chart) << c.style << " " << c.sortby;
  }
}

// Criteria a report cannot count are replaced as the warnings say, and
// columns it cannot show go, the others keeping their order.
TEST_F(Reconcile, ReplacedCriteriaAndColumns) {
  cmd("REDIR", "ON");
  cmd("REDIRFLOOR", "10kb");
  cmd("REDIRSORTBY", "PAGES");
  cmd("REDIRARGSFLOOR", "5%b");
  cmd("REDIRCOLS", "bRPdB");
  cmd("TYPESORTBY", "PAGES7");
  cmd("TYPEFLOOR", "12p");
  cmd("REQCOLS", "RPbQD");
  run();
  const int redir = REP_REDIR - FIRST_GENREP, type = REP_TYPE - FIRST_GENREP;
  EXPECT_EQ(od().sortby[redir], REQUESTS);
  EXPECT_EQ(od().floor[redir].min, -50);
  EXPECT_EQ(od().floor[redir].qual, 0);
  EXPECT_EQ(od().floor[redir].floorby, REQUESTS);
  EXPECT_EQ(od().subfloor[redir].min, -1);
  EXPECT_EQ(od().subfloor[redir].qual, 0);
  EXPECT_EQ(od().subfloor[redir].floorby, REQUESTS);
  EXPECT_EQ(cols(REP_REDIR), "Rd");
  EXPECT_EQ(od().sortby[type], REQUESTS7);
  EXPECT_EQ(od().floor[type].floorby, REQUESTS);
  EXPECT_EQ(od().floor[type].min, 12);  // the number stays
  EXPECT_EQ(cols(REP_REQ), "RbD");
  EXPECT_NE(warnings.find("In Redirection Report, illegal ARGSFLOOR (bytes): will use -1r instead"),
            std::string::npos)
      << warnings;
}

TEST_F(Reconcile, PageWidths) {
  struct Case {
    const char *style, *cmd, *value;
    unsigned int Outchoices::*field;
    unsigned int expect;
  } cases[] = {
      {"HTML", "HTMLPAGEWIDTH", "300", &Outchoices::htmlpagewidth, 240},
      {"XHTML", "HTMLPAGEWIDTH", "0", &Outchoices::htmlpagewidth, 1},
      {"PLAIN", "HTMLPAGEWIDTH", "300", &Outchoices::htmlpagewidth, 300},
      {"ASCII", "ASCIIPAGEWIDTH", "241", &Outchoices::plainpagewidth, 240},
      {"LATEX", "LATEXPAGEWIDTH", "240", &Outchoices::latexpagewidth, 240},
      {"COMPUTER", "PLAINPAGEWIDTH", "0", &Outchoices::plainpagewidth, 0},
  };
  for (const Case &c : cases) {
    reset();
    cmd("OUTPUT", c.style);
    cmd(c.cmd, c.value);
    run();
    EXPECT_EQ(od().*c.field, c.expect) << c.style << " " << c.cmd << " " << c.value;
  }
}

// FROM and TO become date codes; the last seven days end at TO, else now.
TEST_F(Reconcile, DateWindow) {
  cmd("FROM", "240101");
  cmd("TO", "240131");
  run();
  const unsigned long long jan1 = (unsigned long long)daynumber(1, 0, 2024) * MINS_PER_DAY;
  const unsigned long long jan31 = (unsigned long long)daynumber(31, 0, 2024) * MINS_PER_DAY;
  EXPECT_EQ(op->dman.from, jan1);
  EXPECT_EQ(op->dman.to, jan31 + 23 * 60 + 59);
  EXPECT_EQ(op->dman.last7to, op->dman.to);
  EXPECT_EQ(op->dman.last7from, op->dman.to - MINS_PER_WEEK);
  EXPECT_EQ(warnings, "");

  reset();
  cmd("FROM", "240201");
  cmd("TO", "240131");
  run();
  EXPECT_EQ(op->dman.from, 0u);
  EXPECT_EQ(op->dman.to, DATECODE_MAX);
  EXPECT_EQ(op->dman.last7to, starttimec);
}

// TIMEOFFSET moves the start time and its date code; the clock value is kept.
TEST_F(Reconcile, TimeOffset) {
  time_t before = starttime;
  unsigned long beforec = starttimec;
  stz = -90;
  run();
  EXPECT_EQ(origstarttime, before);
  EXPECT_EQ(starttimec, beforec - 90);
  EXPECT_EQ(op->dman.last7to, beforec - 90);
  EXPECT_NE(starttime, before);
}

// Logfiles with LOGFORMAT DEFAULT read with the DEFAULTLOGFORMAT list;
// with VHOSTLOWMEM 3 a prefix loses its %v.
TEST_F(Reconcile, LogfileFormatsAndPrefixes) {
  cmd("DEFAULTLOGFORMAT", "COMBINED");
  cmd("LOGFILE", "a.log", "http://%v/x");
  cmd("LOGFORMAT", "COMMON");
  cmd("LOGFILE", "b.log");
  cmd("VHOSTLOWMEM", "3");
  run();
  Logfile *a = op->inlist[0], *b = a->next;
  ASSERT_NE(b, nullptr);
  // a.log: combined, as corrected against what is counted (a copy)
  ASSERT_NE(a->format, nullptr);
  int n = 0;
  for (Logformat *f = a->format; f != nullptr; f = f->next)
    n++;
  EXPECT_EQ(n, 3);
  EXPECT_STREQ(a->prefix, "http:///x");
  EXPECT_EQ(a->prefixlen, strlen("http:///x"));
  EXPECT_EQ(a->pvpos, -1);
  ASSERT_NE(b->format, nullptr);
  EXPECT_EQ(b->format->form->inpfns->letter, 'S');  // common starts with the host
  EXPECT_EQ(warnings,
            "tallix: Warning C: Ignoring %v in logfile prefixes because of VHOSTLOWMEM 3\n"
            "  (For help on all errors and warnings, see docs/errors.html)\n");
}

// Lists matched against lower-cased names are lower-cased themselves.
TEST_F(Reconcile, CaseRules) {
  cmd("HOSTALIAS", "*.EXAMPLE.COM", "Ex.Com");
  cmd("REDIRHOSTALIAS", "A.B.C", "D");
  cmd("FILEALIAS", "/DOCS/*", "/Docs/*");
  cmd("USERALIAS", "ROOT", "Admin");
  cmd("REDIRUSEROUTPUTALIAS", "ROOT", "Admin");
  cmd("INTSEARCHENGINE", "/Search.CGI?Q=*", "Q");
  run();
  EXPECT_STREQ(op->aliashead[ITEM_HOST]->pattern, "*.example.com");
  EXPECT_STREQ(op->aliashead[ITEM_HOST]->to->text, "ex.com");
  EXPECT_STREQ(op->outalias[REP_REDIRHOST - FIRST_GENREP]->pattern, "a.b.c");
  EXPECT_STREQ(op->aliashead[ITEM_FILE]->pattern, "/DOCS/*");  // CASE SENSITIVE
  EXPECT_STREQ(op->aliashead[ITEM_USER]->pattern, "root");     // USERCASE INSENSITIVE
  EXPECT_STREQ(op->outalias[REP_REDIRUSER - FIRST_GENREP]->pattern, "root");
  EXPECT_STREQ(op->intsearchengines->name, "/Search.CGI?Q=*");

  reset();
  cmd("CASE", "INSENSITIVE");
  cmd("USERCASE", "SENSITIVE");
  cmd("FILEALIAS", "/DOCS/*", "/Docs/*");
  cmd("FILEINCLUDE", "/PUB/*");
  cmd("USERALIAS", "ROOT", "Admin");
  cmd("INTSEARCHENGINE", "/Search.CGI?Q=*", "Q");
  run();
  EXPECT_STREQ(op->aliashead[ITEM_FILE]->pattern, "/docs/*");
  EXPECT_STREQ(op->aliashead[ITEM_FILE]->to->text, "/docs/");
  EXPECT_STREQ(op->wanthead[ITEM_FILE]->pattern, "/pub/*");
  EXPECT_STREQ(op->aliashead[ITEM_USER]->pattern, "ROOT");
  EXPECT_STREQ(op->intsearchengines->name, "/search.cgi?Q=*");
}

// "pages" rules leave the query-string lists; the others stay in order.
TEST_F(Reconcile, PagesLeaveQueryRules) {
  cmd("ARGSINCLUDE", "*.cgi");
  cmd("ARGSEXCLUDE", "pages");
  cmd("ARGSINCLUDE", "Pages,*.php");
  run();
  std::string rules;
  for (Include *r = op->argsinc; r != nullptr; r = r->next)
    rules += std::string(r->pattern) + (r->kind > 0 ? "+ " : "- ");
  EXPECT_EQ(rules, "*.php+ *.cgi+ ");
}

// The style for programs: fixed separators, English, tabs in COMPSEP.
TEST_F(Reconcile, ComputerStyle) {
  cmd("OUTPUT", "COMPUTER");
  cmd("LANGUAGE", "FRENCH");
  cmd("SEPCHAR", ",");
  cmd("COMPSEP", "a\\tb\\\\tc\\");
  run();
  EXPECT_EQ(od().sepchar, 0);
  EXPECT_EQ(od().repsepchar, 0);
  EXPECT_EQ(od().decpt, '.');
  EXPECT_EQ(od().rawbytes, 1);
  EXPECT_EQ(od().lang.lang, LANG_ENGLISH);
  EXPECT_EQ(od().lang.langfile, nullptr);
  EXPECT_STREQ(od().compsep, "a\tb\\\tc\\");

  reset();
  run();
  EXPECT_EQ(od().repsepchar, 0);  // unset becomes none
  EXPECT_EQ(od().sepchar, UNSET);
}

}  // namespace
