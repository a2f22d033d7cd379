// Unit tests of format detection from a logfile's first line and of the
// header lines (W3C extended, WebSTAR, Netscape) that declare a format.
#include <gtest/gtest.h>

#include "input_fixture.h"

// Has no newline, so that cases can add the referrer and browser fields of the combined format or
// end the line here.
static const char clf[] = "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326";

TEST(Detect, FromTheFirstLine) {
  // The slashed dates decide between the North American and international variants. 12/13/02 can
  // only be month first and 13/12/02 only day first. 12/11/02 fits both and is left undetected
  // with a warning, as is 12/12/02, although both readings give the same day. 13/13/02 fits
  // neither and gets a different warning.
  struct {
    std::string log;
    const char *said;  // the detection line, or the warning when undetected
    int withfile;      // records with a file name; -1: the file is not detected
  } cases[] = {
      {std::string(clf) + "\n", "F:   Detect that it's in common log format\n", 1},
      {std::string(clf) + " \"http://r/\" \"Moz/4.0\"\n",
       "F:   Detect that it's in NCSA combined format\n", 1},
      {"h - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html \"HTTP/1.0\" 200 5\n",
       "F:   Detect that it's in Microsoft's broken common log format\n", 1},
      {"1.2.3.4, -, 12/13/02, 17:05:32, W3SVC1, SRV, 10.0.0.1, 120, 300, 4000, 200, 0, GET, "
       "/index.htm, -,\n",
       "F:   Detect that it's in Microsoft format (North American dates)\n", 1},
      {"1.2.3.4, -, 13/12/02, 17:05:32, W3SVC1, SRV, 10.0.0.1, 120, 300, 4000, 200, 0, GET, "
       "/index.htm, -,\n",
       "F:   Detect that it's in Microsoft format (international dates)\n", 1},
      {"1.2.3.4, -, 12/11/02, 17:05:32, W3SVC1, SRV, 10.0.0.1, 120, 300, 4000, 200, 0, GET, "
       "/index.htm, -,\n",
       "Warning F: Microsoft logfile with ambiguous dates: use LOGFORMAT MICROSOFT-NA or LOGFORMAT "
       "MICROSOFT-INT\n",
       -1},
      {"1.2.3.4, -, 13/13/02, 17:05:32, W3SVC1, SRV, 10.0.0.1, 120, 300, 4000, 200, 0, GET, "
       "/index.htm, -,\n",
       "Warning F: Logfile seems to be in Microsoft format but I can't parse the date: use "
       "LOGFORMAT command\n",
       -1},
      {"12/13/02 17:05:32\thost\tvh\tx\tuser\tGET\t/a.html\thttp://r/\tx\tMoz\t200\t1234\t50\n",
       "F:   Detect that it's in WebSite format (North American dates)\n", 1},
      {"13/12/02 17:05:32\thost\tvh\tx\tuser\tGET\t/a.html\thttp://r/\tx\tMoz\t200\t1234\t50\n",
       "F:   Detect that it's in WebSite format (international dates)\n", 1},
      {"12/12/02 17:05:32\thost\tvh\tx\tuser\tGET\t/a.html\thttp://r/\tx\tMoz\t200\t1234\t50\n",
       "Warning F: WebSite logfile with ambiguous dates: use LOGFORMAT WEBSITE-NA or LOGFORMAT "
       "WEBSITE-INT\n",
       -1},
      {"12/13/02\t17:05:32 \tOK \thost\t/a.html\t1234\n",
       "F:   Detect that it's in MacHTTP format\n", 1},
      {"http://a/b -> /x.html\n", "F:   Detect that it's in referrer log format\n", 1},
      {"[10/Oct/2000:13:55:36] Mozilla/4.0 (compatible)\n",
       "F:   Detect that it's in browser log format\n", 0},
      {"\n\n#Version: 1.0\n#Fields: date time c-ip cs-uri-stem sc-status\n"
       "2002-12-13 17:05:32 1.2.3.4 /a.html 200\n",
       "F:   Detect that it's in W3 extended format\n", 1},
      {"#Software: Microsoft Internet Information Server 4.0\n"
       "#Fields: date time c-ip cs-uri-stem sc-status\n2002-12-13 17:05:32 1.2.3.4 /a.html 200\n",
       "F:   Detect that it's in Microsoft's version of extended format\n", 1},
      {"#Version: 1.0\n\n#Software: WebSTAR/4.0\n"
       "#Fields: date time c-ip cs-uri-stem sc-status\n2002-12-13 17:05:32 1.2.3.4 /a.html 200\n",
       "F:   Detect that it's in extended format (WebSTAR server)\n", 1},
      {"!!WebSTAR STAT 1.0\n!!LOG_FORMAT DATE TIME RESULT HOSTFIELD URL BYTES_SENT\n"
       "12/13/02\t 9:05:32\tOK\t\"www.x.com\"\t/a.html\t1234\n",
       "F:   Detect that it's in WebSTAR format\n", 1},
      {"format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] "
       "\"%Req->reqpb.clf-request%\" %Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%\n" +
           std::string(clf) + "\n",
       "F:   Detect that it's in Netscape format\n", 1},
      {"hello world\n", nullptr, -1},
  };
  for (auto &c : cases) {
    Capture cap("F");
    Readcounts rc = readlog(c.log, makelist("AUTO"));
    std::string t = cap.text();
    // -1 in the table means undetected: no record is read then, and the file counts once as
    // undetected, not as corrupt lines. The browser log has 0 instead, because it is detected but
    // its lines name no file.
    EXPECT_EQ(rc.withfile, c.withfile < 0 ? 0 : c.withfile) << c.log;
    EXPECT_EQ(rc.corrupt, 0) << c.log << t;
    EXPECT_EQ(rc.undetected, c.withfile < 0 ? 1 : 0) << c.log;
    if (c.said != nullptr) {
      EXPECT_NE(t.find(c.said), std::string::npos) << c.log << t;
    }
  }
}

