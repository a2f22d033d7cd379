// End-to-end check that the log formats count alike: the requests of the
// shipped sample log (combined format), written again in the other layouts
// the program reads, must give the cache file that the combined lines give,
// less what a layout does not carry. The test writes each layout itself from
// the fields of the combined lines, so that a fault in the reading of any
// one format shows as a difference from the combined reading.
#include <algorithm>
#include <array>
#include <cctype>
#include <cinttypes>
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
#include <string>
#include <vector>

#include "e2e.h"

namespace {

// One request of the sample: the fields of its combined line.
struct Request {
  std::string line, host, ident, user, day, month, year, hour, minute, second, zone, method, file, protocol,
      status, bytes, referrer, browser;

  int code() const { return std::stoi(status); }
  // As the default settings class it: 2xx and 304 succeed.
  bool success() const { return (code() >= 200 && code() < 300) || code() == 304; }
  bool redirect() const { return code() >= 300 && code() < 400 && code() != 304; }
  int monthnumber() const {
    static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    return (int)(months.find(month) / 3) + 1;
  }
  std::string mm() const { return (monthnumber() < 10 ? "0" : "") + std::to_string(monthnumber()); }
  std::string yy() const { return year.substr(2); }
  std::string date() const { return "[" + day + "/" + month + "/" + year + ":" + time() + " " + zone + "]"; }
  std::string time() const { return hour + ":" + minute + ":" + second; }
  std::string request() const { return method + " " + file + " " + protocol; }
  // The file and its query apart, for layouts with a query field of their
  // own; `none` stands for no query.
  std::string path() const { return file.substr(0, file.find('?')); }
  std::string query(const std::string &none) const {
    size_t q = file.find('?');
    return q == std::string::npos ? none : file.substr(q + 1);
  }
  // A layout with a query field cannot tell an empty query ("/a?") from
  // none: such a request is left out of those layouts.
  bool splitquery() const { return file.back() != '?'; }
  // The combined time is read as written, its zone aside; the same minute
  // as a Unix time is that time taken as UTC.
  long long unixtime() const {
    std::tm t{};
    t.tm_mday = std::stoi(day);
    t.tm_mon = monthnumber() - 1;
    t.tm_year = std::stoi(year) - 1900;
    t.tm_hour = std::stoi(hour);
    t.tm_min = std::stoi(minute);
    t.tm_sec = std::stoi(second);
    return (long long)timegm(&t);
  }
  std::string dash(const std::string &v) const { return v.empty() ? "-" : v; }
};

std::vector<Request> readsample(const std::string &name) {
  static const std::regex combined(
      R"re(^(\S+) (\S+) (\S+) \[(\d\d)/(\w{3})/(\d{4}):(\d\d):(\d\d):(\d\d) ([^\]]*)\] )re"
      R"re("(\S+) (\S+) (HTTP[^"]*)" (\d{3}) (\d+|-) "([^"]*)" "([^"]*)"$)re");
  std::ifstream in(name, std::ios::binary);
  std::vector<Request> out;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!std::regex_match(line, m, combined)) {
      ADD_FAILURE() << "the test cannot read this line: " << line;
      continue;
    }
    Request r;
    r.line = line;
    std::string *fields[] = {&r.host,     &r.ident,  &r.user,   &r.day,      &r.month,  &r.year,
                             &r.hour,     &r.minute, &r.second, &r.zone,     &r.method, &r.file,
                             &r.protocol, &r.status, &r.bytes,  &r.referrer, &r.browser};
    for (size_t i = 0; i < std::size(fields); i++)
      *fields[i] = m[i + 1];
    out.push_back(r);
  }
  return out;
}

// Fields joined by a separator.
std::string join(const std::vector<std::string> &fields, const std::string &sep) {
  std::string s;
  for (size_t i = 0; i < fields.size(); i++)
    s += (i ? sep : "") + fields[i];
  return s;
}

// A cache file as compared here: the totals, the date range, the day
// lines, the item lines and the band lines (file sizes, status codes,
// processing times).
struct Item {
  std::array<uint64_t, 10> n{};  // successes, pages, redirects, failures, 3 last and 3 first times
  double bytes = 0;
};

struct Cache {
  std::array<uint64_t, 6> totals{};  // no status, informational, successes, pages, redirects, failures
  double bytes = 0;
  std::string range;                                  // the D line
  std::map<std::string, std::array<double, 3>> days;  // "day<tab>slot": requests, pages, bytes
  std::map<std::string, Item> items;                  // "type<tab>name"
  std::map<std::string, std::string> bands;           // "z<tab>band", "c<tab>code", "P<tab>bound": the rest
};

Cache readcache(const std::string &text) {
  Cache c;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line.rfind("CACHE type 5 ", 0), 0u) << line;
  std::getline(in, line);
  std::istringstream totals(line.substr(std::min<size_t>(line.size(), 2)));
  for (uint64_t &v : c.totals)
    totals >> v;
  totals >> c.bytes;
  EXPECT_TRUE(line.rfind("T\t", 0) == 0 && totals) << line;
  std::getline(in, c.range);
  while (std::getline(in, line)) {
    if (line.size() > 2 && std::strchr("zcP", line[0]) && line[1] == '\t') {
      size_t rest = line.find('\t', 2);
      c.bands[line.substr(0, rest)] = line.substr(rest + 1);
      continue;
    }
    if (line.size() < 2 || !std::isdigit((unsigned char)line[0]))
      continue;
    std::istringstream fields(line);
    if (line[1] == '\t') {  // type, ten counters, bytes, name
      size_t name = 1;
      for (int field = 0; field < 11 && name != std::string::npos; field++)
        name = line.find('\t', name + 1);
      EXPECT_NE(name, std::string::npos) << line;
      if (name == std::string::npos)
        continue;
      Item item;
      int type;
      fields >> type;
      for (uint64_t &v : item.n)
        fields >> v;
      fields >> item.bytes;
      c.items[line.substr(0, 2) + line.substr(name + 1)] = item;
    } else {  // day, slot, requests, pages, bytes
      std::string day, slot;
      std::array<double, 3> v;
      fields >> day >> slot >> v[0] >> v[1] >> v[2];
      c.days[day + "\t" + slot] = v;
    }
  }
  return c;
}

