// Unit tests of the language, domains and report descriptions files: the
// shipped English files read through the program's readers, the choice of
// files by language and style, and the fatal errors and warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config/config.h"
#include "config/langint.h"
#include "reports/reports.h"

namespace {

// Ends in a slash, so tests append a bare file name to reach a shipped file, as in langdir +
// "uk.lng".
const std::string langdir = std::string(TALLIX_SOURCE_DIR) + "/lang/";

// Reads in binary so carriage returns come through unchanged. A file that can't be opened gives an
// empty string rather than an error, so a caller that cares must check the contents.
std::string slurp(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces whatever the file held. The stream is flushed and closed on return, so the text is on
// disk before a reader opens the file.
void spit(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// Diagnostics go to a file for the length of one test, so that a fatal
// error in a death test's child can be read back by the parent.
struct Capture {
  // Kept because text() reopens the file by name and the destructor unlinks it.
  std::string name;
  FILE *saved;
  Capture() {
    char tmpl[] = "/tmp/tallix_lang_err_XXXXXX";
    int fd = mkstemp(tmpl);
    // mkstemp writes the chosen name over the X's in place, so the copy has to come after the
    // call.
    name = tmpl;
    saved = errfile;
    errfile = fdopen(fd, "w+");
    diag_reset();
    errwidth = -1;  // no wrapping: exact lines
    commandname = (char *)"tallix";
    // Every warning class is on, so an empty text() means that no warning was given at all. A test
    // that wants fewer classes must set warn_args after constructing its Capture, or this line
    // overrides it.
    warn_args = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    debug_args = xstrdup("");
    // The block is global and outlives the test: the first Capture that finds none allocates it
    // and later ones reuse it.
    if (block_start == nullptr)
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
  }
  // The flush is needed because slurp reads through a separate stream and sees only what has left
  // errfile's buffer. It can be called more than once, and gives everything written so far each
  // time.
  std::string text() {
    fflush(errfile);
    return slurp(name);
  }
  // Only errfile gets its former value back. The width, command name and class lists stay as set
  // here until something else assigns them.
  ~Capture() {
    fclose(errfile);
    unlink(name.c_str());
    errfile = saved;
  }
};

// A scratch directory, removed with its files afterwards.
struct TempDir {
  std::string path;
  // Full paths of the files written by put(), with a repeat for each rewrite. The second unlink of
  // such a path just fails, which does no harm.
  std::vector<std::string> files;
  TempDir() {
    char tmpl[] = "/tmp/tallix_lang_XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Returns the full path, ready to hand to a reader. If rel names a subdirectory, mkdir() must
  // have made it first, since spit reports no failure.
  std::string put(const std::string &rel, const std::string &text) {
    std::string p = path + "/" + rel;
    spit(p, text);
    files.push_back(p);
    return p;
  }
  // The leading :: reaches the system call; without it the name would find this member function
  // instead.
  void mkdir(const std::string &rel) { ::mkdir((path + "/" + rel).c_str(), 0700); }
  ~TempDir() {
    for (auto it = files.rbegin(); it != files.rend(); ++it)
      unlink(it->c_str());
    // Unlinking the files leaves the directory and its subdirectories, which this removes. The
    // quotes keep the path a single shell word.
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str()) != 0)
      return;
  }
};

// Builds options in the state readlang expects before any setting is made. UNSET in the separator,
// decimal point and search conversion lets the language file supply them, while another value
// counts as the user's choice. The caller owns the result and must delete it.
Options *freshopts(unsigned char style, const std::string &langfile) {
  Options *op = new Options();
  Outchoices *od = &op->outopts;
  od->outstyle = style;
  od->lang.langfile = xstrdup(langfile.c_str());
  od->sepchar = UNSET;
  od->decpt = UNSET;
  od->searchconv = UNSET;
  od->descriptions = 1;
  return op;
}

// The string lines of the shipped English file (comments dropped).
std::vector<std::string> ukstrings() {
  // Entry 0 is the character set, then come 7 day names (1 to 7) and 12 month names (8 to 19), and
  // numbered string n follows at 19 + n. Tests change one entry and join the lines again to make a
  // faulty file.
  std::vector<std::string> v;
  std::istringstream in(slurp(langdir + "uk.lng"));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line.compare(0, 2, "##") != 0)
      v.push_back(line);
  return v;
}

// Ends every line with a newline, the last included, so more lines can be added straight after the
// result.
std::string joinlines(const std::vector<std::string> &v) {
  std::string s;
  for (auto &l : v)
    s += l + "\n";
  return s;
}

// Index of numbered string n among the lines of a language file.
size_t lineof(int n) { return n == 0 ? 0 : (size_t)(19 + n); }

/* The date-format language: every "%" sequence must be one the formatter
** knows. Returns an empty string or the first fault. */
std::string checkdatefmt(const char *fmt) {
  // The backspace at the end is a real sequence letter: the computer-readable formats put "%\b"
  // between their fields.
  static const char known[] = "DEdeMLmlYZyzqXwHIhijkabnox%\b";
  if (fmt[0] == '\0')
    return "empty format";
  for (const char *p = fmt; *p != '\0'; p++) {
    if (*p != '%')
      continue;
    p++;
    // Must come before the strchr test. strchr also finds the terminating null of its string, so a
    // lone % at the end would pass as known and the loop would step past the end of fmt.
    if (*p == '\0')
      return "format ends with %";
    if (strchr(known, *p) == nullptr)
      return std::string("unknown sequence %") + *p;
  }
  return "";
}

// The printf conversions of a string, in order ("sd" for "%s ... %d").
std::string conversions(const char *s) {
  // Takes the single character after each %, so "%d of %s" gives "ds". A width or flag would be
  // picked up in place of the letter, "%5d" giving "5", and so shows up as a mismatch.
  std::string c;
  for (const char *p = s; *p != '\0'; p++)
    if (*p == '%' && p[1] != '\0')
      c += *++p;
  return c;
}

// Indexed by report number, so the order must follow the REP_ constants. A name left out would
// leave a null pointer at the end, which the title comparison reports as a failure.
const char *const englishname[REP_NUMBER] = {
    "Yearly Report", "Quarterly Report", "Monthly Report", "Weekly Report", "Daily Report",
    "Hourly Report", "Quarter-Hour Report", "Five-Minute Report", "Daily Summary",
    "Hourly Summary", "Hour of the Week Summary", "Quarter-Hour Summary", "Five-Minute Summary",
    "General Summary", "Request Report", "Redirection Report", "Failure Report",
    "File Type Report", "Directory Report", "Host Report", "Host Redirection Report",
    "Host Failure Report", "Domain Report", "Referrer Report", "Referring Site Report",
    "Redirected Referrer Report", "Failed Referrer Report", "Browser Report",
    "Virtual Host Report", "Virtual Host Redirection Report", "Virtual Host Failure Report",
    "User Report", "User Redirection Report", "User Failure Report", "Organisation Report",
    "Search Query Report", "Search Word Report", "Internal Search Query Report",
    "Internal Search Word Report", "Browser Summary", "Operating System Report",
    "File Size Report", "Status Code Report", "Processing Time Report"};

}  // namespace

