// Unit tests of the include and exclude rules, the wildcard matcher, address ranges and the status-code filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "config/config.h"
#include "warncapture.h"

namespace {

// Rule lists are built by the handlers that configuration commands run, and the tests then check
// the verdicts those lists give on names, pages and hosts. Wildcard matching is checked twice: by
// fixed cases, and by comparing thousands of generated names and patterns with a slow exhaustive
// matcher. The status tests run handlers of the same type on a byte table indexed by status code,
// which scclasses must finish before its classes can be read. Where a command is to be refused,
// the warning text is captured and compared as well. The generated cases come from fixed seeds, so
// a failure repeats on each run.
struct Cmd {
  Confhandler fn;
  const char *arg;
};

// Build a rule list by running the commands in order.
Include *rules(std::initializer_list<Cmd> cmds) {
  // A handler gets the address of the list head, so commands run one after another extend the same
  // list.
  Include *list = nullptr;
  for (const Cmd &c : cmds) {
    // The handler takes a writable argument, so each one is copied out of its literal. The copy is
    // gone at the end of the iteration, and the tests read the patterns later, so a handler must
    // not keep pointers into it.
    std::string a = c.arg;
    c.fn(&list, (char *)"TESTINCLUDE", a.data(), nullptr, 1);
  }
  return list;
}

// Turns n start and end offsets into text, so that one comparison covers all the captures and a
// failure prints them readably: 1,2,3,4 with n = 2 gives "(1,2)(3,4)".
std::string pairs(const int *off, int n) {
  std::string s;
  for (int i = 0; i < n; i++)
    s += "(" + std::to_string(off[2 * i]) + "," + std::to_string(off[2 * i + 1]) + ")";
  return s;
}

}  // namespace

TEST(Wildcard, Matches) {
  // A pattern must cover the whole name. "*ab*b" fails on "ab" because the b is already used up by
  // "ab", while "abb" has a second one; "*?" needs at least one character.
  struct { const char *name, *pattern; bool match; } cases[] = {
      {"abc", "abc", true},   {"abc", "ab", false},   {"ab", "abc", false},
      {"abc", "a*", true},    {"abc", "*c", true},    {"abc", "*b", false},
      {"", "*", true},        {"", "", true},         {"a", "", false},
      {"abc", "a?c", true},   {"ac", "a?c", false},   {"x", "*?", true},
      {"", "*?", false},      {"ab", "*ab*b", false}, {"abb", "*ab*b", true},
      {"x.GIF", "*.gif", false},                      {"/images/logo.gif", "*.gif", true},
      {"/docs/a/b", "/docs/*", true},                 {"/doc", "/docs/*", false},
      {"aaa", "a**a", true},  {"a", "a**a", false},   {"abcbd", "a*b*d", true},
      {"abcbe", "a*b*d", false},                      {"xay", "*a*", true},
  };
  for (auto &c : cases)
    EXPECT_EQ(wildmatch(c.name, c.pattern, c.name, 0, nullptr), c.match)
        << c.name << " ~ " << c.pattern;
}

TEST(Wildcard, StarStretches) {
  // The pairs are start and end offsets, the end not included. In "abab" the first star of "*b*"
  // takes "a", offsets 0 to 1, the b stands at 1, and the second star takes the rest, 2 to 4. A
  // slot that no star used must read -1,-1.
  struct { const char *name, *pattern, *pairs; } cases[] = {
      {"aXbYc", "a*b*c", "(1,2)(3,4)"},
      {"abab", "*b*", "(0,1)(2,4)"},    // the first star takes the shortest stretch
      {"/a/b/c.html", "/*/*", "(1,2)(3,11)"},
      {"abc", "a**c", "(1,2)(-1,-1)"},  // adjacent stars are one capture
      {"ab", "*?", "(0,1)(-1,-1)"},
  };
  for (auto &c : cases) {
    // Left unset on purpose: matchq itself has to put -1 in the slots it does not use.
    int off[2 * MAXPAIRS];
    // The false asks for a wildcard match; with true the second argument is a compiled expression,
    // as in the test of literal suffixes below.
    ASSERT_TRUE(matchq(c.name, c.pattern, false, off)) << c.pattern;
    EXPECT_EQ(pairs(off, 2), c.pairs) << c.name << " ~ " << c.pattern;
  }
}