// What a layout carries.
enum : unsigned {
  Vhost = 1,  // a virtual host, one name on every line
  User = 2,   // a user, one name on every line
  Files = 4,  // file names, analysed (not only read)
  Pages = 8,  // file names, so that page requests are known
  Referrers = 16,
  Browsers = 32,
  Hosts = 64,
  Bytes = 128,
  Codes = 256,  // the status codes as the combined line has them
  Dates = 512,  // the date and time of the request
};
const unsigned Combined = Files | Pages | Referrers | Browsers | Hosts | Bytes | Codes | Dates;
const unsigned Common = Files | Pages | Hosts | Bytes | Codes | Dates;

std::string lower(std::string s) {
  for (char &ch : s)
    ch = (char)std::tolower((unsigned char)ch);
  return s;
}

// One layout: its name; how the run is told it (settings before the
// logfile, or a configuration file); the lines before the data; how a
// request is written (`i` its place in the sample, `later` in the second
// half, after `header2`); what it carries and which requests it can carry;
// the constant fields it adds to every line.
struct Layout {
  const char *name = "";
  std::vector<std::string> settings = {};
  std::string config = "";  // if not empty: given with -g; {log} in it is the log's name
  std::string header = "";
  std::function<std::string(const Request &, size_t i, bool later)> write = nullptr;
  unsigned holds = 0;
  std::function<bool(const Request &)> keep = nullptr;  // null: every request
  std::string vhost = "", user = "";
  int proctime = -1;  // the processing time written, in milliseconds
  std::string header2 = "";
  int (*word)(int code) = nullptr;  // a status word in place of the code: the code it stands for
  int offset = 0;                   // LOGTIMEOFFSET for the log, in minutes
};

// Every time in a cache passed through `f`: the date range, the day lines,
// the last and first times of the items and the last times of the bands
// (0, no time, stays).
void retime(Cache &c, const std::function<uint64_t(uint64_t)> &f) {
  uint64_t first, last;
  if (std::sscanf(c.range.c_str(), "D\t%" SCNu64 "\t%" SCNu64, &first, &last) == 2 && last != UINT64_MAX)
    c.range = "D\t" + std::to_string(f(first)) + "\t" + std::to_string(f(last));
  std::map<std::string, std::array<double, 3>> days;
  for (const auto &[key, v] : c.days) {
    uint64_t when = f(std::stoull(key) * 1440 + std::stoull(key.substr(key.find('\t') + 1)) * 5);
    days[std::to_string(when / 1440) + "\t" + std::to_string(when % 1440 / 5)] = v;
  }
  c.days = days;
  for (auto &[key, item] : c.items)
    for (int k = 4; k < 10; k++)
      if (item.n[k] != 0)
        item.n[k] = f(item.n[k]);
  for (auto &[key, rest] : c.bands) {  // the last time: the third field, the second of a status band
    std::vector<std::string> fields;
    std::istringstream in(rest);
    for (std::string x; std::getline(in, x, '\t');)
      fields.push_back(x);
    std::string &t = fields[key[0] == 'c' ? 1 : 2];
    if (t != "0")
      t = std::to_string(f(std::stoull(t)));
    rest = join(fields, "\t");
  }
}