TEST(LangFile, EnglishFileReadsAndFitsTheNumbering) {
  Capture cap;
  Options *op = freshopts(XHTML, langdir + "uk.lng");
  Outchoices *od = &op->outopts;
  readlang(op);
  // With all warning classes on, this shows that the shipped file reads without a single
  // complaint.
  EXPECT_EQ(cap.text(), "");
  EXPECT_STREQ(od->lngstr[LNG_CHARSET], "ISO-8859-1");
  EXPECT_FALSE(od->charsetflag);
  EXPECT_STREQ(od->dayname[0], "Sun");
  EXPECT_STREQ(od->dayname[6], "Sat");
  EXPECT_STREQ(od->monthname[0], "Jan");
  EXPECT_STREQ(od->monthname[11], "Dec");
  // The lengths are those of the longest name in each group, three letters for "Sun" or "Jan".
  EXPECT_EQ(od->daylen, 3u);
  EXPECT_EQ(od->monthlen, 3u);
  EXPECT_EQ(od->ampmlen, 2u);
  EXPECT_EQ(od->sepchar, ',');
  EXPECT_EQ(od->decpt, '.');
  EXPECT_EQ(od->searchconv, 1);
  EXPECT_EQ(convfloor, 160u);
  // In ISO-8859-1 bytes 128 to 159 are control codes, so 130 is unprintable and 200, an accented
  // letter, is not. Tab is a control code too but has to pass.
  EXPECT_TRUE(unprintable[130]);
  EXPECT_FALSE(unprintable['\t']);
  EXPECT_FALSE(unprintable[200]);

  // Every report title is the English report name, and item reports have
  // a singular, a plural and a grammatical marker after it.
  for (int r = 0; r < REP_NUMBER; r++) {
    // rep2lng gives the string number of a title. The strings that go with it are found by adding
    // 1, 2 or 3 to that number, so their order in the language file matters as much as their text.
    EXPECT_STREQ(od->lngstr[rep2lng[r]], englishname[r]) << r;
    if (r >= FIRST_GENREP && r < FIRST_ARRAYREP) {
      EXPECT_STRNE(od->lngstr[rep2lng[r] + 1], od->lngstr[rep2lng[r] + 2]) << r;
      EXPECT_EQ(strlen(od->lngstr[rep2lng[r] + 3]), 1u) << r;
      // The not-listed row names the items by the column heading.
      EXPECT_STRNE(od->lngstr[rep2colhead[r]], od->lngstr[rep2colhead[r] + 1]) << r;
    }
  }
  // The singular can be reached through the table or through its own constant, and both have to
  // lead to the same text.
  EXPECT_STREQ(od->lngstr[rep2lng[REP_CODE] + 1], od->lngstr[LNG_CODESING]);
  for (int r = 0; r <= LAST_TIMEREP; r++)
    EXPECT_EQ(od->lngstr[rep2busystr[r]][strlen(od->lngstr[rep2busystr[r]]) - 1], ':') << r;

  // The units a "?" is replaced in, and the prefixes that replace it.
  for (int n : {LNG_XBYTES, LNG_XBYTESHEAD, LNG_XBYTES7HEAD, LNG_XBYTESFLOOR, LNG_XBYTES7FLOOR})
    EXPECT_EQ(std::string(od->lngstr[n]).find('?'), std::string(od->lngstr[n]).rfind('?')) << n;
  // The offset is the step of the prefix, 1 for kilo and 2 for mega, and it is the same in the
  // long and the short set.
  EXPECT_STREQ(od->lngstr[LNG_BYTEPREFIX + 1], "kilo");
  EXPECT_STREQ(od->lngstr[LNG_HEADPREFIX + 2], "M");

  // Strings that are printf formats carry exactly the conversions their
  // callers pass; no other numbered text outside the date formats has one.
  for (int h : {LNG_WHATINC_M, LNG_WHATINC_F, LNG_WHATINC}) {
    EXPECT_EQ(conversions(od->lngstr[h]), "s");
    // The order counts as well as the kinds: printf takes its arguments in the order of the
    // conversions, so a string with %s ahead of %d would read a number as a pointer.
    EXPECT_EQ(conversions(od->lngstr[h + 3]), "ds");
    EXPECT_EQ(conversions(od->lngstr[h + 6]), "s");
  }

  // Every date format parses, and the period labels of the sub-day
  // reports show the end of the period.
  for (int n = LNG_DATE7; n <= LNG_FMT_FLOORDATE; n++)
    EXPECT_EQ(checkdatefmt(od->lngstr[n]), "") << n << ": " << od->lngstr[n];
  for (int n : {LNG_FMT_HOURREP, LNG_FMT_HOURSUM, LNG_FMT_WEEKHOUR, LNG_FMT_QUARTERREP,
                LNG_FMT_QUARTERSUM})
    EXPECT_NE(strstr(od->lngstr[n], "%I"), nullptr) << n;

  // Status-code bands, in band order: each label starts with its code.
  std::vector<std::string> bands = {"100", "101", "1xx"};
  // Each hundred lists its known codes and ends with a catch-all such as "2xx". The order must
  // match the labels in the language file, because they are compared by position.
  for (int c = 200; c <= 206; c++) bands.push_back(std::to_string(c));
  bands.push_back("2xx");
  for (int c = 300; c <= 307; c++) bands.push_back(std::to_string(c));
  bands.push_back("3xx");
  for (int c = 400; c <= 417; c++) bands.push_back(std::to_string(c));
  bands.push_back("4xx");
  for (int c = 500; c <= 506; c++) bands.push_back(std::to_string(c));
  bands.push_back("5xx");
  // 3 labels for the 100s, 8 for the 200s, 9 for the 300s, 19 for the 400s and 8 for the 500s make
  // 47. The assertion stops the test before a wrong list is compared.
  ASSERT_EQ(bands.size(), 47u);
  for (size_t i = 0; i < bands.size(); i++)
    EXPECT_EQ(std::string(od->lngstr[LNG_CODELABELS + i]).substr(0, 3), bands[i]) << i;
  // The labels fill offsets 0 to 46, which leaves exactly one string after them. Adding a status
  // code moves this end and must be matched in the numbering.
  EXPECT_EQ(LNG_CODELABELS + 47, LNGSTR_NUMBER - 1);
  delete op;
}