// The matcher as first written: each star in turn tries every stretch,
// shortest first, recursing on the rest. Slow, but plainly right.
static bool refmatch(const char *s, const char *p, const char *base, int slot, int *off) {
  // Both must end together, which is what ties a pattern to the whole name.
  if (*p == '\0')
    return *s == '\0';
  // A plain byte or a question mark takes exactly one byte of the name and uses no capture slot.
  if (*p != '*')
    return *s != '\0' && (*p == '?' || *p == *s) && refmatch(s + 1, p + 1, base, slot, off);
  // Stars in a row are skipped as one, so they share a single slot.
  while (*p == '*')
    p++;
  // The stretch runs from s up to e and starts out empty. The end of the name is tested only after
  // the attempt, so that a star may also take everything that is left.
  for (const char *e = s;; e++) {
    // Offsets are stored only once the rest has matched, and that success goes straight up through
    // every caller. Failed attempts therefore leave nothing behind in off, and the last star's
    // pair is written first.
    if (refmatch(e, p, base, slot + 1, off)) {
      off[2 * slot] = (int)(s - base);
      off[2 * slot + 1] = (int)(e - base);
      return true;
    }
    if (*e == '\0')
      return false;
  }
}

TEST(Wildcard, AgreesWithExhaustiveSearch) {
  unsigned int seed = 12345;
  // The low bits of such a generator repeat after a short period, the lowest simply alternating,
  // so the upper half is used. The arithmetic is unsigned because it is meant to wrap.
  auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 20000; i++) {
    // Names of at most 7 bytes over two letters and patterns of at most 6 keep the exhaustive
    // search fast and make matches common. The star stands twice in the pattern alphabet so that
    // runs of stars turn up often.
    std::string name, pat;
    for (unsigned n = next() % 8; n > 0; n--)
      name += "ab"[next() % 2];
    for (unsigned n = next() % 7; n > 0; n--)
      pat += "ab?**"[next() % 5];
    // refmatch writes a pair for each group of stars without checking a bound, so the pattern
    // length above must keep the groups within MAXPAIRS. Six bytes allow three at most, as in
    // "*a*b*a".
    int want[2 * MAXPAIRS], got[2 * MAXPAIRS];
    // refmatch touches only the slots of stars it meets, so the others are given the -1 that
    // matchq reports for them.
    for (int k = 0; k < 2 * MAXPAIRS; k++)
      want[k] = -1;
    bool w = refmatch(name.c_str(), pat.c_str(), name.c_str(), 0, want);
    bool g = matchq(name.c_str(), pat.c_str(), false, got);
    ASSERT_EQ(g, w) << name << " ~ " << pat;
    // Offsets mean something only after a match, so they are not compared otherwise.
    if (w) {
      ASSERT_EQ(pairs(got, MAXPAIRS), pairs(want, MAXPAIRS)) << name << " ~ " << pat;
    }
  }
}