// The cache of the combined lines cut down to what a layout carries. Its
// constant virtual host and user count each request once, as the files
// together do, and so do its processing time and its status words in their
// bands. Without an analysed file name, dates, status codes and bytes are
// read but not analysed: no day lines, no bands, no bytes in the totals
// (the items still have theirs). Without a status code either, every
// request counts as one without status, and its items count it as a
// success: such a layout takes only the successes in the first place.
Cache expected(Cache c, const Layout &layout) {
  unsigned holds = layout.holds;
  Item all;  // every request once, as the files together count them
  for (int k : {7, 8, 9})
    all.n[k] = UINT64_MAX;
  for (const auto &[key, item] : c.items) {
    if (key[0] != '1')
      continue;
    for (int k = 0; k < 4; k++)  // counts add up
      all.n[k] += item.n[k];
    for (int k = 4; k < 7; k++)  // the latest last time
      all.n[k] = std::max(all.n[k], item.n[k]);
    for (int k = 7; k < 10; k++)  // the earliest first time
      if (item.n[k] != 0)
        all.n[k] = std::min(all.n[k], item.n[k]);
    all.bytes += item.bytes;
  }
  for (int k : {7, 8, 9})
    if (all.n[k] == UINT64_MAX)
      all.n[k] = 0;
  const char type[] = {'1', '3', '4', '5'};
  const unsigned kind[] = {Files, Referrers, Browsers, Hosts};
  for (int t = 0; t < 4; t++)
    if (!(holds & kind[t]))
      std::erase_if(c.items, [&](const auto &it) { return it.first[0] == type[t]; });
  if (holds & Vhost)
    c.items["0\t" + lower(layout.vhost)] = all;
  if (holds & User) {
    std::string user = lower(layout.user);
    std::replace(user.begin(), user.end(), '\\', '/');
    c.items["2\t" + user] = all;
  }
  for (auto &[key, item] : c.items) {
    if (!(holds & Bytes))
      item.bytes = 0;
    if (!(holds & Pages))
      item.n[1] = 0;
  }
  if (!(holds & Bytes)) {
    all.bytes = c.bytes = 0;
    std::erase_if(c.bands, [](const auto &b) { return b.first[0] == 'z'; });
    for (auto &[key, day] : c.days)
      day[2] = 0;
  }
  if (!(holds & Pages))
    all.n[1] = 0;
  char b[128];
  if (!(holds & Codes)) {  // the status bands of the codes that one word stands for, merged
    std::map<std::string, std::string> words;
    for (const auto &[key, rest] : c.bands)
      if (key[0] == 'c' && layout.word) {
        uint64_t reqs, last, wreqs = 0, wlast = 0;
        std::string &w = words["c\t" + std::to_string(layout.word(std::stoi(key.substr(2))))];
        std::sscanf(rest.c_str(), "%" SCNu64 "\t%" SCNu64, &reqs, &last);
        std::sscanf(w.c_str(), "%" SCNu64 "\t%" SCNu64, &wreqs, &wlast);
        w = std::to_string(wreqs + reqs) + "\t" + std::to_string(std::max(wlast, last));
      }
    std::erase_if(c.bands, [](const auto &b) { return b.first[0] == 'c'; });
    c.bands.insert(words.begin(), words.end());
  }
  if (layout.proctime >= 0) {  // every success in the band of the one time written
    static const int bounds[] = {0,    10,   20,    50,    100,   200,    500,    1000,
                                 2000, 5000, 10000, 20000, 60000, 120000, 300000, 600000};
    int bound =
        *std::find_if(std::begin(bounds), std::end(bounds), [&](int x) { return x >= layout.proctime; });
    std::snprintf(b, sizeof b, "%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%.0f", all.n[0], all.n[1], all.n[4],
                  all.bytes);
    c.bands["P\t" + std::to_string(bound)] = b;
  }
  if (!(holds & Files)) {
    if (!(holds & Codes) && !layout.word)
      c.totals = {c.totals[0] + c.totals[1] + c.totals[2] + c.totals[4] + c.totals[5], 0, 0, 0, 0, 0};
    if (!(holds & Pages))
      c.totals[3] = 0;
    c.bytes = 0;
    c.days.clear();
    c.bands.clear();
  }
  if (!(holds & Dates)) {
    c.days.clear();
    retime(c, [](uint64_t) { return 0; });
    c.range = "D\t0\t" + std::to_string(UINT64_MAX);
  }
  retime(c, [&](uint64_t t) { return (uint64_t)((int64_t)t + layout.offset); });
  return c;
}

std::string counts(const Item &item) {
  std::string s;
  for (uint64_t v : item.n)
    s += std::to_string(v) + "\t";
  char b[64];
  std::snprintf(b, sizeof b, "%.0f", item.bytes);
  return s + b;
}

