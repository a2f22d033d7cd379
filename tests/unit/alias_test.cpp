// Unit tests of alias rules, their replacement pieces, the cleaning of each item kind and the allocation of changed names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/hashint.h"
#include "config/config.h"
#include "warncapture.h"

namespace {

// Cleaning works in the global workspace buffer, so each helper or test that calls do_alias
// directly runs this first. The buffer is made once and then shared; later calls find the pointer
// set and do nothing.
void needworkspace() {
  if (workspace == nullptr)
    workspace = (char *)xmalloc(BLOCKSIZE);
}

// Puts one FILEALIAS rule at the front of the list and returns the new head, so nested calls give
// the outermost rule first. A refused rule leaves the list as it was, which is null by default.
// The texts are copied because configalias takes writable strings.
Alias *rule(const char *from, const char *to, Alias *list = nullptr) {
  std::string a = from, b = to;
  configalias(&list, (char *)"FILEALIAS", a.data(), b.data(), 2);
  return list;
}

// The name as do_alias leaves it: the new name, the old one, or "REJECT".
std::string alias(const char *name, int kind, Alias *rules = nullptr,
                  const char *dirsuffix = nullptr, int usercase = 0, int searchconv = 0,
                  bool keepcase = false) {
  needworkspace();
  Memman pool;
  initmm(&pool, 8);
  int r = do_alias(name, &pool, rules, dirsuffix, dirsuffix ? strlen(dirsuffix) : 0, usercase,
                   searchconv, keepcase, kind);
  // A result of 1 means a new name at pool.curr_pos, -1 a rejected name, and 0 that the caller's
  // own name stands. The text is copied here because the pool is freed before the return.
  std::string s = r == -1 ? "REJECT" : r == 1 ? std::string(pool.curr_pos) : std::string(name);
  // A result of 1 must mean a real change: returning it with an identical name would waste pool
  // space, so that counts as a failure too.
  if (r == 1) {
    EXPECT_STRNE(pool.curr_pos, name);
  }
  freemm(&pool);
  return s;
}

// Prints the replacement as [text|index] pairs. Each piece is literal text followed by the group
// to insert after it; the closing piece has index -1 and holds whatever text is left.
std::string pieces(const Aliaspiece *p) {
  std::string s;
  for (; p != nullptr; p = p->next)
    s += "[" + std::string(p->text) + "|" + std::to_string(p->index) + "]";
  return s;
}

}  // namespace

