// Unit tests of the configuration line syntax, the line reader, the file
// reader (nesting, limits, warnings) and the small-text-file functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "config/config.h"

namespace {

// Diagnostics go to a memory stream for the length of one test.
struct Capture {
  char *buf = nullptr;
  size_t len = 0;
  FILE *saved;
  // Output is redirected on construction and restored by the destructor, so two of these must nest
  // if they overlap. errwidth, commandname, warn_args and debug_args are set for the test but not
  // put back.
  Capture() {
    saved = errfile;
    errfile = open_memstream(&buf, &len);
    diag_reset();
    errwidth = -1;  // no wrapping: exact lines
    commandname = (char *)"tallix";
    warn_args = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    debug_args = xstrdup("");
    // The block is allocated once and stays allocated for later tests, which is why the destructor
    // leaves it alone.
    if (block_start == nullptr)
      block_start = (char *)xmalloc(BLOCKSIZE + 1);
  }
  std::string text() {
    // A memory stream updates buf and len only when it is flushed or closed, so reading them
    // without this flush could miss recent output.
    fflush(errfile);
    return std::string(buf, len);
  }
  // Everything after the banner line, without the help trailer.
  std::string messages() {
    std::string s = text();
    size_t nl = s.find('\n');
    // With no line end there was no banner, and the result is empty; a test that expects silence
    // can therefore compare with "".
    s = nl == std::string::npos ? "" : s.substr(nl + 1);
    const std::string trailer = "  (For help on all errors and warnings, see docs/errors.html)\n";
    size_t t = s.find(trailer);
    if (t != std::string::npos)
      s.erase(t, trailer.size());
    return s;
  }
  ~Capture() {
    // Closing comes before freeing because the stream still writes to buf until then; the buffer
    // of open_memstream belongs to the caller, hence the free.
    fclose(errfile);
    free(buf);
    errfile = saved;
  }
};

// A temporary file with the given contents, removed afterwards.
struct TempFile {
  std::string name;
  explicit TempFile(const std::string &contents) {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array, and
    // name is copied from it only after the call.
    char tmpl[] = "/tmp/tallix_conf_XXXXXX";
    int fd = mkstemp(tmpl);
    name = tmpl;
    FILE *f = fdopen(fd, "w");
    fwrite(contents.data(), 1, contents.size(), f);
    // This flushes the contents and also closes fd, so the code under test finds the complete file
    // when it opens it by name.
    fclose(f);
  }
  ~TempFile() { unlink(name.c_str()); }
};

}  // namespace