// The list a header line leaves in force: the header-recognising
// alternatives of its kind, then the data-line format built from it.
static std::string headerlist(const char *kind, const std::string &header) {
  // The log is the header alone, so what remains in the global logformat afterwards is the list
  // the header set up. Captured output is added to the result, so an unexpected warning makes the
  // comparison fail and shows up in its message.
  Capture cap;
  readlog(header, makelist(kind));
  std::string s;
  for (Logformat *f = logformat; f != nullptr; f = f->next)
    s += render(f->form) + " | ";
  return s + cap.text();
}

// Builds the same string as headerlist without reading a log: the alternatives makelist gives for
// the kind, then the first format compiled from data. Both sides pass through render, so the cases
// don't depend on how a format is stored.
static std::string expectlist(const char *kind, const char *data) {
  std::string s;
  for (Logformat *f = makelist(kind); f != nullptr; f = f->next)
    s += render(f->form) + " | ";
  return s + render(makelist(data)->form) + " | ";
}

TEST(Detect, HeaderLines) {
  // Where a header has two names for one item, preference and not position decides which is kept:
  // WEBSTAR takes CS-URI although URL stands before it, and NETSCAPE takes auth-user after
  // pauth-user. The loser becomes %j, so that its column is still passed over. Names also depend
  // on the kind: cs(Referer) is a quoted field in EXTENDED but a bare %f in MS-EXTENDED.
  struct {
    const char *kind, *header, *data;
  } cases[] = {
      {"EXTENDED", "#Fields: date time c-ip cs-uri-stem sc-status\n",
       "%Y-%m-%d%w%h:%n:%j%w%s%w%r%w%c"},
      // The second of two names for the file is an ignored field.
      {"EXTENDED", "#Fields: date time cs-uri-stem cs-uri\n", "%Y-%m-%d%w%h:%n:%j%w%r%w%j"},
      {"EXTENDED", "#Fields:\tc-ip c-dns cs(Referer) cs(User-Agent) time-taken cs-host s-ip\n",
       "%s%w%S%w\"%f\"%w\"%B\"%w%t%w%v%wXX-IP"},
      {"MS-EXTENDED", "#Fields: c-ip cs(Referer) cs(User-Agent) time-taken cs-uri-query cs-uri\n",
       "%s%w%f%w%A%w%T%w%q%w%r"},
      {"WEBSTAR-EXTENDED", "#Fields: cs-host c-dns s-ip cs(host) cs-uri\n",
       "%j%w%S%w%j%w\"%v\"%w%r"},
      {"WEBSTAR", "!!LOG_FORMAT DATE TIME RESULT HOSTFIELD URL BYTES_SENT REFERER AGENT\n",
       "%m/%d/%Z\t%W%h:%n:%j\t%C\t\"%v\"\t%r\t%b\t%f\t%B"},
      {"WEBSTAR", "!!LOG_FORMAT STATUS RESULT_CODE URL CS-URI USER TRANSFER_TIME\n",
       "%j\t%c\t%j\t%r\t%u\t%t"},
      {"NETSCAPE",
       "format=%Ses->client.ip% - %Req->vars.pauth-user% %Req->vars.auth-user% [%SYSDATE%] "
       "\"%Req->reqpb.clf-request%\" %Req->srvhdrs.clf-status% %Req->vars.p2c-cl% %Other%\n",
       "%S - %j %u [%d/%M/%Y:%h:%n:%j] \"%j%w%r%wHTTP%j\" %c %b %j"},
  };
  for (auto &c : cases) {
    std::string data = c.data;
    // XX-IP is only a mark within this table, swapped for %j before the format is compiled.
    if (data.find("XX-IP") != std::string::npos)  // s-ip blanked: any other field
      data.replace(data.find("XX-IP"), 5, "%j");
    EXPECT_EQ(headerlist(c.kind, c.header), expectlist(c.kind, data.c_str())) << c.header;
  }
}

