// Unit tests of the logfile lists and of opening, reading and closing
// logfiles in every form: plain, piped, gzip, bzip2, zip archives.
#include <gtest/gtest.h>
#include <bzlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "input/input.h"

// Every line is one record: skip to the line end, then past it.
static const Inputfns restrow = {'j', 255, parsenonnewline, nullptr};
static const Inputfns nlrow = {'\n', 255, parsenewline, nullptr};

// Each test gets its own temporary directory and an in-memory error stream, and SetUp points the
// globals of the input code at them. The totals and the first and last times gather over every
// my_lfclose call of one test.
struct Logfiles : ::testing::Test {
  std::string dir;
  Inputformat chain[2];
  Logformat fmt = {};
  char *errbuf = nullptr;
  size_t errlen = 0;
  Totals totals = {};
  // Starts at the largest value and at 0, so the times of a closed logfile replace both: after one
  // close with from 2941 and to 4320, first is 2941 and last 4320.
  unsigned long long first = ~0ULL, last = 0;

  void SetUp() override {
    // The block buffer is allocated once for the process and then kept, as later tests find the
    // pointer set.
    if (block_start == nullptr)
      block_start = (char *)malloc(BLOCKSIZE + 1);
    commandname = (char *)"tallix";
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char tmpl[] = "/tmp/logfiletestXXXXXX";
    dir = mkdtemp(tmpl);
    // The two elements live in the fixture and link to each other by address, so fmt.form is valid
    // as long as the test runs.
    chain[0] = {&restrow, 0, &chain[1]};
    chain[1] = {&nlrow, '\n', nullptr};
    fmt.form = chain;
    // Marks the file as analysed. OverlapCheck depends on it: two logfiles have something in
    // common there only through this entry.
    fmt.count[ITEM_FILE] = 2;
    errfile = open_memstream(&errbuf, &errlen);
    diag_reset();
    // The version line goes to /dev/null. ClosingStatisticsAndTotals compares the whole error text
    // and expects no such line before its statistics.
    print_progversion(fopen("/dev/null", "w"));
    // Debugging is off unless a test asks for it; tests that look for "F:" or "S:" lines set their
    // own letters first.
    debug_args = (char *)"";
    warn_args = (char *)"CFL";
    errwidth = -1;  // unwrapped, so that whole messages can be looked for
    // UncompressCommands points this at entries on its own stack, so it must be cleared before the
    // next test opens a logfile.
    uncompresshead = nullptr;
    logformat = &fmt;
  }
  void TearDown() override {
    // The memory stream may still move errbuf while it is open, so it is closed first and the
    // buffer freed after that. Messages from then on go to stderr again and not to a closed
    // stream.
    fclose(errfile);
    errfile = stderr;
    errwidth = 78;
    free(errbuf);
    // Only the directory is put into the shell command, so odd file names inside it, as in
    // UncompressCommands, are not read by the shell.
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char *name) { return dir + "/" + name; }
  // errbuf and errlen are brought up to date by the flush. The text runs from SetUp onwards, so a
  // test that wants just the new messages notes errlen beforehand and searches from there.
  std::string err() {
    fflush(errfile);
    return std::string(errbuf, errlen);
  }
  // calloc leaves the counts, times, prefix and next at zero. pvpos must be set by hand, as 0 is a
  // real offset and -1 stands for a prefix without %v.
  Logfile *node(const std::string &name) {
    Logfile *lf = (Logfile *)calloc(1, sizeof(Logfile));
    lf->name = strdup(name.c_str());
    lf->format = &fmt;
    lf->pvpos = -1;
    return lf;
  }
  // Read one list entry as the driver does (zip members follow as new
  // entries); returns the lines read from it, -1 if it did not open.
  long readone(Logfile *lf, Logfile *list) {
    // Stays -1 when logfile_init fails, which tells a file that did not open from an empty one,
    // which gives 0.
    long lines = -1;
    if (logfile_init(lf)) {
      lines = 0;
      for (;;) {
        // Noted before each parse, since parsing moves pos on and the start of the record would be
        // lost.
        record_start = pos;
        // -1 ends the file and 1 is a good record. Any other result goes to corrupt_line and is
        // not counted in lines.
        int rc = parsenextrecord(lf, chain);
        if (rc == -1)
          break;
        if (rc == 1)
          lines++;
        else
          corrupt_line(lf, "", -1);
      }
    }
    // Runs even when the opening failed. Some messages are expected only at this point, such as a
    // failed uncompress command or the closing of a zip archive.
    my_lfclose(lf, nullptr, list, "logfile", &first, &last, &totals);
    return lines;
  }
};