// The result is -1 for a blank or comment line, otherwise the number of arguments, with 3 for more
// than two while the first two are still delivered. A closing delimiter ends an argument even with
// no space after it: in (a(b) c the first ) closes, giving "a(b" and "c". An unquoted # starts a
// comment inside a word too, so my#host gives "my".
TEST(ConfLine, Syntax) {
  struct {
    const char *line;
    int rc;
    const char *cmd, *arg1, *arg2;
  } cases[] = {
      {"", -1, nullptr, nullptr, nullptr},
      {"   \t ", -1, nullptr, nullptr, nullptr},
      {"  # comment", -1, nullptr, nullptr, nullptr},
      {"GENERAL", 0, "GENERAL", nullptr, nullptr},
      {"GENERAL#x", 0, "GENERAL", nullptr, nullptr},
      {"GENERAL   # x y", 0, "GENERAL", nullptr, nullptr},
      {"HOSTNAME  myhost", 1, "HOSTNAME", "myhost", nullptr},
      {"HOSTNAME my#host", 1, "HOSTNAME", "my", nullptr},
      {"HOSTNAME \"my host # 1\"", 1, "HOSTNAME", "my host # 1", nullptr},
      {"HOSTNAME 'it \"is\"'  # c", 1, "HOSTNAME", "it \"is\"", nullptr},
      {"HOSTNAME (a 'b' \"c\")", 1, "HOSTNAME", "a 'b' \"c\"", nullptr},
      {"HOSTNAME \"unterminated # here", 1, "HOSTNAME", "unterminated # here", nullptr},
      {"HOSTNAME (a(b) c", 2, "HOSTNAME", "a(b", "c"},
      {"HOSTNAME \"ab\"cd", 2, "HOSTNAME", "ab", "cd"},
      {"HOSTNAME \"ab\"\"cd\"", 2, "HOSTNAME", "ab", "cd"},
      {"HOSTNAME \"ab\"#cd", 1, "HOSTNAME", "ab", nullptr},
      {"HOSTNAME \"\"", 1, "HOSTNAME", "", nullptr},
      {"SEARCHENGINE *x.com/* q,as_q", 2, "SEARCHENGINE", "*x.com/*", "q,as_q"},
      {"SEARCHENGINE a b   ", 2, "SEARCHENGINE", "a", "b"},
      {"SEARCHENGINE a b #c d", 2, "SEARCHENGINE", "a", "b"},
      {"SEARCHENGINE a 'b c", 2, "SEARCHENGINE", "a", "b c"},
      {"SEARCHENGINE a b c", 3, "SEARCHENGINE", "a", "b"},
      {"SEARCHENGINE a \"b\"c", 3, "SEARCHENGINE", "a", "b"},
      {"\tX\ta\tb", 2, "X", "a", "b"},
  };
  for (auto &c : cases) {
    char buf[300];
    // The parser takes a non-const line, so it gets a copy and not the literal. The array must
    // hold the longest case.
    strcpy(buf, c.line);
    // The junk values prove that absent arguments are set to null: a pointer left untouched would
    // fail the null checks below.
    char *cmd = (char *)"junk", *a1 = (char *)"junk", *a2 = (char *)"junk";
    int rc = parseconfline(buf, &cmd, &a1, &a2);
    EXPECT_EQ(rc, c.rc) << c.line;
    if (rc < 0)
      continue;
    EXPECT_STREQ(cmd, c.cmd) << c.line;
    if (c.arg1 == nullptr)
      EXPECT_EQ(a1, nullptr) << c.line;
    else
      EXPECT_STREQ(a1, c.arg1) << c.line;
    if (c.arg2 == nullptr)
      EXPECT_EQ(a2, nullptr) << c.line;
    else
      EXPECT_STREQ(a2, c.arg2) << c.line;
  }
}

// The commands nextconfline returns for a file, as "rc:cmd|arg1|arg2;".
static std::string commands(const std::string &contents) {
  // The stream reads straight from contents, which must outlive it. The tests that call this
  // construct a Capture first, which makes sure the block exists.
  FILE *f = fmemopen((void *)contents.data(), contents.size(), "r");
  std::string out;
  char *cmd, *a1, *a2;
  int rc;
  while ((rc = nextconfline(f, &cmd, &a1, &a2)) != -1) {
    out += std::to_string(rc) + ":" + cmd;
    if (a1 != nullptr)
      out += std::string("|") + a1;
    if (a2 != nullptr)
      out += std::string("|") + a2;
    out += ";";
  }
  fclose(f);
  return out;
}

TEST(ConfLine, JoinsAndBlankLines) {
  Capture cap;
  EXPECT_EQ(commands("\n\r\n  # only a comment\nA 1\r\nB 2\n"), "1:A|1;1:B|2;");
  // A backslash at the line end joins the next line with nothing put between them, so ab and cd
  // become one argument; empty lines inside a join are skipped.
  EXPECT_EQ(commands("HOSTNAME ab\\\ncd\n"), "1:HOSTNAME|abcd;");
  EXPECT_EQ(commands("HOSTNAME ab\\\n\n\r\ncd ef\n"), "2:HOSTNAME|abcd|ef;");
  EXPECT_EQ(commands("A \\\nB\\\nC\n"), "1:A|BC;");
  EXPECT_EQ(commands("A 1\nB \\\n"), "1:A|1;");  // file ends inside a join
  EXPECT_EQ(commands("A 1\nB 2"), "1:A|1;1:B|2;");  // no final line end
  // The whole text is compared, not just messages(), so even a lone banner would fail.
  EXPECT_EQ(cap.text(), "");
}