TEST(Detect, WebstarCommonLogFormatAndBrokenHeaders) {
  // This header names a whole format instead of fields. The list ends with three data formats: the
  // one spelled out here, then the second and third of the COMMON list.
  EXPECT_EQ(headerlist("WEBSTAR", "!!LOG_FORMAT COMMON_LOG_FORMAT\n"),
            expectlist("WEBSTAR", "%S %j %u [%d/%M/%Y:%h:%n:%j] \"%j%w%r%wHTTP%j\" %c %b") +
                render(makelist("COMMON")->next->form) + " | " +
                render(makelist("COMMON")->next->next->form) + " | ");
  // A header whose translation does not compile leaves only the header
  // alternatives, with the reason given.
  std::string t = headerlist("EXTENDED", "#Fields: date cs-uri\n");
  // The text of the warning follows directly after the two header alternatives, which shows that
  // no data format was added behind them.
  EXPECT_NE(t.find("#Fields:%x3\\n | #%j<nl> | tallix"), std::string::npos) << t;
  EXPECT_NE(t.find("Warning F: Ignoring corrupt format line in logfile\n"
                   "tallix: ...cont..:   (reason: time without date or vice versa)"),
            std::string::npos)
      << t;
  Capture cap;
  // The last field lacks its closing percent sign, so the header yields no format for the data
  // line and the file ends up undetected.
  Readcounts rc = readlog("format=%Ses->client.ip% %Req->vars.auth-user\n1.2.3.4 x\n",
                          makelist("NETSCAPE"));
  EXPECT_EQ(rc.undetected, 1);
}

TEST(Detect, ResolveConflictsKeepsTheFirstNamePresent) {
  // An array and not a literal, since resolveconflicts overwrites the text in place. It finds the
  // text through the global pos, which is put back afterwards for the other tests.
  char text[] = "A-B CC X B  CC\tA-B CCC C";
  char *save = pos;
  pos = text;
  // 4 is the number of names that follow, in order of preference, and the string before them holds
  // the separators. ZZ does not occur, so CC wins, and its later occurrences are blanked along
  // with all of A-B and C. At most the first two characters turn into X, as in XXB, so the length
  // stays the same. Only whole fields match: CCC is left alone.
  resolveconflicts(4, " \t", "ZZ", "CC", "A-B", "C");
  pos = save;
  // CC is the first name that occurs: its first occurrence stays.
  EXPECT_STREQ(text, "XXB CC X B  XX\tXXB CCC X");
}

