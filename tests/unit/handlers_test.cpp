// Unit tests of the command handlers' argument rules and exact warnings,
// and of the built-in defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "config/config.h"
#include "tests/unit/warncapture.h"

namespace {

// Feeds single configuration commands to their handlers and compares both the stored setting and
// the exact text of the warnings. The fixture loads the built-in defaults into a new record for
// each test; run then executes one command on it and returns its diagnostics without the help
// trailer, while cols and order turn stored lists back into letters. Within a test the commands
// build on one another, so a refused command is checked by finding the value of the one before it.
// Tests that touch global settings save and restore them. The last tests check the defaults
// themselves and the fatal exit on a bad one.
const char *const TRAILER = "  (For help on all errors and warnings, see docs/errors.html)\n";

// The trailer comes at most once in a capture, after the first warning, so a single erase is
// enough. Text without it is returned unchanged.
std::string notrailer(std::string s) {
  size_t t = s.find(TRAILER);
  if (t != std::string::npos)
    s.erase(t, strlen(TRAILER));
  return s;
}

// A settings record with the built-in defaults, and one command line at a
// time executed on it with its diagnostics kept.
struct Handlers : ::testing::Test {
  std::unique_ptr<Options> op{new Options()};
  std::string warnings;
  void SetUp() override {
    commandpath = (char *)"/usr/local/bin/tallix";  // relative names go beside it
    Warncapture cap;
    defaults(op.get());
    // Keeps what the defaults themselves print; later commands return their diagnostics from run
    // and leave this alone.
    warnings = cap.text();
  }
  // Run `cmd` with up to two arguments (rc from their number unless given).
  std::string run(const char *cmd, const char *a1 = nullptr, const char *a2 = nullptr, int rc = -9) {
    std::string c = cmd, x = a1 ? a1 : "", y = a2 ? a2 : "";
    // -9 stands for a count not given. -1 could not serve, since the handlers take it as the mark
    // of a built-in default, as the death test at the end shows.
    if (rc == -9)
      rc = a2 ? 2 : a1 ? 1 : 0;
    Warncapture cap;
    confline(op.get(), c.data(), a1 ? x.data() : nullptr, a2 ? y.data() : nullptr, rc);
    return notrailer(cap.text());
  }
  // The stored list holds column numbers and ends with COL_NUMBER. Mapping each one through
  // colcodes gives the same letters a command would take.
  std::string cols(int rep) {
    std::string s;
    for (unsigned char *c = op->outopts.cols[rep]; *c != COL_NUMBER; c++)
      s += colcodes[*c];
    return s;
  }
  // Like cols, but for the report order, which ends with REPORTORDER_END and maps through
  // repcodes.
  std::string order() {
    std::string s;
    for (unsigned char *c = op->outopts.reporder; *c != REPORTORDER_END; c++)
      s += repcodes[*c];
    return s;
  }
};

const std::string W = "tallix: Warning C: ";
// The break and the two spaces belong to the message, not to line wrapping: the command is echoed
// on a line of its own, with its name in capitals however it was typed.
const std::string BADARG = W + "Bad argument in configuration command: ignoring it:\n  ";
const std::string TOOMANY =
    W + "Too many arguments for configuration command: ignoring end of line starting:\n  ";

// The two cases of d or e name the same column, so RdD has a repeat and keeps RD, and eERRZ loses
// the small e, the second R and the unknown Z. An unknown letter is reported before a repeat. One
// small letter alone, as in NdeB, is valid.
TEST_F(Handlers, ColumnsDropUnknownAndRepeatedLetters) {
  struct {
    const char *arg, *stored;
    std::string warnings;
  } cases[] = {
      {"RdD", "RD", W + "Ignoring repeated columns in configuration command\n  REQCOLS RdD\n"},
      {"RZZB", "RB", W + "Ignoring unknown columns in\n  REQCOLS RZZB\n"},
      {"eERRZ", "ER",
       W + "Ignoring unknown columns in\n  REQCOLS eERRZ\n" + W +
           "Ignoring repeated columns in configuration command\n  REQCOLS eERRZ\n"},
      {"NdeB", "NdeB", ""},
      {"", "", ""},
  };
  for (auto &c : cases) {
    EXPECT_EQ(run("REQCOLS", c.arg), c.warnings) << c.arg;
    EXPECT_EQ(cols(REP_REQ), c.stored) << c.arg;
  }
  EXPECT_EQ(run("reqcols", "PB", "x"), TOOMANY + "REQCOLS PB x\n");
  EXPECT_EQ(cols(REP_REQ), "PB");
  // No argument at all is an error and keeps the old columns, whereas the empty argument above is
  // accepted and stores an empty list.
  EXPECT_EQ(run("REQCOLS"), W + "Not enough arguments for configuration command: ignoring it:\n  REQCOLS\n");
  EXPECT_EQ(cols(REP_REQ), "PB");
}

// The group command hands its argument to each time report in turn, so one bad letter gives
// TIMEREPS equal warnings, all naming TIMECOLS.
TEST_F(Handlers, TimecolsWarnsForEachTimeReport) {
  std::string once = W + "Ignoring unknown columns in\n  TIMECOLS RZ\n";
  std::string want;
  for (int i = 0; i < TIMEREPS; i++)
    want += once;
  EXPECT_EQ(run("TIMECOLS", "RZ"), want);
  for (int r = 0; r < TIMEREPS; r++)
    EXPECT_EQ(cols(r), "R") << r;
  EXPECT_EQ(cols(REP_REQ), "RbD");  // item reports untouched
}

TEST_F(Handlers, ReportOrder) {
  std::string want;
  for (const char *c = repcodes; *c != '\0'; c++)
    if (*c != 'x' && *c != 'm')
      want += W + "Character " + *c + " not used in REPORTORDER: adding it at end\n";
  // Codes left out are added in the order of repcodes, each with its own warning, so the result is
  // xm followed by repcodes without those two letters.
  EXPECT_EQ(run("REPORTORDER", "xm"), want);
  std::string rest = repcodes;
  rest.erase(rest.find('x'), 1);
  rest.erase(rest.find('m'), 1);
  EXPECT_EQ(order(), "xm" + rest);

  // Repeats warned about once, spurious letters each time, other bytes skipped.
  std::string full = std::string(repcodes);
  // The first 1 is kept, the second draws the warning, and the third and the one inside the full
  // list are dropped silently. A is no report code. By the time q is reached each code has its
  // place, so the rest of the line counts as surplus.
  std::string out = run("REPORTORDER", ("1-1!1A" + full + "q").c_str());
  EXPECT_EQ(out, W + "Character 1 used more than once in REPORTORDER: ignoring later occurrences\n" + W +
                     "Spurious character A in REPORTORDER: ignoring it\n" + TOOMANY + "REPORTORDER 1-1!1A" +
                     full + "q\n");
  EXPECT_EQ(order(), full);
}

// A floor is a number, an optional qualifier and a last letter for the measure. The qualifier is
// stored beside the number and not multiplied in: 10kb gives 10 and k. With a date measure the
// number can be a date, held in minutes: 060101E is day 13150 times 1440, or 18936000.
TEST_F(Handlers, Floors) {
  struct {
    const char *arg;
    double min;
    char qual;
    int by;
  } good[] = {
      {"5%r", 5, '%', REQUESTS},    {"10kb", 10, 'k', BYTES},     {"-20p", -20, 0, PAGES},
      {"0.5:r", 0.5, ':', REQUESTS}, {"20xyr", 20, 0, REQUESTS}, {"3Gc", 3, 'G', BYTES7},
      {"-5d", -5, 0, SUCCDATE},     {"060101E", 18936000, 0, SUCCFIRSTD}, {"7Q", 7, 0, PAGES7},
  };
  for (auto &g : good) {
    EXPECT_EQ(run("REQFLOOR", g.arg), "") << g.arg;
    Floor &f = op->outopts.floor[REP_REQ - FIRST_GENREP];
    EXPECT_DOUBLE_EQ(f.min, g.min) << g.arg;
    EXPECT_EQ(f.qual, g.qual) << g.arg;
    EXPECT_EQ(f.floorby, g.by) << g.arg;
  }
  // Sets a known floor first, so that each refusal below can be seen to leave both 20 and REQUESTS
  // in place.
  run("REQFLOOR", "20r");
  // Each is refused for its own reason: a negative percentage, no measure letter, no number, k
  // with something other than bytes, or a month 13. The forms 0x1, nan and inf are numbers to
  // strtod, but not to this command.
  for (const char *bad : {"-5%r", "5Xb", "20", "r", "5kr", "x20r", "0x1br", "nanr", "inf%r", "991399d"}) {
    EXPECT_EQ(run("REQFLOOR", bad), BADARG + "REQFLOOR " + bad + "\n") << bad;
    Floor &f = op->outopts.floor[REP_REQ - FIRST_GENREP];
    EXPECT_EQ(f.min, 20) << bad;
    EXPECT_EQ(f.floorby, REQUESTS) << bad;
  }
  // An empty argument counts as a missing one here, unlike for REQCOLS. The echo still has the
  // space that comes before it.
  EXPECT_EQ(run("REQFLOOR", ""),
            W + "Not enough arguments for configuration command: ignoring it:\n  REQFLOOR \n");
  EXPECT_EQ(run("SUBREFSITEFLOOR", "7b"), "");
  EXPECT_EQ(op->outopts.subfloor[REP_REFSITE - FIRST_GENREP].min, 7);
}

// The offset is in minutes. One that is not a multiple of 30, or is above 25 hours (1500), is
// stored with a warning; one above 28 days (28 * 1440 = 40320) is refused, while -40320 itself
// still passes. The cases depend on their order: after -40320 each refused one must leave that
// value standing.
TEST_F(Handlers, TimeOffsets) {
  int saved = stz;
  const std::string D = "tallix: Warning D: ";
  struct {
    const char *arg;
    int stored;
    std::string warning;
  } cases[] = {
      {"45", 45, D + "Offset not a multiple of 30 in configuration command\n  TIMEOFFSET 45\n"},
      {"1530", 1530, D + "Offset more than 25 hours in configuration command\n  TIMEOFFSET 1530\n"},
      {"+60", 60, ""},
      {"-60", -60, ""},
      {"-40320", -40320, D + "Offset more than 25 hours in configuration command\n  TIMEOFFSET -40320\n"},
      {"50000", -40320, W + "Ignoring offset of more than 28 days in configuration command\n  TIMEOFFSET 50000\n"},
      {"+40321", -40320, W + "Ignoring offset of more than 28 days in configuration command\n  TIMEOFFSET +40321\n"},
      {"99999999999999999999", -40320,
       W + "Ignoring offset of more than 28 days in configuration command\n  TIMEOFFSET 99999999999999999999\n"},
      {"+", -40320, BADARG + "TIMEOFFSET +\n"},
      {"x30", -40320, BADARG + "TIMEOFFSET x30\n"},
      {"90m", 90, TOOMANY + "TIMEOFFSET 90m\n"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(run("TIMEOFFSET", c.arg), c.warning) << c.arg;
    EXPECT_EQ(stz, c.stored) << c.arg;
  }
  // stz is a global and not part of the record, so the other tests would see the last offset.
  stz = saved;
}

// A leading plus adds letters, a minus removes them, and a bare list replaces the set. Each step
// starts from the set before it: CD less c is D, adding dd leaves a single D, and a lone minus
// removes nothing.
TEST_F(Handlers, LetterSets) {
  char *saved = debug_args;
  struct {
    const char *arg, *set;
  } steps[] = {{"OFF", ""}, {"+cd", "CD"}, {"-c", "D"}, {"+dd", "D"}, {"fs", "FS"}, {"-", "FS"},
               {"all", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {"none", ""}};
  for (auto &s : steps) {
    EXPECT_EQ(run("DEBUG", s.arg), "") << s.arg;
    EXPECT_STREQ(debug_args, s.set) << s.arg;
  }
  // The letters are reached through a global pointer, so the old one is put back; gensumlines goes
  // away with the record.
  debug_args = saved;
  EXPECT_EQ(run("GENSUMLINES", "-BC"), "");
  // Removing B and C leaves the other 24 letters, so the built-in set is the whole alphabet.
  EXPECT_STREQ(op->outopts.gensumlines, "ADEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(Handlers, Languages) {
  EXPECT_EQ(run("LANGFILE", "my.lng"), "");
  // A refused language changes nothing, so the file from LANGFILE stays in force. The accepted one
  // further down clears it: of the two commands, the later one wins.
  std::string out = run("LANGUAGE", "GREEK");
  EXPECT_EQ(out, BADARG + "LANGUAGE GREEK\ntallix: ...cont..:   (language not yet translated for version 5)\n");
  EXPECT_EQ(op->outopts.lang.lang, LANG_ENGLISH);
  EXPECT_STREQ(op->outopts.lang.langfile, "my.lng");
  EXPECT_EQ(run("LANGUAGE", "french"), "");
  EXPECT_EQ(op->outopts.lang.lang, 14);
  EXPECT_EQ(op->outopts.lang.langfile, nullptr);
  EXPECT_EQ(run("LANGUAGE", "KLINGON"), BADARG + "LANGUAGE KLINGON\n");
  EXPECT_EQ(op->outopts.lang.lang, 14);
}

// A group command sets a whole row of reports at once. ALL leaves out the general summary and the
// two switches stored after the REP_NUMBER reports, so those stay on.
TEST_F(Handlers, GroupCommands) {
  EXPECT_EQ(run("ALL", "OFF"), "");
  for (int r = 0; r < REP_NUMBER; r++)
    EXPECT_EQ(op->outopts.repq[r], r == REP_GENSUM ? 1 : 0) << r;
  EXPECT_EQ(op->outopts.repq[REP_NUMBER], 1);      // LASTSEVEN
  EXPECT_EQ(op->outopts.repq[REP_NUMBER + 1], 1);  // RUNTIME

  // The group command does not take a measure, though REQCHART below does; the refusal leaves the
  // default CHART_SORTBY.
  EXPECT_EQ(run("ALLCHART", "REQUESTS"), BADARG + "ALLCHART REQUESTS\n");
  EXPECT_EQ(op->outopts.chart[0], CHART_SORTBY);
  EXPECT_EQ(run("ALLCHARTS", "none"), "");
  for (int g = 0; g < GENREPS; g++)
    EXPECT_EQ(op->outopts.chart[g], CHART_NONE) << g;
  EXPECT_EQ(run("REQCHART", "PAGES7"), "");
  EXPECT_EQ(op->outopts.chart[0], PAGES7);

  // Only the first letter is used, and the x is reported as surplus.
  EXPECT_EQ(run("ALLGRAPH", "rx"), TOOMANY + "ALLGRAPH rx\n");
  for (int r = 0; r < TIMEREPS; r++)
    EXPECT_EQ(op->outopts.graph[r], 'r') << r;
  EXPECT_EQ(run("ALLBACK", "ON"), "");
  // The comparison goes byte by byte and the literal has eight ones, so it has to grow if BACKREPS
  // ever exceeds 8.
  EXPECT_EQ(memcmp(op->outopts.back, "\1\1\1\1\1\1\1\1", BACKREPS), 0);
}

// Three outcomes recur here: a valid value is stored silently, a bad one is refused and the old
// value stays, and a good one with something after it is stored with a warning about the rest.
TEST_F(Handlers, ChoicesTextsAndNumbers) {
  EXPECT_EQ(run("REQSORTBY", "date"), "");
  EXPECT_EQ(op->outopts.sortby[0], SUCCDATE);
  EXPECT_EQ(run("REQSORTBY", "FOO"), BADARG + "REQSORTBY FOO\n");
  EXPECT_EQ(op->outopts.sortby[0], SUCCDATE);
  EXPECT_EQ(run("OUTPUT", "html", "now"), TOOMANY + "OUTPUT html now\n");
  EXPECT_EQ(op->outopts.outstyle, HTML);

  EXPECT_EQ(run("CHARTDIR", "a", "b"), TOOMANY + "CHARTDIR a b\n");
  EXPECT_STREQ(op->outopts.chartdir, "a");
  EXPECT_EQ(run("HOSTNAME", "\"my # site\"", nullptr), "");
  // confline stores the text as it is given, so the quotes are still there.
  EXPECT_STREQ(op->outopts.hostname, "\"my # site\"");

  EXPECT_EQ(run("MARKCHAR", "none"), "");
  EXPECT_EQ(op->outopts.markchar, 0);
  EXPECT_EQ(run("MARKCHAR", "ab"), TOOMANY + "MARKCHAR ab\n");
  EXPECT_EQ(op->outopts.markchar, 'a');
  EXPECT_EQ(run("BARSTYLE", "J"), "");
  EXPECT_EQ(op->outopts.barstyle, 'j');
  EXPECT_EQ(run("BARSTYLE", "k"), BADARG + "BARSTYLE k\n");
  EXPECT_EQ(op->outopts.barstyle, 'j');

  EXPECT_EQ(run("BYTESDP", "3x"), TOOMANY + "BYTESDP 3x\n");
  EXPECT_EQ(op->outopts.bytesdp, 3u);
  // 4294967296 is 2 to the power 32, one more than 32 bits hold, so it is refused and the 3 stays.
  // DAYROWS below takes the largest value that fits.
  EXPECT_EQ(run("BYTESDP", "4294967296"), BADARG + "BYTESDP 4294967296\n");  // would wrap
  EXPECT_EQ(op->outopts.bytesdp, 3u);
  EXPECT_EQ(run("DAYROWS", "4294967295"), "");
  EXPECT_EQ(op->outopts.rows[REP_DAYREP], 4294967295u);
  EXPECT_EQ(run("FILELOWMEM", "2"), "");
  EXPECT_EQ(op->lowmem[ITEM_FILE], 2);
  // Only one digit is read: 12 stores 1 and the 2 is surplus, while the numbers above are read
  // with all their digits.
  EXPECT_EQ(run("FILELOWMEM", "12"), TOOMANY + "FILELOWMEM 12\n");
  EXPECT_EQ(op->lowmem[ITEM_FILE], 1);
}

TEST_F(Handlers, Lists) {
  // The second argument is split at commas, and each part makes an entry of its own with the same
  // pattern, in the order given.
  EXPECT_EQ(run("SEARCHENGINE", "*google.*", "q,as_q"), "");
  Strpairlist *p = op->searchengines;
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->next, nullptr);
  EXPECT_STREQ(p->name, "*google.*");
  EXPECT_STREQ(p->data, "q");
  EXPECT_STREQ(p->next->name, "*google.*");
  EXPECT_STREQ(p->next->data, "as_q");
  EXPECT_EQ(p->next->next, nullptr);
  EXPECT_EQ(run("SEARCHENGINE", "*yahoo.*"),
            W + "Not enough arguments for configuration command: ignoring it:\n  SEARCHENGINE *yahoo.*\n");
  // Commas with nothing between them give no entry, so the argument is bad and the two earlier
  // entries stay.
  EXPECT_EQ(run("SEARCHENGINE", "x", ",,"), BADARG + "SEARCHENGINE x ,,\n");
  EXPECT_EQ(op->searchengines->next->next, nullptr);
  EXPECT_EQ(run("SEARCHENGINE", "NONE"), "");
  EXPECT_EQ(op->searchengines, nullptr);

  // A pattern with two stars and a replacement with one is refused whole.
  Strpairlist *saved = uncompresshead;
  // The list is global and may hold entries already. Starting from null shows that the refused
  // command did not add even the valid *.gz; the old list is put back afterwards.
  uncompresshead = nullptr;
  EXPECT_EQ(run("UNCOMPRESS", "*.gz,*a*b*", "gzip -cd *"), BADARG + "UNCOMPRESS *.gz,*a*b* \"gzip -cd *\"\n");
  EXPECT_EQ(uncompresshead, nullptr);
  EXPECT_EQ(run("UNCOMPRESS", "*.gz,*.Z", "gzip -cd"), "");
  ASSERT_NE(uncompresshead, nullptr);
  EXPECT_STREQ(uncompresshead->next->name, "*.Z");
  uncompresshead = saved;

  // NONE clears what stands before it, even in the same argument, so .uk and com are lost. The
  // empty part is skipped, and the others are stored without their leading dot.
  EXPECT_EQ(run("DOMCHARTEXPAND", ".uk,com,NONE,.de,,.fr"), "");
  std::string names;
  for (Strlist *s = op->outopts.chartexpand[REP_DOMAIN - FIRST_GENREP]; s != nullptr; s = s->next)
    names += std::string(s->name) + " ";
  EXPECT_EQ(names, "de fr ");
  EXPECT_EQ(run("SUBDIR", ",,"), BADARG + "SUBDIR ,,\n");
  EXPECT_EQ(run("SUBDIR", "/a/*,/b/*"), "");
  names.clear();
  for (Strlist *s = op->outopts.subitems[REP_DIR - FIRST_GENREP]; s != nullptr; s = s->next)
    names += std::string(s->name) + " ";
  EXPECT_EQ(names, "* /a/* /b/* ");  // after the built-in pattern, in the order given
}

// Two small letters give 26 * first + second, both counted from a, so uk is 20 * 26 + 10 = 530.
// Index 676, just after the 26 * 26 pairs, takes the empty name and the one in capitals.
TEST(Domlevels, IndexByFirstTwoBytes) {
  EXPECT_EQ(domlevelindex("aa"), 0);
  EXPECT_EQ(domlevelindex("uk"), 20 * 26 + 10);
  EXPECT_EQ(domlevelindex("zz"), 675);
  EXPECT_EQ(domlevelindex(""), 676);
  EXPECT_EQ(domlevelindex("UK"), 676);
  EXPECT_EQ(domlevelindex("z"), 25 * 26 - 'a');  // the second byte is the terminating zero
}

TEST_F(Handlers, DefaultsGiveTheBuiltInValues) {
  EXPECT_EQ(warnings, "");
  Outchoices &o = op->outopts;
  EXPECT_EQ(cols(REP_REQ), "RbD");
  EXPECT_EQ(cols(REP_MONTH), "RP");
  EXPECT_EQ(cols(REP_BROWREP), "RP");
  EXPECT_EQ(cols(REP_OS), "NRP");
  EXPECT_EQ(cols(REP_TYPE), "Rb");
  EXPECT_EQ(cols(REP_CODE), "R");
  EXPECT_EQ(order(), "x1QmWDdHwh4657oZSlLujJkKfsNnBbpvRMcPztiEIYyr");
  // All switches go into one string of digits, so a failure shows the whole row. The last two
  // digits are the entries after the reports, LASTSEVEN and RUNTIME.
  std::string on;
  for (int r = 0; r < REP_NUMBER + 2; r++)
    on += (char)('0' + o.repq[r]);
  EXPECT_EQ(on, "0010000011000110011000100000000000101000111011");
  struct {
    int rep;
    double min;
    char qual;
    int by;
    bool sub;
  } floors[] = {{REP_REQ, 20, 0, REQUESTS, false},     {REP_TYPE, 0.1, '%', BYTES, false},
                {REP_TYPE, 0.1, '%', BYTES, true},     {REP_REFSITE, 50, 0, REQUESTS, true},
                {REP_BROWREP, -40, 0, PAGES, false},   {REP_VHOST, -20, 0, BYTES, false},
                {REP_ORG, 0.5, '%', REQUESTS, true},   {REP_CODE, 0, 0, REQUESTS, false}};
  for (auto &f : floors) {
    // The tables begin at FIRST_GENREP, so the report number is shifted first; sub chooses the
    // floor of the lower-level items.
    const Floor &x = f.sub ? o.subfloor[f.rep - FIRST_GENREP] : o.floor[f.rep - FIRST_GENREP];
    EXPECT_DOUBLE_EQ(x.min, f.min) << f.rep;
    EXPECT_EQ(x.qual, f.qual) << f.rep;
    EXPECT_EQ(x.floorby, f.by) << f.rep;
  }
  EXPECT_EQ(o.floor[REP_SIZE - FIRST_GENREP].floorby, UNSET);
  EXPECT_EQ(o.subfloor[REP_HOST - FIRST_GENREP].floorby, UNSET);
  EXPECT_EQ(o.sortby[REP_HOST - FIRST_GENREP], ALPHABETICAL);
  EXPECT_EQ(o.sortby[REP_OS - FIRST_GENREP], PAGES);
  EXPECT_EQ(o.subsortby[REP_DOMAIN - FIRST_GENREP], BYTES);
  EXPECT_EQ(o.subsortby[REP_USER - FIRST_GENREP], UNSET);
  EXPECT_STREQ(o.subitems[REP_REQ - FIRST_GENREP]->name, "*?*");
  EXPECT_STREQ(o.subitems[REP_OS - FIRST_GENREP]->name, "*:*");
  EXPECT_EQ(o.subitems[REP_HOST - FIRST_GENREP], nullptr);
  EXPECT_EQ(o.rows[REP_FIVEREP], 288u);
  EXPECT_EQ(o.graph[REP_FIVESUM], 'P');
  EXPECT_EQ(o.outstyle, XHTML);
  EXPECT_EQ(o.lang.lang, LANG_ENGLISH);
  EXPECT_EQ(o.sepchar, UNSET);
  EXPECT_STREQ(o.compsep, "\t");
  EXPECT_EQ(op->usercase, 1);
  // Pages: the two rules, the last given first.
  ASSERT_NE(op->pageinc, nullptr);
  ASSERT_NE(op->pageinc->next, nullptr);
  EXPECT_STREQ(op->pageinc->next->pattern, "*/");
  EXPECT_EQ(op->pageinc->next->next, nullptr);
  ASSERT_NE(op->inlist[0], nullptr);
  EXPECT_NE(strstr(op->inlist[0]->name, "logfile.log"), nullptr);
  EXPECT_EQ(op->inlist[0]->next, nullptr);
  EXPECT_EQ(op->inlist[1], nullptr);
  // Structures.
  for (int i = 0; i < ITEM_NUMBER; i++) {
    ASSERT_NE(op->hash[i], nullptr);
    EXPECT_EQ(op->hash[i]->size, 8u);
    EXPECT_EQ(op->hash[i]->n, 0u);
  }
  // The count includes the entry that ends the table. For 11 bands that entry is at index 10 and
  // the last real threshold at index 9.
  const struct { int bands; double second, last; } arrays[] = {{11, 10, 1073741824}, {48, 101, 599}, {17, 10, 600000}};
  for (int a = 0; a < 3; a++) {
    Arraydata *d = op->arraydata[a];
    int n = 0;
    // The end is marked by a negative threshold; testing against -0.5 avoids an exact comparison
    // of doubles.
    while (d[n].threshold > -0.5)
      n++;
    EXPECT_EQ(n + 1, arrays[a].bands) << a;
    EXPECT_EQ(d[1].threshold, arrays[a].second) << a;
    EXPECT_EQ(d[n - 1].threshold, arrays[a].last) << a;
    EXPECT_EQ(d[n].reqs, 0u);
    // The end entry has counters too. Its first date starts at the maximum and its last date at 0,
    // so the first real date can replace both.
    EXPECT_EQ(d[n].firstdate, DATECODE_MAX);
    EXPECT_EQ(d[n].lastdate, 0u);
  }
  EXPECT_EQ(op->arraydata[1][10].threshold, 299);  // 200-206 then 299
  // Codes 1 to 99 are ruled out at once, but 100 to 599 stay UNSET here and get their class in
  // finalinit, after the user's commands.
  EXPECT_EQ(op->statusclass[0], UNSET);
  EXPECT_EQ(op->statusclass[1], UNWANTED);
  EXPECT_EQ(op->statusclass[99], UNWANTED);
  EXPECT_EQ(op->statusclass[100], UNSET);
  EXPECT_EQ(op->statusclass[599], UNSET);
  EXPECT_EQ(op->succ304, 1);
  EXPECT_EQ(op->dman.to, DATECODE_MAX);
  EXPECT_EQ(op->dman.first, nullptr);
}

// A built-in value its handler refuses stops the run.
TEST(DefaultsDeathTest, BadBuiltInValueIsFatal) {
  Floor f{20, 0, REQUESTS};
  // There is no measure letter after 20. As a user's command this only draws a warning, but with
  // -1 as the count it is taken for a built-in value and ends the run with status 1. EXPECT_EXIT
  // runs the block in a child process, so the changed globals do not reach other tests.
  char cmd[] = "REQFLOOR", arg[] = "20";
  EXPECT_EXIT(
      {
        errfile = stderr;
        errwidth = -1;
        commandname = (char *)"tallix";
        configfloor(&f, cmd, arg, nullptr, -1);
      },
      ::testing::ExitedWithCode(1), "Incorrect default given for REQFLOOR in tallixhead: exiting");
  // A graph setting needs one letter, so an empty built-in value is too short and is just as
  // fatal.
  char g[] = "YEARGRAPH", empty[] = "";
  char graph = 'P';
  EXPECT_EXIT(
      {
        errfile = stderr;
        errwidth = -1;
        commandname = (char *)"tallix";
        configgraph(&graph, g, empty, nullptr, -1);
      },
      ::testing::ExitedWithCode(1), "Default given for YEARGRAPH in tallixhead too short: exiting");
}

}  // namespace