TEST(ConfLine, LongLines) {
  Capture cap;
  std::string ok = "HOSTNAME " + std::string(254 - 9, 'h');
  std::string bad = "HOSTNAME " + std::string(255 - 9, 'g');
  ASSERT_EQ(ok.size(), 254u);
  EXPECT_EQ(commands(ok + "\n" + bad + "\nNEXT\n"), "1:HOSTNAME|" + std::string(245, 'h') + ";0:NEXT;");
  EXPECT_EQ(cap.messages(), "tallix: Warning C: Ignoring long configuration line starting\n  " +
                                bad.substr(0, 70) + "\n");
  // A line that reaches 255 bytes only by joining is long too.
  std::string half(130, 'j');
  // Each physical line is well under the limit, but joined they make 2 + 130 + 130 = 262 bytes.
  EXPECT_EQ(commands("X " + half + "\\\n" + half + "\nY\n"), "0:Y;");
}

TEST(ConfLine, LineLongerThanBlock) {
  Capture cap;
  // The tail of a line longer than the block is not read as a command.
  std::string huge = "X " + std::string(BLOCKSIZE + 10, 'a') + " EVIL arg\nGOOD 1\n";
  EXPECT_EQ(commands(huge), "1:GOOD|1;");
  // The warning quotes the first 70 bytes of the line: "X " and 68 letters.
  EXPECT_EQ(cap.messages(), "tallix: Warning C: Ignoring long configuration line starting\n  X " +
                                std::string(68, 'a') + "\n");
}

TEST(ConfLine, JoinLongerThanBlock) {
  // Joined lines that fill the block are one command however many lines
  // follow: none of the lines joined after the block filled is a command.
  std::string piece = std::string(1000, 'a') + "\\\n";
  std::string joined = "X ";
  // Each piece ends in a backslash and a line end, so the join is still open when the tail is
  // appended.
  while (joined.size() < BLOCKSIZE)  // the block fills inside the last piece
    joined += piece;
  struct {
    std::string tail, commands;
  } cases[] = {
      {"EVIL 1\\\n\nEVIL 2\nGOOD 1\n", "1:GOOD|1;"},
      {"EVIL 1\\\n", ""},  // the file ends inside the join: the command is lost
  };
  for (auto &c : cases) {
    Capture cap;
    EXPECT_EQ(commands(joined + c.tail), c.commands) << c.tail;
    std::string warning = "tallix: Warning C: Ignoring long configuration line starting\n  X " +
                          std::string(68, 'a') + "\n";
    // The warning is expected only when the join is completed; when the file ends inside it, the
    // command vanishes silently.
    EXPECT_EQ(cap.messages(), c.commands.empty() ? "" : warning) << c.tail;
  }
}

// getnextline returns 1 for a line read, 0 when the block filled first and -1 at the end of the
// file. Leading line ends are skipped.
TEST(TextFile, Getnextline) {
  if (block_start == nullptr)
    block_start = (char *)xmalloc(BLOCKSIZE + 1);
  std::string s = "\n\rabc\r\ndef";
  FILE *f = fmemopen((void *)s.data(), s.size(), "r");
  EXPECT_EQ(getnextline(f, block_start, 0), 1);
  EXPECT_STREQ(block_start, "abc");
  // The last argument is the number of bytes already in the block, so this appends "def" after
  // "abc".
  EXPECT_EQ(getnextline(f, block_start + 3, 3), 1);
  EXPECT_STREQ(block_start, "abcdef");
  EXPECT_EQ(getnextline(f, block_start, 0), -1);
  fclose(f);
  // A 0xFF byte is data, also as the last byte of the file.
  std::string ff = "a\xff\n\xff";
  f = fmemopen((void *)ff.data(), ff.size(), "r");
  EXPECT_EQ(getnextline(f, block_start, 0), 1);
  EXPECT_STREQ(block_start, "a\xff");
  EXPECT_EQ(getnextline(f, block_start, 0), 1);
  EXPECT_STREQ(block_start, "\xff");
  EXPECT_EQ(getnextline(f, block_start, 0), -1);
  fclose(f);
  // A line that fills the block stops at its last byte; the rest stays.
  std::string big(BLOCKSIZE + 5, 'z');
  f = fmemopen((void *)big.data(), big.size(), "r");
  EXPECT_EQ(getnextline(f, block_start, 0), 0);
  EXPECT_EQ(strlen(block_start), (size_t)BLOCKSIZE - 1);
  // The first call took BLOCKSIZE - 1 of the BLOCKSIZE + 5 bytes, which leaves six.
  EXPECT_EQ(getnextline(f, block_start, 0), 1);
  EXPECT_STREQ(block_start, "zzzzzz");
  fclose(f);
}