// Rules take some wildcards by a shorter way ("*" and a plain tail): every
// rule must answer as the exhaustive search does.
TEST(Wildcard, RulesAgreeWithExhaustiveSearch) {
  unsigned int seed = 54321;
  auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 20000; i++) {
    // Every second pattern starts with a star, and six of the eight choices below are plain bytes,
    // so a star followed by a plain tail comes up often.
    std::string name, pat = i % 2 == 0 ? "*" : "";
    for (unsigned n = next() % 8; n > 0; n--)
      name += "ab/"[next() % 3];
    for (unsigned n = next() % 5; n > 0; n--)
      pat += "ab/ab/?*"[next() % 8];
    // The pattern alphabet has no comma, so each pattern makes a single rule. With one include
    // rule alone, a name that does not match is out, and the verdict equals the result of the
    // match.
    Include *l = rules({{configinc, pat.c_str()}});
    ASSERT_NE(l, nullptr) << pat;
    int off[2 * MAXPAIRS];
    bool w = refmatch(name.c_str(), pat.c_str(), name.c_str(), 0, off);
    ASSERT_EQ(included(name.c_str(), false, l), w) << name << " ~ " << pat;
    // The bytes after the first half are still in memory, so includedn must go by the length it is
    // given and not by the end of the string. For "ab/a" the half is "ab", which "*b" matches
    // although it does not match the whole name.
    std::string half = name.substr(0, name.size() / 2);
    ASSERT_EQ(includedn(name.c_str(), half.size(), false, l),
              refmatch(half.c_str(), pat.c_str(), half.c_str(), 0, off))
        << name << " (first half) ~ " << pat;
  }
}

TEST(Wildcard, HostileNameIsQuick) {
  // The first pattern asks for a b that the name lacks, so it can fail only after the search is
  // exhausted. No time is measured: a slow matcher shows as a test that does not finish.
  std::string name(30000, 'a');
  // a backtracking matcher takes time of the name length to the power of the stars here
  EXPECT_FALSE(wildmatch(name.c_str(), "*a*a*a*a*a*a*a*a*b*a", name.c_str(), 0, nullptr));
  EXPECT_TRUE(wildmatch(name.c_str(), "*a*a*a*a*a*a*a*a*a", name.c_str(), 0, nullptr));
}

TEST(Wildcard, RangeAndHelpers) {
  // genwildmatch looks only at the bytes before the end pointer. Cut at the question mark, the
  // name ends in ".html" and no longer in "=1".
  const char *s = "/dir/file.html?x=1";
  EXPECT_TRUE(genwildmatch(s, strchr(s, '?'), "*.html"));
  EXPECT_FALSE(genwildmatch(s, strchr(s, '?'), "*=1"));
  EXPECT_TRUE(headmatch("/dir/x", "/dir/"));
  EXPECT_FALSE(headmatch("/Dir/x", "/dir/"));
  // b is declared first because a links to it; finding "b" from a shows that the search goes on
  // past the first node.
  Strlist b = {(char *)"b", nullptr}, a = {(char *)"a", &b};
  EXPECT_TRUE(incstrlist("b", &a));
  EXPECT_FALSE(incstrlist("c", &a));
}

TEST(Include, OrderSemantics) {
  // The first command decides what happens to names that no rule matches, and among the rules that
  // do match, the latest one wins. The last two cases show the handlers that drop a leading dot or
  // a trailing slash before the pattern is stored.
  struct { Include *list; const char *name; bool in; } cases[] = {
      {nullptr, "/anything", true},
      // exclude first: everything not matched is in; later commands override
      {rules({{configexc, "*.gif"}, {configinc, "/images/logo.gif"}}), "/images/logo.gif", true},
      {rules({{configexc, "*.gif"}, {configinc, "/images/logo.gif"}}), "/a.gif", false},
      {rules({{configexc, "*.gif"}, {configinc, "/images/logo.gif"}}), "/a.html", true},
      // include first: everything not matched is out
      {rules({{configinc, "/docs/*"}}), "/docs/x", true},
      {rules({{configinc, "/docs/*"}}), "/other", false},
      {rules({{configinc, "/docs/*"}, {configexc, "/docs/private/*"}}), "/docs/private/a", false},
      {rules({{configinc, "/docs/*"}, {configexc, "/docs/private/*"}}), "/docs/a", true},
      {rules({{configinc, "*.gif,*.jpg"}}), "/a.jpg", true},
      {rules({{configinc, "*.gif,*.jpg"}}), "/a.png", false},
      // "none" is a pattern, not a word that empties the list
      {rules({{configinc, "*.gif"}, {configinc, "none"}}), "/a.png", false},
      {rules({{configinc, "*.gif"}, {configinc, "none"}}), "/a.gif", true},
      {rules({{configexc, "none"}}), "none", false},
      {rules({{configexc, "none"}}), "/a.png", true},
      {rules({{configinc, "REGEXP:a,b"}}), "xa,by", true},  // commas belong to the expression
      {rules({{configincd, ".html"}}), "html", true},
      {rules({{configexcs, "/cgi-bin/"}}), "/cgi-bin", false},
  };
  for (auto &c : cases)
    EXPECT_EQ(included(c.name, false, c.list), c.in) << c.name;
}

