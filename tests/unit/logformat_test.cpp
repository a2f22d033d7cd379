// Unit tests of the log format language: the compiler, LOGFORMAT lists and
// named formats, Apache translation and the correction of a logfile's list.
#include <gtest/gtest.h>

#include "input_fixture.h"

// Compiles format texts and compares the chains, written back as text by render, with what is
// expected; the later tests build on this with lists of alternatives, Apache translation, sample
// logs and the correction of a list for one logfile. This helper returns "" when strtoinfmt gives
// a nonzero code and passes that code out through err. Item states go to st, or to a local array
// if the caller has no use for them. The list tests start from configlogfmt or makelist, and
// Capture collects the warnings they cause.
static std::string compiled(const char *text, int *err = nullptr, unsigned char *st = nullptr) {
  Inputformat *chain = nullptr;
  unsigned char states[INP_DATE + 1];
  int e = strtoinfmt(&chain, text, st != nullptr ? st : states);
  if (err != nullptr)
    *err = e;
  return e == 0 ? render(chain) : "";
}

TEST(Logformat, CompileErrors) {
  // The codes are those ReasonLines spells out. A starred item still counts as that item, so "%r
  // %*r" is a repeat, and so is a full date together with %U. "%r%c" fails with 4 as nothing marks
  // where %r ends, while "%r%%%c" is fine because the literal percent sign does.
  struct {
    const char *text;
    int err;
  } cases[] = {
      {"abc", 1},          {"%r %*r", 2},       {"%f %F", 2},          {"%t %T", 2},
      {"%r\\q", 3},        {"\\x%r", 3},        {"%r%c", 4},           {"%F%w%r", 4},
      {"%x9", 5},          {"%x", 5},           {"%k", 6},             {"%r %", 6},
      {"%d/%M/%Y %r", 7},  {"%h:%n %r", 7},     {"%q", 8},             {"%d/%M/%Y:%h:%n %U", 2},
      {"%r\\t%c", 0},      {"%r%%%c", 0},       {"%x6", 0},
  };
  for (auto &c : cases) {
    // Starts at a value no case expects, so a code that was not filled in would fail the
    // comparison.
    int err = -1;
    compiled(c.text, &err);
    EXPECT_EQ(err, c.err) << c.text;
  }
}

TEST(Logformat, CompiledChains) {
  // The left texts hold a backslash and a letter, as a user writes them, and the chains the real
  // character: \t on the left is a tab on the right. A line end is added where the text has none,
  // but a text that ends in \n does not get a second.
  struct {
    const char *text, *chain;
  } cases[] = {
      // A lone file code ends the line itself: no newline element after it.
      {"%r", "%r<nl>"},
      {"%s %r", "%S %r<nl>"},  // no %S: %s is the host
      {"%S %s %r", "%S %s %r<nl>"},
      {"%r%w%c", "%r<ws>%w%c\\n"},
      {"\"%f\" %b\\n", "\"%f\" %b\\n"},
      {"%r\\t%b", "%r\t%b\\n"},
      {"%u%%%c", "%u%%c\\n"},
      {"%j\\\\%r", "%j\\%r<nl>"},
      {"#Fields:%x3", "#Fields:%x3\\n"},
  };
  for (auto &c : cases)
    EXPECT_EQ(compiled(c.text), c.chain) << c.text;
}

TEST(Logformat, States) {
  // In the arrays below, 2 stands for an item that is analysed, 1 for one that is read but not
  // analysed, and 0 for one that is not counted.
  unsigned char st[INP_DATE + 1];
  compiled("%S %j %u [%d/%M/%Y:%h:%n:%j] \"%r\" %c %b %t", nullptr, st);
  const unsigned char common[INP_DATE + 1] = {0, 2, 2, 0, 0, 2, 2, 2, 2, 0, 0, 2};
  EXPECT_EQ(0, memcmp(st, common, sizeof(st)));
  // A starred file: read but not analysed, and so are the date, code and bytes.
  compiled("%*r %c %b %t %m/%d/%y %h:%n%a", nullptr, st);
  const unsigned char starred[INP_DATE + 1] = {0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1};
  EXPECT_EQ(0, memcmp(st, starred, sizeof(st)));
  compiled("%U %r", nullptr, st);
  // The Unix time is just read; the date worked out from it is what gets analysed. This is why a
  // format may not hold %U beside a date.
  EXPECT_EQ(st[INP_UNIXTIME], 1);
  EXPECT_EQ(st[INP_DATE], 2);
}