TEST(Alias, Pieces) {
  // The index is an offset into start and end pairs. Wildcards count from the first star, so $2
  // gives 2 * (2 - 1) = 2; for a regular expression pair 0 is the whole match, so $2 gives 4 and
  // $9 gives 18. The count is the highest group number used, not how many are used. A doubled $ is
  // a literal one, a $ before anything else stays, and PLAIN: switches substitution off.
  struct { const char *to; bool regex; int count; const char *pieces; } cases[] = {
      {"/new/*", false, 1, "[/new/|0][|-1]"},
      {"$2-$1", false, 2, "[|2][-|0][|-1]"},
      {"$2-$1", true, 2, "[|4][-|2][|-1]"},
      {"cost $$5 $9", true, 9, "[cost $5 |18][|-1]"},
      {"a$b$", false, 0, "[a$b$|-1]"},
      {"PLAIN:*$1", false, 0, "[*$1|-1]"},
      {"plain:x", true, 0, "[x|-1]"},
      {"*", true, 1, "[|2][|-1]"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(aliastocount(c.to), c.count) << c.to;
    EXPECT_EQ(pieces(configaliasto(c.to, c.regex)), c.pieces) << c.to;
  }
}

TEST(Alias, Configuring) {
  // A star on the right stands for $1, which is ambiguous once the left has two groups, so it is
  // refused unless PLAIN: makes it literal. The highest $ number may not exceed the groups on the
  // left. A null reason means that no warning may appear.
  struct { const char *from, *to; bool added; const char *why; } cases[] = {
      {"/a/*", "/b/$1", true, nullptr},
      {"/*/**/*", "$1$2", true, nullptr},
      {"/*/x/*", "/y/*", false, "  (Can't have * on RHS with two *'s on LHS: use $1, $2 etc.)"},
      {"/*/x/*", "PLAIN:/y/*", true, nullptr},
      {"/a/*", "$2", false, "  (More substitutions on RHS than *'s on LHS)"},
      {"REGEXP:^/(a)", "$2", false, "  (More substitutions on RHS than ('s on LHS)"},
      {"REGEXP:(a)(b)", "*", false, "  (Can't have * on RHS with two ('s on LHS: use $1, $2 etc.)"},
      {"REGEXP:(a", "x", false, "  (missing closing parenthesis in regular expression)"},
  };
  for (auto &c : cases) {
    // A fresh capture for each case, so that the exact comparison below sees only this rule's
    // messages.
    Warncapture w;
    Alias *l = rule(c.from, c.to);
    EXPECT_EQ(l != nullptr, c.added) << c.from;
    if (c.why != nullptr) {
      EXPECT_EQ(w.text(), std::string("tallix: Warning C: Bad argument in configuration command: "
                                      "ignoring it:\n  FILEALIAS ") +
                              c.from + " " + c.to + "\ntallix: ...cont..: " + c.why +
                              "\n  (For help on all errors and warnings, see docs/errors.html)\n");
    } else {
      EXPECT_EQ(w.text(), "");
    }
  }
  Warncapture w;
  Alias *l = rule("a", "b");
  // The single argument NONE, in any mix of case, empties the list that the line above filled.
  configalias(&l, (char *)"FILEALIAS", (char *)"NoNe", nullptr, 1);
  EXPECT_EQ(l, nullptr);
  configalias(&l, (char *)"FILEALIAS", (char *)"a", nullptr, 1);
  // The last argument is the number of arguments given. With three the surplus is warned about but
  // the rule is still added; with one, as in the call above, there is no replacement to use.
  configalias(&l, (char *)"FILEALIAS", (char *)"a", (char *)"b", 3);
  EXPECT_NE(l, nullptr);
  EXPECT_EQ(w.text().find("Not enough arguments for configuration command: ignoring it:\n"
                          "  FILEALIAS a\n"), w.text().find("Not enough"));
  EXPECT_NE(w.text().find("Too many arguments for configuration command: ignoring end of line "
                          "starting:\n  FILEALIAS a b\n"), std::string::npos) << w.text();
}

TEST(Alias, Rewriting) {
  struct { Alias *rules; const char *name, *out; } cases[] = {
      {rule("/old/*", "/new/$1"), "/old/a/b.html", "/new/a/b.html"},
      {rule("/old/*", "/new/*"), "/old/x", "/new/x"},
      {rule("/*/*.html", "/$2/$1"), "/a/b.html", "/b/a"},
      {rule("REGEXPI:^/PICS/(.*)", "/img/$1"), "/Pics/Cat.JPG", "/img/Cat.JPG"},
      {rule("REGEXP:^/PICS/(.*)", "/img/$1"), "/Pics/Cat.JPG", "/Pics/Cat.JPG"},
      {rule("REGEXP:b(x)?", "[$1]"), "/abc", "[]"},  // an unset group gives nothing
      {rule("REGEXP:.", "PLAIN:$1 *"), "/a", "$1 *"},
      {rule("/a", "$$"), "/a", "$"},
      // first matching rule wins once the list is in command order
      {rule("/a*", "/second", rule("/ab", "/first")), "/ab", "/second"},
      {rule("/zz", "/none"), "/ab", "/ab"},
  };
  for (auto &c : cases)
    EXPECT_EQ(alias(c.name, ITEM_FILE, c.rules), c.out) << c.name;

  Alias *order = rule("/a*", "/second", rule("/ab", "/first"));
  // Rules are added at the front, so the list runs from newest to oldest. Reversing it restores
  // command order, and /first, the rule made first, now wins over the wider /a* pattern.
  reversealias(&order);
  EXPECT_EQ(alias("/ab", ITEM_FILE, order), "/first");

  char buf[BLOCKSIZE];
  strcpy(buf, "Robots");
  Alias *out = rule("Rob*", "PLAIN:Spiders");
  // do_aliasx rewrites the caller's buffer in place, so the buffer needs room for the longer name.
  // It returns 1 after a match, and 0 with the buffer untouched when no rule fits.
  EXPECT_EQ(do_aliasx(buf, out), 1);
  EXPECT_STREQ(buf, "Spiders");
  EXPECT_EQ(do_aliasx(buf, rule("x", "y")), 0);
  EXPECT_STREQ(buf, "Spiders");
}

TEST(Alias, TooLongResultLeavesName) {
  std::string big(20000, 'x');
  // The result would be 20000 + 20000 = 40000 characters. The name must then come back whole,
  // neither cut short nor rejected.
  Alias *l = rule("*", ("$1" + std::string(20000, 'y')).c_str());
  EXPECT_EQ(alias(big.c_str(), ITEM_VHOST, l), big);
}

TEST(Alias, Cleaning) {
  // File names: the first row drops ./, joins //, lets .. remove c, and then strips the directory
  // suffix, which must follow a slash. Escapes are decoded except those for characters with a
  // meaning in a URL, such as %3f or %25, which keep their spelling. Referrers: scheme and host go
  // to lower case but the path keeps its case, and a port equal to the scheme's default is dropped
  // even with leading zeros, so :080 goes and :8080 stays.
  struct { int kind; const char *in, *out; const char *dirsuffix; } cases[] = {
      {ITEM_FILE, "/a/./b//c/../d/index.html", "/a/b/d/", "index.html"},
      {ITEM_FILE, "/index.html", "/", "index.html"},
      {ITEM_FILE, "index.html", "index.html", "index.html"},  // not longer than the suffix
      {ITEM_FILE, "/x/index.html?a=1", "/x/?a=1", "index.html"},
      {ITEM_FILE, "/x/myindex.html", "/x/myindex.html", "index.html"},
      {ITEM_FILE, "/%41b;jsessionid=1?q=%3F", "/Ab?q=%3F", nullptr},
      {ITEM_FILE, "/a%3fb%25%26%3d%3B%20", "/a%3fb%25%26%3d%3B ", nullptr},
      {ITEM_FILE, "/a;p", "/a", nullptr},
      {ITEM_FILE, "/a?x=1;y=2", "/a?x=1", nullptr},  // a ';' in the query cuts it there
      {ITEM_FILE, "/a?x=1;y=2?z", "/a?x=1?z", nullptr},
      {ITEM_FILE, "/a;p?x;y", "/a?x;y", nullptr},  // one cut only, from the first ';'
      {ITEM_FILE, "/a#frag?x", "/a", nullptr},
      {ITEM_FILE, ":Mac:Folder:f", "/Mac/Folder/f", nullptr},
      {ITEM_FILE, "\\dir\\f?a\\b", "/dir/f?a\\b", nullptr},
      {ITEM_FILE, "/../c", "/c", nullptr},
      {ITEM_FILE, "/a/../c", "/c", nullptr},
      {ITEM_FILE, "a/../c", "/c", nullptr},
      {ITEM_FILE, "/a/b/../../c", "/c", nullptr},
      {ITEM_FILE, "/a//b?x//y", "/a/b?x//y", nullptr},
      {ITEM_FILE, "/r/http://x/", "/r/http://x/", nullptr},
      {ITEM_FILE, "/a/.", "/a/.", nullptr},
      {ITEM_REFERRER, "HTTP://WWW.Example.COM.:080", "http://www.example.com/", nullptr},
      {ITEM_REFERRER, "http://x.com:8080/A?B", "http://x.com:8080/A?B", nullptr},
      {ITEM_REFERRER, "ftp://host:21/f", "ftp://host/f", nullptr},
      {ITEM_REFERRER, "https://h:443", "https://h/", nullptr},
      {ITEM_REFERRER, "https://h:0443?q", "https://h/?q", nullptr},
      {ITEM_REFERRER, "http://h:00", "http://h:0/", nullptr},
      {ITEM_REFERRER, "http://h\\a\\b?c\\d", "http://h/a/b?c\\d", nullptr},
      {ITEM_REFERRER, "http://h/%7Euser#top", "http://h/~user", nullptr},
      {ITEM_REFERRER, "http://h/d/?C=M;O=A", "http://h/d/?C=M", nullptr},
      {ITEM_REFERRER, "file:///etc/passwd", "REJECT", nullptr},
      {ITEM_REFERRER, "FILE:/x", "REJECT", nullptr},
      {ITEM_REFERRER, "noscheme", "REJECT", nullptr},
      {ITEM_REFERRER, "http:/x", "REJECT", nullptr},
      {ITEM_REFERRER, "MAILTO:Me@X", "mailto:Me@X", nullptr},
      {ITEM_REFERRER, "Android-App://COM.X", "android-app://COM.X", nullptr},
      {ITEM_VHOST, "WWW.X.Com", "www.x.com", nullptr},
      {ITEM_USER, "DOM\\User", "DOM/User", nullptr},
      {ITEM_BROWSER, "Mozilla/4.0 (x) via proxy", "Mozilla/4.0 (x)", nullptr},
      {ITEM_BROWSER, "Lynx/2.8   ", "Lynx/2.8", nullptr},
      {ITEM_BROWSER, " via x", "REJECT", nullptr},
      {ITEM_BROWSER, "   ", "REJECT", nullptr},
      {ITEM_HOST, "WWW.EXAMPLE.COM.", "www.example.com", nullptr},
      {ITEM_HOST, "a..", "a.", nullptr},
      {ITEM_HOST, "10.0.0.1", "10.0.0.1", nullptr},
  };
  for (auto &c : cases)
    EXPECT_EQ(alias(c.in, c.kind, nullptr, c.dirsuffix), c.out) << c.kind << " " << c.in;
  // With usercase set to 1 the user name is also lowered; the table row with the same input runs
  // with 0 and keeps its capitals.
  EXPECT_EQ(alias("DOM\\User", ITEM_USER, nullptr, nullptr, 1), "dom/user");
}

TEST(Alias, DerivedNames) {
  // conv is a threshold for decoding bytes above ASCII: E9 is 233 and passes 160, so it becomes a
  // raw byte, while A0 is 160 and falls short of 161, so it stays escaped. With 0 such bytes stay
  // escaped. keep preserves capitals.
  struct { int kind; const char *in, *out; int conv; bool keep; } cases[] = {
      {ALIAS_SEARCHW, "Caf%E9%3F%41", "caf%e9?%41", 0, false},
      {ALIAS_SEARCHW, "Caf%E9", "caf\xe9", 160, false},
      {ALIAS_SEARCHW, "Caf%A0", "Caf%A0", 161, true},
      {ALIAS_INTSEARCHW, "A%26B", "a&b", 0, false},
      {ALIAS_SEARCHQ, "  \"Big  Cats\"+(Lions),tigers ", "big cats lions tigers", 0, false},
      {ALIAS_SEARCHQ, "www.x.com. end.", "www.x.com end", 0, false},
      {ALIAS_SEARCHQ, "cats -dogs a-b - x -. -", "cats -dogs a b x", 0, false},
      {ALIAS_INTSEARCHQ, "\"()\" +, ", "REJECT", 0, false},
      {ALIAS_SEARCHQ, "-", "REJECT", 0, false},
      {ALIAS_BROWSUM, "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.4) Gecko/20030624",
       "Mozilla/1.4", 0, false},
      {ALIAS_BROWSUM, "Mozilla/5.0 (X11; U; Linux i686; m18) Gecko/20010131", "Mozilla/M18", 0,
       false},
      {ALIAS_BROWSUM, "Mozilla/5.0 (Windows; U; Win98; en-US) Gecko/20020508 Netscape6/6.2.3",
       "Netscape/6.2.3", 0, false},
      {ALIAS_BROWSUM, "Mozilla/5.0 (X; en-US; rv:1.0.1) Gecko/20020823 Netscape/7.0 (ax)",
       "Netscape/7.0", 0, false},
      {ALIAS_BROWSUM, "Mozilla/5.0 (X11; Linux; Konq) Gecko/1", "Mozilla", 0, false},
      {ALIAS_BROWSUM, "Mozilla/5.0 (compatible; Googlebot/2.1)", "Mozilla", 0, false},
      {ALIAS_BROWSUM, "Mozilla/4.7 [en] (X11; I; Linux)", "Netscape/4.7 [en] (X11; I; Linux)", 0,
       false},
      {ALIAS_BROWSUM, "Mozilla 4.7", "Netscape/4.7", 0, false},
      {ALIAS_BROWSUM, "Galeon; 1.2", "Galeon/1.2", 0, false},
      {ALIAS_BROWSUM, "Lynx 2.8.5", "Lynx/2.8.5", 0, false},
      {ALIAS_BROWSUM, "Lynx beta 2", "Lynx beta 2", 0, false},
  };
  // In search queries, punctuation becomes single spaces and a hyphen survives only at the start
  // of a word: -dogs stays, a-b splits and a lone - vanishes. If nothing remains the query is
  // rejected. Browser summaries take the rv: number for Gecko browsers, unless a Netscape token
  // names its own version; a plain Mozilla/4.7 counts as Netscape.
  for (auto &c : cases)
    EXPECT_EQ(alias(c.in, c.kind, nullptr, nullptr, 0, c.conv, c.keep), c.out) << c.in;
}

TEST(Alias, AllocatesOnlyForChangedNames) {
  needworkspace();
  Memman pool;
  initmm(&pool, 8);
  // A first allocation gives curr_pos a known value, so the loop can show that unchanged and
  // rejected names move neither pool pointer.
  char *first = (char *)submalloc(&pool, 8);
  char *mark = pool.next_pos;
  Alias *l = rule("/old", "/new");
  struct { const char *name; int kind; int result; } cases[] = {
      {"/same", ITEM_FILE, 0}, {"file:/x", ITEM_REFERRER, -1}, {"/zz", ITEM_FILE, 0},
  };
  for (auto &c : cases) {
    EXPECT_EQ(do_alias(c.name, &pool, l, nullptr, 0, 0, 0, false, c.kind), c.result) << c.name;
    EXPECT_EQ(pool.next_pos, mark) << c.name;
    EXPECT_EQ(pool.curr_pos, first) << c.name;
  }
  EXPECT_EQ(do_alias("/old", &pool, l, nullptr, 0, 0, 0, false, ITEM_FILE), 1);
  EXPECT_STREQ(pool.curr_pos, "/new");
  // /new takes 5 bytes with its terminator, and the pool's alignment of 8 rounds that up to 8.
  EXPECT_EQ(pool.next_pos, mark + 8);
  freemm(&pool);
}

namespace {

/* do_alias on a copy of `name` in a heap block of its exact size (so that a
** read past its end is caught under the address checker), with the quick
** test for unchanged names on or off: the result and the new name. */
std::string outcome(const std::string &name, int kind, bool quick, const char *dirsuffix,
                    bool usercase, Alias *rules) {
  needworkspace();
  std::vector<char> *held = new std::vector<char>(name.begin(), name.end());
  held->push_back('\0');
  held->shrink_to_fit();
  Memman pool;
  initmm(&pool, 8);
  // aliasquick is a global switch. It is set back to true straight after the call, so the other
  // tests run with the quick test on.
  aliasquick = quick;
  int r = do_alias(held->data(), &pool, rules, dirsuffix, dirsuffix ? strlen(dirsuffix) : 0,
                   usercase, 0, 0, kind);
  aliasquick = true;
  // The result code is part of the text, so an unchanged name and a rejected one compare as
  // different. The pool is read only for result 1, as otherwise do_alias has stored no name there.
  std::string s = std::to_string(r) + ":" + (r == 1 ? std::string(pool.curr_pos) : "");
  freemm(&pool);
  delete held;
  return s;
}

struct Quickcase {
  int kind;
  const char *dirsuffix;
  bool usercase;
};
// The one-letter suffix x makes very short names such as /x and /a/x reach the suffix check. The
// user kind appears twice because lowering case turns capitals into a change.
const Quickcase quickcases[] = {
    {ITEM_FILE, nullptr, false}, {ITEM_FILE, "index.html", false}, {ITEM_FILE, "x", false},
    {ITEM_HOST, nullptr, false}, {ITEM_VHOST, nullptr, false},     {ITEM_USER, nullptr, false},
    {ITEM_USER, nullptr, true},  {ITEM_REFERRER, nullptr, false},  {ITEM_BROWSER, nullptr, false},
};

// ASSERT_EQ needs a function returning void and leaves only this helper on failure: the remaining
// settings are skipped for that name, but the calling test goes on to its next name.
void agrees(const std::string &name, Alias *rules = nullptr) {
  for (const Quickcase &c : quickcases)
    ASSERT_EQ(outcome(name, c.kind, true, c.dirsuffix, c.usercase, rules),
              outcome(name, c.kind, false, c.dirsuffix, c.usercase, rules))
        << "kind " << c.kind << " suffix " << (c.dirsuffix ? c.dirsuffix : "-") << " case "
        << c.usercase << " name '" << name << "'";
}

}  // namespace

// Names the one-pass test lets through must be the ones the full cleaning
// leaves alone: each special byte before, at and after the chunk edges.
TEST(Alias, QuickTestAgreesWithFullCleaning) {
  // The numbered names shift a pair byte by byte: in /0123456789abcd/. the last slash is at offset
  // 15 and the dot at 16, so the pair lies across a 16-byte edge, and the next name moves both
  // past it.
  const char *names[] = {
      "", "/", "?", "/?", "//", "/.", "./", ":", ":a", "a:b", "#", "%", "%41", "/a%2fb", "/a%3d",
      "/a?b%41", "/a?b#c", "/a;b", "/a?b;c", "/a\\b", "/a?b\\c", "\\", "/a/./b", "/a//b",
      "/a/../b", "/a?x//y", "/a?x/./y", "/index.html", "/x/index.html?q", "/x/myindex.html",
      "index.html", "/a/x", "/x", "WWW.Example.COM", "host.", "a..", "10.0.0.1", "10.0.0.1.",
      "DOM\\User", "user", "Mixed", "http://h/", "Lynx via x", "Lynx ", "\x80\xff/A",
      "/presentations/logstash-intro/?id=27541", "/style2.css?id=42528",
      "/0123456789abcd/.", "/0123456789abcde/.", "/0123456789abcdef/.", "/0123456789abcdefg/.",
      "/0123456789abcd/?", "/0123456789abcdefghijklmnopqrstuvwxyz0123/x?y",
      "/0123456789abcdefghijklmnopqrstuvwxyz012/index.html", "/0123456789abcde?/.",
      "/0123456789abcde/?%", "/0123456789abcdefghijklmnopqrstuvwxyZ", "0123456789ABCDEF",
      "0123456789abcdefghijklmnopqrstuvwxyz.", "/0123456789abcdefghijklmnopqrstu#",
  };
  Alias *rules = rule("/x", "/y");
  for (const char *n : names) {
    agrees(n);
    // With a rule present, a name that needs no cleaning can still change: /x must become /y
    // whether or not the quick test lets it through.
    agrees(n, rules);
  }
  // Every position of each special byte in names of 1 to 40 bytes.
  const char specials[] = "?#;%\\/.:A";
  for (size_t len = 1; len <= 40; len++)
    for (size_t at = 0; at < len; at++)
      for (const char *c = specials; *c != '\0'; c++) {
        std::string n(len, 'a');
        n[0] = '/';
        // Written after the leading slash, so at position 0 the special byte takes its place and
        // the name no longer starts with a slash.
        n[at] = *c;
        agrees(n);
        // The last byte has no successor. Elsewhere a dot and then a slash is put after the
        // special byte, giving pairs such as /. and // at each offset.
        if (at + 1 < len) {
          for (char d : {'.', '/'}) {
            n[at + 1] = d;
            agrees(n);
          }
        }
      }
  // Short names drawn from the special bytes and pieces.
  const char *pieces[] = {"/", ".", "..", "?", "#", ";", "%", "%2f", "%41", "%3D", "%2", "\\",
                          ":", "a", "Z", "9", "index.html", "=", " ", "\xc3"};
  // A fixed seed gives the same names in each run, so a failure can be repeated.
  unsigned long long seed = 12345;
  for (int i = 0; i < 20000; i++) {
    std::string n;
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top four bits give 0 to 15 pieces, so the empty name turns up as well.
    int count = (int)(seed >> 60);
    for (int k = 0; k < count; k++) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // The low bits of a generator modulo a power of two repeat quickly, so the choice uses the
      // bits from 33 up. Pieces can join into new escapes: %2 followed by a makes %2a.
      n += pieces[(seed >> 33) % (sizeof(pieces) / sizeof(pieces[0]))];
    }
    agrees(n);
  }
}