TEST(Include, StoredPatterns) {
  Include *l = rules({{configincd, ".html"}, {configexcs, "/cgi-bin/"}, {configinc, "PAGES"},
                      {configexcs, "/"}});
  // The newest rule is at the head, so the patterns come out in the reverse order of the commands.
  // Kind is 1 for include and -1 for exclude, the word PAGES is stored in lower case, and a lone
  // slash is cut down to nothing.
  std::vector<std::string> got;
  for (Include *r = l; r != nullptr; r = r->next)
    got.push_back(std::string(r->pattern) + ":" + std::to_string(r->kind));
  EXPECT_EQ(got, (std::vector<std::string>{":-1", "pages:1", "/cgi-bin:-1", "html:1"}));
}

TEST(Include, PagesRuleAndPageq) {
  // The rule "pages" goes by the flag passed to included and not by the name: the same name is in
  // or out as the flag changes.
  Include *l = rules({{configexc, "*"}, {configinc, "pages"}});
  EXPECT_TRUE(included("/x.gif", true, l));
  EXPECT_FALSE(included("/x.gif", false, l));

  Include *pages = rules({{configinc, "*/"}, {configinc, "REGEXPI:\\.html?$"}});
  // For files the query is cut off before the rules are asked, so "?b.html" does not make a page
  // of a GIF. The kind can settle the answer without the rules: here a referrer is a page though
  // no pattern matches it, and a host is not one though a pattern would.
  struct { const char *name; int kind; bool page; } cases[] = {
      {"/INDEX.HTML?a=1", ITEM_FILE, true}, {"/dir/", ITEM_FILE, true},
      {"/a.htm", ITEM_FILE, true},          {"/a.gif", ITEM_FILE, false},
      {"/a.gif?b.html", ITEM_FILE, false},  {"/a.gif", ITEM_REFERRER, true},
      {"/a.html", ITEM_HOST, false},
  };
  for (auto &c : cases)
    EXPECT_EQ(pageq(c.name, pages, c.kind), c.page) << c.name;
}

TEST(Include, RegularExpressions) {
  struct { const char *pattern, *name; bool in; } cases[] = {
      {"REGEXPI:^/DOCS/", "/docs/a", true},
      {"REGEXP:^/DOCS/", "/docs/a", false},
      {"regexp:doc", "/x/docs", true},      // found anywhere in the name, prefix in any case
      {"REGEXP:a.b", "a\nb", true},         // a dot matches a newline
      {"REGEXP:^a$", "xa", false},
  };
  for (auto &c : cases) {
    Include *l = rules({{configinc, c.pattern}});
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, 2);
    EXPECT_EQ(included(c.name, false, l), c.in) << c.pattern << " " << c.name;
  }
  // Set up only now, after the good expressions, so that the captured text starts with the warning
  // for the bad one. An expression that does not compile must add no rule.
  Warncapture w;
  Include *bad = nullptr;
  configinc(&bad, (char *)"FILEINCLUDE", (char *)"REGEXP:a(b", nullptr, 1);
  EXPECT_EQ(bad, nullptr);
  // Searching backwards from position 0 can succeed only at 0, so this tests how the text begins.
  EXPECT_EQ(w.text().rfind(
                "tallix: Warning C: Bad argument in configuration command: ignoring it:\n"
                "  FILEINCLUDE REGEXP:a(b\n"
                "tallix: ...cont..:   (missing closing parenthesis in regular expression)\n"
                "  (For help on all errors and warnings, see docs/errors.html)\n"),
            0u)
      << w.text();
}

