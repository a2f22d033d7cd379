// End-to-end check of what a run counts: the cache file written from the
// shipped sample log, compared with counts that the test makes itself from
// the same log by a plain reading of the combined format under the default
// settings. The reading here is kept deliberately simple and separate from
// the program's own code, so that a fault in either shows as a difference.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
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
// slashes, a trailing index.html dropped (the directory is counted), and
// `//`, `/./` and `/x/../` in the path tidied.
std::string cleanfile(const std::string &raw) {
  std::string s = cleanurl(raw);
  if (!s.empty() && s[0] == ':')
    std::replace(s.begin(), s.end(), ':', '/');
  size_t q = std::min(s.find('?'), s.size());
  std::string path = s.substr(0, q), query = s.substr(q);
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::string suffix = "/index.html";
  if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
    path.erase(path.size() - suffix.size() + 1);
  for (std::string before; before != path;) {
    before = path;
    path = std::regex_replace(path, std::regex("/\\./"), "/");
    path = std::regex_replace(path, std::regex("(^|[^:])//"), "$1/");
    path = std::regex_replace(path, std::regex("/[^/]+/\\.\\./"), "/");
    path = std::regex_replace(path, std::regex("^/\\.\\./"), "/");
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

// Counts every line of a combined-format log as the default settings
// count it: 2xx and 304 succeed, other 3xx redirect, 4xx and 5xx fail, 1xx
// is informational and counted nowhere else; bytes go to successes only.
Oracle count(std::istream &in) {
  // host, identity, user, [date:time zone], "method file protocol",
  // status, bytes, "referrer", "browser"
  static const std::regex combined(R"re(^(\S+) \S+ (\S+) \[(\d\d)/(\w{3})/(\d{4}):(\d\d):(\d\d):\d\d [^\]]*\] )re"
                                   R"re("\S+ (\S+) HTTP[^"]*" (\d{3}) (\d+|-) "([^"]*)" "([^"]*)"\s*$)re");
  Oracle o;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, combined)) {
      ADD_FAILURE() << "the test cannot read this line: " << line;
      continue;
    }
    int code = std::stoi(m[9]);
    double bytes = m[10] == "-" ? 0 : std::stod(m[10]);
    uint64_t when = datecode(std::stoi(m[3]), m[4], std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]));
    std::string file = cleanfile(m[8]);
    bool page = ispage(file);
    o.first = std::min(o.first, when);
    o.last = std::max(o.last, when);
    enum { success, redirect, failure } cls;
    if (code < 200) {
      o.totals.n[1]++;
      continue;
    } else if (code < 300 || code == 304) {
      cls = success;
      o.totals.n[2]++;
      o.totals.n[3] += page;
      o.totals.bytes += bytes;
      Slot &slot = o.slots[{when / 1440, when % 1440 / 5}];
      slot.reqs++;
      slot.pages += page;
      slot.bytes += bytes;
    } else if (code < 400) {
      cls = redirect;
      o.totals.n[4]++;
    } else {
      cls = failure;
      o.totals.n[5]++;
    }
    auto blank = [](const std::string &v) { return v.empty() || v == "-"; };
    // Virtual hosts (0) are not in the format; the user (2) keeps slashes
    // for backslashes and goes to lower case.
    std::string user = m[2];
    std::replace(user.begin(), user.end(), '\\', '/');
    std::string values[6] = {"",
                             file,
                             blank(m[2]) ? "" : lower(user),
                             blank(m[11]) ? "" : cleanref(m[11]),
                             blank(m[12]) ? "" : cleanbrowser(m[12]),
                             blank(m[1]) ? "" : cleanhost(m[1])};
    for (int type = 0; type < 6; type++) {
      if (values[type].empty())
        continue;
      Counts &c = o.items[std::to_string(type) + "\t" + values[type]];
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

TEST_F(E2E, CacheHoldsTheCountsOfTheSampleLog) {
  std::string log = std::string(TALLIX_SOURCE_DIR) + "/examples/access.log";
  std::ifstream in(log, std::ios::binary);
  ASSERT_TRUE(in) << log;
  Oracle o = count(in);
  // Each kind of item the log has is there to be compared.
  std::set<char> types;
  for (const auto &[key, counts] : o.items)
    types.insert(key[0]);
  EXPECT_EQ(types, (std::set<char>{'1', '3', '4', '5'}));
  std::map<std::string, std::string> items, slots;
  for (const auto &[key, counts] : o.items)
    items[key] = show(counts);
  for (const auto &[when, slot] : o.slots) {
    char b[64];
    std::snprintf(b, sizeof b, "%.0f", slot.bytes);
    slots[std::to_string(when.first) + "\t" + std::to_string(when.second)] =
        std::to_string(slot.reqs) + "\t" + std::to_string(slot.pages) + "\t" + b;
  }

  RunResult r = run({"-G", "+COUTPUT NONE", "+CCACHEOUTFILE " + path("out.cache"), log});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream cache(read("out.cache"));
  std::string line;
  std::getline(cache, line);  // the header
  std::getline(cache, line);
  EXPECT_EQ(line, show(o.totals));
  std::getline(cache, line);
  EXPECT_EQ(line, "D\t" + std::to_string(o.first) + "\t" + std::to_string(o.last));
  // Item lines: type, ten counters, bytes, name. Day lines: day, slot,
  // requests, pages, bytes.
  std::map<std::string, std::string> writtenitems, writtenslots;
  while (std::getline(cache, line)) {
    if (line.size() < 2 || !std::isdigit((unsigned char)line[0]))
      continue;
    if (line[1] == '\t') {
      size_t name = 1;  // from the tab after the type, 11 more tabs
      for (int field = 0; field < 11 && name != std::string::npos; field++)
        name = line.find('\t', name + 1);
      ASSERT_NE(name, std::string::npos) << line;
      writtenitems[line.substr(0, 2) + line.substr(name + 1)] = line.substr(2, name - 2);
    } else {
      size_t slot = line.find('\t', line.find('\t') + 1);
      ASSERT_NE(slot, std::string::npos) << line;
      writtenslots[line.substr(0, slot)] = line.substr(slot + 1);
    }
  }
  same(writtenitems, items);
  same(writtenslots, slots);
}

}  // namespace
