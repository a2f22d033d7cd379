// End-to-end tests of whole runs: progress lines across logfiles, a fatal
// error while diagnostics go to a file.
#include <regex>

#include "confrun.h"

using Whole = ConfRun;

// The line counter runs across logfiles: two files of 600 lines with
// PROGRESSFREQ 1000 give exactly one progress line.
TEST_F(Whole, ProgressCountsAcrossLogfiles) {
  std::string lines;
  for (int i = 0; i < 600; i++)
    lines += "127.0.0.1 - - [10/Oct/2024:13:55:36 +0000] \"GET /a.html HTTP/1.1\" 200 100\n";
  write("a.log", lines);
  write("b.log", lines);
  RunResult r = conf("PROGRESSFREQ 1000\nLOGFORMAT COMMON\nLOGFILE a.log\nLOGFILE b.log\n");
  EXPECT_EQ(r.status, 0);
  std::regex progress("tallix: \\[[0-9]{2}:[0-9]{2}:[0-9]{2}\\] 1000 lines read\n");
  EXPECT_TRUE(std::regex_match(r.err, progress)) << r.err;
}

// A fatal error after ERRFILE names a file: the message goes to the file
// (the banner and trailer were already written to stderr with the
// redirection warning), then again to stderr at width 78.
TEST_F(Whole, FatalErrorWithErrfile) {
  ASSERT_LT(dir.size(), 40u);
  RunResult r = conf("ERRFILE err.txt\nLANGFILE nosuch.lng\n");
  EXPECT_EQ(r.status, 1);
  std::string lang = dir + "/lang/nosuch.lng";
  std::string file = read("err.txt");
  EXPECT_EQ(file, "tallix: Warning F: Failed to open language file\n  " + lang +
                      ": ignoring it\n"
                      "tallix: Fatal error: Can't read language file\n  " + lang + ": exiting\n")
      << file;
  EXPECT_EQ(r.err, e2e_banner("tallix") +
                       "tallix: Warning E: Redirecting future diagnostic messages to\n  " + dir +
                       "/err.txt\n" + e2e_trailer +
                       "tallix: Fatal error: Can't read language file\n  " + lang + ": exiting\n");
}

// The comment lines of a W3C extended log are no requests: they count
// neither as requests without a status code nor anywhere else.
TEST_F(Whole, W3cCommentLinesAreNotRequests) {
  write("ex.log",
        "#Software: Microsoft Internet Information Services 6.0\n#Version: 1.0\n"
        "#Date: 2024-01-02 00:00:00\n"
        "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
        "2024-01-02 00:00:01 10.0.0.1 GET /index.html 200 512\n"
        "2024-01-02 00:00:02 10.0.0.2 GET /a.gif 404 0\n"
        "#Date: 2024-01-02 12:00:00\n"
        "2024-01-02 12:00:01 10.0.0.3 GET /b.html 200 100\n");
  RunResult r = conf("OUTPUT NONE\nCACHEOUTFILE c.txt\n", {"+VS", "ex.log"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, e2e_banner("tallix") +
                       "S: Successful requests: 2\n"
                       "S: Redirected requests: 0\n"
                       "S: Failed requests: 1\n"
                       "S: Requests returning informational status code: 0\n"
                       "S: Status code not given: 0\n"
                       "S: Unwanted lines: 0\n"
                       "S: Corrupt lines: 0\n"
                       "S: Earliest entry in logfile:  2/Jan/24:0000\n"
                       "S: Latest entry in logfile:  2/Jan/24:1200\n");
  EXPECT_EQ(read("c.txt").substr(0, 200).find("T\t0\t0\t2\t2\t0\t1\t612\n") != std::string::npos, true);
}