TEST(Alias, LowerCase) {
  Alias *l = rule("/Docs/*", "/Manual/$1", rule("REGEXP:^/OLD", "/Was"));
  // Lowers the patterns and, with true, the replacements too, along the whole list. With false, as
  // in the last check, the replacement /B keeps its capital.
  toloweralias(l, true);
  EXPECT_STREQ(l->pattern, "/docs/*");
  EXPECT_EQ(pieces(l->to), "[/manual/|0][|-1]");
  EXPECT_EQ(alias("/old", ITEM_FILE, l->next), "/was");  // recompiled without case
  Alias *keep = rule("/A", "/B");
  toloweralias(keep, false);
  EXPECT_EQ(pieces(keep->to), "[/B|-1]");
}

namespace {

// A pool whose current string is `text`, as a field parser leaves it.
void poolset(Memman *m, const char *text) {
  // Alignment 1 leaves no padding, so next_pos lies directly behind the string's terminator, which
  // the length and position checks below depend on.
  initmm(m, 1);
  poolstrdup(m, text);
}

// Builds a list of one rule; fn decides whether names matching the pattern keep their arguments
// (configinc) or lose them (configexc). With configinc and *.php, /s.cgi does not match and so
// loses its query.
Include *incrules(Confhandler fn, const char *arg) {
  Include *l = nullptr;
  std::string a = arg;
  fn(&l, (char *)"ARGSINCLUDE", a.data(), nullptr, 1);
  return l;
}

}  // namespace