TEST(LangFile, ComputerStyleGetsCodesAndNumericDates) {
  Capture cap;
  Options *op = freshopts(COMPUTER, langdir + "uk.lng");
  op->outopts.sepchar = 0;  // as settings reconciliation leaves them
  op->outopts.decpt = '.';
  readlang(op);
  Outchoices *od = &op->outopts;
  // In this style some strings are replaced by fixed codes after the file is read, and the date
  // formats become purely numeric.
  EXPECT_STREQ(od->lngstr[LNG_GS_SUCCREQS], "SRS7");
  EXPECT_STREQ(od->lngstr[LNG_GS_CORRUPT], "CL");
  EXPECT_STREQ(od->lngstr[LNG_DATETIME], "%Y%\b%M%\b%D%\b%H%\b%n");
  EXPECT_STREQ(od->lngstr[LNG_FMT_WEEKHOUR], "%w%\b%H");
  EXPECT_STREQ(od->lngstr[LNG_FMT_QUARTERLY], "%Y%\b%q");
  // A string without a code of its own keeps the text from the file.
  EXPECT_STREQ(od->lngstr[LNG_GS_AVEREQS], "Average successful requests per day");
  for (int n = LNG_DATE7; n <= LNG_FMT_FLOORDATE; n++)
    EXPECT_EQ(checkdatefmt(od->lngstr[n]), "") << n;
  // Zero is a real choice, not UNSET, so the comma in the file must not replace it.
  EXPECT_EQ(od->sepchar, 0);
  delete op;
}