/* Expressions of literal bytes before a final $ are matched without the
** library: the answer must be the library's for every name, a name that
** ends in a line end included ($ may match before a final newline). */
TEST(Include, LiteralSuffixExpressionsAnswerAsTheLibrary) {
  struct {
    const char *pattern;
    // Whether the pattern must get the short form. Without this check the comparison could pass
    // with every pattern simply going through the library.
    bool literal;
  } patterns[] = {
      {"REGEXPI:\\.html?$", true}, {"REGEXP:\\.html?$", true},  {"REGEXP:/a-b_c$", true},
      {"REGEXP:x?y?z?$", true},      {"REGEXP:$", true},            {"REGEXPI:%2F=,:;@!~$", true},
      {"REGEXPI:x?Y?$", true},       {"REGEXPI:\\.PHP$", true},     {"REGEXP:a?b$", true},
      {"REGEXP:\\.(html|htm)$", false}, {"REGEXP:\\d$", false},  {"REGEXP:^a$", false},
      {"REGEXP:ab", false},          {"REGEXP:a??$", false},        {"REGEXP:a.c$", false},
  };
  const char *names[] = {"/a.html", "/a.htm", "/A.HTML", "/a.HTm", "/a.htmll", "/a.ht", "",
                         "html", ".html", "/a.html\n", "/a.html\r", "/a.htm\n\n", "/a-b_c",
                         "/A-B_C", "xa-b_c", "z", "yz", "xyz", "xxz", "q", "%2f=,:;@!~",
                         "a%2F=,:;@!~", "a", "aa", "abc", "/a.htmL", "/A.HTMl", "m", "l",
                         "/a.html ", "/x.Php", "/x.PHP", "/x.ph", "X", "Y", "y", "xY", "Yx", "b",
                         "ab", "Ab", "\xff", "/a.HTML\n"};
  for (auto &p : patterns) {
    Include *l = rules({{configinc, p.pattern}});
    ASSERT_NE(l, nullptr) << p.pattern;
    // The short form stands beside the compiled expression and does not replace it: the loop below
    // still needs regex for the library's answer.
    EXPECT_EQ(l->suffix != nullptr, p.literal) << p.pattern;
    for (const char *n : names)
      EXPECT_EQ(included(n, false, l), matchq(n, l->regex, true, nullptr))
          << p.pattern << " on \"" << n << "\"";
  }
  Include *pages = rules({{configinc, "REGEXPI:\\.html?$"}});
  EXPECT_TRUE(included("/x/INDEX.HTM", false, pages));
  EXPECT_FALSE(included("/x/index.php", false, pages));
  Include *exact = rules({{configinc, "REGEXP:\\.html?$"}});
  EXPECT_FALSE(included("/x/INDEX.HTM", false, exact));
  tolowerinc(exact);  // made caseless, the literal form too
  EXPECT_TRUE(included("/x/INDEX.HTM", false, exact));
}

TEST(Include, Arguments) {
  Warncapture w;
  Include *l = nullptr;
  // The last argument is the number of arguments on the command line. With none the command is
  // refused, while with two the first is still used and only the rest is ignored.
  configinc(&l, (char *)"FILEINCLUDE", nullptr, nullptr, 0);
  EXPECT_EQ(l, nullptr);
  configinc(&l, (char *)"FILEINCLUDE", (char *)"a", (char *)"b", 2);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->pattern, "a");
  // Nothing is left between the commas, so no rule may be added. New rules go to the head, so an
  // unwanted one would now be l and have the earlier rule as its next.
  configinc(&l, (char *)"FILEINCLUDE", (char *)",,", nullptr, 1);
  EXPECT_EQ(l->next, nullptr);
  std::string t = w.text();
  EXPECT_NE(t.find("Not enough arguments for configuration command: ignoring it:\n  FILEINCLUDE\n"),
            std::string::npos) << t;
  EXPECT_NE(t.find("Too many arguments for configuration command: ignoring end of line "
                   "starting:\n  FILEINCLUDE a b\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Bad argument in configuration command: ignoring it:\n  FILEINCLUDE ,,\n"),
            std::string::npos) << t;
}

