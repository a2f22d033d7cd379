// Unit tests of the command-line arguments: what each option form sets,
// read back through the command table rows it goes through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"

namespace {

// The setting a keyword writes, found through its table row.
void *target(Options *op, const char *keyword) {
  // The table ends at the row whose func is null. A row with a non-null global names a run-wide
  // variable; otherwise offset counts bytes from the start of op.
  for (const Confcommand *row = cf; row->func != nullptr; row++)
    if (strcmp(row->name, keyword) == 0)
      return row->global != nullptr ? row->global : (char *)op + row->offset;
  ADD_FAILURE() << "no row " << keyword;
  // ADD_FAILURE does not stop the test, so callers still dereference the result; this buffer gives
  // them memory to read.
  static char dummy[64];
  return dummy;
}
unsigned char byte(Options *op, const char *keyword) { return *(unsigned char *)target(op, keyword); }
Floor floorof(Options *op, const char *keyword) { return *(Floor *)target(op, keyword); }

// Run clargs over `args` with diagnostics captured; returns them.
std::string cl(Options *op, std::vector<std::string> args) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *saved = errfile;
  errfile = open_memstream(&buf, &len);
  diag_reset();
  errwidth = -1;
  commandname = (char *)"tallix";
  // Warnings restart with the full alphabet on each call. debug_args is not reset, so debug
  // letters carry over from one call to the next.
  warn_args = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  std::vector<char *> argv = {(char *)"tallix"};
  // The copies are not freed, so text that a setting may point into is still readable after cl
  // returns.
  for (auto &a : args)
    argv.push_back(xstrdup(a.c_str()));
  clargs(op, (int)argv.size(), argv.data());
  // A memory stream brings buf and len up to date only when flushed or closed, so both are read
  // after this. The buffer then belongs to the caller, hence the free below.
  fclose(errfile);
  errfile = saved;
  std::string s(buf, len);
  free(buf);
  // The first line goes whatever it says, and output without a newline gives an empty result.
  size_t nl = s.find('\n');  // drop the banner and the trailer
  s = nl == std::string::npos ? "" : s.substr(nl + 1);
  const std::string trailer = "  (For help on all errors and warnings, see docs/errors.html)\n";
  size_t t = s.find(trailer);
  if (t != std::string::npos)
    s.erase(t, trailer.size());
  return s;
}

struct Clargs : ::testing::Test {
  Options *op;
  void SetUp() override {
    op = new Options();
    // block_start is run-wide, so only the first SetUp in the process allocates it.
    if (block_start == nullptr)
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
    defaults(op);
  }
};

}  // namespace

TEST_F(Clargs, ItemReportSortAndFloor) {
  struct {
    const char *arg;
    const char *sortkw, *floorkw;
    unsigned char sortby;   // UNSET: unchanged from the default
    double min;
    char qual;
    unsigned char floorby;  // UNSET: floor unchanged
    const char *err;
  } cases[] = {
      {"+rb100", "REQSORTBY", "REQFLOOR", BYTES, 100, 0, BYTES, ""},
      {"+rB100", "REQSORTBY", "REQFLOOR", BYTES, 100, 0, BYTES, ""},
      {"+ra20", "REQSORTBY", "REQFLOOR", ALPHABETICAL, 20, 0, REQUESTS, ""},
      {"+rA20", "REQSORTBY", "REQFLOOR", ALPHABETICAL, 20, 0, REQUESTS, ""},
      {"+Sx-5", "HOSTSORTBY", "HOSTFLOOR", RANDOM, -5, 0, REQUESTS, ""},
      {"+S-20r", "HOSTSORTBY", "HOSTFLOOR", UNSET, -20, 0, REQUESTS, ""},
      {"+ia5%", "DIRSORTBY", "DIRFLOOR", ALPHABETICAL, 5, '%', REQUESTS, ""},
      {"+op", "DOMSORTBY", "DOMFLOOR", PAGES, 0, 0, UNSET, ""},
      {"+cs10kb", "STATUSSORTBY", "STATUSFLOOR", REQUESTS7, 10, 'k', BYTES, ""},
      {"+fd-3", "REFSORTBY", "REFFLOOR", SUCCDATE, -3, 0, SUCCDATE, ""},
      {"+S-20", "HOSTSORTBY", "HOSTFLOOR", UNSET, 0, 0, UNSET,
       "tallix: Warning C: No sort method or floor given in command line option +S-20\n"},
      {"+rz100", "REQSORTBY", "REQFLOOR", UNSET, 0, 0, UNSET,
       "tallix: Warning C: Unknown sort method in command line option +rz100\n"},
      {"+rb-5%", "REQSORTBY", "REQFLOOR", BYTES, 0, 0, UNSET,
       "tallix: Warning C: Bad argument in command line argument +rb-5%: ignoring it\n"},
      {"+r5Xb", "REQSORTBY", "REQFLOOR", UNSET, 0, 0, UNSET,
       "tallix: Warning C: Bad argument in command line argument +r5Xb: ignoring it\n"},
  };
  // In +cs10kb, c picks the Status report, s the sort and 10kb the floor: min 10, qual k, floorby
  // BYTES. In +rb-5% the sort still takes effect although the floor is refused.
  for (auto &c : cases) {
    // A fresh Options per case keeps one case's sort or floor out of the next one's starting
    // values.
    SetUp();
    unsigned char sort0 = byte(op, c.sortkw);
    Floor floor0 = floorof(op, c.floorkw);
    EXPECT_EQ(cl(op, {"-A", c.arg}), c.err) << c.arg;
    EXPECT_EQ(byte(op, c.sortkw), c.sortby == UNSET ? sort0 : c.sortby) << c.arg;
    Floor f = floorof(op, c.floorkw);
    if (c.floorby == UNSET) {
      EXPECT_EQ(f.min, floor0.min) << c.arg;
      EXPECT_EQ(f.floorby, floor0.floorby) << c.arg;
    } else {
      EXPECT_EQ(f.min, c.min) << c.arg;
      EXPECT_EQ(f.qual, c.qual) << c.arg;
      EXPECT_EQ(f.floorby, c.floorby) << c.arg;
    }
  }
}