TEST(Logformat, ReasonLines) {
  const char *texts[] = {
      "  (reason: no item codes are present)",    "  (reason: one item occurs twice in format)",
      "  (reason: an unknown escape sequence is present)",
      "  (reason: an unterminated string is present)", "  (reason: non-existent built-in format)",
      "  (reason: an unknown item code is present)", "  (reason: time without date or vice versa)",
      "  (reason: query string without filename)",
  };
  // Reason codes start at 1 and the array at 0, hence the i - 1.
  for (int i = 1; i <= 8; i++)
    EXPECT_STREQ(logfmterror(i), texts[i - 1]);
  Capture cap;
  Logformat *list = makelist("COMMON");
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"%r %r", nullptr, 1);
  // COMMON has three alternatives, and a format that fails to compile must leave them as they
  // were.
  EXPECT_EQ(listlength(list), 3);  // nothing added
  // Compared as a whole: the version line comes before the first warning, the reason follows as a
  // continuation, and the hint about help closes it.
  EXPECT_EQ(cap.text(),
            "tallix: tallix Velloc Edition version 6.0.12/Unix\n"
            "tallix: Warning C: Bad argument in configuration command: ignoring it:\n"
            "  LOGFORMAT \"%r %r\"\n"
            "tallix: ...cont..:   (reason: one item occurs twice in format)\n"
            "  (For help on all errors and warnings, see docs/errors.html)\n");
}

TEST(Logformat, HeaderFormatFailureIsAFileWarning) {
  Capture cap;
  Logformat *list = makelist("EXTENDED");
  // With -3 the same kind of failure is a warning of class F about the logfile, not one of class C
  // about a command. The format has a date but no time, which is reason 7.
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"%Y-%m-%d", nullptr, -3);
  EXPECT_EQ(listlength(list), 2);
  std::string t = cap.text();
  EXPECT_NE(t.find("Warning F: Ignoring corrupt format line in logfile\n"
                   "tallix: ...cont..:   (reason: time without date or vice versa)\n"),
            std::string::npos)
      << t;
}

TEST(Logformat, ListsOfAlternatives) {
  Logformat *list = nullptr;
  // Names of formats are accepted in lower case too. While the list is unused, each name adds its
  // alternatives: 3 and 3 make 6.
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"common", nullptr, 1);
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"COMBINED", nullptr, 1);
  EXPECT_EQ(listlength(list), 6);
  Logformat *taken = list;
  list->used = true;  // a logfile took it: the next format starts a new list
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"%r", nullptr, 1);
  EXPECT_NE(list, taken);
  EXPECT_EQ(listlength(list), 1);
  EXPECT_EQ(listlength(taken), 6);

  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"DEFAULT", nullptr, 1);
  // DEFAULT replaces the unused "%r" list instead of joining it, and is marked as used at once, so
  // that the next format begins a new list.
  EXPECT_EQ(listlength(list), 1);
  EXPECT_TRUE(list->used);
  EXPECT_EQ(render(list->form), "%x0\\n");
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"auto", nullptr, 1);
  EXPECT_EQ(render(list->form), "%x1\\n");
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"REFERRER", nullptr, 1);
  // Just the two alternatives of REFERRER: the AUTO entry before them is gone and not tried first.
  EXPECT_EQ(listlength(list), 2);

  // Puts an ordinary list in force first, so the check shows that resetlogformat really changed
  // it.
  logformat = makelist("COMMON");
  resetlogformat();
  EXPECT_EQ(render(logformat->form), "%x0\\n");
  EXPECT_TRUE(logformat->used);
}