static std::string lines(int n) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += "line " + std::to_string(i) + " of some logfile\n";
  return s;
}

// Replaces a file that exists, which DamagedFiles uses to put half of cut.gz in place of the
// whole.
static void writefile(const std::string &name, const std::string &data) {
  FILE *f = fopen(name.c_str(), "wb");
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

static void writegzip(const std::string &name, const std::string &data) {
  gzFile g = gzopen(name.c_str(), "wb");
  gzwrite(g, data.data(), (unsigned)data.size());
  gzclose(g);
}

// One or more bzip2 streams, one after another in the file.
static void writebzip2(const std::string &name, const std::vector<std::string> &streams) {
  FILE *f = fopen(name.c_str(), "wb");
  for (const std::string &data : streams) {
    int err;
    // Each open and close pair writes a complete stream with its own end marker. BZ2_bzWriteClose
    // leaves f open, so the next stream lands straight after it.
    BZFILE *bz = BZ2_bzWriteOpen(&err, f, 9, 0, 0);
    BZ2_bzWrite(&err, bz, (void *)data.data(), (int)data.size());
    BZ2_bzWriteClose(&err, bz, 0, nullptr, nullptr);
  }
  fclose(f);
}

static void writezip(const std::string &name, const std::vector<std::pair<std::string, std::string>> &members) {
  zipFile z = zipOpen(name.c_str(), APPEND_STATUS_CREATE);
  for (auto &m : members) {
    zipOpenNewFileInZip(z, m.first.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
    zipWriteInFileInZip(z, m.second.data(), (unsigned)m.second.size());
    zipCloseFileInZip(z);
  }
  // Writes the central directory of the archive, without which a reader could not list the
  // members.
  zipClose(z, nullptr);
}

TEST_F(Logfiles, EachCompressionReadsEveryLine) {
  debug_args = (char *)"F";
  writefile(path("plain.log"), lines(5000));
  writegzip(path("g.log.gz"), lines(70000));
  writebzip2(path("b.log.bz2"), {lines(40000)});
  // The reader must go on after the end of the first stream: 300 and 700 lines give 1000, while
  // stopping there would give 300.
  writebzip2(path("two.bz2"), {lines(300), lines(700)});
  struct {
    const char *name;
    long lines;
    const char *opened;
  } cases[] = {
      {"plain.log", 5000, " as logfile\n"},
      {"g.log.gz", 70000, " as gzipped logfile\n"},
      {"b.log.bz2", 40000, " as bzip2'ed logfile\n"},
      {"two.bz2", 1000, " as bzip2'ed logfile\n"},
  };
  for (auto &c : cases) {
    Logfile *lf = node(path(c.name));
    EXPECT_EQ(readone(lf, lf), c.lines) << c.name;
    EXPECT_EQ(lf->corrupt, 0u) << c.name;
    std::string name = path(c.name);
    // The closing line has to follow the opening line directly, so a message between the two fails
    // the case as well.
    EXPECT_NE(err().find("F: Opening " + name + c.opened + "F: Closing logfile " + name + "\n"),
              std::string::npos)
        << err();
  }
}

TEST_F(Logfiles, ZipMembersAreLogfilesOfTheirOwn) {
  debug_args = (char *)"FS";
  std::string zname = path("three.zip");
  writezip(zname, {{"a.log", lines(3)}, {"b.log", lines(40000)}, {"c.log", ""}});
  Logfile *lf = node(zname);
  long counts[3];
  int members = 0;
  // The next pointer is read after readone returns, because reading an archive adds entries behind
  // the current one. Fetching it earlier would miss them.
  for (Logfile *e = lf; e != nullptr; e = e->next) {
    long n = readone(e, lf);
    // Entries that did not open are left out, and the bound keeps a surplus entry from writing
    // past counts.
    if (n >= 0 && members < 3)
      counts[members++] = n;
  }
  ASSERT_EQ(members, 3);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 40000);
  EXPECT_EQ(counts[2], 0);
  // The entry that named the archive is reused for its first member, with the member name added
  // after a colon.
  EXPECT_STREQ(lf->name, (zname + ":a.log").c_str());
  std::string e = err();
  EXPECT_NE(e.find("F: Opening " + zname + " as zip file\nF: Opening " + zname +
                   ":a.log as zipped logfile\nF: Closing logfile " + zname + ":a.log\n"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("F: Opening " + zname + ":c.log as zipped logfile\n"), std::string::npos);
  // the last entry stands for the exhausted archive
  EXPECT_NE(e.find("S: Corrupt lines: 0\nF: Closing zip file " + zname + "\n"), std::string::npos) << e;
}

// UNCOMPRESS: the last rule given that matches runs, and the file name
// reaches the command as one argument whatever it holds.
TEST_F(Logfiles, UncompressCommands) {
  debug_args = (char *)"F";
  // The name holds a quote, spaces, $( ), backquotes, double quotes and a semicolon, so cat can
  // give back the 12 lines only if the name arrives whole. It ends in a.log to match both rules
  // below.
  std::string odd = path("we'ird $(touch x) `y` \"n\";a.log");
  writefile(odd, lines(12));
  Strpairlist older = {(char *)"*.log", (char *)"false", nullptr};
  // The newer rule heads the list and links to the older one. Taking the older would run false and
  // read no lines. b.log, used further down, matches just the older rule.
  Strpairlist newer = {(char *)"*a.log", (char *)"cat", &older};
  uncompresshead = &newer;
  Logfile *lf = node(odd);
  EXPECT_EQ(readone(lf, lf), 12);
  EXPECT_NE(err().find("F: Opening " + odd + " as logfile\nF:   Using cat to uncompress it\n"),
            std::string::npos)
      << err();
  EXPECT_NE(access(path("x").c_str(), F_OK), 0);  // nothing in the name was run
  // a command that fails is reported when the file is closed
  writefile(path("b.log"), lines(2));
  Logfile *bad = node(path("b.log"));
  // 0 and not -1: the command was started, so the opening succeeds and the failure shows up at the
  // close.
  EXPECT_EQ(readone(bad, bad), 0);
  EXPECT_NE(err().find("Problems uncompressing logfile " + path("b.log")), std::string::npos) << err();
}

// Damaged and misleading files never crash: they read as far as they go.
TEST_F(Logfiles, DamagedFiles) {
  std::string all = lines(20000);
  writegzip(path("cut.gz"), all);
  FILE *f = fopen(path("cut.gz").c_str(), "rb");
  std::string gz(200000, '\0');
  // Shrinks the buffer to the bytes fread delivered, so that half of gz is half of the file and
  // not half of the buffer.
  gz.resize(fread(&gz[0], 1, gz.size(), f));
  fclose(f);
  writefile(path("cut.gz"), gz.substr(0, gz.size() / 2));
  // The three fake files begin with the real signatures of bzip2, gzip and zip but have no
  // matching suffix, so it is the content that leads the reader to the wrong form.
  writefile(path("fakebz"), "BZh91AY&SY not really bzip2 data\nline\n");
  writefile(path("fakegz"), "\x1f\x8b not really gzip data\nline\n");
  writefile(path("fakezip"), "PK\x03\x04 not really a zip archive\n");
  writefile(path("empty"), "");
  Logfile *cut = node(path("cut.gz"));
  long n = readone(cut, cut);
  // How many lines survive the cut depends on how zlib packed them, hence a range. At most one
  // line, the one broken by the cut, may count as corrupt.
  EXPECT_GT(n, 1000);
  EXPECT_LT(n, 20000);
  EXPECT_LE(cut->corrupt, 1u);
  Logfile *fb = node(path("fakebz"));
  EXPECT_EQ(readone(fb, fb), 0);
  Logfile *fg = node(path("fakegz"));
  EXPECT_GE(readone(fg, fg), 0);
  Logfile *fz = node(path("fakezip"));
  EXPECT_EQ(readone(fz, fz), -1);
  EXPECT_NE(err().find("Failed to open logfile " + path("fakezip") + " as zip file: ignoring it"),
            std::string::npos);
  Logfile *em = node(path("empty"));
  // An empty file opens and has 0 lines, whereas the missing one below gives -1 and a warning.
  EXPECT_EQ(readone(em, em), 0);
  Logfile *none = node(path("missing"));
  EXPECT_EQ(readone(none, none), -1);
  EXPECT_NE(err().find("Failed to open logfile " + path("missing") + ": ignoring it"), std::string::npos);
}

TEST_F(Logfiles, ClosingStatisticsAndTotals) {
  debug_args = (char *)"S";
  writefile(path("a.log"), "x\n");
  Logfile *lf = node(path("a.log"));
  ASSERT_TRUE(my_lfopen(lf, "logfile"));
  // The counts are set by hand, each with a value of its own where they are printed, so a swapped
  // pair in the report would show.
  lf->succ = 7, lf->redir = 3, lf->fail = 2, lf->info = 1, lf->nostatus = 4, lf->unwanted = 5;
  lf->corrupt = 6, lf->page = 2, lf->bytes = 1000.5, lf->succ7 = 1;
  lf->tz = -60;
  // Times are in minutes and a day has 1440: 2941 is day 2 at 01:01 and 4320 the start of day 3.
  // The tz of -60 is reported but does not shift them.
  lf->from = 1440 * 2 + 61, lf->to = 1440 * 3;
  my_lfclose(lf, nullptr, lf, "logfile", &first, &last, &totals);
  EXPECT_EQ(err(),
            "S: Successful requests: 7\nS: Redirected requests: 3\nS: Failed requests: 2\n"
            "S: Requests returning informational status code: 1\nS: Status code not given: 4\n"
            "S: Unwanted lines: 5\nS: Corrupt lines: 6\nS: Times in logfile offset by -60 minutes\n"
            "S: Earliest entry in logfile: " +
                std::string(timesprintf(nullptr, "%d/%m/%y:%H%n", 1440 * 2 + 61, false)) +
                "\nS: Latest entry in logfile: " +
                std::string(timesprintf(nullptr, "%d/%m/%y:%H%n", 1440 * 3, false)) + "\n");
  EXPECT_EQ(totals.succ, 7u);
  EXPECT_EQ(totals.corrupt, 6u);
  EXPECT_EQ(totals.unwanted, 5u);
  EXPECT_EQ(totals.succ7, 1u);
  EXPECT_EQ(totals.page, 2u);
  EXPECT_DOUBLE_EQ(totals.bytes, 1000.5);
  EXPECT_EQ(first, 1440u * 2 + 61);
  EXPECT_EQ(last, 1440u * 3);
}

TEST_F(Logfiles, LargeNumberOfCorruptLines) {
  writefile(path("a.log"), "x\n");
  struct {
    unsigned long long corrupt, good;
    // The cases fit two conditions: more than 10 corrupt lines, and more than a tenth of the good
    // ones. 11 against 110 is exactly a tenth and stays quiet; 50 against 499 is just above and
    // warns.
    bool warned;
  } cases[] = {{10, 0, false}, {11, 0, true}, {11, 100, true}, {11, 110, false}, {50, 499, true}};
  for (auto &c : cases) {
    diag_reset();
    print_progversion(fopen("/dev/null", "w"));
    // The length as of the last flush, which the err() call of the previous round made, so the
    // search below sees this round's messages alone.
    size_t before = errlen;
    Logfile *lf = node(path("a.log"));
    ASSERT_TRUE(my_lfopen(lf, "logfile"));
    lf->corrupt = c.corrupt;
    lf->succ = c.good;
    my_lfclose(lf, nullptr, lf, "logfile", &first, &last, &totals);
    bool warned = err().find("Large number of corrupt lines", before) != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.corrupt << " corrupt of " << c.good;
  }
}

// Two inputs overlap when their times cross and they analyse an item in
// common; a cache file counts as analysing files, from 4 minutes later.
TEST_F(Logfiles, OverlapCheck) {
  writefile(path("a.log"), "x\n");
  // Analyses hosts while fmt analyses files, so the two share no item.
  Logformat hostonly = {};
  hostonly.count[ITEM_HOST] = 2;
  struct {
    const char *name;
    bool firstiscache;
    // Times in minutes. A logfile that starts at 200, where the other ends, does not overlap it.
    // The cache from 100 counts from 104, so a logfile ending at 104 just touches it.
    unsigned long long f1, t1, f2, t2;
    Logformat *second;
    bool warned;
  } cases[] = {
      {"crossing logfiles", false, 100, 200, 150, 250, &fmt, true},
      {"touching logfiles", false, 100, 200, 200, 300, &fmt, false},
      {"nothing in common", false, 100, 200, 150, 250, &hostonly, false},
      {"cache then logfile", true, 100, 200, 150, 250, &fmt, true},
      {"cache ends within its slack", true, 100, 200, 50, 104, &fmt, false},
      {"cache, logfile without files", true, 100, 200, 150, 250, &hostonly, false},
  };
  for (auto &c : cases) {
    size_t before = errlen;
    Logfile *one = node(path("a.log")), *two = node(path("a.log"));
    two->format = c.second;
    // A cache file stands in a list of its own; two logfiles are linked into one list.
    Logfile *cachelist = nullptr, *loglist = two;
    if (c.firstiscache)
      cachelist = one;
    else
      one->next = two, loglist = one;
    ASSERT_TRUE(my_lfopen(one, "x"));
    one->from = c.f1, one->to = c.t1;
    my_lfclose(one, cachelist, c.firstiscache ? nullptr : loglist, c.firstiscache ? "cache file" : "logfile",
               &first, &last, &totals);
    ASSERT_TRUE(my_lfopen(two, "x"));
    two->from = c.f2, two->to = c.t2;
    my_lfclose(two, cachelist, loglist, "logfile", &first, &last, &totals);
    std::string want = "logfiles " + path("a.log") + " and " + path("a.log") + " overlap";
    size_t at = err().find(want, before);
    EXPECT_EQ(at != std::string::npos, c.warned) << c.name << err().substr(before);
    if (at != std::string::npos) {
      // The pair must be reported once, although in the logfile cases both closes are given the
      // whole list.
      EXPECT_EQ(err().find(want, at + 1), std::string::npos) << c.name;
    }
  }
}

/* ---- the lists ---- */

struct Lists : Logfiles {
  // heads[0] holds the logfiles and heads[1] the cache files; the global iscache decides which one
  // a command adds to.
  Logfile *heads[2] = {nullptr, nullptr};
  // -5 is this helper's own mark for "work it out": the code is then the number of arguments, 1 or
  // 2. Any other value is passed on as it is.
  void conf(const char *name, const char *prefix = nullptr, int rc = -5) {
    if (rc == -5)
      rc = prefix ? 2 : 1;
    configlogfile(heads, (char *)"LOGFILE", (char *)name, (char *)prefix, rc);
  }
  std::string names(int which) {
    std::string s;
    for (Logfile *l = heads[which]; l != nullptr; l = l->next)
      s += std::string(l->name) + (l->prefix ? std::string("[") + l->prefix + "]" : "") + " ";
    return s;
  }
};

TEST_F(Lists, CommasPrefixesAndNone) {
  commandpath = (char *)"/opt/tallix/tallix";
  // Set outright because SetUp does not touch it, and a true value would make the next command
  // empty both lists.
  newloglist = false;
  conf("a.log,,/var/b.log", "http://%v.example/");
  conf("STDIN");
  conf("rel.log", nullptr, -2);
  // A relative name takes the directory of commandpath, an absolute one stays, and the empty name
  // between the commas is dropped. STDIN gets no directory, nor does rel.log, which came with code
  // -2.
  EXPECT_EQ(names(0), "/opt/tallix/a.log[http://%v.example/] /var/b.log[http://%v.example/] STDIN rel.log ");
  EXPECT_EQ(heads[0]->pvpos, 7);
  EXPECT_EQ(heads[0]->prefixlen, strlen("http://%v.example/"));
  EXPECT_EQ(heads[0]->next->next->pvpos, -1);
  EXPECT_TRUE(fmt.used);
  iscache = true;
  conf("/c/one.cache");
  iscache = false;
  EXPECT_EQ(names(1), "/c/one.cache ");
  conf(",,");
  EXPECT_NE(err().find("Bad argument in configuration command: ignoring it"), std::string::npos);
  // Empties the logfile list and resets the log format but leaves the cache list as it was.
  conf("none");
  EXPECT_EQ(heads[0], nullptr);
  ASSERT_NE(logformat, &fmt);  // LOGFORMAT DEFAULT is in force again
  ASSERT_NE(logformat, nullptr);
  EXPECT_EQ(logformat->form->inpfns->letter, 'x');
  EXPECT_EQ(logformat->form->sep, 0);  // %x0
  EXPECT_EQ(names(1), "/c/one.cache ");
  // a new source of commands replaces both lists
  conf("/x.log");
  newloglist = true;
  conf("/y.log");
  EXPECT_EQ(names(0), "/y.log ");
  EXPECT_EQ(heads[1], nullptr);
  EXPECT_FALSE(newloglist);
}

// A "none" among the names of a CACHEFILE list empties the cache list, as
// CACHEFILE none does, and leaves the LOGFORMAT in force alone.
TEST_F(Lists, CacheNoneInAListKeepsTheLogFormat) {
  newloglist = false;
  iscache = true;
  conf("/c/one.cache");
  // The "none" comes last, so it must remove two.cache from the same argument as well as the
  // earlier one.cache.
  conf("/c/two.cache,none");
  // iscache is a global that SetUp does not reset, so leaving it true would send the names of
  // later tests to the cache list.
  iscache = false;
  EXPECT_EQ(heads[1], nullptr);
  EXPECT_EQ(logformat, &fmt);
}

TEST_F(Lists, WildcardsExpandToRegularFiles) {
  writefile(path("a1.log"), "");
  writefile(path("a2.log"), "");
  // A directory whose name matches the pattern, which the expansion has to leave out.
  ASSERT_EQ(mkdir(path("a3.log").c_str(), 0700), 0);
  Logfile *head = node(path("a*.log"));
  Logfile *after = node("/after");
  head->next = after;
  // The pattern's entry is replaced in place by one entry for each match. The last of them is
  // returned and stays linked to what followed the pattern.
  Logfile *last = expandwildlogs(head, &head);
  EXPECT_STREQ(head->name, path("a1.log").c_str());
  EXPECT_STREQ(head->next->name, path("a2.log").c_str());
  EXPECT_EQ(last, head->next);
  EXPECT_EQ(last->next, after);
  Logfile *nomatch = node(path("z*.log"));
  Logfile *l2 = nomatch;
  // Without a match the entry is kept and returned unchanged, so opening it can still report the
  // name.
  EXPECT_EQ(expandwildlogs(nomatch, &l2), nomatch);
  EXPECT_EQ(l2, nomatch);
}