// Every line of a cache by its key, with its values.
std::map<std::string, std::string> bykey(const Cache &c) {
  std::map<std::string, std::string> m;
  char b[64];
  std::string t;
  for (uint64_t v : c.totals)
    t += std::to_string(v) + "\t";
  std::snprintf(b, sizeof b, "%.0f", c.bytes);
  m["T"] = t + b;
  m["D"] = c.range;
  for (const auto &[key, v] : c.days) {
    std::snprintf(b, sizeof b, "%.0f\t%.0f\t%.0f", v[0], v[1], v[2]);
    m["day " + key] = b;
  }
  for (const auto &[key, item] : c.items)
    m["item " + key] = counts(item);
  for (const auto &[key, rest] : c.bands)
    m["band " + key] = rest;
  return m;
}

// The differences, the first few of them in full.
void same(const Cache &written, const Cache &wanted) {
  std::map<std::string, std::string> w = bykey(written), e = bykey(wanted);
  std::set<std::string> keys;
  for (const auto &[key, v] : w)
    keys.insert(key);
  for (const auto &[key, v] : e)
    keys.insert(key);
  int differ = 0;
  for (const std::string &key : keys) {
    auto a = w.find(key), b = e.find(key);
    std::string got = a == w.end() ? "(none)" : a->second, want = b == e.end() ? "(none)" : b->second;
    if (got != want && ++differ <= 8)
      ADD_FAILURE() << key << "\n  written:  " << got << "\n  expected: " << want;
  }
  EXPECT_EQ(differ, 0) << "lines that differ, of " << keys.size();
}