TEST(Include, AddressRanges) {
  // Low and high are the address as a 32-bit number, first place highest. Places left out or given
  // as a star run from 0 to 255, so "10.1-3" is 0A010000 to 0A03FFFF. A bit count fixes that many
  // leading bits: /8 leaves 24 free, up to 0AFFFFFF.
  struct { const char *text; bool range; unsigned long long low, high; } cases[] = {
      {"10.0.0.0/8", true, 0x0A000000, 0x0AFFFFFF},
      {"192.168.1.10-20", true, 0xC0A8010A, 0xC0A80114},
      {"10.1-3.*", true, 0x0A010000, 0x0A03FFFF},
      {"10.1-3", true, 0x0A010000, 0x0A03FFFF},
      {"1-2", true, 0x01000000, 0x02FFFFFF},
      {"10.0.0.1/32", true, 0x0A000001, 0x0A000001},
      {"128.0.0.0/1", true, 0x80000000, 0xFFFFFFFF},
      {"10.1.2.3", false, 0, 0},       // an address, not a range
      {"10.5-5.*", false, 0, 0},       // a must be below b
      {"10.0.0.0/33", false, 0, 0},
      {"10.0.0.0/0", false, 0, 0},
      {"10.0/8", false, 0, 0},         // a bit count only in the fourth place
      {"10.1-3.x", false, 0, 0},
      {"256.0.0.0/8", false, 0, 0},
      {"a.b-c", false, 0, 0},
      {"10.0.0.0/8x", false, 0, 0},
  };
  for (auto &c : cases) {
    unsigned long long lo = 0, hi = 0;
    EXPECT_EQ(parseiprange(c.text, &lo, &hi), c.range) << c.text;
    // The bounds are compared only for a range; nothing is asked of them when the text is refused.
    if (c.range) {
      EXPECT_EQ(lo, c.low) << c.text;
      EXPECT_EQ(hi, c.high) << c.text;
    }
  }

  struct { Include *list; const char *host; bool in; } hosts[] = {
      {rules({{confighostexc, "10.0.0.0/8"}}), "10.1.2.3", false},
      {rules({{confighostexc, "10.0.0.0/8"}}), "10.example.com", true},
      {rules({{confighostexc, "10.0.0.0/8"}}), "10.1.2.3.4", true},
      {rules({{confighostexc, "10.0.0.0/8"}}), "10.1.2.256", true},
      {rules({{confighostinc, "192.168.1.10-20"}}), "192.168.1.15", true},
      {rules({{confighostinc, "192.168.1.10-20"}}), "192.168.1.21", false},
      {rules({{confighostexc, "10.1-3.*"}}), "10.3.255.255", false},
      {rules({{confighostexc, "10.1-3.*"}}), "10.4.0.0", true},
      {rules({{configexc, "10.0.0.0/8"}}), "10.1.2.3", true},  // plain lists have no ranges
  };
  for (auto &c : hosts)
    EXPECT_EQ(included(c.host, false, c.list), c.in) << c.host;
}

TEST(Include, LowerCase) {
  // The expression was added last and is therefore the head; the wildcard is l->next.
  Include *l = rules({{configinc, "/Docs/*?Q=X"}, {configinc, "REGEXP:^/ABC"}});
  tolowerinc(l);
  EXPECT_STREQ(l->next->pattern, "/docs/*?Q=X");  // a query keeps its case
  EXPECT_TRUE(included("/abc", false, l));        // recompiled without case
}