TEST(TextFile, OpenClose) {
  Capture cap;
  // This turns on the "F:" lines for opening and closing; the failure warnings come from
  // warn_args.
  debug_args = xstrdup("F");
  FILE *f = my_fopen("/nonexistent/x.cfg", "language file");
  EXPECT_EQ(f, nullptr);
  // The flag is global, so it is cleared first. The first open then claims stdin, and "-", another
  // name for it, is refused.
  stdin_used = false;
  FILE *s = my_fopen("STDIN", "configuration file");
  EXPECT_EQ(s, stdin);
  EXPECT_EQ(my_fopen("-", "domains file"), nullptr);
  my_fclose(s, "STDIN", "configuration file");
  EXPECT_EQ(cap.messages(),
            "tallix: Warning F: Failed to open language file /nonexistent/x.cfg: ignoring it\n"
            "F: Opening stdin as configuration file\n"
            "tallix: Warning F: stdin already used; cannot use it as domains file\n"
            "F: Closing configuration file stdin\n");
}

TEST(ConfFile, UnknownCommandsShowArgumentsAsWritten) {
  Capture cap;
  static Options op;
  TempFile t("nosuchcmd \"a b # c\"\nNOSUCHCMD two words here\nnosuch x#y\n");
  char *name = xstrdup(t.name.c_str());
  // Unknown commands only cause warnings, so the file still counts as read. Names are shown in
  // upper case, quotes are kept, and at most two arguments appear: "here" is dropped.
  EXPECT_EQ(config(name, &op, true), 0);
  EXPECT_EQ(cap.messages(),
            "tallix: Warning C: Unknown configuration command: ignoring it:\n"
            "  NOSUCHCMD \"a b # c\"\n"
            "tallix: Warning C: Unknown configuration command: ignoring it:\n"
            "  NOSUCHCMD two words\n"
            "tallix: Warning C: Unknown configuration command: ignoring it:\n"
            "  NOSUCH x\n");
  // A null list must end the test here, since the walk below dereferences it.
  ASSERT_NE(op.conffilelist, nullptr);
  Strlist *last = op.conffilelist;
  while (last->next != nullptr)
    last = last->next;
  EXPECT_EQ(std::string(last->name), t.name);
}

TEST(ConfFile, MissingFile) {
  Capture cap;
  static Options op;
  char name[] = "/nonexistent/dir/tallix.cfg";
  EXPECT_EQ(config(name, &op, false), -1);
  // A file that could not be opened is not recorded in the list.
  EXPECT_EQ(op.conffilelist, nullptr);
  EXPECT_EQ(cap.messages(),
            "tallix: Warning F: Failed to open configuration file /nonexistent/dir/tallix.cfg: ignoring it\n");
}

TEST(ConfFile, RelativeNameIsBesideTheProgram) {
  Capture cap;
  static Options op;
  TempFile t("");
  std::string dir = t.name.substr(0, t.name.rfind('/') + 1);
  std::string base = t.name.substr(dir.size());
  // Only the directory part matters; no program needs to exist at this path.
  commandpath = xstrdup((dir + "tallix").c_str());
  char *name = xstrdup(base.c_str());
  EXPECT_EQ(config(name, &op, false), 0);
  ASSERT_NE(op.conffilelist, nullptr);
  // The list holds the resolved name, not the bare one passed in.
  EXPECT_EQ(std::string(op.conffilelist->name), t.name);
  // This expects no file of that name in the working directory, so the tests must not be run from
  // the temporary directory.
  EXPECT_EQ(config(name, &op, true), -1);  // literal: looked for in the working directory
  EXPECT_EQ(cap.messages(),
            "tallix: Warning F: Failed to open configuration file " + base + ": ignoring it\n");
}