// A language file variant written to a scratch file, read in a child
// process; the parent checks the exit and the exact fatal message.
class LangFatal : public ::testing::Test {
 protected:
  TempDir tmp;
  // Writes to the same x.lng each time, so tests can build the expected message from tmp.path
  // before calling, and each call replaces the previous variant.
  std::string fatal(const std::string &text, unsigned char style = XHTML) {
    std::string name = tmp.put("x.lng", text);
    return fatalfile(name, style);
  }
  std::string fatalfile(const std::string &name, unsigned char style = XHTML) {
    // Must exist before the child is started, so that the child inherits the open errfile and its
    // message lands in the file the parent reads.
    Capture cap;
    Options *op = freshopts(style, name);
    // The pattern is empty because the message goes to errfile and not to stderr, which is all
    // that the macro can match. Whatever readlang changes stays in the child, so op is unchanged
    // here.
    EXPECT_EXIT(readlang(op), ::testing::ExitedWithCode(1), "");
    delete op;
    std::string t = cap.text();
    size_t a = t.find("tallix: Fatal error: ");
    if (a == std::string::npos)
      return "no fatal error in: " + t;
    // Cuts out just the fatal line, leaving off the banner and any warnings before it as well as
    // its own newline.
    return t.substr(a, t.find('\n', a) - a);
  }
  // Runs readlang in this process, so text that causes a fatal error would end the whole test
  // program. Returns true if nothing was reported. With keep set, the caller takes over the
  // options and must delete them; globals such as convfloor also keep their new values for it to
  // check.
  bool reads(const std::string &text, unsigned char style = XHTML, Options **keep = nullptr) {
    Capture cap;
    Options *op = freshopts(style, tmp.put("ok.lng", text));
    readlang(op);
    bool ok = cap.text().empty();
    if (keep != nullptr)
      *keep = op;
    else
      delete op;
    return ok;
  }
};

TEST_F(LangFatal, LengthOfTheFile) {
  std::vector<std::string> v = ukstrings();
  // The other tests find strings by position, so a file with a line too many or too few has to
  // stop here before anything is built on it.
  ASSERT_EQ(v.size(), (size_t)LNG_FILESTRINGS);
  std::string name = tmp.path + "/x.lng";
  std::vector<std::string> shorter(v.begin(), v.end() - 1);
  EXPECT_EQ(fatal(joinlines(shorter)), "tallix: Fatal error: language file " + name + " too short: exiting");
  std::vector<std::string> longer = v;
  longer.push_back("one more");
  EXPECT_EQ(fatal(joinlines(longer)), "tallix: Fatal error: language file " + name + " too long: exiting");
  // Comments, blank lines and carriage returns around the strings are fine.
  EXPECT_TRUE(reads("## head\r\n\r\n" + joinlines(v) + "## tail\n\n## more\n"));
}

TEST_F(LangFatal, LongLines) {
  std::vector<std::string> v = ukstrings();
  std::string name = tmp.path + "/x.lng";
  // The limit lies between these two cases: 254 characters are accepted and 255 are fatal. String
  // 100 is entry 119 of the vector.
  v[lineof(100)] = std::string(254, 'a');
  EXPECT_TRUE(reads(joinlines(v)));
  v[lineof(100)] = std::string(255, 'a');
  EXPECT_EQ(fatal(joinlines(v)),
            "tallix: Fatal error: language file " + name + " contains excessively long lines: exiting");
  // Starts again from the good strings; otherwise the 255-character line would cause the same
  // message and hide whether a long comment is refused too.
  v = ukstrings();
  EXPECT_EQ(fatal("##" + std::string(300, 'c') + "\n" + joinlines(v)),
            "tallix: Fatal error: language file " + name + " contains excessively long lines: exiting");
}

TEST_F(LangFatal, PrefixedBytesNeedAQuestionMark) {
  std::string name = tmp.path + "/x.lng";
  for (int n : {14, 273, 275, 308, 311}) {
    // A fresh copy each time means that only string n lacks its question mark. For n = 14 that is
    // entry 33.
    std::vector<std::string> v = ukstrings();
    v[lineof(n)] = "bytes";
    EXPECT_EQ(fatal(joinlines(v)),
              "tallix: Fatal error: language file " + name +
                  " corrupt: translation of \"?bytes\" missing a question mark: exiting")
        << n;
  }
}

TEST_F(LangFatal, CharacterSets) {
  // This message names no file, unlike the other fatal errors of the language file, so one
  // constant serves both refusals.
  const std::string latex =
      "tallix: Fatal error: OUTPUT LATEX only available with US-ASCII, ISO-8859-1 and "
      "ISO-8859-2 character sets: exiting";
  std::vector<std::string> v = ukstrings();
  v[0] = "UTF-8";
  EXPECT_EQ(fatal(joinlines(v), LATEX), latex);
  // The check sees the name before a "*" is taken off.
  v[0] = "*ISO-8859-1";
  EXPECT_EQ(fatal(joinlines(v), LATEX), latex);
  // The name is matched without regard to case, and ISO-8859-2 is among the sets LaTeX accepts.
  v[0] = "iso-8859-2";
  EXPECT_TRUE(reads(joinlines(v), LATEX));

  struct {
    const char *cs;
    unsigned char style;
    bool flag;
    // The expected lngcharset, which depends on the output style as well as on the name: UTF-8
    // gives LNGCS_UTF8 in XHTML but LNGCS_BYTES in ASCII.
    unsigned char measure;
    unsigned int floor;
    bool c1;  // bytes 128-159 unprintable
  } cases[] = {
      {"*ISO-8859-1", HTML, true, LNGCS_BYTES, 0, true},  // "*": no conversion by default
      {"UTF-8", XHTML, false, LNGCS_UTF8, 128, false},
      {"utf-8", ASCII, false, LNGCS_BYTES, 128, false},  // only the HTML styles measure
      {"ISO-2022-JP", HTML, false, LNGCS_JIS, 128, false},
      {"US-ASCII", XHTML, false, LNGCS_BYTES, 0, false},
      {"armscii-8", XHTML, false, LNGCS_BYTES, 160, true},
  };
  for (auto &c : cases) {
    v[0] = c.cs;
    Options *op = nullptr;
    EXPECT_TRUE(reads(joinlines(v), c.style, &op)) << c.cs;
    Outchoices *od = &op->outopts;
    // Skips the "*" in the expected name when there is one, since "*ISO-8859-1" is stored as
    // "ISO-8859-1" with charsetflag set.
    EXPECT_STREQ(od->lngstr[LNG_CHARSET], c.cs + (c.flag ? 1 : 0));
    EXPECT_EQ(od->charsetflag, c.flag) << c.cs;
    EXPECT_EQ(od->lngcharset, c.measure) << c.cs;
    // convfloor and unprintable are globals left by the latest readlang, so they must be checked
    // before the next case is read.
    EXPECT_EQ(convfloor, c.floor) << c.cs;
    EXPECT_EQ(unprintable[150], c.c1) << c.cs;
    delete op;
  }
}