TEST(Logformat, EveryNamedFormatCompiles) {
  const char *names[] = {"COMMON",        "MS-COMMON",      "COMBINED",       "MICROSOFT-NA",
                         "MICROSOFT-NA2", "MICROSOFT-NA4",  "MICROSOFT-INT",  "MICROSOFT-INT2",
                         "MICROSOFT-INT4", "WEBSITE-NA",    "WEBSITE-INT",    "WEBSTAR",
                         "EXTENDED",      "MS-EXTENDED",    "WEBSTAR-EXTENDED", "MACHTTP",
                         "NETSCAPE",      "BROWSER",        "REFERRER",       "REFERER"};
  // The number of alternatives for the name at the same place in names, so an entry added to one
  // array needs its partner in the other.
  const int alts[] = {3, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2, 1, 1, 1, 2, 2};
  Capture cap;
  for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); i++)
    EXPECT_EQ(listlength(makelist(names[i])), alts[i]) << names[i];
  // A built-in format that failed to compile would leave a warning here, even if its count
  // happened to be right.
  EXPECT_EQ(cap.text(), "");
}

TEST(Logformat, NotEnoughAndTooManyArguments) {
  Capture cap;
  Logformat *list = makelist("COMMON");
  configlogfmt(&list, (char *)"LOGFORMAT", nullptr, nullptr, 0);
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"%r", (char *)"extra", 2);
  // The call without arguments adds nothing. The one with a surplus argument still adds "%r", so 3
  // alternatives become 4.
  EXPECT_EQ(listlength(list), 4);  // the first argument still counts
  std::string t = cap.text();
  EXPECT_NE(t.find("Not enough arguments for configuration command: ignoring it:\n  LOGFORMAT\n"),
            std::string::npos);
  EXPECT_NE(t.find("Too many arguments for configuration command: ignoring end of line starting:"
                   "\n  LOGFORMAT %r extra\n"),
            std::string::npos)
      << t;
}

TEST(Apache, Translation) {
  // The texts are as they stand in an Apache configuration, with backslashes before the quotes.
  // Conditions such as !200,304 are dropped, header names match in any case, and codes without a
  // counterpart turn into %j. A request line becomes method, file and protocol parts, of which
  // only the file is kept. A single percent sign at the end stays as it is.
  struct {
    const char *apache, *ours;
  } cases[] = {
      {"%h %l %u %t \\\"%r\\\" %>s %b",
       "%S %j %u [%d/%M/%Y:%h:%n:%j] \"%j%w%r%wHTTP%j\" %c %b"},
      {"%v %h \"%{Referer}i\" \"%{User-Agent}i\" %{HOST}i %{Cookie}n",
       "%v %S \"%f\" \"%B\" %v %j"},
      {"%!200,304U %T %D %q %400,501{X}o", "%r %t %D %q %j"},
      {"100%% \\\\ \\n %", "100%% \\ \\n %"},
      {"%a %A %V %s %X", "%S %v %v %c %j"},
  };
  for (auto &c : cases) {
    const char *t = apachelogfmt(c.apache);
    ASSERT_NE(t, nullptr) << c.apache;
    EXPECT_STREQ(t, c.ours) << c.apache;
  }
  // A time with a layout of its own cannot be translated, which is reported by a null pointer and
  // not by a partial format.
  EXPECT_EQ(apachelogfmt("%h %{%d/%b/%Y}t"), nullptr);
}

TEST(Apache, CommonTranslatesToTheFirstCommonAlternative) {
  Logformat *a = nullptr, *c = makelist("COMMON");
  configapachelogfmt(&a, (char *)"APACHELOGFORMAT", (char *)"%h %l %u %t \\\"%r\\\" %>s %b",
                     nullptr, 1);
  ASSERT_NE(a, nullptr);
  // Both must compile to the same chain, so an Apache user's common format is read just as the
  // built-in one is.
  EXPECT_EQ(render(a->form), render(c->form));
}