TEST(Prealias, PrefixAndQuery) {
  // An empty entry is enough here: the call only needs a virtual host that differs from
  // blank_entry. The host's text comes from vpool.
  Hashdata vh = {};
  struct {
    const char *name, *query, *prefix, *vhost;
    bool lower, novhost;
    Include *args;
    int result;
    const char *out;
  } cases[] = {
      {"/a", "", "http://%v/x", "www.h.com", false, false, nullptr, 0, "http://www.h.com/x/a"},
      {"/a", "", "/pre", nullptr, false, false, nullptr, 0, "/pre/a"},
      {"/a", "", "%v", "v", false, true, nullptr, -1, "/a"},
      {"/A/B?Q=X", "", nullptr, nullptr, true, false, nullptr, 0, "/a/b?Q=X"},
      {"/s.cgi?x=1", "-", nullptr, nullptr, false, false, nullptr, 0, "/s.cgi?x=1"},
      {"/s.cgi?x=1", "", nullptr, nullptr, false, false, incrules(configexc, "*.cgi"), 0, "/s.cgi"},
      {"?only", "", nullptr, nullptr, false, false, incrules(configexc, "*"), 0, "?only"},
      {"/s.cgi", "x=1", nullptr, nullptr, false, false, nullptr, 0, "/s.cgi?x=1"},
      {"/s.cgi", "?x=1", nullptr, nullptr, false, false, nullptr, 0, "/s.cgi?x=1"},
      {"/s.cgi", "x=1", nullptr, nullptr, false, false, incrules(configinc, "*.php"), 0, "/s.cgi"},
      {"/s.cgi?own", "x=1", nullptr, nullptr, false, false, nullptr, 0, "/s.cgi?own"},
      {"", "", nullptr, nullptr, false, false, nullptr, 0, ""},
      {"/", "", nullptr, nullptr, false, false, nullptr, 0, "/"},
      {"/q?", "", nullptr, nullptr, false, false, nullptr, 0, "/q?"},
      {"/A?b", "", "/p", nullptr, true, false, incrules(configexc, "*"), 0, "/p/a"},
  };
  for (auto &c : cases) {
    Memman pool, vpool, qpool;
    poolset(&pool, c.name);
    poolset(&vpool, c.vhost ? c.vhost : "");
    poolset(&qpool, c.query);
    const char *pv = c.prefix ? strstr(c.prefix, "%v") : nullptr;
    // A value that no case can produce, so a call that returns 0 without setting the length is
    // noticed.
    size_t len = 12345;
    int r = prealias(&pool, &vpool, c.novhost ? blank_entry : &vh, &qpool, c.lower, c.prefix,
                     c.prefix ? strlen(c.prefix) : 0, pv ? (int)(pv - c.prefix) : -1, c.args,
                     &len);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_STREQ(pool.curr_pos, c.out) << c.name;
    if (r == 0) {
      EXPECT_EQ(len, strlen(c.out)) << c.name;  // the prepared name's length
      EXPECT_EQ(pool.next_pos, pool.curr_pos + strlen(pool.curr_pos) + 1) << c.name;
      // The query's space is given back on success, whether the query was appended or dropped, so
      // that the next one can reuse it.
      EXPECT_EQ(qpool.next_pos, qpool.curr_pos) << c.name;
    }
    freemm(&pool);
    freemm(&vpool);
    freemm(&qpool);
  }
}