TEST_F(LangFatal, MissingFile) {
  // Nothing is written under this name, so fatalfile is called directly instead of through fatal,
  // which would create the file.
  std::string name = tmp.path + "/none.lng";
  EXPECT_EQ(fatalfile(name), "tallix: Fatal error: Can't read language file " + name + ": exiting");
}

TEST_F(LangFatal, SeparatorsAndMeasure) {
  std::vector<std::string> v = ukstrings();
  // Only the first character counts, here a space. It also shows that leading blanks in a language
  // string are kept.
  v[lineof(LNG_SEPCHAR)] = " thin";
  v[lineof(LNG_DECPOINT)] = ",";
  v[lineof(LNG_PM)] = "p.m.";
  // Months start at entry 8 and September is number 8 counting from January as 0, so this is entry
  // 16. Its 9 letters make it the longest month.
  v[8 + 8] = "September";  // September
  Options *op = nullptr;
  ASSERT_TRUE(reads(joinlines(v), XHTML, &op));
  Outchoices *od = &op->outopts;
  EXPECT_EQ(od->sepchar, ' ');
  EXPECT_EQ(od->decpt, ',');
  EXPECT_EQ(od->monthlen, 9u);
  EXPECT_EQ(od->ampmlen, 4u);
  // Half the byte length serves as a measure that can't be mistaken for the length itself: 9 / 2
  // gives 4 for the month and 4 / 2 gives 2 for "p.m.". The widths must follow the measure while
  // the lengths stay put.
  langmeasure(od, [](const char *s) { return strlen(s) / 2; });
  EXPECT_EQ(od->monthwidth, 4u);
  EXPECT_EQ(od->ampmwidth, 2u);
  EXPECT_EQ(od->monthlen, 9u);
  delete op;
  // Settings given explicitly are kept.
  op = nullptr;
  Capture cap;
  op = freshopts(XHTML, tmp.put("s.lng", joinlines(v)));
  // The file offers a space and a comma, so a reader that overwrote explicit settings would show
  // up in both checks.
  op->outopts.sepchar = 0;
  op->outopts.decpt = ';';
  readlang(op);
  EXPECT_EQ(op->outopts.sepchar, 0);
  EXPECT_EQ(op->outopts.decpt, ';');
  delete op;
}

TEST(LangSelect, StyleVariantsAndFallbacks) {
  TempDir tmp;
  tmp.mkdir("lang");
  // Restored at the end, because commandpath will point into a local string. Only EXPECT checks
  // are used in between, as a failed ASSERT would return early and leave the pointer dangling.
  char *savedpath = commandpath;
  std::string prog = tmp.path + "/tallix";
  // No program exists at this path; only its directory matters, as the lang directory is looked
  // for beside it.
  commandpath = (char *)prog.c_str();
  std::string l = tmp.path + "/lang/";
  // The files need only exist, so their contents are irrelevant. There is no fr.lng and no domains
  // file with a style letter, which makes the cases below use the fallbacks.
  tmp.put("lang/frh.lng", "x");
  tmp.put("lang/fra.lng", "x");
  tmp.put("lang/frdom.tab", "x");
  tmp.put("lang/frhdesc.txt", "x");
  tmp.put("lang/frdesc.txt", "x");

  struct {
    unsigned char style;
    bool descriptions;
    const char *lang, *dom, *desc;
  } cases[] = {
      {HTML, true, "frh.lng", "frdom.tab", "frhdesc.txt"},
      {XHTML, true, "frh.lng", "frdom.tab", "frhdesc.txt"},
      {ASCII, true, "fra.lng", "frdom.tab", "frdesc.txt"},
      {PLAIN, true, "fr.lng", "frdom.tab", "frdesc.txt"},  // PLAIN has no style letter
      {LATEX, false, "fr.lng", "frdom.tab", nullptr},
  };
  for (auto &c : cases) {
    // Fresh for each case, because a name already filled in would be kept and the choice not made
    // again.
    Outchoices od = {};
    od.outstyle = c.style;
    od.descriptions = c.descriptions;
    selectlang("fr", &od);
    EXPECT_EQ(std::string(od.lang.langfile), l + c.lang) << (int)c.style;
    EXPECT_EQ(std::string(od.domainsfile), l + c.dom) << (int)c.style;
    if (c.desc == nullptr)
      EXPECT_EQ(od.descfile, nullptr);
    else
      EXPECT_EQ(std::string(od.descfile), l + c.desc) << (int)c.style;
  }
  // No candidate at all: the language file name is still formed; the
  // other two stay unset. Names already given are kept.
  Outchoices od = {};
  od.outstyle = HTML;
  od.descriptions = 1;
  selectlang("de", &od);
  EXPECT_EQ(std::string(od.lang.langfile), l + "de.lng");
  EXPECT_EQ(od.domainsfile, nullptr);
  EXPECT_EQ(od.descfile, nullptr);
  // frdom.tab exists and would be chosen for "fr", so keeping this name proves that the earlier
  // setting wins.
  od.domainsfile = (char *)"mine.tab";
  selectlang("fr", &od);
  EXPECT_STREQ(od.domainsfile, "mine.tab");
  commandpath = savedpath;
}