TEST(Apache, Warnings) {
  Capture cap;
  Logformat *a = nullptr;
  configapachelogfmt(&a, (char *)"APACHELOGFORMAT", (char *)"%{%H}t %h", nullptr, 1);
  configapachelogfmt(&a, (char *)"APACHEDEFAULTLOGFORMAT", (char *)"%h %h", nullptr, 1);
  // The first format is refused by the translation. The second is translated, but then holds %S
  // twice and fails to compile, so neither makes a list.
  EXPECT_EQ(a, nullptr);
  std::string t = cap.text();
  EXPECT_NE(t.find("Warning C: Sorry, can't parse \"%...{format}t\" in APACHELOGFORMAT: "
                   "ignoring whole line\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("APACHEDAFAULTLOGFORMAT -> DEFAULTLOGFORMAT \"%S %S\"\n"), std::string::npos)
      << t;
}

// What a record left in the pools and globals, in one line of text.
static void noterecord(void *arg, Logformat *) {
  char buf[600];
  // The month is printed as stored, counting from 0, so October shows as 9. The semicolon ends
  // each record, which lets the reading test cut out the last one.
  snprintf(buf, sizeof buf, "%s|%s|%s|%u/%u/%u %u:%u|%u|%.0f;", mm[ITEM_HOST].curr_pos,
           mm[ITEM_FILE].curr_pos, mm[ITEM_USER].curr_pos, date, month, year, hour, minute, code,
           bytes);
  *(std::string *)arg += buf;
}

TEST(Logformat, BuiltInFormatsRead) {
  struct {
    // Month and day swap places between the NA and INT forms, so 12/13/02 and 13/12/02 are both 13
    // December 2002. A two-digit 70 means 1970. The time is kept as written, without applying the
    // zone.
    const char *format, *log;
    int records, corrupt;
    // Values that a line does not supply are left over from an earlier record. The short second
    // MICROSOFT-NA line keeps the file, code and bytes of the first, and MACHTTP shows the user of
    // the WEBSITE-INT case, so the order of the cases matters.
    const char *last;  // the record noted for the last line read
  } cases[] = {
      {"COMMON",
       "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326\n"
       "h2 - bob [01/Jan/2001:00:00:00 +0000] \"GET /b\" 404 -\n"
       "garbage line\n"
       "h3 - - [31/Dec/1999:23:59:59 +0100] \"/c\" 304 17\r\n",
       3, 1, "h3|/c|-|31/11/1999 23:59|304|17;"},
      {"COMBINED",
       "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326 "
       "\"http://r/\" \"Mozilla/4.0 (x)\"\n"
       "1.2.3.4 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326\n",
       1, 1, "1.2.3.4|/a.html|-|10/9/2000 13:55|200|2326;"},
      {"MS-COMMON",
       "h - - [10/Oct/2000:13:55:36 -0700] \"GET /a.html \"HTTP/1.0\" 200 5\n", 1, 0,
       "h|/a.html|-|10/9/2000 13:55|200|5;"},
      {"MICROSOFT-NA",
       "1.2.3.4, -, 12/13/02, 17:05:32, W3SVC1, SRV, 10.0.0.1, 120, 300, 4000, 200, 0, GET, "
       "/index.htm, a=b,\n"
       "1.2.3.4, fred, 1/2/2002, 7:05:32, whatever\n",
       2, 0, "1.2.3.4|/index.htm|fred|2/0/2002 7:5|200|4000;"},
      {"MICROSOFT-INT",
       "1.2.3.4, -, 13/12/02, 17:05:32, W3SVC1, SRV, 10.0.0.1, 120, 300, 4000, 404, 0, GET, "
       "/i.htm, -,\n",
       1, 0, "1.2.3.4|/i.htm|-|13/11/2002 17:5|404|4000;"},
      {"WEBSITE-NA",
       "12/13/02 17:05:32\thost\tvh\tx\tuser\tGET\t/a.html\thttp://r/\tx\tMoz\t200\t1234\t50\n", 1,
       0, "host|/a.html|user|13/11/2002 17:5|200|1234;"},
      {"WEBSITE-INT",
       "13/12/70 17:05:32\thost\tvh\tx\tuser\tGET\t/a.html\thttp://r/\tx\tMoz\t200\t1234\t50\n", 1,
       0, "host|/a.html|user|13/11/1970 17:5|200|1234;"},
      {"MACHTTP", "12/13/02\t17:05:32 \tOK host\t/a.html\t1234\n", 1, 0,
       "host|/a.html|user|13/11/2002 17:5|200|1234;"},
  };
  for (auto &c : cases) {
    Logformat *list = makelist(c.format);
    std::string noted;
    Readcounts rc = readlog(c.log, list, noterecord, &noted);
    EXPECT_EQ(rc.records, c.records) << c.format;
    EXPECT_EQ(rc.corrupt, c.corrupt) << c.format;
    // Looks for the semicolon before the final one. With "a;b;" the search starts at index 2 and
    // finds index 1, leaving "b;". If there was one record, nothing is found and the whole text is
    // taken.
    size_t lastrec = noted.rfind(';', noted.size() - 2);
    std::string last = noted.substr(lastrec == std::string::npos ? 0 : lastrec + 1);
    EXPECT_EQ(last, c.last) << c.format;
  }
}

