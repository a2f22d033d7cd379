// End-to-end tests of the reconciliation of settings: the warnings about
// settings that cannot hold together, and the fatal output/cache clashes.
#include <sys/stat.h>
#include <unistd.h>

#include "confrun.h"

namespace {

// Each case's settings follow this line. It keeps a message on one line whatever its length, so
// the expected texts below need no line breaks. At the standard width a long message wraps onto an
// indented second line, and the exact comparisons would fail.
const std::string nowrap = "ERRLINELENGTH 0\n";
const std::string C = "tallix: Warning C: ", D = "tallix: Warning D: ";

// One run of the program. `cfg` comes after the fixture's ALLCHART OFF and after `nowrap`, so a
// case about charts has to switch its chart on again itself, as DIRCHART PAGES does.
struct Case {
  std::string cfg;
  // Each entry is a whole message with its prefix and final newline. The order counts, because
  // diags() joins the entries as they stand and puts the help trailer after the first. An empty
  // list means that stderr stays empty, without even the banner.
  std::vector<std::string> lines;  // the diagnostics, in order
};

}  // namespace

using ReconcileRun = ConfRun;

// The whole of stderr is compared, so a case fails on an extra, missing or misplaced warning. Many
// settings appear twice, once where they draw the warning and once where the report, style or
// output concerned is not in use and nothing may be said.
TEST_F(ReconcileRun, Warnings) {
  // The message names every column barred from the report, not just those the case gave: MONTHCOLS
  // RS holds only S of them, yet the full list is printed.
  const std::string notallowed =
      "In Monthly Report, C, c, D, d, E, e, Q, q, S, s and N not allowed in COLS: ignoring them\n";
  // Later checks work on the corrected settings, so one fault can bring further warnings. With
  // REQSORTBY PAGES7 the sort falls back to requests over the same seven days, and the lines after
  // it speak of "7-day requests". With MONTHCOLS SQ both columns are dropped, which leaves the
  // graph without its column and the report with no columns at all.
  const Case cases[] = {
      // page width of the style in use only
      {"OUTPUT HTML\nHTMLPAGEWIDTH 300\n",
       {C + "HTMLPAGEWIDTH 300 too large: using maximum allowed value of 240\n"}},
      {"OUTPUT PLAIN\nHTMLPAGEWIDTH 300\n", {}},
      {"OUTPUT PLAIN\nASCIIPAGEWIDTH 241\n",
       {C + "PLAINPAGEWIDTH 241 too large: using maximum allowed value of 240\n"}},
      {"OUTPUT LATEX\nLATEXPAGEWIDTH 999\nHTMLPAGEWIDTH 999\n",
       {C + "LATEXPAGEWIDTH 999 too large: using maximum allowed value of 240\n"}},
      {"OUTPUT XML\nHTMLPAGEWIDTH 999\nPLAINPAGEWIDTH 999\n", {}},
      // BACK among the switched-on time reports
      {"WEEKLY ON\nWEEKBACK ON\n", {D + "Time reports have not all got same value of BACK\n"}},
      {"WEEKLY ON\nALLBACK ON\n", {}},
      {"WEEKBACK ON\n", {}},  // the Weekly Report is off
      // columns and criteria
      {"REDIR ON\nREDIRSORTBY BYTES\n",
       {C + "In Redirection Report, illegal SORTBY (bytes): will sort by requests instead\n"}},
      {"REDIR ON\nREDIRFLOOR 10kb\n",
       {C + "In Redirection Report, illegal FLOOR (bytes): will use -50r instead\n"}},
      {"REDIR ON\nREDIRCOLS RBp\nREDIRARGSSORTBY PAGES7\nREDIRARGSFLOOR 1p\n",
       {C + "In Redirection Report, P, p, Q, q B, b, C and c not allowed in COLS: ignoring them\n",
        C + "In Redirection Report, illegal ARGSSORTBY (7-day pages): will sort by requests "
            "instead\n",
        C + "In Redirection Report, illegal ARGSFLOOR (pages): will use -1r instead\n"}},
      {"REQCOLS d\nREQSORTBY REQUESTS\n",
       {D + "In Request Report, SORTBY (requests) isn't included in COLS\n",
        D + "In Request Report, FLOOR (requests) isn't included in COLS\n",
        D + "In Request Report, ARGSSORTBY (requests) isn't included in COLS\n",
        D + "In Request Report, ARGSFLOOR (requests) isn't included in COLS\n"}},
      {"REQCOLS RPQb\nREQSORTBY PAGES7\nREQFLOOR 5q\n",
       {C + "In Request Report, P and Q not allowed in COLS: ignoring them\n",
        C + "In Request Report, illegal SORTBY (7-day pages): will sort by requests instead\n",
        C + "In Request Report, illegal FLOOR (7-day pages): will use requests instead\n",
        D + "In Request Report, SORTBY (7-day requests) doesn't match ARGSSORTBY (requests)\n",
        D + "In Request Report, FLOOR (7-day requests) doesn't match ARGSFLOOR (requests)\n",
        D + "In Request Report, SORTBY (7-day requests) isn't included in COLS\n",
        D + "In Request Report, FLOOR (7-day requests) isn't included in COLS\n"}},
      {"MONTHCOLS RS\nMONTHGRAPH B\n",
       {C + notallowed, D + "In Monthly Report, GRAPH (B) isn't included in COLS\n"}},
      {"MONTHCOLS SQ\n",
       {C + notallowed, D + "In Monthly Report, GRAPH (P) isn't included in COLS\n",
        D + "Monthly Report contains no COLS\n"}},
      {"DIRCOLS NRb\nDIRSORTBY RANDOM\nSUBDIRSORTBY RANDOM\n",
       {D + "In Directory Report, column N with SORTBY RANDOM\n"}},
      {"SIZECOLS NRb\n", {C + "In File Size Report, N not allowed in COLS: ignoring it\n"}},
      {"HOSTCOLS Rb\nHOST ON\nHOSTSORTBY LASTDATE\nHOSTFLOOR 240101e\n",
       {D + "In Host Report, SORTBY (last date) doesn't match FLOOR (first date)\n",
        D + "In Host Report, SORTBY (last date) isn't included in COLS\n",
        D + "In Host Report, FLOOR (first date) isn't included in COLS\n"}},
      // charts count only for the HTML styles
      {"OUTFILE out.html\nDIRCHART PAGES\nDIRCOLS RPb\n",
       {D + "In Directory Report, CHART (pages) doesn't match SORTBY (bytes)\n"}},
      {"OUTPUT PLAIN\nDIRCHART PAGES\n", {}},
      {"OUTFILE out.html\nTYPECHART PAGES7\n",
       {C + "In File Type Report, illegal CHART (7-day pages): will chart by requests instead\n",
        D + "In File Type Report, CHART (requests) doesn't match SORTBY (bytes)\n"}},
      // dates
      {"FROM 240102\nTO 240101\n",
       {C + "FROM time is later than TO time: would exclude everything so ignoring them\n"}},
      {"FROM 24x\nTO 241301\n",
       {C + "Invalid FROM string 24x: ignoring it\n", C + "Invalid TO string 241301: ignoring it\n"}},
      {"FROM +01+00+00\n", {D + "FROM time is later than the present\n"}},
      {"FROM -00-00-00:+00+30\n", {}},  // within the hour's grace
      // characters and decimals
      {"MARKCHAR none\nDECPOINT none\nBYTESDP 7\n",
       {C + "MARKCHAR none not allowed. Using + instead.\n",
        C + "DECPOINT none not allowed. Getting it from language file instead.\n",
        C + "The maximum allowed value of BYTESDP is 6. For exact numbers, use RAWBYTES ON\n"}},
      // "pages" is no query-string rule
      {"ARGSINCLUDE pages,*.cgi\nARGSEXCLUDE PAGES\nREFARGSEXCLUDE pages\n",
       {C + "ARGSINCLUDE/EXCLUDE can't include 'pages'\n",
        C + "REFARGSINCLUDE/EXCLUDE can't include 'pages'\n"}},
      // the cache file
      {"HOSTLOWMEM 3\nCACHEOUTFILE cache1.dat\n", {D + "LOWMEM 3 prevents that item being cached\n"}},
      {"HOSTLOWMEM 3\n", {}},
      {"OUTPUT NONE\nCACHEOUTFILE cache2.dat\n", {}},
      {"VHOSTLOWMEM 3\nLOGFILE logfile.log http://%v\n",
       {C + "Ignoring %v in logfile prefixes because of VHOSTLOWMEM 3\n"}},
  };
  // The cases share one directory. conf() rewrites tallix.cfg each time, so no setting carries
  // over, but the loop does not remove the files that earlier runs wrote.
  for (const Case &c : cases) {
    RunResult r = conf(nowrap + c.cfg);
    EXPECT_EQ(r.status, 0) << c.cfg;
    // The empty list needs its own branch because diags() returns the banner even when it is given
    // no lines.
    EXPECT_EQ(r.err, c.lines.empty() ? "" : diags(c.lines)) << c.cfg;
  }
}