TEST(DomainsFile, LineSyntax) {
  struct {
    // The level is one digit from 1 to 9 followed by a blank. That is why "uk 3 " is accepted with
    // an empty description while "uk 3" is corrupt. With nothing after the code, the line is
    // incomplete instead.
    const char *line;
    int result;
    const char *code, *level, *desc;
  } cases[] = {
      {"uk 3 United Kingdom", DOM_OK, "uk", "3", "United Kingdom"},
      {" \tcom\t\t2  Commercial  \t", DOM_OK, "com", "2", "Commercial"},
      {"uk 3 ", DOM_OK, "uk", "3", ""},
      {"uk 9\tA b  c", DOM_OK, "uk", "9", "A b  c"},
      {"uk 3", DOM_CORRUPT, nullptr, nullptr, nullptr},
      {"uk 0 Zero", DOM_CORRUPT, nullptr, nullptr, nullptr},
      {"uk 33 Two digits", DOM_CORRUPT, nullptr, nullptr, nullptr},
      {"uk x United Kingdom", DOM_CORRUPT, nullptr, nullptr, nullptr},
      {"  # not a comment", DOM_CORRUPT, nullptr, nullptr, nullptr},
      {"uk", DOM_INCOMPLETE, nullptr, nullptr, nullptr},
      {"uk \t ", DOM_INCOMPLETE, nullptr, nullptr, nullptr},
      {" \t ", DOM_EMPTY, nullptr, nullptr, nullptr},
  };
  for (auto &c : cases) {
    // The parser takes a writable pointer, so it gets a copy and not the literal. The copy must
    // last as long as the pieces are looked at.
    std::string buf = c.line;
    char *code = nullptr, *level = nullptr, *desc = nullptr;
    EXPECT_EQ(parsedomline(buf.data(), &code, &level, &desc), c.result) << c.line;
    // For any other result the three pointers are not checked, so callers should not count on
    // them.
    if (c.result == DOM_OK) {
      EXPECT_STREQ(code, c.code) << c.line;
      EXPECT_STREQ(level, c.level) << c.line;
      EXPECT_STREQ(desc, c.desc) << c.line;
    }
  }
}

TEST(DomainsFile, BadLinesAreWarnedAboutAndSkipped) {
  TempDir tmp;
  std::string longline = "xx 2 " + std::string(300, 'y');
  std::string hugeline(BLOCKSIZE + 10, 'd');  // one line, however much it overflows the block
  std::string name = tmp.put("d.tab",
                             "# comment\n"
                             "uk 3\n"
                             "\n"
                             "uk\n"
                             "  # spaced\n"
                             "de 0 Germany\n"
                             "regexp:(x 2 Bad pattern\n" +
                                 longline + "\n" + hugeline + "\nfr 2 France\n");
  Capture cap;
  // Narrows the classes to G after Capture has switched all of them on, so that only the warnings
  // about bad lines appear.
  warn_args = xstrdup("G");
  Options *op = new Options();
  FILE *f = fopen(name.c_str(), "r");
  process_domainsfile(f, op);
  fclose(f);
  std::string t = cap.text();
  // The help line follows only the first warning. Each offending line is indented by two spaces,
  // so "  # spaced" appears with four, and long lines are cut to their first 70 characters. The
  // real comment and the blank line give no warning.
  std::string expect =
      "tallix: Warning G: Ignoring corrupt line in domains file\n  uk 3\n"
      "  (For help on all errors and warnings, see docs/errors.html)\n"
      "tallix: Warning G: Ignoring incomplete line in domains file\n  uk\n"
      "tallix: Warning G: Ignoring corrupt line in domains file\n    # spaced\n"
      "tallix: Warning G: Ignoring corrupt line in domains file\n  de 0 Germany\n"
      "tallix: Warning G: Ignoring corrupt line in domains file\n  regexp:(x 2 Bad pattern\n"
      "tallix: Warning G: Ignoring long line in domains file starting\n  " +
      longline.substr(0, 70) + "\n" +
      "tallix: Warning G: Ignoring long line in domains file starting\n  " +
      hugeline.substr(0, 70) + "\n";
  // Drops the first line of the output, the banner, before comparing.
  EXPECT_EQ(t.substr(t.find('\n') + 1), expect);
  // The line after the huge one is read as a line of its own.
  Alias *fr = op->outalias[REP_DOMAIN - FIRST_GENREP];
  // The valid line comes last, so finding it first in the list with nothing after it shows that
  // none of the bad lines, the broken regular expression included, left an alias behind.
  ASSERT_NE(fr, nullptr);
  EXPECT_STREQ(fr->pattern, "fr");
  EXPECT_EQ(fr->next, nullptr);
  delete op;
}