// The browser or referrer of each record.
static void notebrowref(void *arg, Logformat *) {
  *(std::string *)arg += std::string(mm[ITEM_BROWSER].curr_pos ? "" : "") + "[" +
                         mm[ITEM_REFERRER].curr_pos + "][" + mm[ITEM_BROWSER].curr_pos + "]";
}

TEST(Logformat, BrowserAndReferrerLogsRead) {
  Logformat *list = makelist("BROWSER");
  // Added to the unused BROWSER list, so the alternatives of both formats are tried on the same
  // log.
  configlogfmt(&list, (char *)"LOGFORMAT", (char *)"REFERRER", nullptr, 1);
  // Both pointers are turned into strings for each record, though a browser line sets no referrer
  // and a referrer line no browser, so they need a valid string from the start.
  mm[ITEM_REFERRER].curr_pos = mm[ITEM_BROWSER].curr_pos = (char *)"";
  std::string noted;
  Readcounts rc = readlog("[10/Oct/2000:13:55:36] Mozilla/4.0 (compatible)\n"
                          "[10/Oct/2000:13:55:36] http://a/b c -> /x.html\n"
                          "http://q/ x -> y -> /y.html\n"
                          "http://no.arrow/\n",
                          list, notebrowref, &noted);
  EXPECT_EQ(rc.records, 3);
  // The line without an arrow fits neither format and is the corrupt one.
  EXPECT_EQ(rc.corrupt, 1);
  // The browser format takes the first two lines; the referrer format the
  // third, whose referrer runs up to the first " ->".
  EXPECT_NE(noted.find("[Mozilla/4.0 (compatible)]"), std::string::npos) << noted;
  EXPECT_NE(noted.find("[http://q/ x]"), std::string::npos) << noted;
}

// Correcting a logfile's list against what the run counts.
struct Correct : ::testing::Test {
  // A copy of the global wantitem, which the tests overwrite; TearDown puts it back so that other
  // tests do not inherit their choice.
  bool saved[INP_DATE + 1];
  bool filtered[ITEM_NUMBER] = {};
  Logfile lf = {};
  Capture quiet;  // the warnings of the cases that do not look at them
  void SetUp() override {
    memcpy(saved, wantitem, sizeof(saved));
    lf.name = (char *)"access.log";
    // No %v in the logfile's prefix, so virtual hosts need not be read on its account.
    lf.pvpos = -1;
  }
  void TearDown() override { memcpy(wantitem, saved, sizeof(saved)); }
  // Clears every kind before setting those given, so a call states the complete choice and does
  // not add to an earlier one.
  void want(std::initializer_list<int> kinds) {
    memset(wantitem, 0, sizeof(saved));
    for (int k : kinds)
      wantitem[k] = true;
  }
};

TEST_F(Correct, UnwantedItemsAreSkippedNotStored) {
  want({ITEM_FILE, ITEM_HOST, INP_CODE, INP_DATE, INP_BYTES});
  lf.format = makelist("COMBINED");
  std::string before = render(lf.format->form);
  Capture cap;
  Logformat *c = correctlogfmt(&lf, filtered, false, false);
  ASSERT_NE(c, nullptr);
  // The corrected list is returned and also put in place of the one the logfile had.
  EXPECT_EQ(lf.format, c);
  EXPECT_EQ(listlength(c), 3);
  // Referrer, browser and user are passed over; host and file are kept.
  EXPECT_EQ(render(c->form),
            "%S %j %j [%d/%M/%Y:%h:%n:%j] \"%j<ws>%w%r<ws>%wHTTP%j\" %c %b \"%j\" \"%j\"\\n");
  // The five wanted kinds keep 2, and everything turned into %j drops to 0.
  const unsigned char st[INP_DATE + 1] = {0, 2, 0, 0, 0, 2, 2, 2, 0, 0, 0, 2};
  EXPECT_EQ(0, memcmp(c->count, st, sizeof(st)));
  EXPECT_EQ(render(makelist("COMBINED")->form), before);  // the list itself is unchanged
  EXPECT_EQ(cap.text(), "");
}

