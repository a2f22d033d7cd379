// End-to-end tests of logfile input: every way of opening a logfile with
// its opening and closing lines, corrupt-line markers, and awkward files.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include "e2e.h"

// A combined-format line with status `code`.
static std::string line(int i, int code = 200) {
  return "10.0.0." + std::to_string(i % 250) + " - - [01/Jan/2003:00:00:" + std::to_string(10 + i % 50) +
         " +0000] \"GET /p" + std::to_string(i) + ".html HTTP/1.0\" " + std::to_string(code) +
         " 1234 \"-\" \"Mozilla/4.0\"\n";
}
static std::string lines(int from, int n) {
  std::string s;
  for (int i = from; i < from + n; i++)
    s += line(i);
  return s;
}

struct Input : E2E {
  RunOpts o;
  void SetUp() override {
    E2E::SetUp();
    o.argv0 = "tallix";
    const char *path = getenv("PATH");
    o.env = {{"PATH", dir + ":" + (path != nullptr ? path : "/usr/bin:/bin")}};  // gzip for UNCOMPRESS
  }
  // Run a shell command in the test directory (to make compressed files).
  void sh(const std::string &cmd) { ASSERT_EQ(std::system(("cd '" + dir + "' && " + cmd).c_str()), 0) << cmd; }
  // The diagnostics about logfiles: opening and closing lines and counts.
  static std::string filelines(const std::string &err) {
    std::istringstream in(err);
    std::string l, out;
    while (std::getline(in, l)) {
      bool f = l.rfind("F: ", 0) == 0 &&
               (l.find("logfile") != std::string::npos || l.find("zip file") != std::string::npos ||
                l.find("uncompress") != std::string::npos);
      bool s = l.rfind("S: ", 0) == 0 && l.find("time") == std::string::npos &&
               l.find("entry") == std::string::npos;
      if (f || s)
        out += l + "\n";
    }
    return out;
  }
  static std::string closing(const std::string &name, int succ, int fail = 0, int corrupt = 0) {
    return "F: Closing logfile " + name + "\nS: Successful requests: " + std::to_string(succ) +
           "\nS: Redirected requests: 0\nS: Failed requests: " + std::to_string(fail) +
           "\nS: Requests returning informational status code: 0\nS: Status code not given: 0\n"
           "S: Unwanted lines: 0\nS: Corrupt lines: " +
           std::to_string(corrupt) + "\n";
  }
};

// Plain, gzip, bzip2, a zip archive of two members, an UNCOMPRESS command
// and standard input, in the order configured; each file is opened in its
// own way and closed with its own counts.
TEST_F(Input, EveryKindOfLogfile) {
  write("plain.log", lines(0, 3) + line(3, 404));
  write("g.log", lines(10, 4));
  write("b.log", lines(20, 5));
  write("m1.log", lines(30, 2));
  write("m2.log", lines(40, 1));
  write("u.log", lines(50, 7));
  sh("gzip -c g.log > g.log.gz && bzip2 -c b.log > b.log.bz2 && zip -q z.zip m1.log m2.log && "
     "gzip -c u.log > u.log.Z");
  write("tallix.cfg",
        "LOGFORMAT COMBINED\nUNCOMPRESS *.Z \"gzip -dc\"\n"
        "LOGFILE plain.log\nLOGFILE g.log.gz,b.log.bz2\nLOGFILE z.zip\nLOGFILE -\nLOGFILE u.log.Z\n");
  o.input = lines(60, 6);
  RunResult r = run({"+VFS"}, o);
  EXPECT_EQ(r.status, 0);
  std::string d = dir + "/";
  EXPECT_EQ(filelines(r.err),
            "F: Opening " + d + "plain.log as logfile\n" + closing(d + "plain.log", 3, 1) +
                "F: Opening " + d + "g.log.gz as gzipped logfile\n" + closing(d + "g.log.gz", 4) +
                "F: Opening " + d + "b.log.bz2 as bzip2'ed logfile\n" + closing(d + "b.log.bz2", 5) +
                "F: Opening " + d + "z.zip as zip file\n" + "F: Opening " + d +
                "z.zip:m1.log as zipped logfile\n" + closing(d + "z.zip:m1.log", 2) + "F: Opening " +
                d + "z.zip:m2.log as zipped logfile\n" + closing(d + "z.zip:m2.log", 1) +
                "F: Closing zip file " + d + "z.zip\n" + "F: Opening stdin as logfile\n" +
                closing("stdin", 6) + "F: Opening " + d + "u.log.Z as logfile\n" +
                "F:   Using gzip -dc to uncompress it\n" + closing(d + "u.log.Z", 7));
}