TEST(DomainsFile, EnglishFileIsClean) {
  Capture cap;  // every warning class: the built-in commands must take each line
  Options *op = new Options();
  FILE *f = fopen((langdir + "ukdom.tab").c_str(), "r");
  ASSERT_NE(f, nullptr);
  process_domainsfile(f, op);
  fclose(f);
  EXPECT_EQ(cap.text(), "");
  delete op;
  // Every country and generic domain the file lists parses; a few known.
  std::istringstream in(slurp(langdir + "ukdom.tab"));
  // The second pass calls the line parser directly, because process_domainsfile doesn't hand back
  // the codes it met.
  std::string line;
  std::vector<std::string> codes;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    char *code, *level, *desc;
    ASSERT_EQ(parsedomline(line.data(), &code, &level, &desc), DOM_OK) << line;
    EXPECT_NE(desc[0], '\0') << code;
    // Stored as a std::string copy, since the next getline overwrites the buffer that was parsed.
    codes.push_back(code);
  }
  for (const char *c : {"uk", "com", "org", "de", "jp", "us", "net", "edu"})
    EXPECT_NE(std::find(codes.begin(), codes.end(), c), codes.end()) << c;
  // A lower bound and not an exact count, so domains can be added to the file without changing the
  // test.
  EXPECT_GT(codes.size(), 240u);
}

class DescFile : public ::testing::Test {
 protected:
  TempDir tmp;
  // Holds the result of the latest readdesc so that tests can look into it. Each call deletes the
  // one before, and TearDown deletes the last.
  Options *op = nullptr;
  // What was reported after the banner line, or empty if nothing was.
  std::string err;
  void readdesc(const std::string &text) {
    std::string name = tmp.put("d.txt", text);
    Capture cap;
    delete op;
    op = new Options();
    op->outopts.descriptions = 1;
    FILE *f = fopen(name.c_str(), "r");
    process_descfile(f, name.c_str(), op);
    fclose(f);
    err = cap.text();
    size_t nl = err.find('\n');
    err = nl == std::string::npos ? "" : err.substr(nl + 1);
  }
  // Gives n descriptions, each under a comment line that must not be counted. Numbering restarts
  // at 0 on every call, which matters when two results are joined.
  std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
      s += "# report " + std::to_string(i) + "\nDescription " + std::to_string(i) + "\n";
    return s;
  }
  void TearDown() override { delete op; }
};

