// End-to-end check of what a run counts: the cache file written from the
// shipped sample log, compared with counts that the test makes itself from
// the same log by a plain reading of the combined format, under the default
// settings and under a table of other settings (aliases, filters, page and
// query rules, status codes, date windows, case). The reading here is kept
// deliberately simple and separate from the program's own code, so that a
// fault in either shows as a difference. What a setting does is written
// for each case as plain code on the request, not as a general matcher.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "e2e.h"

namespace {

// The counts of one item as a cache file holds them: successful, page,
// redirected and failed requests; the last successful, redirected and
// failed times; the first such times (date codes, 0 for none); bytes.
struct Counts {
  std::array<uint64_t, 10> n{};
  double bytes = 0;
};

std::string show(const Counts &c) {
  std::string s;
  for (uint64_t v : c.n)
    s += std::to_string(v) + "\t";
  char b[64];
  std::snprintf(b, sizeof b, "%.0f", c.bytes);
  return s + b;
}

std::string lower(std::string s) {
  for (char &c : s)
    c = (char)std::tolower((unsigned char)c);
  return s;
}

int hexval(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  c = (char)std::tolower((unsigned char)c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// What file names and referrers share: the fragment after `#` goes, and so
// does everything from the first `;` to the next `?` after it, or to the
// end (the directory listings of the sample, /files/hello/?C=M;O=A and the
// like, count as /files/hello/?C=M); percent escapes of printable
// characters are decoded, except those that would change the meaning of a
// name: %, &, ;, = and ?.
std::string cleanurl(std::string s) {
  s = s.substr(0, s.find('#'));
  size_t semi = s.find(';');
  if (semi != std::string::npos) {
    size_t q = s.find('?', semi);
    s.erase(semi, q == std::string::npos ? std::string::npos : q - semi);
  }
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    int hi = i + 2 < s.size() ? hexval(s[i + 1]) : -1, lo = hi >= 0 ? hexval(s[i + 2]) : -1;
    int v = hi * 16 + lo;
    if (s[i] == '%' && lo >= 0 && v >= 32 && v <= 126 && !std::strchr("%&;=?", v)) {
      out += (char)v;
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A file name as it is counted: cleaned, backslashes in the path made
// slashes, a trailing directory suffix (index.html unless set otherwise)
// dropped so that the directory is counted, and `//`, `/./` and `/x/../`
// in the path tidied.
std::string cleanfile(const std::string &raw, const std::string &dirsuffix) {
  std::string s = cleanurl(raw);
  if (!s.empty() && s[0] == ':')
    std::replace(s.begin(), s.end(), ':', '/');
  size_t q = std::min(s.find('?'), s.size());
  std::string path = s.substr(0, q), query = s.substr(q);
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string suffix = "/" + dirsuffix;
  if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    path.erase(path.size() - suffix.size() + 1);
  static const std::regex dot("/\\./"), twoslashes("(^|[^:])//"), parent("/[^/]+/\\.\\./"),
      leadingparent("^/\\.\\./");
  while (path.find("/.") != std::string::npos || path.find("//") != std::string::npos) {
    std::string before = path;
    path = std::regex_replace(path, dot, "/");
    path = std::regex_replace(path, twoslashes, "$1/");
    path = std::regex_replace(path, parent, "/");
    path = std::regex_replace(path, leadingparent, "/");
    if (path == before)
      break;
  }
  return path + query;
}

// A referrer as it is counted, or "" when it counts as no referrer: the
// scheme and host in lower case, the default port dropped, and a slash
// after the host.
std::string cleanref(const std::string &raw) {
  std::string s = cleanurl(raw);
  size_t colon = s.find(':');
  if (colon == std::string::npos)
    return "";
  std::string scheme = lower(s.substr(0, colon));
  s = scheme + s.substr(colon);
  static const std::map<std::string, std::string> ports = {
      {"http", "80"}, {"https", "443"}, {"ftp", "21"},   {"gopher", "70"},
      {"telnet", "23"}, {"wais", "210"}, {"nntp", "119"}, {"prospero", "1525"}};
  if (scheme == "file")
    return "";
  if (scheme != "news" && scheme != "mailto" && !ports.count(scheme))
    return s;
  size_t q = std::min(s.find('?'), s.size());
  std::replace(s.begin(), s.begin() + (long)q, '\\', '/');
  if (!ports.count(scheme))
    return s;
  if (s.compare(colon + 1, 2, "//") != 0)
    return "";
  size_t h = colon + 3, e = std::min(s.find_first_of("/:?", h), s.size());
  std::string host = lower(s.substr(h, e - h));
  while (!host.empty() && host.back() == '.')
    host.pop_back();
  std::string port, tail = s.substr(e);
  if (!tail.empty() && tail[0] == ':') {
    size_t pe = std::min(tail.find_first_of("/?"), tail.size());
    port = tail.substr(1, pe - 1);
    tail = tail.substr(pe);
    port.erase(0, std::min(port.find_first_not_of('0'), port.size()));
    port = port == ports.at(scheme) ? "" : ":" + port;
  }
  if (tail.empty() || tail[0] != '/')
    tail = "/" + tail;
  return s.substr(0, h) + host + port + tail;
}

// A browser is cut at " via " and loses trailing spaces.
std::string cleanbrowser(std::string s) {
  s = s.substr(0, s.find(" via "));
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

// A host in lower case without one trailing full stop.
std::string cleanhost(std::string s) {
  if (!s.empty() && s.back() == '.')
    s.pop_back();
  return lower(s);
}

// Pages are names ending in a slash, .htm or .html (any case), query aside.
bool ispage(const std::string &file) {
  std::string p = lower(file.substr(0, file.find('?')));
  auto ends = [&](const std::string &x) {
    return p.size() >= x.size() && p.compare(p.size() - x.size(), x.size(), x) == 0;
  };
  return ends("/") || ends(".htm") || ends(".html");
}

// Minutes since the start of 31 December 1969, as the time was written in
// the line (its zone is not read).
uint64_t datecode(int day, const std::string &month, int year, int hour, int minute) {
  static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::tm t{};
  t.tm_mday = day;
  t.tm_mon = (int)(months.find(month) / 3);
  t.tm_year = year - 1900;
  t.tm_hour = hour;
  t.tm_min = minute;
  return (uint64_t)(timegm(&t) / 60) + 1440;
}

// The totals of a T line: without status, informational, successful,
// pages, redirected, failed; bytes.
struct Totals {
  std::array<uint64_t, 6> n{};
  double bytes = 0;
};

std::string show(const Totals &t) {
  std::string s = "T";
  for (uint64_t v : t.n)
    s += "\t" + std::to_string(v);
  char b[64];
  std::snprintf(b, sizeof b, "\t%.0f", t.bytes);
  return s + b;
}

// The successful requests of one five-minute slot of a day.
struct Slot {
  uint64_t reqs = 0, pages = 0;
  double bytes = 0;
};

struct Oracle {
  std::map<std::string, Counts> items;  // by "type<tab>name"
  std::map<std::pair<uint64_t, uint64_t>, Slot> slots;  // by day and slot
  Totals totals;
  uint64_t first = UINT64_MAX, last = 0;  // of all counted requests
};

// A request as it is counted: its items once cleaned and renamed (0
// virtual host, 1 file, 2 user, 3 referrer, 4 browser, 5 host; "" for
// none), its status code, its time and whether it is a page.
struct Request {
  std::array<std::string, 6> item;
  int code = 0;
  uint64_t when = 0;
  bool page = false;
};

// What the settings of a case do, each as its plain effect on a request;
// left as they are, they count as the built-in settings do.
struct Rules {
  bool lowercase = false;      // file names lower-cased before the query
  bool userlowercase = true;   // user names lower-cased
  std::string dirsuffix = "index.html";
  int offset = 0;              // minutes added to every time
  bool success304 = true;      // 304 succeeds, or else is a redirection
  // Whether a file name or a referrer, as written and without its query,
  // keeps the query (null: always).
  std::function<bool(const std::string &)> fileargs, refargs;
  // The new name of a cleaned item, by item (null: no renaming).
  std::array<std::function<std::string(const std::string &)>, 6> alias;
  // Whether a file name without its query is a page (null: ispage).
  std::function<bool(const std::string &)> page;
  // Whether the request is counted at all (null: every request).
  std::function<bool(const Request &)> wanted;
};

// Counts every line of a combined-format log as `rules` say. Under the
// default settings 2xx and 304 succeed, other 3xx redirect, 4xx and 5xx
// fail, 1xx is informational and counted nowhere else; bytes go to
// successes only. A request that is not wanted is counted nowhere, not
// even in the date range.
Oracle count(std::istream &in, const Rules &rules = {}) {
  // host, identity, user, [date:time zone], "method file protocol",
  // status, bytes, "referrer", "browser"
  static const std::regex combined(R"re(^(\S+) \S+ (\S+) \[(\d\d)/(\w{3})/(\d{4}):(\d\d):(\d\d):\d\d [^\]]*\] )re"
                                   R"re("\S+ (\S+) HTTP[^"]*" (\d{3}) (\d+|-) "([^"]*)" "([^"]*)"\s*$)re");
  auto blank = [](const std::string &v) { return v.empty() || v == "-"; };
  // The query of a file name or referrer (from a `?` after the first
  // character) goes unless `keep` keeps it for the name without it.
  auto args = [](std::string s, const std::function<bool(const std::string &)> &keep) {
    size_t q = s.find('?', 1);
    if (q != std::string::npos && keep && !keep(s.substr(0, q)))
      s.erase(q);
    return s;
  };
  Oracle o;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, combined)) {
      ADD_FAILURE() << "the test cannot read this line: " << line;
      continue;
    }
    Request r;
    r.code = std::stoi(m[9]);
    double bytes = m[10] == "-" ? 0 : std::stod(m[10]);
    r.when = datecode(std::stoi(m[3]), m[4], std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])) + rules.offset;
    std::string file = m[8];
    if (rules.lowercase)
      file = lower(file.substr(0, file.find('?'))) + file.substr(std::min(file.find('?'), file.size()));
    // Virtual hosts (0) are not in the format; the user (2) keeps slashes
    // for backslashes.
    std::string user = m[2];
    std::replace(user.begin(), user.end(), '\\', '/');
    r.item[1] = cleanfile(args(file, rules.fileargs), rules.dirsuffix);
    r.item[2] = blank(m[2]) ? "" : rules.userlowercase ? lower(user) : user;
    r.item[3] = blank(m[11]) ? "" : cleanref(args(m[11], rules.refargs));
    r.item[4] = blank(m[12]) ? "" : cleanbrowser(m[12]);
    r.item[5] = blank(m[1]) ? "" : cleanhost(m[1]);
    for (int type = 0; type < 6; type++)
      if (rules.alias[type] && !r.item[type].empty())
        r.item[type] = rules.alias[type](r.item[type]);
    std::string path = r.item[1].substr(0, r.item[1].find('?'));
    r.page = rules.page ? rules.page(path) : ispage(path);
    if (rules.wanted && !rules.wanted(r))
      continue;
    const bool page = r.page;
    const uint64_t when = r.when;
    o.first = std::min(o.first, when);
    o.last = std::max(o.last, when);
    enum { success, redirect, failure } cls;
    if (r.code < 200) {
      o.totals.n[1]++;
      continue;
    } else if (r.code < 300 || (r.code == 304 && rules.success304)) {
      cls = success;
      o.totals.n[2]++;
      o.totals.n[3] += page;
      o.totals.bytes += bytes;
      Slot &slot = o.slots[{when / 1440, when % 1440 / 5}];
      slot.reqs++;
      slot.pages += page;
      slot.bytes += bytes;
    } else if (r.code < 400) {
      cls = redirect;
      o.totals.n[4]++;
    } else {
      cls = failure;
      o.totals.n[5]++;
    }
    for (int type = 0; type < 6; type++) {
      if (r.item[type].empty())
        continue;
      Counts &c = o.items[std::to_string(type) + "\t" + r.item[type]];
      int reqs = cls == success ? 0 : cls == redirect ? 2 : 3, last = 4 + cls, first = 7 + cls;
      c.n[reqs]++;
      if (cls == success) {
        c.n[1] += page;
        c.bytes += bytes;
      }
      c.n[last] = std::max(c.n[last], when);
      c.n[first] = c.n[first] == 0 ? when : std::min(c.n[first], when);
    }
  }
  return o;
}

// The lines of a cache file after its header: the totals and the date
// range; item lines by type and name; day lines by day and slot.
struct Lines {
  std::string totals, range;
  std::map<std::string, std::string> items, slots;
  bool operator==(const Lines &) const = default;
};

// The lines that the counts of `o` make.
Lines expected(const Oracle &o) {
  Lines l;
  l.totals = show(o.totals);
  l.range = "D\t" + std::to_string(o.first) + "\t" + std::to_string(o.last);
  for (const auto &[key, counts] : o.items)
    l.items[key] = show(counts);
  for (const auto &[when, slot] : o.slots) {
    char b[64];
    std::snprintf(b, sizeof b, "%.0f", slot.bytes);
    l.slots[std::to_string(when.first) + "\t" + std::to_string(when.second)] =
        std::to_string(slot.reqs) + "\t" + std::to_string(slot.pages) + "\t" + b;
  }
  return l;
}

// The lines of a written cache file. Item lines: type, ten counters,
// bytes, name. Day lines: day, slot, requests, pages, bytes.
Lines written(const std::string &text) {
  Lines l;
  std::istringstream cache(text);
  std::string line;
  std::getline(cache, line);  // the header
  std::getline(cache, l.totals);
  std::getline(cache, l.range);
  while (std::getline(cache, line)) {
    if (line.size() < 2 || !std::isdigit((unsigned char)line[0]))
      continue;
    if (line[1] == '\t') {
      size_t name = 1;  // from the tab after the type, 11 more tabs
      for (int field = 0; field < 11 && name != std::string::npos; field++)
        name = line.find('\t', name + 1);
      if (name == std::string::npos) {
        ADD_FAILURE() << "an item line without a name: " << line;
        continue;
      }
      l.items[line.substr(0, 2) + line.substr(name + 1)] = line.substr(2, name - 2);
    } else {
      size_t slot = line.find('\t', line.find('\t') + 1);
      if (slot == std::string::npos) {
        ADD_FAILURE() << "a day line without a slot: " << line;
        continue;
      }
      l.slots[line.substr(0, slot)] = line.substr(slot + 1);
    }
  }
  return l;
}

// Lines of the same kind, by their key (what comes before the counts).
void same(const std::map<std::string, std::string> &written,
          const std::map<std::string, std::string> &expected) {
  std::set<std::string> keys;
  for (const auto &[key, counts] : written)
    keys.insert(key);
  for (const auto &[key, counts] : expected)
    keys.insert(key);
  for (const std::string &key : keys) {
    auto w = written.find(key), e = expected.find(key);
    EXPECT_EQ(w == written.end() ? "(none)" : w->second, e == expected.end() ? "(none)" : e->second) << key;
  }
}

void same(const Lines &written, const Lines &expected) {
  EXPECT_EQ(written.totals, expected.totals);
  EXPECT_EQ(written.range, expected.range);
  same(written.items, expected.items);
  same(written.slots, expected.slots);
}

const std::string sample = std::string(TALLIX_SOURCE_DIR) + "/examples/access.log";

TEST_F(E2E, CacheHoldsTheCountsOfTheSampleLog) {
  std::ifstream in(sample, std::ios::binary);
  ASSERT_TRUE(in) << sample;
  Oracle o = count(in);
  // Each kind of item the log has is there to be compared.
  std::set<char> types;
  for (const auto &[key, counts] : o.items)
    types.insert(key[0]);
  EXPECT_EQ(types, (std::set<char>{'1', '3', '4', '5'}));

  RunResult r = run({"-G", "+COUTPUT NONE", "+CCACHEOUTFILE " + path("out.cache"), sample});
  ASSERT_EQ(r.status, 0) << r.err;
  same(written(read("out.cache")), expected(o));
}

bool starts(const std::string &s, const std::string &x) {
  return s.compare(0, x.size(), x) == 0;
}

bool ends(const std::string &s, const std::string &x) {
  return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

bool has(const std::string &s, const std::string &x) {
  return s.find(x) != std::string::npos;
}

// The four numbers of a host written as a numeric address, or -1s.
std::array<int, 4> address(const std::string &host) {
  static const std::regex quad(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$)");
  std::smatch m;
  std::array<int, 4> a{-1, -1, -1, -1};
  if (std::regex_match(host, m, quad) && std::stoi(m[1]) < 256 && std::stoi(m[2]) < 256 && std::stoi(m[3]) < 256 &&
      std::stoi(m[4]) < 256)
    for (int i = 0; i < 4; i++)
      a[i] = std::stoi(m[i + 1]);
  return a;
}

// The sample has no user names: these cases give three lines in four one,
// in two spellings of one name and one other, each with a backslash.
std::string withusers(const std::string &line, size_t i) {
  static const char *const users[] = {"-", "Ann\\Office", "ann\\office", "Bob\\Home"};
  size_t at = line.find(" - - [");
  if (at == std::string::npos)
    return line;
  return line.substr(0, at) + " - " + users[i % 4] + line.substr(at + 4);
}

// One case: what it is about, its configuration lines, what they do, and
// for names that the sample lacks, its lines rewritten (`i` the line's
// place in the log).
struct Case {
  const char *name;
  std::vector<std::string> config;
  Rules rules;
  std::string (*rewrite)(const std::string &line, size_t i) = nullptr;
};

std::vector<Case> cases() {
  std::vector<Case> c;
  Rules r;

  r = {};
  r.alias[1] = [](const std::string &f) {
    if (starts(f, "/presentations/"))
      return "/talks/" + f.substr(15);
    if (ends(f, ".xhtml"))
      return f.substr(0, f.size() - 6) + ".html";
    if (starts(f, "/images/") && ends(f, ".png") && f.size() >= 12)
      return "/png/" + f.substr(8, f.size() - 12);
    if (starts(f, "/misc/"))
      return std::string("/misc/*");
    if (starts(f, "/icons/"))
      return "/icons$/" + f.substr(7);
    // into a name that is also counted as it is
    return starts(f, "/reset.css") ? std::string("/style2.css") : f;
  };
  c.push_back({"file aliases by wildcard: the first matching rule renames, the new name decides the page",
               {"FILEALIAS /presentations/* /talks/$1", "FILEALIAS *.xhtml *.html", "FILEALIAS /images/*.png /png/*",
                "FILEALIAS /misc/* PLAIN:/misc/*", "FILEALIAS /icons/* /icons$$/$1",
                "FILEALIAS /reset.css* /style2.css"},
               r});

  r = {};
  // The whole name is replaced; the groups come back as they were written.
  r.alias[1] = [](const std::string &f) {
    for (std::string dir : {"/blog/tags/", "/blog/geekery/"}) {
      size_t letters = dir.size();
      while (letters < f.size() && std::isalpha((unsigned char)f[letters]))
        letters++;
      if (starts(lower(f), dir) && letters > dir.size())
        return "/b/" + f.substr(6, dir.size() - 7) + "/" + f.substr(dir.size(), letters - dir.size());
    }
    return f;
  };
  // An unset group brings nothing.
  r.alias[3] = [](const std::string &ref) {
    std::string host = starts(ref, "http://www.") ? "www." : "";
    std::string rest = ref.substr(std::min(ref.size(), 7 + host.size()));
    if (!starts(ref, "http://") || !starts(rest, "semicomplete.com/"))
      return ref;
    size_t letters = 17;
    while (letters < rest.size() && rest[letters] >= 'a' && rest[letters] <= 'z')
      letters++;
    return letters > 17 ? "site:" + host + rest.substr(17, letters - 17) : ref;
  };
  r.alias[4] = [](const std::string &b) {
    static const std::regex robot(R"(\(compatible;\s([a-z]+)bot)", std::regex::icase);
    std::smatch m;
    return std::regex_search(b, m, robot) ? "robot:" + m[1].str() : b;
  };
  c.push_back({"aliases by regular expression: caseless or not, groups, an unset group",
               {"FILEALIAS REGEXPI:^/BLOG/(TAGS|GEEKERY)/([A-Z]+) /b/$1/$2",
                "REFALIAS REGEXP:^http://(www\\.)?semicomplete\\.com/([a-z]+) site:$1$2",
                "BROWALIAS REGEXPI:\\(COMPATIBLE;\\s([a-z]+)BOT robot:$1"},
               r});

  r = {};
  // The first star takes the shortest stretch that lets the rest match.
  r.alias[3] = [](const std::string &ref) {
    size_t site = ref.find("semicomplete.com/", 7);
    return starts(ref, "http://") && site != std::string::npos ? "/" + ref.substr(site + 17) : ref;
  };
  r.alias[5] = [](const std::string &h) {
    if (!starts(h, "66.249."))
      return h;
    std::string rest = h.substr(7);
    size_t dot = rest.find('.');
    return dot == std::string::npos ? h : "google-" + rest.substr(dot + 1) + "-" + rest.substr(0, dot);
  };
  // The host rules see the new names, which are no longer addresses; they
  // are caseless, and so are the host aliases with their replacements.
  r.wanted = [](const Request &q) { return !(starts(q.item[5], "google-") && ends(q.item[5], "-81")); };
  c.push_back({"aliases by wildcard with two stars; the host rules see the new name",
               {"REFALIAS http://*semicomplete.com/* /$2", "HOSTALIAS 66.249.*.* Google-$2-$1",
                "HOSTEXCLUDE GOOGLE-*-81", "HOSTEXCLUDE 66.249.0.0/16"},
               r});

  r = {};
  // The rules see the new name.
  r.alias[1] = [](const std::string &f) { return f == "/robots.txt" ? std::string("/favicon.ico") : f; };
  r.wanted = [](const Request &q) {
    const std::string &f = q.item[1];
    if (f == "/favicon.ico" || ends(f, ".png") || ends(f, ".jpg"))
      return false;
    return f == "/style2.css" || !ends(f, ".css");
  };
  c.push_back({"file rules: the last matching one decides, a first exclusion lets the rest in, a list of patterns",
               {"FILEEXCLUDE *.css", "FILEINCLUDE /style2.css", "FILEEXCLUDE /favicon.ico", "FILEEXCLUDE *.png,*.jpg",
                "FILEALIAS /robots.txt /favicon.ico"},
               r});

  r = {};
  r.wanted = [](const Request &q) {
    const std::string &f = q.item[1];
    bool year = f.size() > 11 && std::all_of(f.begin() + 6, f.begin() + 10, ::isdigit) && f[10] == '/';
    return q.page || (starts(f, "/blog/") && !starts(f, "/blog/tags/") && !year);
  };
  r.page = [](const std::string &p) { return ends(p, ".xhtml") || ispage(p); };
  c.push_back({"file rules: a first inclusion keeps only what is named; an expression with a comma; pages as a rule",
               {"PAGEINCLUDE *.xhtml", "FILEINCLUDE /blog/*", "FILEEXCLUDE /blog/tags/*",
                "FILEEXCLUDE REGEXP:^/blog/[0-9]{4,4}/", "FILEINCLUDE pages"},
               r});

  r = {};
  r.wanted = [](const Request &q) {
    std::array<int, 4> a = address(q.item[5]);
    const std::string &h = q.item[5];
    if (starts(h, "46.105.") || (h.size() > 3 && h[0] == '5' && h[2] == '.') || h == "75.97.9.59")
      return false;
    if (q.item[5] == "130.237.218.86")
      return true;
    return !(a[0] == 130 && a[1] >= 200 && a[1] <= 240) && !(a[0] == 66 && a[1] == 249 && a[2] >= 64 && a[2] <= 79);
  };
  c.push_back({"host rules: address blocks, a range of the second number, one address, wildcards",
               {"HOSTEXCLUDE 66.249.64.0/20", "HOSTEXCLUDE 130.200-240.*", "HOSTINCLUDE 130.237.218.86",
                "HOSTEXCLUDE 46.105.*,5?.*", "HOSTEXCLUDE 75.97.9.59/32"},
               r});

  r = {};
  r.wanted = [](const Request &q) {
    int first = address(q.item[5])[0];
    return first >= 128 || (first != 66 && first >= 60 && first <= 99);
  };
  c.push_back({"host rules: a first inclusion of a range of the first number; a block of one bit",
               {"HOSTINCLUDE 60-99.*", "HOSTEXCLUDE 66.0.0.0/8", "HOSTINCLUDE 200.1.2.3/1"},
               r});

  r = {};
  // No referrer is an empty name, which a first inclusion leaves out.
  r.wanted = [](const Request &q) { return starts(q.item[3], "http://") && !has(q.item[3], "semicomplete.com/"); };
  c.push_back({"referrer rules: a first inclusion leaves out the lines without a referrer",
               {"REFINCLUDE http://*", "REFEXCLUDE *semicomplete.com/*"},
               r});

  r = {};
  r.wanted = [](const Request &q) {
    const std::string &b = q.item[4];
    if (has(q.item[3], "google"))
      return false;
    if (has(b, "Googlebot"))
      return true;
    return !has(lower(b), "spider") && !has(lower(b), "crawl") && !has(b, "bot");
  };
  // Referrer rules heed case.
  c.push_back({"browser rules by wildcard and caseless expression; a first exclusion keeps lines without a referrer",
               {"BROWEXCLUDE *bot*", "BROWEXCLUDE REGEXPI:spider|crawl", "BROWINCLUDE *Googlebot*",
                "REFEXCLUDE *google*", "REFEXCLUDE *GOOGLE*"},
               r});

  r = {};
  r.wanted = [](const Request &q) {
    const std::string &b = q.item[4];
    return (starts(b, "Mozilla/4.") || starts(b, "Mozilla/5.")) && !has(b, "MSIE");
  };
  c.push_back({"browser rules: a first inclusion by expression leaves out the lines without a browser",
               {"BROWINCLUDE REGEXP:^Mozilla/[45]\\.", "BROWEXCLUDE *MSIE*"},
               r});

  r = {};
  r.page = [](const std::string &p) {
    if (starts(p, "/blog/"))
      return false;
    return ends(p, ".php") || ends(p, ".xhtml") || ispage(p);
  };
  c.push_back({"page rules: more kinds of pages, an exclusion, names tested without their query",
               {"PAGEINCLUDE *.xhtml", "PAGEINCLUDE *.php", "PAGEEXCLUDE /blog/*"},
               r});

  r = {};
  r.fileargs = [](const std::string &f) { return starts(f, "/blog/") || ends(f, ".xhtml"); };
  // The rules see the names as written, before they are cleaned.
  r.refargs = [](const std::string &ref) { return !starts(ref, "http://www.google."); };
  c.push_back({"query strings kept only for the names that the rules include",
               {"ARGSINCLUDE /blog/*", "ARGSINCLUDE *.xhtml", "REFARGSEXCLUDE http://www.google.*"},
               r});

  r = {};
  r.wanted = [](const Request &q) { return q.code >= 200 && q.code <= 299; };
  c.push_back({"status codes: an inclusion leaves out every code it does not name", {"STATUSINCLUDE 200-299"}, r});

  r = {};
  r.success304 = false;
  r.wanted = [](const Request &q) { return q.code == 304 || !((q.code >= 300 && q.code <= 399) || q.code == 404); };
  c.push_back({"status codes: a later inclusion overrides an exclusion; 304 as a redirection",
               {"STATUSEXCLUDE 300-399,404", "STATUSINCLUDE 304", "304ISSUCCESS OFF"},
               r});

  r = {};
  r.wanted = [](const Request &q) { return q.code == 206 || (q.code >= 300 && q.code < 404); };
  c.push_back({"status codes: open ranges, a later inclusion of one code",
               {"STATUSEXCLUDE -299", "STATUSINCLUDE 206", "STATUSEXCLUDE 404-"},
               r});

  r = {};
  r.wanted = [](const Request &q) {
    return q.when >= datecode(15, "Oct", 2026, 12, 30) && q.when <= datecode(31, "Oct", 2026, 23, 59);
  };
  c.push_back({"a date window: a start with a time, an end day counted to its last minute",
               {"FROM 261015:1230", "TO 261031"},
               r});

  r = {};
  r.offset = 90;
  r.wanted = [](const Request &q) {
    return q.when >= datecode(1, "Nov", 2026, 0, 0) && q.when <= datecode(29, "Nov", 2026, 23, 59);
  };
  c.push_back({"a date window applied to the times as moved by the logfile's offset",
               {"LOGTIMEOFFSET 90", "FROM 261101", "TO 261129"},
               r});

  r = {};
  r.offset = -150;
  // 31 September is taken as its month's last day.
  r.wanted = [](const Request &q) {
    return q.when >= datecode(30, "Sep", 2026, 0, 0) && q.when <= datecode(31, "Oct", 2026, 23, 59);
  };
  c.push_back({"a date window with times moved back, its start a day past the end of the month",
               {"LOGTIMEOFFSET -150", "FROM 260931", "TO 261031"},
               r});

  r = {};
  r.lowercase = true;
  // The rules of files are made caseless too: wildcard patterns and
  // replacements lower-cased, expressions compiled without regard to case.
  r.alias[1] = [](const std::string &f) { return starts(f, "/blog/tags/") ? "/tags/" + f.substr(11) : f; };
  r.page = [](const std::string &p) { return ends(p, ".xhtml") || ispage(p); };
  r.fileargs = [](const std::string &f) { return starts(f, "/blog/"); };
  r.wanted = [](const Request &q) { return !has(q.item[1], "roboto") && !has(lower(q.item[1]), "x11"); };
  c.push_back({"file names without regard to case, and so the rules for them",
               {"CASE INSENSITIVE", "FILEEXCLUDE *Roboto*", "FILEEXCLUDE REGEXP:X11", "FILEALIAS /Blog/Tags/* /Tags/$1",
                "PAGEINCLUDE *.XHTML", "ARGSINCLUDE /Blog/*"},
               r});

  r = {};
  r.dirsuffix = "paper.css";
  c.push_back({"another directory suffix, and index.html then kept", {"DIRSUFFIX paper.css"}, r});

  r = {};
  // The rules of users are made caseless too.
  r.alias[2] = [](const std::string &u) { return starts(u, "bob/") ? "robert@" + u.substr(4) : u; };
  r.wanted = [](const Request &q) { return starts(q.item[2], "ann/") || starts(q.item[2], "robert@"); };
  c.push_back({"user names and their rules in lower case; a first inclusion leaves out the lines without a user",
               {"USERALIAS Bob/* Robert@$1", "USERINCLUDE Ann/*", "USERINCLUDE Robert@*"},
               r,
               withusers});

  r = {};
  r.userlowercase = false;
  r.alias[2] = [](const std::string &u) {
    if (starts(u, "bob/"))
      return std::string("nobody");
    return starts(u, "Bob/") ? "Robert@" + u.substr(4) : u;
  };
  r.wanted = [](const Request &q) { return !starts(q.item[2], "Ann/"); };
  c.push_back({"user names with their case; the alias and the rule see it",
               {"USERCASE SENSITIVE", "USEREXCLUDE Ann/*", "USERALIAS bob/* nobody", "USERALIAS Bob/* Robert@$1"},
               r,
               withusers});
  return c;
}

// Each case is run with every item at memory level 0, given on the command
// line, and at levels 1, 2 and 3, given in a configuration file: the levels
// alias, filter and test pages in different places, and at level 3 no item
// is kept to be written, but the lines are still chosen alike.
std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

TEST_F(E2E, CacheHoldsTheCountsOfTheSampleLogUnderOtherSettings) {
  std::ifstream in(sample, std::ios::binary);
  ASSERT_TRUE(in) << sample;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  int runs = 0;
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    std::string log = sample, text;
    for (size_t i = 0; i < lines.size(); i++)
      text += (c.rewrite ? c.rewrite(lines[i], i) : lines[i]) + "\n";
    if (c.rewrite) {
      log = path("case" + std::to_string(runs) + ".log");
      write(log, text);
    }
    std::istringstream forcase(text);
    Lines want = expected(count(forcase, c.rules));
    // The case changes what is counted. (The sample as it is, counted under
    // the default settings, is counted once for all cases.)
    static const Lines plain = [&] {
      std::istringstream in(joined(lines));
      return expected(count(in));
    }();
    std::istringstream fordefault(text);
    EXPECT_FALSE(want == (c.rewrite ? expected(count(fordefault)) : plain))
        << "the case counts as the default settings do";
    for (int level = 0; level <= 3; level++) {
      SCOPED_TRACE("LOWMEM " + std::to_string(level));
      std::string out = "run" + std::to_string(++runs) + ".cache";
      std::vector<std::string> args = {"-G", "+COUTPUT NONE", "+CCACHEOUTFILE " + path(out)};
      if (level == 0) {
        for (const std::string &setting : c.config)
          args.push_back("+C" + setting);
      } else {
        std::string config;
        for (const char *item : {"VHOST", "FILE", "USER", "REF", "BROW", "HOST"})
          config += std::string(item) + "LOWMEM " + std::to_string(level) + "\n";
        for (const std::string &setting : c.config)
          config += setting + "\n";
        write(out + ".cfg", config);
        args.push_back("-g" + path(out + ".cfg"));
      }
      args.push_back(log);
      RunResult r = run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      // Every setting was taken: no warning but, at level 3, the one that
      // items are not cached.
      size_t warnings = 0;
      for (size_t at = 0; (at = r.err.find("Warning ", at)) != std::string::npos; at++)
        warnings++;
      EXPECT_EQ(warnings, level == 3 ? 1u : 0u) << r.err;
      if (level == 3) {
        EXPECT_NE(r.err.find("Warning D: LOWMEM 3 prevents that item being"), std::string::npos) << r.err;
      }
      Lines got = written(read(out));
      if (level == 3) {
        EXPECT_EQ(got.items, decltype(got.items){});
        got.items = want.items;
      }
      same(got, want);
    }
  }
}

}  // namespace