// Status marks after the commands, then the classes.
TEST(Status, Rules) {
  // Elements can be open at one end: "-199" means up to 199 and "500-" from 500 on. A bad element
  // is dropped alone, so "99,200" still includes 200 and makes 404 unwanted, whereas "600" by
  // itself leaves the table as if no command had been given.
  struct {
    std::vector<std::pair<Confhandler, const char *>> cmds;
    std::vector<std::pair<int, int>> classes;  // code, class
  } cases[] = {
      {{}, {{100, INFO}, {200, SUCCESS}, {304, SUCCESS}, {302, REDIRECT}, {404, FAILURE}}},
      {{{configscinc, "200-299"}}, {{200, SUCCESS}, {299, SUCCESS}, {404, UNWANTED}, {100, UNWANTED}}},
      {{{configscexc, "404"}}, {{404, UNWANTED}, {403, FAILURE}, {200, SUCCESS}}},
      {{{configscinc, "*"}, {configscexc, "-199,500-"}},
       {{199, UNWANTED}, {200, SUCCESS}, {499, FAILURE}, {500, UNWANTED}, {599, UNWANTED}}},
      {{{configscexc, "300-"}, {configscinc, "304"}}, {{304, SUCCESS}, {301, UNWANTED}, {200, SUCCESS}}},
      {{{configscinc, "600"}}, {{404, FAILURE}}},  // rejected: no include list in force
      {{{configscinc, "99,200"}}, {{200, SUCCESS}, {404, UNWANTED}}},
  };
  for (auto &c : cases) {
    Warncapture w;
    unsigned char table[SC_NUMBER];
    // 255 marks a code that no command has decided, and codes 1 to 99 are unwanted from the start.
    // Entry 0 keeps its 255, which the next test reads as the sign that no command has taken
    // effect.
    memset(table, 255, sizeof(table));
    memset(table + 1, UNWANTED, 99);
    for (auto &cmd : c.cmds) {
      std::string a = cmd.second;
      cmd.first(table, (char *)"STATUSINCLUDE", a.data(), nullptr, 1);
    }
    // Must come after all the commands, since it replaces the marks they left with the final
    // classes.
    scclasses(table, true);
    for (auto &cl : c.classes)
      EXPECT_EQ(table[cl.first], cl.second) << (c.cmds.empty() ? "" : c.cmds[0].second)
                                            << " code " << cl.first;
  }
  // With no commands at all, the flag alone decides where 304 goes: a success when true, as in the
  // first case above, and a redirection when false.
  unsigned char t2[SC_NUMBER];
  memset(t2, 255, sizeof(t2));
  scclasses(t2, false);
  EXPECT_EQ(t2[304], REDIRECT);
}

TEST(Status, BadElements) {
  // Codes run from 100 to 599. Refused are values outside that, ranges that run backwards or pass
  // an end, stray letters, a bare dash and an empty element after a comma.
  const char *bad[] = {"600", "99", "200-100", "200-600", "2x", "-", "200,", "1000", "-99"};
  for (const char *b : bad) {
    Warncapture w;
    unsigned char table[SC_NUMBER];
    memset(table, 255, sizeof(table));
    std::string a = b;
    configscinc(table, (char *)"STATUSINCLUDE", a.data(), nullptr, 1);
    // The warning quotes the whole argument, not just the element at fault.
    EXPECT_NE(w.text().find("Bad argument in configuration command: ignoring it:\n  STATUSINCLUDE " +
                            a + "\n"),
              std::string::npos)
        << b << ": " << w.text();
    // An argument with a comma can hold a good element beside the bad one, like the 200 in "200,",
    // so only single elements must leave the table untouched.
    if (strchr(b, ',') == nullptr) {
      EXPECT_EQ(table[0], 255) << b;  // nothing took effect
    }
  }
}