TEST_F(DescFile, ExactlyFortyFour) {
  // One description for each report, 0 to 43, with REP_PROCTIME the last. Comments and blank lines
  // after them don't count as extra.
  readdesc(lines(44) + "# trailing comment\n\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(op->outopts.descriptions, 1);
  EXPECT_STREQ(op->outopts.descstr[0], "Description 0");
  EXPECT_STREQ(op->outopts.descstr[REP_PROCTIME], "Description 43");

  std::string name = tmp.path + "/d.txt";
  const std::string trailer = "  (For help on all errors and warnings, see docs/errors.html)\n";
  readdesc(lines(43));
  // The help line is expected again in each round, because every readdesc makes a new Capture,
  // which resets the diagnostics.
  EXPECT_EQ(err, "tallix: Warning F: report descriptions file " + name + " too short: ignoring it\n" + trailer);
  EXPECT_EQ(op->outopts.descriptions, 0);
  // Descriptions read before the file proved too short are dropped, not left half filled.
  EXPECT_EQ(op->outopts.descstr[0], nullptr);

  readdesc(lines(45));
  EXPECT_EQ(err, "tallix: Warning F: report descriptions file " + name + " too long: ignoring it\n" + trailer);
  EXPECT_EQ(op->outopts.descriptions, 0);
}

TEST_F(DescFile, LongDescriptionsAreCut) {
  // 10 + 1 + 1 + 32 descriptions make the required 44. The line of 501 characters is cut with a
  // warning and the line of exactly 500 passes whole, so a single warning is expected.
  std::string s = lines(10) + std::string(501, 'z') + "\n" + std::string(500, 'w') + "\n" + lines(32);
  readdesc(s);
  EXPECT_EQ(err,
            "tallix: Warning G: Long line in report descriptions file: truncating it at 500 characters\n"
            "  (For help on all errors and warnings, see docs/errors.html)\n");
  EXPECT_EQ(std::string(op->outopts.descstr[10]), std::string(500, 'z'));
  EXPECT_EQ(std::string(op->outopts.descstr[11]), std::string(500, 'w'));
  EXPECT_EQ(op->outopts.descriptions, 1);
}

TEST_F(DescFile, LineLongerThanTheBlockIsOneDescription) {
  // 10 + 1 + 33 is 44 only if the oversized line counts once. If its tail were taken as another
  // line, the file would be too long and descriptions would be switched off.
  readdesc(lines(10) + std::string(BLOCKSIZE + 10, 'z') + "\n" + lines(33));
  EXPECT_EQ(op->outopts.descriptions, 1);
  EXPECT_EQ(std::string(op->outopts.descstr[10]), std::string(500, 'z'));
  // The numbering of the second batch starts at 0, so this shows that reading resumed exactly at
  // the line after the long one.
  EXPECT_STREQ(op->outopts.descstr[11], "Description 0");
}

TEST_F(DescFile, EnglishFile) {
  readdesc(slurp(langdir + "ukdesc.txt"));
  EXPECT_EQ(err, "");
  ASSERT_EQ(op->outopts.descriptions, 1);
  for (int r = 0; r < REP_NUMBER; r++)
    ASSERT_NE(op->outopts.descstr[r], nullptr) << r;
  // Phrases from two reports some way apart, the second being the last, catch a description that
  // is missing or out of order even when the total is right.
  EXPECT_NE(strstr(op->outopts.descstr[REP_GENSUM], "headline figures"), nullptr);
  EXPECT_NE(strstr(op->outopts.descstr[REP_PROCTIME], "time the server took"), nullptr);
}

TEST_F(DescFile, UnsetOrUnreadableFileSwitchesDescriptionsOff) {
  // A readable domains file with no entries gives no warnings, so all that is captured comes from
  // the descriptions file.
  std::string dom = tmp.put("c.tab", "# only a comment\n");
  std::string missing = tmp.path + "/missing.txt";
  struct {
    const char *descfile;
    const char *warning;  // what the opening gives, after the banner
  } cases[] = {{nullptr, ""}, {missing.c_str(), "Failed to open report descriptions file "}};
  // Without a name descriptions go off silently; with a name that can't be opened there is a
  // warning as well.
  for (auto &c : cases) {
    Capture cap;
    Options o;
    o.outopts.domainsfile = (char *)dom.c_str();
    o.outopts.descfile = (char *)c.descfile;
    o.outopts.descriptions = 1;
    readdomdesc(&o);
    EXPECT_EQ(o.outopts.descriptions, 0);
    std::string t = cap.text();
    if (c.warning[0] == '\0')
      EXPECT_EQ(t, "");
    else
      EXPECT_NE(t.find(std::string("tallix: Warning F: ") + c.warning + missing + ": ignoring it\n"),
                std::string::npos)
          << t;
  }
}

TEST(DomainsFile, LinesBecomeLevelsAndDomainNames) {
  TempDir tmp;
  // The three lines cover plain spaces, tabs with trailing blanks, and an empty name after the
  // level.
  std::string name = tmp.put("d.tab", "uk 3 United Kingdom\n\tcom\t2\tCommercial  \nxy 2 \n");
  Capture cap;
  Options *op = new Options();
  FILE *f = fopen(name.c_str(), "r");
  process_domainsfile(f, op);
  fclose(f);
  EXPECT_EQ(cap.text(), "");
  // DOMLEVEL: the pair under the index of the domain's first two letters.
  struct {
    const char *code, *level;
  } levels[] = {{"uk", "3"}, {"com", "2"}, {"xy", "2"}};
  for (auto &l : levels) {
    // For "uk" the index is 20 * 26 + 10 = 530 and for "com" 2 * 26 + 14 = 66. Codes with the same
    // first two letters share a list, and the table is global, not part of op, so the entry is
    // looked up by its full name.
    Strpairlist *p = domlevels[(l.code[0] - 'a') * 26 + (l.code[1] - 'a')];
    while (p != nullptr && strcmp(p->name, l.code) != 0)
      p = p->next;
    ASSERT_NE(p, nullptr) << l.code;
    EXPECT_STREQ(p->data, l.level);
  }
  // The Domain Report shows each code as a dot, the code and the name.
  std::vector<std::pair<std::string, std::string>> shown;
  for (Alias *a = op->outalias[REP_DOMAIN - FIRST_GENREP]; a != nullptr; a = a->next) {
    std::string to;
    // The replacement text is stored in pieces, so they are joined before comparing. A piece
    // without text adds nothing.
    for (Aliaspiece *piece = a->to; piece != nullptr; piece = piece->next) {
      EXPECT_EQ(piece->index, -1) << a->pattern;  // used literally
      to += piece->text != nullptr ? piece->text : "";
    }
    shown.push_back({a->pattern, to});
  }
  EXPECT_EQ(shown.size(), 3u);
  // Searches the list instead of comparing it in order, so the test doesn't depend on how aliases
  // are linked. The size check above rules out extra entries.
  for (auto want : {std::make_pair("uk", ".uk (United Kingdom)"), std::make_pair("com", ".com (Commercial)"),
                    std::make_pair("xy", ".xy ()")})
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(std::string(want.first), std::string(want.second))),
              shown.end())
        << want.first;
  delete op;
}