TEST_F(E2E, FormatsCountTheSampleAlike) {
  std::vector<Request> sample = readsample(std::string(TALLIX_SOURCE_DIR) + "/examples/access.log");
  ASSERT_GT(sample.size(), 1000u);
  // Start at the first request dated after the 12th of its month, the rest
  // of the log following, so that a numeric date tells day from month and
  // the layouts whose order of day and month is detected from the first
  // line can be. The order of the lines changes no count.
  auto lead =
      std::find_if(sample.begin(), sample.end(), [](const Request &r) { return std::stoi(r.day) > 12; });
  ASSERT_NE(lead, sample.end());
  std::rotate(sample.begin(), lead, sample.end());

  const std::string vhost = "www.example.org";
  auto successes = [](const Request &r) { return r.success(); };
  auto splitquery = [](const Request &r) { return r.splitquery(); };
  auto common = [](const Request &r, const std::string &request) {
    return join({r.host, r.ident, r.user, r.date(), "\"" + request + "\"", r.status, r.bytes}, " ");
  };
  // host, user, date, time, service, server, server address (the virtual
  // host), time taken, bytes in, bytes out, status, system status, method,
  // file, query.
  auto microsoft = [vhost](const Request &r, const std::string &date, const std::string &user) {
    return join({r.host, user, date, r.time(), "W3SVC1", "WEB01", vhost, "15", "312", r.bytes, r.status, "0",
                 r.method, r.path(), r.query("-"), ""},
                ", ");
  };
  // date and time, host, virtual host, server, user, method, file,
  // referrer, protocol, browser, status, bytes, time taken.
  auto website = [vhost](const Request &r, const std::string &date, const std::string &user,
                         const std::string &status) {
    return join({date + " " + r.time(), r.host, vhost, "WEB01", user, r.method, r.file, r.referrer,
                 r.protocol, r.browser, status, r.bytes, "15"},
                "\t");
  };
  // Status words: the code each stands for, and the word.
  int (*machttpword)(int) = [](int code) { return code < 400 ? 200 : 404; };
  int (*webstarword)(int) = [](int code) { return code == 304 ? 304 : code < 400 ? 200 : 404; };
  auto word = [](int code) { return code == 200 ? "OK" : code == 304 ? "not modified" : "ERR!"; };
  const std::vector<Layout> layouts = {
      // White space after a line and blank lines between lines are passed
      // over.
      {.name = "COMBINED by name",
       .settings = {"+CLOGFORMAT COMBINED"},
       .write =
           [](const Request &r, size_t i, bool) {
             return r.line + (i % 7 == 0 ? " \t" : i % 5 == 0 ? "\n\n" : "");
           },
       .holds = Combined},
      // The three alternatives of the common format in turn: the request
      // line whole, without its protocol, the file name alone.
      {.name = "COMMON by name",
       .settings = {"+CLOGFORMAT COMMON"},
       .write =
           [common](const Request &r, size_t i, bool) {
             return common(r, i % 3 == 0 ? r.request() : i % 3 == 1 ? r.method + " " + r.file : r.file);
           },
       .holds = Common},
      {.name = "COMMON detected",
       .settings = {"+CLOGFORMAT AUTO"},
       .write = [common](const Request &r, size_t, bool) { return common(r, r.request()); },
       .holds = Common},
      // The request line with a stray quote before the protocol; detected
      // as the default format's default.
      {.name = "MS-COMMON detected",
       .settings = {"+CDEFAULTLOGFORMAT DEFAULT"},
       .write = [common](const Request &r, size_t,
                         bool) { return common(r, r.method + " " + r.file + " \"" + r.protocol); },
       .holds = Common},
      // A day of one digit without a leading zero.
      {.name = "MICROSOFT-NA by name",
       .settings = {"+CLOGFORMAT MICROSOFT-NA"},
       .write =
           [microsoft](const Request &r, size_t, bool) {
             return microsoft(r, r.mm() + "/" + std::to_string(std::stoi(r.day)) + "/" + r.year,
                              r.dash(r.user));
           },
       .holds = Common | Vhost,
       .keep = splitquery,
       .vhost = vhost,
       .proctime = 15},
      // Lines ended by a carriage return and a newline.
      {.name = "MICROSOFT-INT detected",
       .settings = {"+CLOGFORMAT AUTO"},
       .write =
           [microsoft](const Request &r, size_t, bool) {
             return microsoft(r, r.day + "/" + r.mm() + "/" + r.yy(), "EXAMPLE\\Joe") + "\r";
           },
       .holds = Common | Vhost | User,
       .keep = splitquery,
       .vhost = vhost,
       .user = "EXAMPLE\\Joe",
       .proctime = 15},
      // A - for the status stands for 200.
      {.name = "WEBSITE-NA by name",
       .settings = {"+CLOGFORMAT WEBSITE-NA"},
       .write =
           [website](const Request &r, size_t i, bool) {
             return website(r, r.mm() + "/" + r.day + "/" + r.yy(), "joe",
                            r.status == "200" && i % 2 ? "-" : r.status);
           },
       .holds = Combined | Vhost | User,
       .vhost = vhost,
       .user = "joe",
       .proctime = 15},
      {.name = "WEBSITE-INT detected",
       .write =
           [website](const Request &r, size_t, bool) {
             return website(r, r.day + "/" + r.mm() + "/" + r.yy(), r.dash(r.user), r.status);
           },
       .holds = Combined | Vhost,
       .vhost = vhost,
       .proctime = 15},
      // Status words in place of codes, OK and ERR! only (a word ends at a
      // space): redirections cannot be written.
      {.name = "MACHTTP detected",
       .settings = {"+CLOGFORMAT AUTO"},
       .write =
           [=](const Request &r, size_t, bool) {
             return join({r.mm() + "/" + r.day + "/" + r.yy(), r.time() + " ", word(machttpword(r.code())),
                          r.host, r.file, r.bytes},
                         "\t");
           },
       .holds = Files | Pages | Hosts | Bytes | Dates,
       .keep = [](const Request &r) { return !r.redirect(); },
       .word = machttpword},
      {.name = "WEBSTAR with status words",
       .settings = {"+CLOGFORMAT WEBSTAR"},
       .header = "!!LOG_FORMAT DATE TIME RESULT HOSTNAME URL BYTES_SENT REFERER AGENT\n",
       .write =
           [=](const Request &r, size_t, bool) {
             return join({r.mm() + "/" + r.day + "/" + r.year, " " + r.time(), word(webstarword(r.code())),
                          r.host, r.file, r.bytes, r.referrer, r.browser},
                         "\t");
           },
       .holds = Combined & ~Codes,
       .keep = [](const Request &r) { return !r.redirect(); },
       .word = webstarword},
      // A resolved name on every other line and the address on all, so that
      // the address stands in for a missing name; halfway a new header with
      // the fields in another order, a full address beside the stem to be
      // ignored, and the address alone.
      {.name = "EXTENDED by name, header repeated",
       .settings = {"+CLOGFORMAT EXTENDED"},
       .header =
           "#Software: tallix formats test\n#Version: 1.0\n"
           "#Fields: date time c-dns c-ip cs-username cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
           "cs(Referer) cs(User-Agent) cs-host time-taken\n",
       .write =
           [vhost](const Request &r, size_t i, bool later) {
             std::string date = r.year + "-" + r.mm() + "-" + r.day, referrer = "\"" + r.referrer + "\"",
                         browser = "\"" + r.browser + "\"";
             if (later)
               return join({r.time(), date, vhost, r.file, r.path(), r.query("-"), r.host, r.status, browser,
                            referrer, r.bytes, "0.015", "Joe"},
                           " ");
             return join({date, r.time(), i % 2 ? r.host : "-", r.host, "Joe", r.method, r.path(),
                          r.query("-"), r.status, r.bytes, referrer, browser, vhost, "0.015"},
                         " ");
           },
       .holds = Combined | Vhost | User,
       .keep = splitquery,
       .vhost = vhost,
       .user = "Joe",
       .proctime = 15,
       .header2 =
           "#Date: 2026-11-15 00:00:00\n#Fields: time date cs-host cs-uri cs-uri-stem cs-uri-query c-ip "
           "sc-status cs(User-Agent) cs(Referer) sc-bytes time-taken cs-username\n"},
      // Spaces in the browser written as +, so that a browser with a + of
      // its own cannot be written; lines ended by a carriage return and a
      // newline; the server named on the second line.
      {.name = "MS-EXTENDED detected",
       .header =
           "#Version: 1.0\r\n#Software: Microsoft Internet Information Services 6.0\r\n"
           "#Date: 2026-10-13 00:00:00\r\n"
           "#Fields: date time s-sitename s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username c-ip "
           "cs-version cs(User-Agent) cs(Referer) cs-host sc-status sc-substatus sc-win32-status sc-bytes "
           "cs-bytes time-taken\r\n",
       .write =
           [vhost](const Request &r, size_t, bool) {
             std::string browser = r.dash(r.browser);
             std::replace(browser.begin(), browser.end(), ' ', '+');
             return join({r.year + "-" + r.mm() + "-" + r.day,
                          r.time(),
                          "W3SVC1",
                          "10.0.0.1",
                          r.method,
                          r.path(),
                          r.query("-"),
                          "80",
                          r.dash(r.user),
                          r.host,
                          r.protocol,
                          browser,
                          r.dash(r.referrer),
                          vhost,
                          r.status,
                          "0",
                          "0",
                          r.bytes,
                          "312",
                          "15"},
                         " ") +
                    "\r";
           },
       .holds = Combined | Vhost,
       .keep = [](const Request &r) { return r.splitquery() && r.browser.find('+') == std::string::npos; },
       .vhost = vhost,
       .proctime = 15},
      // The host's name in cs-host, the server's address the virtual host;
      // the client's address (here another one) is not used while there is
      // a name. The user from cs(From), which comes before cs(Cookie).
      // Fields apart by tabs; a fourth decimal of seconds is dropped. UTC
      // times moved to a local time two hours ahead.
      {.name = "WEBSTAR-EXTENDED detected",
       .settings = {"+CLOGFORMAT AUTO"},
       .header =
           "#Software: WebSTAR/4.2\n#Version: 1.0\n"
           "#Fields: date time cs-host c-ip s-ip cs(Cookie) cs-method cs-uri sc-status bytes cs(Referer) "
           "cs(User-Agent) cs(From) time-taken\n",
       .write =
           [vhost](const Request &r, size_t, bool) {
             return join({r.year + "-" + r.mm() + "-" + r.day, r.time(), r.host, "192.0.2.1", vhost, "id=42",
                          r.method, r.file, r.status, r.bytes, "\"" + r.referrer + "\"",
                          "\"" + r.browser + "\"", "\"Joe@Example.org\"", "0.0159"},
                         "\t");
           },
       .holds = Combined | Vhost | User,
       .vhost = vhost,
       .user = "Joe@Example.org",
       .proctime = 15,
       .offset = 120},
      // Blank lines before the header; an empty query field for none. Of
      // two fields for the same item the one of higher rank is read,
      // wherever it stands: CS-URI before URL, STATUS before RESULT, BYTES
      // before BYTES_SENT; the others hold nonsense.
      {.name = "WEBSTAR detected",
       .settings = {"+CLOGFORMAT AUTO"},
       .header = "\n\n!!LOG_FORMAT DATE TIME RESULT STATUS HOSTNAME URL CS-URI SEARCH_ARGS BYTES_SENT BYTES "
                 "REFERER "
                 "AGENT USER HOST TRANSFER_TIME\n",
       .write =
           [vhost](const Request &r, size_t, bool) {
             return join(
                 {r.mm() + "/" + r.day + "/" + r.yy(), r.time(), "ERR!", r.status, r.host, "/url", r.path(),
                  r.query(""), "1", r.bytes, r.referrer, r.browser, "WebUser", vhost, "0.015"},
                 "\t");
           },
       .holds = Combined | Vhost | User,
       .keep = splitquery,
       .vhost = vhost,
       .user = "WebUser",
       .proctime = 15},
      // The header names the fields of a combined line, and two more.
      {.name = "NETSCAPE detected",
       .header = "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\" "
                 "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length% \"%Req->headers.referer%\" "
                 "\"%Req->headers.user-agent%\" %Req->headers.host% %Req->vars.xfer-time%\n",
       .write = [vhost](const Request &r, size_t, bool) { return r.line + " " + vhost + " 0.015"; },
       .holds = Combined | Vhost,
       .vhost = vhost,
       .proctime = 15},
      // A WebSTAR header that names the common format.
      {.name = "WEBSTAR naming COMMON",
       .settings = {"+CLOGFORMAT WEBSTAR"},
       .header = "!!LOG_FORMAT COMMON_LOG_FORMAT\n",
       .write = [common](const Request &r, size_t, bool) { return common(r, r.request()); },
       .holds = Common},
      // Referrer and browser logs have no status: the lines that succeeded.
      {.name = "REFERRER by name",
       .settings = {"+CLOGFORMAT REFERRER"},
       .write = [](const Request &r, size_t,
                   bool) { return r.date() + " " + r.dash(r.referrer) + " -> " + r.file; },
       .holds = Referrers | Pages | Dates,
       .keep = successes},
      {.name = "REFERRER detected, without dates",
       .settings = {"+CLOGFORMAT AUTO"},
       .write = [](const Request &r, size_t, bool) { return r.dash(r.referrer) + " -> " + r.file; },
       .holds = Referrers | Pages,
       .keep = successes},
      {.name = "BROWSER detected",
       .settings = {"+CLOGFORMAT AUTO"},
       .write = [](const Request &r, size_t, bool) { return r.date() + " " + r.browser; },
       .holds = Browsers | Dates,
       .keep = successes},
      // The virtual host in capitals; seconds with decimals.
      {.name = "APACHELOGFORMAT",
       .settings = {"+CAPACHELOGFORMAT (%h %l %u %t \\\"%r\\\" %>s %b \"%{Referer}i\" \"%{User-agent}i\" "
                    "%{Host}i %T)"},
       .write = [](const Request &r, size_t, bool) { return r.line + " WWW.Example.ORG 0.125"; },
       .holds = Combined | Vhost,
       .vhost = "WWW.Example.ORG",
       .proctime = 125},
      // The server's name, the address, the path and the query with its ?
      // apart, microseconds.
      {.name = "APACHELOGFORMAT with query",
       .settings = {"+CAPACHELOGFORMAT (%V %a %l %u %t \"%m %U %H\" \"%q\" %s %b \"%{Referer}i\" "
                    "\"%{User-Agent}i\" %D)"},
       .write =
           [vhost](const Request &r, size_t, bool) {
             std::string query = r.query("");
             return join({vhost, r.host, r.ident, r.user, r.date(),
                          "\"" + r.method + " " + r.path() + " " + r.protocol + "\"",
                          "\"" + (query.empty() ? "" : "?" + query) + "\"", r.status, r.bytes,
                          "\"" + r.referrer + "\"", "\"" + r.browser + "\"", "125000"},
                         " ");
           },
       .holds = Combined | Vhost,
       .keep = splitquery,
       .vhost = vhost,
       .proctime = 125},
      // A 12-hour clock: 12 AM is midnight, 12 PM noon; days padded with a
      // space.
      {.name = "LOGFORMAT with a 12-hour clock",
       .settings = {"+CLOGFORMAT (%S %h:%n:%j %aM %d/%m/%Y %c %b \"%r\")"},
       .write =
           [](const Request &r, size_t, bool) {
             int hour = std::stoi(r.hour);
             char day[8];
             std::snprintf(day, sizeof day, "%2d", std::stoi(r.day) % 100);
             return join(
                 {r.host, std::to_string(hour % 12 == 0 ? 12 : hour % 12) + ":" + r.minute + ":" + r.second,
                  hour < 12 ? "AM" : "PM", std::string(day) + "/" + r.mm() + "/" + r.year, r.status, r.bytes,
                  "\"" + r.file + "\""},
                 " ");
           },
       .holds = Common},
      // Other order and separators (a percent sign and a tab among them),
      // day, month and hour without leading zeros, the browser read but not
      // analysed, an empty host name on every other line with the address
      // beside it, microseconds.
      {.name = "LOGFORMAT in a configuration file",
       .config = "LOGFORMAT (%*B|%f|%Y/%m/%d %h:%n:%j|%c%%%b\\t%S|%s|%r|%D)\nLOGFILE {log}\n",
       .write =
           [](const Request &r, size_t i, bool) {
             return join(
                 {r.browser, r.referrer,
                  r.year + "/" + std::to_string(r.monthnumber()) + "/" + std::to_string(std::stoi(r.day)) +
                      " " + std::to_string(std::stoi(r.hour)) + ":" + r.minute + ":" + r.second,
                  r.status + "%" + r.bytes + "\t" + (i % 2 ? r.host : ""), r.host, r.file, "15999"},
                 "|");
           },
       .holds = Combined & ~Browsers,
       .proctime = 15},
      // A Unix time (UTC, moved to a local time two and a half hours
      // behind) and a query field of its own, as the default format.
      {.name = "DEFAULTLOGFORMAT with Unix time and query",
       .config = "DEFAULTLOGFORMAT (%U %S \"%r\" \"%q\" %c %b \"%f\" \"%B\")\n",
       .write =
           [](const Request &r, size_t, bool) {
             return join(
                 {std::to_string(r.unixtime()), r.host, "\"" + r.path() + "\"", "\"" + r.query("-") + "\"",
                  r.status, r.bytes, "\"" + r.referrer + "\"", "\"" + r.browser + "\""},
                 " ");
           },
       .holds = Combined,
       .keep = splitquery,
       .offset = -150},
      // The file read but not analysed, or not there at all.
      {.name = "LOGFORMAT with the file not analysed",
       .settings = {"+CLOGFORMAT (%S %*r %c %b [%d/%M/%Y:%h:%n:%j])"},
       .write =
           [](const Request &r, size_t, bool) {
             return join({r.host, r.file, r.status, r.bytes, r.date()}, " ");
           },
       .holds = Pages | Hosts | Bytes | Codes | Dates},
      {.name = "LOGFORMAT without file",
       .settings = {"+CLOGFORMAT ([%d/%M/%Y:%h:%n:%j] %S %c %b)"},
       .write =
           [](const Request &r, size_t, bool) {
             return join({r.date(), r.host, r.status, r.bytes}, " ");
           },
       .holds = Hosts | Bytes | Codes | Dates},
      // No date: no times at all.
      {.name = "LOGFORMAT without date",
       .settings = {"+CLOGFORMAT (%S \"%r\" %c %b)"},
       .write =
           [](const Request &r, size_t, bool) {
             return join({r.host, "\"" + r.file + "\"", r.status, r.bytes}, " ");
           },
       .holds = Common & ~Dates},
      // Without status code every line read is a success; without bytes
      // the bytes are 0. A month name in small letters, a year of two
      // digits, no seconds.
      {.name = "LOGFORMAT without status and bytes",
       .settings = {"+CLOGFORMAT (%r %S %d-%M-%y %h:%n)"},
       .write =
           [](const Request &r, size_t, bool) {
             return join(
                 {r.file, r.host, r.day + "-" + lower(r.month) + "-" + r.yy(), r.hour + ":" + r.minute}, " ");
           },
       .holds = Files | Pages | Hosts | Dates,
       .keep = successes},
  };

  // The reference: the combined lines of the same requests, by the
  // requests taken.
  std::map<std::vector<bool>, Cache> references;
  int runs = 0;
  auto cacheof = [&](const std::vector<std::string> &settings, const std::string &log) {
    std::string out = "run" + std::to_string(++runs) + ".cache";
    std::vector<std::string> args = {"-G", "+COUTPUT NONE", "+CCACHEOUTFILE " + path(out)};
    args.insert(args.end(), settings.begin(), settings.end());
    if (!log.empty())
      args.push_back(path(log));
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Every line was read: no corrupt lines, no format left undetected or
    // refused, at most the notes on fields that a layout lacks.
    for (size_t at = 0; (at = r.err.find("Warning ", at)) != std::string::npos; at++)
      EXPECT_EQ(r.err.substr(at, 10), "Warning M:") << r.err;
    return readcache(exists(out) ? read(out) : "");
  };
  for (const Layout &layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::vector<bool> taken;
    std::string combined, log = layout.header;
    bool later = false;
    for (size_t i = 0; i < sample.size(); i++) {
      taken.push_back(!layout.keep || layout.keep(sample[i]));
      if (!taken.back())
        continue;
      if (!layout.header2.empty() && !later && i >= sample.size() / 2) {
        log += layout.header2;
        later = true;
      }
      combined += sample[i].line + "\n";
      log += layout.write(sample[i], i, later) + "\n";
    }
    if (!references.count(taken)) {
      std::string name = "combined" + std::to_string(references.size()) + ".log";
      write(name, combined);
      Cache ref = cacheof({}, name);
      references[taken] = ref;
    }
    std::string logname = "layout" + std::to_string(runs) + ".log";
    write(logname, log);
    std::vector<std::string> settings = layout.settings;
    if (layout.offset != 0)
      settings.insert(settings.begin(), "+CLOGTIMEOFFSET " + std::to_string(layout.offset));
    std::string config = layout.config;
    bool named = config.find("{log}") != std::string::npos;
    if (named)
      config.replace(config.find("{log}"), 5, path(logname));
    if (!config.empty()) {
      write(logname + ".cfg", config);
      settings.push_back("-g" + path(logname + ".cfg"));
    }
    Cache got = cacheof(settings, named ? "" : logname);
    const Cache &ref = references[taken];
    // The layout's requests were all there to be counted.
    EXPECT_GT(ref.items.size(), 100u);
    same(got, expected(ref, layout));
  }
}

}  // namespace