// An UNCOMPRESS command gets the logfile's name as one argument that is
// a file, whatever the name holds: shell quotes and substitutions stay
// text, and a relative name that starts with "-" is no option.
TEST_F(Input, UncompressNamesReachTheCommandAsFiles) {
  write("u.log", lines(0, 5));
  sh("mkdir -- -c \"q'\\$(touch pwned)\" && gzip -c u.log > -c/x.Z && "
     "gzip -c u.log > \"q'\\$(touch pwned)/a b;\\`touch pwned\\`.Z\"");
  const std::string odd = "q'$(touch pwned)/a b;`touch pwned`.Z";
  for (const std::string &name : {std::string("-c/x.Z"), odd}) {
    RunResult r = run({"-G", "-COUTPUT NONE", "-CCACHEOUTFILE -", "-CUNCOMPRESS *.Z \"gzip -dc\"",
                       "-CLOGFORMAT COMBINED", "+VS", "-CLOGFILE \"" + name + "\""},
                      o);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_NE(r.err.find("S: Successful requests: 5\n"), std::string::npos) << name << "\n" << r.err;
    EXPECT_EQ(r.err.find("Problems uncompressing"), std::string::npos) << name << "\n" << r.err;
  }
  EXPECT_FALSE(exists("pwned"));
}

