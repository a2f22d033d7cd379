// Unit tests of the diagnostics writer, memory pools and text helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/driver.h"

TEST(Pool, ZeroSizeAndBlockOverflow) {
  Memman m;
  initmm(&m, 8);
  char *a = (char *)submalloc(&m, 10);
  EXPECT_EQ(m.next_pos, a + 16);
  char *z = (char *)submalloc(&m, 0);
  EXPECT_EQ(z, a + 16);
  EXPECT_EQ(m.next_pos, a + 16);
  char *big = (char *)submalloc(&m, BLOCKSIZE - 8);  // does not fit the rest
  EXPECT_NE(m.first_block, m.last_block);
  EXPECT_EQ(big, m.last_block->mem);
  freemm(&m);
}

TEST(Text, Delimit) {
  struct { const char *in, *out; } cases[] = {
      {"plain", "plain"}, {"two words", "\"two words\""}, {"a#b", "\"a#b\""},
      {"\"q) x", "'\"q) x'"}, {"\"q x", "(\"q x)"}, {"(x", "\"(x\""},
  };
  for (auto &c : cases)
    EXPECT_STREQ(delimit((char *)c.in), c.out) << c.in;
}

TEST(Text, Numbers) {
  EXPECT_EQ(atoi255("255"), 255);
  EXPECT_EQ(atoi255("256"), -1);
  EXPECT_EQ(atoi255(""), -1);
  EXPECT_EQ(atoi255("12a"), -1);
  EXPECT_EQ(findbmult(0, 1023), 0u);
  EXPECT_EQ(findbmult(0, 1024), 1u);
  EXPECT_EQ(findbmult(0, 1023487), 1u);
  EXPECT_EQ(findbmult(0, 1023488), 2u);
  EXPECT_EQ(findbmult(2, 1000000), 1u);
  EXPECT_EQ(log10i(9), 0u);
  EXPECT_EQ(log10i(12345), 4u);
  EXPECT_EQ(chrdistn("a//b/", '/'), 2);
  EXPECT_EQ(chrn("a//b/", '/'), 3);
}

TEST(Text, Buildfilename) {
  commandpath = (char *)"/usr/local/bin/tallix";
  EXPECT_STREQ(buildfilename(nullptr, "", "access.log"), "/usr/local/bin/access.log");
  EXPECT_STREQ(buildfilename(nullptr, "lang", "uk.lng"), "/usr/local/bin/lang/uk.lng");
  EXPECT_STREQ(buildfilename(nullptr, "", "/var/x.log"), "/var/x.log");
  EXPECT_STREQ(buildfilename("/etc/tallix/a.cfg", "", "b.cfg"), "/etc/tallix/b.cfg");
}

// Capture what the wrapping writer produces for a prefix and a message.
static std::string wrapped(int width, const char *prefix, const char *msg) {
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  diag_reset();
  mprintf(f, width, "%s", prefix);
  mprintf(f, width, "%s", msg);
  mprintf(f, 0, "");
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(Diag, Wrapping) {
  EXPECT_EQ(wrapped(20, "x: Warning C: ", "aaaa bbbb cccc"), "x: Warning C: aaaa\n  bbbb cccc\n");
  EXPECT_EQ(wrapped(5, "", "abcdefghijkl"), "abcdefghijkl\n");
  EXPECT_EQ(wrapped(-1, "p: ", "one two three four five six seven"),
            "p: one two three four five six seven\n");
  EXPECT_EQ(wrapped(78, "p: ", "Bad:\nKEY arg"), "p: Bad:\n  KEY arg\n");
  std::string longmsg(2000, 'y');
  EXPECT_EQ(wrapped(-1, "", longmsg.c_str()).size(), 510u + 1u);  // cut, never overrun
}