TEST(Prealias, LongNames) {
  Memman pool, qpool;
  initmm(&pool, 1);
  submalloc(&pool, BLOCKSIZE - 20);
  poolstrdup(&pool, "/start");  // at the end of its block: it must move to grow
  // The joined name needs 7 + 200 + 1 = 208 bytes, far more than the 20 left free before /start
  // was stored.
  std::string q(200, 'q');
  poolset(&qpool, q.c_str());
  EXPECT_EQ(prealias(&pool, nullptr, nullptr, &qpool, false, nullptr, 0, -1, nullptr), 0);
  EXPECT_EQ(std::string(pool.curr_pos), "/start?" + q);
  EXPECT_NE(pool.curr_pos, pool.first_block->mem);

  std::string huge(BLOCKSIZE - 10, 'x');
  Memman big, qp;
  poolset(&big, huge.c_str());
  poolset(&qp, "a=1");
  // The prefix adds 8 bytes, the query with its ? adds 4 and the terminator 1, so the name would
  // need BLOCKSIZE - 10 + 13 = BLOCKSIZE + 3 bytes. That cannot fit in one block and gives -2,
  // distinct from the -1 for a missing virtual host.
  EXPECT_EQ(prealias(&big, nullptr, nullptr, &qp, false, "/prefix/", 8, -1, nullptr), -2);
  freemm(&pool);
  freemm(&qpool);
  freemm(&big);
  freemm(&qp);
}

TEST(Prealias, SecondaryHost) {
  struct { const char *host, *second, *out; } cases[] = {
      {"-", "10.0.0.1", "10.0.0.1"}, {"", "h.com", "h.com"},
      {"a.com", "b.com", "a.com"},   {"-", "-", "-"}, {"", "", ""},
  };
  for (auto &c : cases) {
    Memman h, s;
    poolset(&h, c.host);
    poolset(&s, c.second);
    // The second host is used only where the first is empty or -, so a.com is not replaced by
    // b.com.
    prealiasS(&h, &s);
    EXPECT_STREQ(h.curr_pos, c.out) << c.host << " " << c.second;
    // The second pool is emptied in each case, even when its host was not needed; otherwise the
    // string would remain for the next record.
    EXPECT_EQ(s.next_pos, s.curr_pos);
    freemm(&h);
    freemm(&s);
  }
}