// Header lines again later in the file (a restarted server) switch to the
// new field list; comment lines are passed over.
TEST(Detect, RepeatedHeadersSwitchFormats) {
  Capture cap;
  std::string noted;
  // The second #Fields line puts the file name first, so /b.html is read only if the new order has
  // taken over. The last line is still in the old order and must be corrupt, which proves that the
  // first format is no longer tried.
  Readcounts rc = readlog("#Version: 1.0\n#Fields: date time cs-uri-stem\n"
                          "2002-12-13 17:05:32 /a.html\n"
                          "#Date: 2002-12-14\n#Fields: cs-uri-stem date time sc-status\n"
                          "/b.html 2002-12-14 01:00:00 404\n"
                          "2002-12-13 17:05:32 /c.html\n",
                          makelist("EXTENDED"),
                          [](void *arg, Logformat *f) {
                            // The name is valid only if this record's format has a file field,
                            // hence the test of count. The lambda captures nothing, so that it can
                            // be passed as a plain function, and gets its string through arg.
                            if (f->count[ITEM_FILE] != 0)
                              *(std::string *)arg += std::string(mm[ITEM_FILE].curr_pos) + ";";
                          },
                          &noted);
  EXPECT_EQ(noted, "/a.html;/b.html;");
  EXPECT_EQ(rc.switched, 2);
  EXPECT_EQ(rc.corrupt, 1);
}

// Sorts records by the hundreds of the global code, 404 going to index 4. arg must point to an
// array long enough for the highest class; the caller passes 10 entries.
static void countcodes(void *arg, Logformat *) { ((unsigned *)arg)[code / 100]++; }

// A real combined log: detected from its first line, then every line read.
TEST(Detect, RealCombinedLog) {
  // The sample lies outside the test's own data, so its absence skips the test instead of failing
  // it.
  FILE *f = fopen("/work/shared/bench/apache_sample.log", "rb");
  if (f == nullptr)
    GTEST_SKIP() << "sample log not available";
  std::string log;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    log.append(buf, n);
  fclose(f);
  // One line of the sample has a browser field without its closing quote.
  size_t lines = 0, broken = 0, codes[6] = {};
  // Counts the status classes with plain string searches, independently of the reader under test,
  // to give it something to be compared with. The first quote opens the request, the next quote
  // followed by a space closes it, and the status begins two characters further on. A line that
  // doesn't end in a quote is counted as broken and left out of the classes.
  for (size_t at = 0; at < log.size(); lines++) {
    size_t e = log.find('\n', at);
    size_t q = log.find("\" ", log.find('"', at) + 1);  // the status after the request
    if (log[e - 1] == '"')
      codes[log[q + 2] - '0']++;
    else
      broken++;
    at = e + 1;
  }
  // Ties the test to the known sample: with other contents it stops here, before the comparisons.
  ASSERT_EQ(broken, 1u);
  Capture cap("F");
  unsigned counted[10] = {};
  Readcounts rc = readlog(log, makelist("AUTO"), countcodes, counted);
  EXPECT_NE(cap.text().find("Detect that it's in NCSA combined format"), std::string::npos);
  // The change from AUTO to the detected format is itself counted as a switch, and none may follow
  // it.
  EXPECT_EQ(rc.switched, 1);
  EXPECT_EQ((size_t)rc.withfile, lines - broken);
  EXPECT_EQ((size_t)rc.corrupt, broken);
  // The broken line is missing from both counts, as it is corrupt to the reader and skipped in the
  // search above.
  for (int c = 1; c < 6; c++)
    EXPECT_EQ(counted[c], codes[c]) << c << "xx";
}