TEST_F(Correct, FilteredItemsAndVirtualHostPrefixesAreStillRead) {
  want({ITEM_FILE});
  // The user is not wanted by any report here, but the filter has to see it, so it is read with
  // state 1 instead of 2.
  filtered[ITEM_USER] = true;
  // Any offset from 0 up means that the prefix needs the virtual host, so %v is read although
  // nothing asks for it.
  lf.pvpos = 0;  // the logfile's prefix holds %v
  lf.format = makelist("%v %u %B %r");
  Logformat *c = correctlogfmt(&lf, filtered, false, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(render(c->form), "%v %u %j %r<nl>");
  EXPECT_EQ(c->count[ITEM_VHOST], 1);
  EXPECT_EQ(c->count[ITEM_USER], 1);
  EXPECT_EQ(c->count[ITEM_BROWSER], 0);
}

TEST_F(Correct, TheFileStaysWhileItCarriesCounts) {
  want({ITEM_HOST});
  lf.format = makelist("%S %r %c");
  Logformat *c = correctlogfmt(&lf, filtered, false, false);
  ASSERT_NE(c, nullptr);
  // Only hosts are wanted, yet the file keeps 2 while the format has a status code beside it.
  // Without %c, as in the second format, it falls to 1.
  EXPECT_EQ(c->count[ITEM_FILE], 2);
  // Set anew, because the first correction replaced the logfile's list.
  lf.format = makelist("%S %r");
  c = correctlogfmt(&lf, filtered, false, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count[ITEM_FILE], 1);
}

TEST_F(Correct, NothingAnalysedLeavesNoList) {
  // A date alone is not enough to analyse a line, and the starred user is not analysed either, so
  // nothing is left to read the logfile for.
  want({INP_DATE});
  lf.format = makelist("[%d/%M/%Y:%h:%n:%j] %*u");
  EXPECT_EQ(correctlogfmt(&lf, filtered, false, false), nullptr);
  EXPECT_EQ(lf.format, nullptr);
  // Detection formats always count: the real format is not known yet.
  lf.format = makelist("AUTO");
  Logformat *c = correctlogfmt(&lf, filtered, false, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->count[ITEM_HOST], 1);
}

TEST_F(Correct, MissingDataWarnings) {
  want({ITEM_REFERRER, ITEM_FILE});
  // Hosts are filtered although no report wants them, which is enough for a warning when the
  // format has none.
  filtered[ITEM_HOST] = true;
  lf.format = makelist("REFERRER");
  Capture cap;
  // With both flags true, missing status codes and missing dates are warned about as well; the
  // other tests of this fixture pass false for both.
  ASSERT_NE(correctlogfmt(&lf, filtered, true, true), nullptr);
  // The version line and the hint about help go with the first warning and are not repeated for
  // the other three. The dates are mentioned because one of the REFERRER alternatives reads lines
  // without any.
  EXPECT_EQ(cap.text(),
            "tallix: tallix Velloc Edition version 6.0.12/Unix\n"
            "tallix: Warning M: Logfile access.log contains lines with no hosts, which are being "
            "filtered\n"
            "  (For help on all errors and warnings, see docs/errors.html)\n"
            "tallix: Warning M: Logfile access.log contains lines with no status codes, which are "
            "being filtered\n"
            "tallix: Warning M: Logfile access.log contains lines with no bytes: byte counts may be "
            "low\n"
            "tallix: Warning M: Logfile access.log contains lines with no dates, which are being "
            "filtered\n");
}