TEST_F(Clargs, ReportSwitches) {
  // +A -r: every report on but the General Summary, then Request off.
  cl(op, {"-x", "+A", "-r"});
  EXPECT_EQ(byte(op, "GENERAL"), 0);
  EXPECT_EQ(byte(op, "REQUEST"), 0);
  for (const char *kw : {"YEARLY", "FIVESUM", "REDIR", "BROWSERSUM", "PROCTIME", "ORGANISATION"})
    EXPECT_EQ(byte(op, kw), 1) << kw;
  // This works on the Options left by the call above, so General must come back on and Yearly go
  // off.
  cl(op, {"+x", "-A", "+s", "+z"});
  EXPECT_EQ(byte(op, "GENERAL"), 1);
  EXPECT_EQ(byte(op, "YEARLY"), 0);
  EXPECT_EQ(byte(op, "REFSITE"), 1);
  EXPECT_EQ(byte(op, "SIZE"), 1);
  vblesonly = false;
  // A lone s is a report letter, the one that turned REFSITE on above; only the whole word
  // settings may set vblesonly.
  cl(op, {"+s"});
  EXPECT_FALSE(vblesonly);
  for (const char *a : {"-settings", "+settings", "--settings"}) {
    // Cleared every time round, so each spelling has to set the flag itself.
    vblesonly = false;
    cl(op, {a});
    EXPECT_TRUE(vblesonly) << a;
  }
  vblesonly = false;
}

TEST_F(Clargs, OtherOptions) {
  EXPECT_EQ(cl(op, {"+a", "-X"}), "");
  EXPECT_EQ(byte(op, "OUTPUT"), PLAIN);
  EXPECT_EQ(byte(op, "GOTOS"), 0);
  cl(op, {"-a", "+X"});
  EXPECT_EQ(byte(op, "OUTPUT"), XHTML);
  EXPECT_EQ(byte(op, "GOTOS"), 1);
  EXPECT_EQ(cl(op, {"+F-00-01", "+T2024-01-02"}), "");
  EXPECT_STREQ(*(char **)target(op, "FROM"), "-00-01");
  EXPECT_STREQ(*(char **)target(op, "TO"), "2024-01-02");
  // Without the plus sign both dates are cleared; the x after -T is surplus and draws the warning,
  // but TO still becomes null.
  EXPECT_EQ(cl(op, {"-F", "-Tx"}), "tallix: Warning C: Command line argument -Tx too long: ignoring end of it\n");
  EXPECT_EQ(*(char **)target(op, "FROM"), nullptr);
  EXPECT_EQ(*(char **)target(op, "TO"), nullptr);
  // The text after C is read as a configuration line: quotes keep the space and # starts a
  // comment.
  EXPECT_EQ(cl(op, {"+CHOSTNAME 'my host' # c"}), "");
  EXPECT_STREQ(*(char **)target(op, "HOSTNAME"), "my host");
  // The keyword is matched in any case and reported in capitals; the first argument is kept.
  EXPECT_EQ(cl(op, {"-ChostName a b"}),
            "tallix: Warning C: Too many arguments for configuration command: ignoring end of line "
            "starting:\n  HOSTNAME a b\n");
  EXPECT_STREQ(*(char **)target(op, "HOSTNAME"), "a");
}

TEST_F(Clargs, DebugAndWarningLetters) {
  cl(op, {"+VCD", "-q"});
  EXPECT_STREQ(debug_args, "CD");
  EXPECT_STREQ(warn_args, "");
  // Debug letters go from CD to CDF with +F, then to DF with -c.
  cl(op, {"+q", "+q-C", "+V+F", "+V-c"});
  EXPECT_EQ(std::string(warn_args).find('C'), std::string::npos);
  EXPECT_NE(std::string(warn_args).find('D'), std::string::npos);
  EXPECT_STREQ(debug_args, "DF");
  cl(op, {"-V"});
  EXPECT_STREQ(debug_args, "");
  free(warn_args);
  warn_args = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}