// A directory named as a configuration or DNS file is a file that cannot
// be opened, not an empty one read in silence.
TEST_F(Input, DirectoriesAreNoTextFiles) {
  sh("mkdir d");
  write("a.log", lines(0, 3));
  std::string d = path("d");
  RunResult r = run({"-G", "-g" + d, "-COUTPUT NONE", "-CCACHEOUTFILE -", "-CDNS READ", "-CDNSFILE " + d,
                     "+VS", "a.log"},
                    o);
  EXPECT_EQ(r.status, 0);
  std::string err = r.err;
  for (size_t at; (at = err.find("\n  ")) != std::string::npos;)
    err.replace(at, 3, " ");
  EXPECT_NE(err.find("\ntallix: Warning F: Failed to open configuration file " + d + ": ignoring it (For help"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("\ntallix: Warning F: Failed to open DNS input file " + d + ": ignoring it\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("S: Successful requests: 3\n"), std::string::npos) << err;
}

// Of a line that no alternative of COMMON fits, the marker stands under
// the furthest column any of them reached (the first here), not where the
// last one stopped.
TEST_F(Input, CorruptLineMarkerAtFurthestReach) {
  std::string bad = "h - - [01/Jan/2003:00:00:00 +0000] \"GET /x HTTP/1.0 200 5";
  write("c.log", "h - - [01/Jan/2003:00:00:00 +0000] \"GET /x HTTP/1.0\" 200 5\n" + bad + "\n");
  write("tallix.cfg", "LOGFORMAT COMMON\nLOGFILE c.log\n");
  RunResult r = run({"+VC"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\nC: " + bad + "\nC: " + std::string(47, ' ') + "*\n"), std::string::npos) << r.err;
}

// Awkward logfiles never stop the run, and their lines are counted as
// records or as corrupt lines.
TEST_F(Input, AwkwardFiles) {
  const std::string longprefix = "1.2.3.4 - - [01/Jan/2003:00:00:10 +0000] \"GET /a.html HTTP/1.0\" 200 5 \"-\" \"";
  std::string nul = line(2);
  nul[nul.find("Mozilla")] = '\0';
  struct Case {
    const char *name;
    std::string content;
    int succ, corrupt;
  } cases[] = {
      {"empty", "", 0, 0},
      {"blank leading lines", "\n\r\n\n" + lines(0, 2), 2, 0},
      {"blank lines longer than the block",
       std::string(40000, '\n') + line(0) + std::string(40000, '\r') + line(1), 2, 0},
      {"last line without line end", lines(0, 3).substr(0, lines(0, 3).size() - 1), 3, 0},
      {"last line cut short", lines(0, 3).substr(0, lines(0, 3).size() - 20), 2, 1},
      {"NUL inside a line", line(1) + nul + line(3), 2, 1},
      // Day 0, year 0 and hour 24, each out of range, as the first date.
      {"impossible first date", "1.2.3.4 - - [00/Jan/0000:24:05:00 +0000] \"GET /a.html HTTP/1.0\" 200 5 \"-\" \"-\"\n" + line(2), 1, 1},
      {"40000-byte line", line(1) + std::string(40000, 'x') + "\n" + line(2), 2, 1},
      {"70000-byte line", line(1) + std::string(70000, 'x') + "\n" + line(2), 2, 1},
      // A request inside a field, where the block ends, is no line of its own.
      {"line end past the block", line(1) + longprefix + std::string(32768 - longprefix.size(), 'x') + line(5) + line(2), 2, 1},
      {"long request across the block end", lines(0, 200) + "h - - [01/Jan/2003:00:00:00 +0000] \"GET /" +
                                                std::string(20000, 'q') + " HTTP/1.0\" 200 5 \"-\" \"-\"\n" +
                                                line(2),
       202, 0},
  };
  for (auto &c : cases) {
    write("t.log", c.content);
    write("tallix.cfg", "LOGFORMAT COMBINED\nLOGFILE t.log\n");
    RunResult r = run({"+VS"}, o);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_NE(r.err.find("S: Successful requests: " + std::to_string(c.succ) + "\n"), std::string::npos)
        << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("S: Corrupt lines: " + std::to_string(c.corrupt) + "\n"), std::string::npos)
        << c.name << "\n" << r.err;
  }
}

// A number field longer than the bytes kept past the refill mark (leading
// zeros, a byte count of forty digits) that reaches the end of the block
// goes on in the next refill: wherever the block ends in it, the line
// reads as it does at the start of a file of its own.
TEST_F(Input, LongNumbersAcrossTheBlockEnd) {
  const std::string req = "1.2.3.4 - - [01/Jan/2003:00:00:10 +0000] \"GET /q.html HTTP/1.0\" 200 ";
  const std::string clf = "(%S %j %u [%d/%M/%Y:%h:%n:%j %j] \"%r\" %c %b";
  const std::string nines(40, '9'), zeros(40, '0');
  struct Case {
    std::string name, format, before, field, after;
  } cases[] = {
      {"%b", clf + " \"%f\" \"%B\")", req, nines, " \"-\" \"x\""},
      {"%b zeros", clf + " \"%f\" \"%B\")", req, zeros + "5", " \"-\" \"x\""},
      {"%b short format", "(%S \"%r\" %c %b \"%B\")", "1.2.3.4 \"GET /q.html HTTP/1.0\" 200 ", nines, " \"x\""},
      {"%t", clf + " %t)", req + "5 ", zeros + "1.5", ""},
      {"%T", clf + " %T)", req + "5 ", zeros + "15", ""},
      {"%D", clf + " %D)", req + "5 ", zeros + "15000", ""},
      {"%U", "(%U %S \"%r\" %c %b)", "", zeros + "1790000000", " 1.2.3.4 \"/q\" 200 5"},
  };
  for (auto &c : cases) {
    std::string rec = c.before + c.field + c.after + "\n";
    size_t at = rec.find("/q") + 2;
    // The field starts 45, 31, 29 and 10 bytes before the end of the first
    // block, after a line like it whose file name fills the rest.
    for (int back : {45, 31, 29, 10}) {
      std::string fill = rec.substr(0, at) + std::string(32768 - back - c.before.size() - rec.size(), 'y') + rec.substr(at);
      write("fill.log", fill);
      write("rec.log", rec);
      write("both.log", fill + rec);
      std::remove(path("one.cache").c_str());
      std::remove(path("two.cache").c_str());
      const std::vector<std::string> common = {"-G", "-CLOGFORMAT " + c.format, "-COUTPUT NONE", "+VS"};
      std::vector<std::string> one = common, two = common;
      one.insert(one.end(), {"-CCACHEOUTFILE one.cache", "both.log"});
      two.insert(two.end(), {"-CCACHEOUTFILE two.cache", "fill.log", "rec.log"});
      RunResult r = run(one, o);
      ASSERT_EQ(r.status, 0) << c.name;
      EXPECT_NE(r.err.find("S: Successful requests: 2\n"), std::string::npos) << c.name << " " << back << "\n" << r.err;
      ASSERT_EQ(run(two, o).status, 0) << c.name;
      std::string a = read("one.cache"), b = read("two.cache");
      EXPECT_NE(a.find("/q"), std::string::npos) << c.name;
      EXPECT_EQ(a.substr(a.find('\n')), b.substr(b.find('\n'))) << c.name << " " << back;
    }
  }
}

// A file is read by what its first bytes say, whatever its name; damaged
// compressed data reads as far as it goes, and says so when the file is
// closed; so does a file that cannot be read at all (a directory).
TEST_F(Input, MagicBytesAndDamage) {
  write("a.log", lines(0, 2000));
  sh("gzip -c a.log > zipped.txt && cp a.log plain.gz && head -c $(( $(stat -c %s zipped.txt) / 2 )) zipped.txt > cut.gz && "
     "printf 'BZh9 not bzip2 at all\\n' > fake.bz2 && printf 'PK\\003\\004 not a zip\\n' > fake.zip && "
     "mkdir adir");
  write("tallix.cfg",
        "LOGFORMAT COMBINED\nLOGFILE zipped.txt,plain.gz,cut.gz,fake.bz2,fake.zip,adir\n");
  RunResult r = run({"+VFS"}, o);
  EXPECT_EQ(r.status, 0);
  std::string d = dir + "/";
  EXPECT_NE(r.err.find("F: Opening " + d + "zipped.txt as gzipped logfile\n" + closing(d + "zipped.txt", 2000)),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("F: Opening " + d + "plain.gz as logfile\n" + closing(d + "plain.gz", 2000)),
            std::string::npos);
  EXPECT_NE(r.err.find("F: Opening " + d + "cut.gz as gzipped logfile\nF: Closing logfile " + d + "cut.gz\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("F: Opening " + d + "fake.bz2 as bzip2'ed logfile\n" + closing(d + "fake.bz2", 0)),
            std::string::npos);
  EXPECT_NE(r.err.find("Warning F: Failed to open logfile " + d + "fake.zip as"), std::string::npos) << r.err;
  std::string err = r.err;
  for (size_t at; (at = err.find("\n  ")) != std::string::npos;)
    err.replace(at, 3, " ");
  for (const char *damaged : {"cut.gz", "fake.bz2"})
    EXPECT_NE(err.find("\ntallix: Warning F: Problems uncompressing logfile " + d + damaged + "\n"),
              std::string::npos)
        << damaged << "\n" << err;
  EXPECT_NE(err.find("F: Closing logfile " + d + "adir\n"), std::string::npos) << err;
  EXPECT_NE(err.find("tallix: Warning F: Failed to read logfile " + d + "adir: ignoring the rest of it\n"),
            std::string::npos)
      << err;
  // The whole files and the one that is no zip say nothing of the kind.
  EXPECT_EQ(err.find("Problems uncompressing logfile " + d + "zipped.txt"), std::string::npos);
  EXPECT_EQ(err.find("Problems uncompressing logfile " + d + "plain.gz"), std::string::npos);
  EXPECT_EQ(err.find("Problems uncompressing logfile " + d + "fake.zip"), std::string::npos);
}

/* A zip member that cannot be read (compressed by a method other than store
** or deflate, encrypted, or with a damaged local header) is skipped with a
** warning naming it, and the walk goes on: the other members are read as
** their plain files are, each closed with its own counts, and the archive is
** closed after them. A directory entry and an empty member read as empty
** files. */
TEST_F(Input, UnreadableZipMembersAreSkipped) {
  write("a.log", lines(0, 3) + line(3, 404) + "not a log line\n");
  write("b.log", lines(20, 4));
  write("c.log", lines(10, 5));
  write("empty.log", "");
  sh("mkdir d");
  std::string d = dir + "/";
  // What each file gives when read plain; a directory entry gives what an
  // empty file gives.
  write("tallix.cfg", "LOGFORMAT COMBINED\nLOGFILE a.log,b.log,c.log,empty.log\n");
  std::string plain = filelines(run({"+VFS"}, o).err);
  auto summary = [&](const std::string &file) {
    std::string closed = "F: Closing logfile " + d + file + "\n";
    size_t at = plain.find(closed);
    if (at == std::string::npos)
      return "(no summary of " + file + ")\n";
    at += closed.size();
    size_t end = at;
    while (plain.compare(end, 3, "S: ") == 0)
      end = plain.find('\n', end) + 1;
    return plain.substr(at, end - at);
  };
  enum How { DEFLATE, BZIP2, LZMA, ENCRYPTED, BADHEADER };
  struct Member {
    const char *file;
    How how;
  };
  struct Case {
    const char *name;
    std::vector<Member> members;
  } cases[] = {
      {"bzip2 in the middle", {{"a.log", DEFLATE}, {"b.log", BZIP2}, {"c.log", DEFLATE}}},
      {"bzip2 first", {{"b.log", BZIP2}, {"a.log", DEFLATE}, {"c.log", DEFLATE}}},
      {"LZMA in the middle", {{"a.log", DEFLATE}, {"b.log", LZMA}, {"c.log", DEFLATE}}},
      {"encrypted in the middle", {{"a.log", DEFLATE}, {"b.log", ENCRYPTED}, {"c.log", DEFLATE}}},
      {"damaged header first", {{"b.log", BADHEADER}, {"a.log", DEFLATE}, {"c.log", DEFLATE}}},
      {"none readable", {{"b.log", BZIP2}, {"a.log", LZMA}}},
      {"directory and empty member",
       {{"a.log", DEFLATE}, {"d", DEFLATE}, {"empty.log", DEFLATE}, {"c.log", DEFLATE}}},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::string z = "z" + std::to_string(n++) + ".zip";
    std::string want = "F: Opening " + d + z + " as zip file\n";
    for (const Member &m : c.members) {
      const char *flags = m.how == BZIP2 ? "-Z bzip2 " : m.how == ENCRYPTED ? "-0 -P secret " : "";
      sh(std::string("zip -q ") + flags + z + " " + m.file);
      std::string member = d + z + ":" + m.file + (std::string(m.file) == "d" ? "/" : "");
      if (m.how == DEFLATE)
        want += "F: Opening " + member + " as zipped logfile\nF: Closing logfile " + member + "\n" +
                summary(std::string(m.file) == "d" ? "empty.log" : m.file);
      else
        want += "tallix: Warning F: Failed to open logfile " + member + ": ignoring it\n";
    }
    want += "F: Closing zip file " + d + z + "\n";
    // A method that minizip does not know, or a local header that does not
    // match the central directory: the member's headers are changed by hand.
    std::string bytes = read(z);
    auto u16 = [&](size_t at) {
      return (size_t)(unsigned char)bytes[at] | (size_t)(unsigned char)bytes[at + 1] << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t eocd = bytes.size() - 22;  // the archive has no comment
    ASSERT_EQ(bytes.compare(eocd, 4, "PK\5\6"), 0) << c.name;
    size_t cd = u32(eocd + 16);
    for (const Member &m : c.members) {
      size_t local = u32(cd + 42);
      if (m.how == LZMA)
        bytes[cd + 10] = bytes[local + 8] = 14;
      else if (m.how == BADHEADER)  // says stored where the directory says deflated
        bytes[local + 8] = 0;
      cd += 46 + u16(cd + 28) + u16(cd + 30) + u16(cd + 32);
    }
    write(z, bytes);
    write("tallix.cfg", "LOGFORMAT COMBINED\nLOGFILE " + z + "\n");
    RunResult r = run({"+VFS"}, o);
    EXPECT_EQ(r.status, 0) << c.name;
    // The diagnostics about the files, warnings joined into one line each.
    std::string err = r.err;
    for (size_t at; (at = err.find("\n  ")) != std::string::npos;)
      err.replace(at, 3, " ");
    std::string help = " (For help on all errors and warnings, see docs/errors.html)";
    if (size_t at = err.find(help); at != std::string::npos)
      err.erase(at, help.size());
    std::istringstream in(err);
    std::string got;
    for (std::string l; std::getline(in, l);)
      got += l.rfind("tallix: Warning F: ", 0) == 0 ? l + "\n" : filelines(l + "\n");
    EXPECT_EQ(got, want) << c.name;
  }
}

// `first` and then `rest` as one gzip member, deflated with a full flush
// between them so that the data of `rest` starts a block on a byte of its
// own; that block's header is then made an invalid block type. The stream
// is damaged in the middle, and all of `first` decompresses before it.
static std::string gzipdamagedafter(const std::string &first, const std::string &rest) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out;
  auto pump = [&](const std::string &in, int flush) {
    z.next_in = (Bytef *)in.data();
    z.avail_in = (uInt)in.size();
    char buf[65536];
    do {
      z.next_out = (Bytef *)buf;
      z.avail_out = sizeof(buf);
      deflate(&z, flush);
      out.append(buf, sizeof(buf) - z.avail_out);
    } while (z.avail_out == 0);
  };
  pump(first, Z_FULL_FLUSH);
  size_t at = out.size();
  pump(rest, Z_FINISH);
  deflateEnd(&z);
  out[at] = (char)(out[at] | 0x06);  // block type 3, which does not exist
  return out;
}

/* Damaged compressed data ends the file's data where the decompressor finds
** the damage, and says so when the file is closed; every line that came out
** before the damage counts, also those decompressed in the same read as the
** damage. Gzip members one after another are read whole, and bytes after
** the last member that start no other are ignored without a word. */
TEST_F(Input, CompressedDataCountsAllThatDecompresses) {
  const int n = 3000;
  write("a.log", lines(0, n));
  sh("gzip -c a.log > a.gz && bzip2 -c a.log > a.bz2 && cat a.gz a.gz > two.gz && "
     "{ cat a.gz; head -c 1000 /dev/zero; } > zeros.gz && { cat a.gz; echo not gzip; } > garbage.gz");
  // One byte changed: of the gzip trailer's CRC (8 bytes from the end), of
  // the bzip2 stream's combined CRC (in its last bytes).
  for (auto [from, to, back] : {std::tuple{"a.gz", "crc.gz", 8}, std::tuple{"a.bz2", "crc.bz2", 3}}) {
    std::string data = read(from);
    ASSERT_GT(data.size(), (size_t)back);
    data[data.size() - back] ^= (char)0xff;
    write(to, data);
  }
  write("mid.gz", gzipdamagedafter(lines(0, n / 2), lines(n / 2, n - n / 2)));
  struct {
    const char *file, *opened;
    int lines;  // the lines before any damage
    bool damaged;
  } cases[] = {
      {"crc.gz", " as gzipped logfile\n", n, true},      {"crc.bz2", " as bzip2'ed logfile\n", n, true},
      {"mid.gz", " as gzipped logfile\n", n / 2, true},  {"two.gz", " as gzipped logfile\n", 2 * n, false},
      {"zeros.gz", " as gzipped logfile\n", n, false},   {"garbage.gz", " as gzipped logfile\n", n, false},
  };
  write("tallix.cfg", "LOGFORMAT COMBINED\nLOGFILE crc.gz,crc.bz2,mid.gz,two.gz,zeros.gz,garbage.gz\n");
  RunResult r = run({"+VFS"}, o);
  EXPECT_EQ(r.status, 0);
  std::string d = dir + "/", err = r.err;
  for (size_t at; (at = err.find("\n  ")) != std::string::npos;)
    err.replace(at, 3, " ");
  for (const auto &c : cases) {
    std::string name = d + c.file;
    EXPECT_NE(err.find("F: Opening " + name + c.opened + closing(name, c.lines)), std::string::npos)
        << c.file << "\n" << err;
    if (c.damaged) {
      EXPECT_NE(err.find("\ntallix: Warning F: Problems uncompressing logfile " + name + "\n"), std::string::npos)
          << c.file << "\n" << err;
    } else {
      EXPECT_EQ(err.find("Warning F: Problems uncompressing logfile " + name), std::string::npos)
          << c.file << "\n" << err;
    }
  }
}

// A logfile that cannot be rewound (a FIFO, as a process substitution
// gives) loses none of the first bytes that were read to tell its kind:
// plain, gzip and bzip2 data through a FIFO count as the file itself.
TEST_F(Input, FifoLogfilesCountAsTheirFiles) {
  write("a.log", lines(0, 40));
  sh("gzip -c a.log > a.gz && bzip2 -c a.log > a.bz2");
  for (const char *file : {"a.log", "a.gz", "a.bz2"}) {
    std::remove(path("file.cache").c_str());
    std::remove(path("fifo.cache").c_str());
    std::remove(path("ff").c_str());
    ASSERT_EQ(run({"-G", "-COUTPUT NONE", "-CCACHEOUTFILE file.cache", file}, o).status, 0) << file;
    mkfifo("ff");
    // The writer holds none of the test's output open: should the run not
    // open the FIFO, the blocked writer cannot hold up the test runner.
    sh(std::string("(cat ") + file + " > ff 2>/dev/null </dev/null &)");
    RunResult r = run({"-G", "-COUTPUT NONE", "-CCACHEOUTFILE fifo.cache", "+VF", path("ff")}, o);
    ASSERT_EQ(r.status, 0) << file;
    EXPECT_EQ(r.err.find("Problems uncompressing"), std::string::npos) << file << "\n" << r.err;
    std::string a = read("file.cache"), b = read("fifo.cache");
    EXPECT_NE(a.find("10.0.0.0"), std::string::npos) << file;
    EXPECT_EQ(a.substr(a.find('\n')), b.substr(b.find('\n'))) << file;
  }
}

// Standard input named twice is read once.
TEST_F(Input, StdinTwice) {
  write("tallix.cfg", "LOGFORMAT COMBINED\n");
  o.input = lines(0, 4);
  RunResult r = run({"+VF", "-", "stdin"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("stdin already used; cannot use it as logfile"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("F: Opening stdin as logfile"), r.err.rfind("F: Opening stdin as logfile"));
}

// A file that a wildcard finds is read as that file even when its name is
// one that stands for standard input; standard input is left alone.
TEST_F(Input, WildcardFindsFilesNamedLikeStdin) {
  write("tallix.cfg", "LOGFORMAT COMBINED\n");
  write("STDIN", lines(0, 3));
  write("-", lines(3, 2));
  o.input = lines(10, 7);
  for (auto [pattern, shown, succ] : {std::tuple{"S*", "./STDIN", 3}, std::tuple{"?", "./-", 2}}) {
    RunResult r = run({"+VFS", pattern}, o);
    EXPECT_EQ(r.status, 0) << pattern;
    EXPECT_NE(r.err.find("F: Opening " + std::string(shown) + " as logfile\n"), std::string::npos) << pattern << "\n" << r.err;
    EXPECT_NE(r.err.find("S: Successful requests: " + std::to_string(succ) + "\n"), std::string::npos) << pattern << "\n" << r.err;
    EXPECT_EQ(r.err.find("Opening stdin"), std::string::npos) << pattern << "\n" << r.err;
  }
}

/* A line is counted only once the next one has been read (its lookups are
** started meanwhile). A line found corrupt while it is counted is still
** reported in its place among the lines that no format fits, with its own
** text, also when the block has been refilled under it; a line too long
** to be held back is counted at once, in its place too; and the progress
** line after a line comes after its report. */
TEST_F(Input, CorruptLinesReportedInLineOrder) {
  std::string log, want;
  std::vector<int> bad;  // the corrupt lines' numbers, from 1
  int succ = 0, corrupt = 0;
  for (int i = 0; i < 3000; i++) {
    std::string l;
    bool baddate = (i < 1200 && i % 2 == 0) || i % 41 == 7;
    if (i % 97 == 5 || i % 97 == 8) {  // longer than a line that may be held
      l = "10.2.0.1 - - [01/Jan/2003:00:00:00 +0000] \"GET /long" + std::to_string(i) +
          " HTTP/1.0\" 200 5 \"http://x/" + std::string(5000, 'r') + "\" \"-\"";
      succ++;
    } else if (i % 97 == 6 || baddate) {  // 31 February: corrupt when counted
      l = "10.1.1." + std::to_string(i % 200) + " - - [31/Feb/2003:00:00:10 +0000] \"GET /bad" +
          std::to_string(i) + " HTTP/1.0\" 200 7 \"-\" \"-\"";
      want += "C: " + l + "\nC:   (Corrupt date or time)\n";
      corrupt++;
      bad.push_back(i + 1);
    } else if (i % 53 == 11 || i % 97 == 7) {  // no format fits
      l = "garbage line " + std::to_string(i);
      want += "C: " + l + "\n";
      corrupt++;
      bad.push_back(i + 1);
    } else {
      l = line(i);
      l.pop_back();
      succ++;
    }
    log += l + "\n";
  }
  write("t.log", log);
  write("tallix.cfg", "LOGFORMAT COMBINED\nLOGFILE t.log\nPROGRESSFREQ 7\n");
  RunResult r = run({"+VCS"}, o);
  EXPECT_EQ(r.status, 0);
  // The reports, less the marker lines under the lines no format fits;
  // before the progress line "N lines read", the reports of lines 1 to N.
  std::istringstream in(r.err);
  std::string l, got;
  size_t reported = 0, progress = 0;
  while (std::getline(in, l)) {
    if (l.rfind("C: ", 0) == 0 && l.find_first_not_of(" *", 3) != std::string::npos) {
      got += l + "\n";
      if (l.find("(Corrupt date or time)") == std::string::npos)
        reported++;
    }
    size_t at = l.find("] ");
    if (l.rfind("tallix: [", 0) == 0 && at != std::string::npos && l.find(" lines read") != std::string::npos) {
      int n = std::stoi(l.substr(at + 2));
      size_t before = (size_t)(std::lower_bound(bad.begin(), bad.end(), n + 1) - bad.begin());
      EXPECT_EQ(reported, before) << l;
      progress++;
    }
  }
  EXPECT_EQ(progress, 3000u / 7);
  EXPECT_EQ(got, want);
  EXPECT_NE(r.err.find("S: Successful requests: " + std::to_string(succ) + "\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("S: Corrupt lines: " + std::to_string(corrupt) + "\n"), std::string::npos) << r.err;
}

/* Lines of two formats in turn, the second with a virtual host and a
** query that the first has not: each line is counted with its own values,
** exactly as when each format's lines come in a logfile of their own. */
TEST_F(Input, AlternatingFormatsCountTheirOwnValues) {
  std::string both, first, second;
  for (int i = 0; i < 400; i++) {
    std::string a = "10.0.3." + std::to_string(i % 7) + " - u" + std::to_string(i % 3) +
                    " [01/Jan/2003:00:0" + std::to_string(i % 10) + ":00 +0000] \"GET /a" +
                    std::to_string(i % 13) + ".html HTTP/1.0\" " + (i % 5 == 0 ? "404" : "200") +
                    " " + std::to_string(100 + i) + " \"http://r" + std::to_string(i % 4) +
                    "/\" \"Agent" + std::to_string(i % 6) + "\"\n";
    std::string b = "2003-01-02 0" + std::to_string(i % 10) + ":30 v" + std::to_string(i % 2) +
                    ".example 10.9.9." + std::to_string(i % 11) + " /b" + std::to_string(i % 5) +
                    ".cgi id=" + std::to_string(i % 3) + " " + (i % 7 == 0 ? "301" : "200") + " " +
                    std::to_string(7 * i) + "\n";
    both += a + b;
    first += a;
    second += b;
  }
  const std::string formats = "LOGFORMAT COMBINED\nLOGFORMAT (%Y-%m-%d %h:%n %v %S %r %q %c %b)\n";
  write("both.log", both);
  write("first.log", first);
  write("second.log", second);
  write("one.cfg", formats + "LOGFILE both.log\nCACHEOUTFILE one.cache\nOUTPUT NONE\n");
  write("two.cfg", formats + "LOGFILE first.log\nLOGFILE second.log\nCACHEOUTFILE two.cache\nOUTPUT NONE\n");
  ASSERT_EQ(run({"-G", "+gone.cfg"}, o).status, 0);
  ASSERT_EQ(run({"-G", "+gtwo.cfg"}, o).status, 0);
  std::string one = read("one.cache");
  EXPECT_NE(one.find("/b3.cgi?id=1"), std::string::npos);
  EXPECT_NE(one.find("v1.example"), std::string::npos);
  EXPECT_EQ(one, read("two.cache"));
}