// The report and the cache file must not be written over each other.
TEST_F(ReconcileRun, OutputCacheClashes) {
  const std::string same = "OUTFILE and CACHEOUTFILE are the same";
  // `args` is there for names that must come from the command line instead of the configuration
  // file. In the date cases TO 240315 makes rep%Y.out into rep2024.out, which clashes with a cache
  // file rep2024.out but not with rep2023.out.
  struct Clash {
    std::string cfg;
    std::vector<std::string> args;
    // Only the middle of the message: the prefix and the closing ": exiting" are the same for all
    // clashes and are added in the loop.
    std::string fatal;  // empty: no clash
  } cases[] = {
      {"OUTPUT NONE\nCACHEOUTFILE none\n", {}, "OUTPUT NONE and CACHEOUTFILE none selected"},
      {"CACHEOUTFILE -\n", {}, "OUTFILE and CACHEOUTFILE both set to stdout"},
      {"OUTFILE -\nCACHEOUTFILE STDOUT\n", {}, "OUTFILE and CACHEOUTFILE both set to stdout"},
      {"OUTFILE report.out\nCACHEOUTFILE report.out\n", {}, same},
      // the same file under other spellings: from the command line (taken
      // in the working directory, here the program's), through "." or a
      // symbolic link
      {"CACHEOUTFILE report.out\n", {"-Oreport.out"}, same},
      {"CACHEOUTFILE report.out\n", {"-O./sub/../report.out"}, same},
      {"CACHEOUTFILE link/report.out\n", {"-Oreal/report.out"}, same},
      // date escapes expanded before the names are compared
      {"TO 240315\nOUTFILE rep%Y.out\nCACHEOUTFILE rep2024.out\n", {}, same},
      {"TO 240315\nOUTFILE rep%Y.out\nCACHEOUTFILE rep2023.out\n", {}, ""},
      // no clash when the report is not written
      {"OUTPUT NONE\nOUTFILE report.out\nCACHEOUTFILE report.out\n", {}, ""},
      {"OUTPUT NONE\nCACHEOUTFILE -\n", {}, ""},
      {"OUTFILE report.out\nCACHEOUTFILE cache.out\n", {}, ""},
  };
  // These must exist before the first run: sub/.. can only be resolved if sub is a directory, and
  // link/report.out needs the link and its target. ASSERT ends the test here if the setup fails,
  // since the path cases would then prove nothing.
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("real").c_str(), 0755), 0);
  // The target is relative, so it is looked up from the directory that holds the link and leads to
  // the `real` made above.
  ASSERT_EQ(::symlink("real", path("link").c_str()), 0);
  for (const Clash &c : cases) {
    RunResult r = conf(nowrap + c.cfg, c.args);
    // A case without a clash must also draw no warning, so its other settings have to agree with
    // each other.
    if (c.fatal.empty()) {
      EXPECT_EQ(r.status, 0) << c.cfg;
      EXPECT_EQ(r.err, "") << c.cfg;
    } else {
      EXPECT_EQ(r.status, 1) << c.cfg;
      // The fatal message is the first and only diagnostic, hence the trailer straight after it.
      // Comparing all of stderr also shows that no warning came before the exit.
      EXPECT_EQ(r.err, e2e_banner("tallix") + "tallix: Fatal error: " + c.fatal + ": exiting\n" +
                           e2e_trailer)
          << c.cfg;
    }
  }
}
