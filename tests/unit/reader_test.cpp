// Unit tests of the input block, its shunt and refill, the record reader
// and corrupt-line reporting, over a small chain of test field parsers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/input.h"

// A field of bytes not in termchar, ended by `sep` (kept for a newline),
// scanned in place the way the string parsers do, with the shunt at the
// end of the data.
static std::vector<std::string> fields;
static int testword(Logfile *lf, void *, int sep) {
  bool mark = !termchar[(unsigned char)sep];
  termchar[(unsigned char)sep] = true;
  size_t off = 0;
  int rc = 0;
  for (;;) {
    *block_end = (char)sep;
    while (!termchar[(unsigned char)pos[off]])
      off++;
    if (pos + off < block_end)
      break;
    shunt(lf);
    if (pos + off == block_end)
      goto out;
  }
  if (pos[off] == sep || (sep == '\n' && pos[off] == '\r')) {
    fields.emplace_back(pos, off);
    pos += off + (sep == '\n' ? 0 : 1);
    rc = 1;
  }
out:
  if (mark)
    termchar[(unsigned char)sep] = false;
  return rc;
}

static const Inputfns wordrow = {'r', 1, testword, nullptr};
static const Inputfns nlrow = {'\n', 255, parsenewline, nullptr};

struct Reader : ::testing::Test {
  char path[64];
  Inputformat chain[3];
  Logformat fmt = {};
  Logfile lf = {};
  char *errbuf = nullptr;
  size_t errlen = 0;

  void SetUp() override {
    if (block_start == nullptr)
      block_start = (char *)malloc(BLOCKSIZE + 1);
    commandname = (char *)"tallix";
    strcpy(path, "/tmp/readertestXXXXXX");
    close(mkstemp(path));
    chain[0] = {&wordrow, ' ', &chain[1]};
    chain[1] = {&wordrow, '\n', &chain[2]};
    chain[2] = {&nlrow, '\n', nullptr};
    fmt.form = chain;
    lf.name = path;
    lf.format = &fmt;
    errfile = open_memstream(&errbuf, &errlen);
    diag_reset();
    print_progversion(fopen("/dev/null", "w"));  // no banner in what is captured
    debug_args = (char *)"C";
    warn_args = (char *)"";
    fields.clear();
  }
  void TearDown() override {
    fclose(errfile);
    errfile = stderr;
    free(errbuf);
    unlink(path);
  }
  void write(const std::string &data) {
    FILE *f = fopen(path, "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
  }
  // Read the whole file as the driver does; returns the records read.
  long readall() {
    long records = 0;
    EXPECT_TRUE(logfile_init(&lf));
    for (;;) {
      record_start = pos;
      int rc = parsenextrecord(&lf, chain);
      if (rc == -1)
        break;
      if (rc == 1)
        records++;
      else
        corrupt_line(&lf, "", pos - record_start);
    }
    fclose((FILE *)lf.file);
    lf.type = LF_NOTOPEN;
    return records;
  }
  std::string err() {
    fflush(errfile);
    return std::string(errbuf, errlen);
  }
};

TEST_F(Reader, LineShapes) {
  struct {
    const char *name;
    std::string data;
    long records, corrupt;
  } cases[] = {
      {"empty file", "", 0, 0},
      {"one byte", "x", 0, 1},
      {"blank leading lines", "\n\r\n\na b\nc d\n", 2, 0},
      {"only blank lines", "\n\n\r\n", 0, 0},
      // Runs of blank lines longer than the block are passed over whole.
      {"blank lines filling blocks first", std::string(70000, '\n') + "a b\nc d\n", 2, 0},
      {"blank lines filling blocks between",
       "a b" + std::string(50000, '\r') + std::string(40000, '\n') + "c d\n", 2, 0},
      {"CRLF and trailing blanks", "a b\r\nc d  \r\n\r\n", 2, 0},
      {"last line without line end", "a b\nc d", 2, 0},
      {"last line cut inside", "a b\nc", 1, 1},
      {"NUL inside a field", std::string("a b\nc\0x d\ne f\n", 14), 2, 1},
      {"missing field", "a\nb c\n", 1, 1},
  };
  for (auto &c : cases) {
    write(c.data);
    fields.clear();
    EXPECT_EQ(readall(), c.records) << c.name;
    EXPECT_EQ(lf.corrupt, (unsigned long long)c.corrupt) << c.name;
  }
}

// Lines of varying length across many blocks come out whole and in order.
TEST_F(Reader, FieldsSurviveShunts) {
  std::string data;
  std::vector<std::string> want;
  srand(7);
  for (int i = 0; i < 20000; i++) {
    std::string a(1 + rand() % 40, 'a' + i % 26), b = std::to_string(i) + std::string(rand() % 90, 'z');
    data += a + " " + b + (i % 3 == 0 ? "\r\n" : "\n");
    want.push_back(a);
    want.push_back(b);
  }
  write(data);
  EXPECT_EQ(readall(), 20000);
  EXPECT_EQ(lf.corrupt, 0u);
  ASSERT_EQ(fields.size(), want.size());
  for (size_t i = 0; i < want.size(); i++)
    ASSERT_EQ(fields[i], want[i]) << "field " << i;
}

// A line longer than the block is one corrupt line, its rest included,
// and reading goes on after it; the printed copy is cut at 500.
TEST_F(Reader, LineLongerThanBlock) {
  write("a b\n" + std::string(40000, 'x') + "\nc d\n");
  EXPECT_EQ(readall(), 2);
  EXPECT_EQ(lf.corrupt, 1u);
  std::string e = err();
  EXPECT_NE(e.find("C: " + std::string(500, 'x') + "\n"), std::string::npos);
  EXPECT_EQ(e.find(std::string(501, 'x')), std::string::npos);
}

TEST_F(Reader, CorruptLineMarkerAndReason) {
  write("a\nb\n");
  ASSERT_TRUE(logfile_init(&lf));
  record_start = pos;
  ASSERT_EQ(parsenextrecord(&lf, chain), 0);
  corrupt_line(&lf, "", 4);
  record_start = pos;
  ASSERT_EQ(parsenextrecord(&lf, chain), 0);
  corrupt_line(&lf, "Corrupt date or time", -1);
  EXPECT_EQ(err(), "C: a\nC:     *\nC: b\nC:   (Corrupt date or time)\n");
  EXPECT_EQ(lf.corrupt, 2u);
  record_start = pos;
  EXPECT_EQ(parsenextrecord(&lf, chain), -1);
  fclose((FILE *)lf.file);
  lf.type = LF_NOTOPEN;
}

// Without debug class C the marker line is not written either.
TEST_F(Reader, MarkerNeedsDebugC) {
  debug_args = (char *)"";
  write("a\n");
  EXPECT_EQ(readall(), 0);
  EXPECT_EQ(lf.corrupt, 1u);
  EXPECT_EQ(err(), "");
}

TEST_F(Reader, NoFormatSkipsTheFile) {
  debug_args = (char *)"F";
  lf.format = nullptr;
  EXPECT_FALSE(logfile_init(&lf));
  EXPECT_EQ(err(), std::string("F: Ignoring logfile ") + path +
                       ", which contains no items being analysed\n");
}
