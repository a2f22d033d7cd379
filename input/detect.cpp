// detect.cpp: the special code %x: recognising a logfile's format from the
// shape of its first line, and building formats from the header lines of
// W3C extended, WebSTAR and Netscape logs.
#include <cstdarg>
#include <cstring>

#include "input/inputint.h"

static Growbuf fmtbuf;  // the format being built from a header line

static inline bool isdig(char c) { return c >= '0' && c <= '9'; }
static inline bool islineend(char c) { return c == '\n' || c == '\r'; }

/* Find the end of the line at pos, refilling the block once if it is not
** there; null when the line does not end inside the block. */
static char *findeol(Logfile *lf) {
  for (int pass = 0; pass < 2; pass++) {
    *block_end = '\n';
    char *p = pos;
    while (!islineend(*p))
      p++;
    if (p < block_end)
      return p;
    if (pass == 0)
      shunt(lf);
  }
  return nullptr;
}

static char *findword(char *text, const char *name, const char *delims) {
  size_t n = strlen(name);
  for (char *p = text; (p = strstr(p, name)) != nullptr; p++) {
    bool startok = p == text || strchr(delims, p[-1]) != nullptr;
    bool endok = p[n] == '\0' || strchr(delims, p[n]) != nullptr;
    if (startok && endok)
      return p;
  }
  return nullptr;
}

/* In the header text at pos, keep the first whole-word occurrence of the
** first of the names that occurs at all, and turn every other whole-word
** occurrence of any of them into an ignored field by overwriting its first
** two characters with "XX". Earlier names take priority. */
void resolveconflicts(int count, const char *delims, ...) {
  const char *names[16];
  if (count > 16)
    count = 16;
  va_list ap;
  va_start(ap, delims);
  for (int i = 0; i < count; i++)
    names[i] = va_arg(ap, const char *);
  va_end(ap);
  char *keep = nullptr;
  for (int i = 0; i < count && keep == nullptr; i++)
    keep = findword(pos, names[i], delims);
  for (int i = 0; i < count; i++) {
    char *p = pos;
    while ((p = findword(p, names[i], delims)) != nullptr) {
      if (p != keep) {
        p[0] = 'X';
        if (p[1] != '\0')
          p[1] = 'X';
      }
      p++;
    }
  }
}

/* ---- detection from the shape of the first line ---- */

static int configdetected(const char *name, const char *msg) {
  debug('F', "%s", msg);
  configlogfmt(&logformat, (char *)"LOGFORMAT", (char *)name, nullptr, -1);
  return 2;
}

// A number of one or two digits at *p, moving p past it; -1 if none.
static int num12(const char **p) {
  const char *c = *p;
  if (!isdig(c[0]))
    return -1;
  int v = c[0] - '0';
  c++;
  if (isdig(c[0]))
    v = v * 10 + (*c++ - '0');
  *p = c;
  return v;
}

static int countchar(const char *s, char ch) {
  int n = 0;
  for (; *s != '\0'; s++)
    n += (*s == ch);
  return n;
}

// Whether the next non-blank line after the NUL at eol starts with `text`;
// only what is already in the block is looked at.
static bool nextlinestarts(const char *eol, const char *text) {
  const char *q = eol + 1;
  while (q < block_end && islineend(*q))
    q++;
  size_t n = strlen(text);
  return (size_t)(block_end - q) >= n && memcmp(q, text, n) == 0;
}

static int detect(Logfile *lf, char **eolp) {
  const char *line = pos;
  size_t len = (size_t)(*eolp - pos);
  if (line[0] == '!' && line[1] == '!')
    return configdetected("WEBSTAR", "  Detect that it's in WebSTAR format");
  if (countchar(line, ',') == 15) {
    const char *c = strchr(strchr(line, ',') + 1, ',') + 2;
    int a = -1, b = -1;
    if (c <= line + len && (a = num12(&c)) >= 0 && *c == '/') {
      c++;
      if ((b = num12(&c)) < 0 || *c != '/')
        a = -1;
    } else
      a = -1;
    if (a >= 0 && a <= 12 && b >= 13)
      return configdetected("MICROSOFT-NA",
                            "  Detect that it's in Microsoft format (North American dates)");
    if (a >= 13 && b >= 0 && b <= 12)
      return configdetected("MICROSOFT-INT",
                            "  Detect that it's in Microsoft format (international dates)");
    if (a >= 0 && a <= 12 && b <= 12)
      warn('F', 1, "Microsoft logfile with ambiguous dates: use LOGFORMAT MICROSOFT-NA or "
                   "LOGFORMAT MICROSOFT-INT");
    else
      warn('F', 1, "Logfile seems to be in Microsoft format but I can't parse the date: use "
                   "LOGFORMAT command");
    return 3;
  }
  if (strncmp(line, "format=", 7) == 0)
    return configdetected("NETSCAPE", "  Detect that it's in Netscape format");
  if (len > 16 && isdig(line[0]) && isdig(line[3]) && line[5] == '/' && line[14] == ':' &&
      isdig(line[16])) {
    int tabs = countchar(line, '\t');
    if (tabs == 12) {
      int a = isdig(line[1]) ? (line[0] - '0') * 10 + line[1] - '0' : -1;
      int b = isdig(line[4]) ? (line[3] - '0') * 10 + line[4] - '0' : -1;
      if (a >= 0 && a <= 12 && b >= 13)
        return configdetected("WEBSITE-NA",
                              "  Detect that it's in WebSite format (North American dates)");
      if (a >= 13 && b >= 0 && b <= 12)
        return configdetected("WEBSITE-INT",
                              "  Detect that it's in WebSite format (international dates)");
      warn('F', 1, "WebSite logfile with ambiguous dates: use LOGFORMAT WEBSITE-NA or LOGFORMAT "
                   "WEBSITE-INT");
      return 3;
    }
    if (tabs == 5)
      return configdetected("MACHTTP", "  Detect that it's in MacHTTP format");
    return 3;
  }
  if (strstr(line, " -> ") != nullptr)
    return configdetected("REFERRER", "  Detect that it's in referrer log format");
  if (line[0] == '#') {
    // The next line may be needed: have as much of it in the block as can be.
    size_t eoloff = len;
    if (block_end - *eolp < 64 && record_start != block_start) {
      shunt(lf);
      line = pos;
      *eolp = pos + eoloff;
    }
    static const char ms[] = "Software: Microsoft Internet Information Serv";
    static const char ws[] = "Software: WebSTAR";
    if (strncmp(line + 1, ms, sizeof(ms) - 1) == 0 || nextlinestarts(*eolp, "#Software: Microsoft Internet Information Serv"))
      return configdetected("MS-EXTENDED",
                            "  Detect that it's in Microsoft's version of extended format");
    if (nextlinestarts(*eolp, "#Software: WebSTAR") || strncmp(line + 1, ws, sizeof(ws) - 1) == 0)
      return configdetected("WEBSTAR-EXTENDED",
                            "  Detect that it's in extended format (WebSTAR server)");
    return configdetected("EXTENDED", "  Detect that it's in W3 extended format");
  }
  if (line[0] == '[' && ((len > 21 && line[21] == ']') || (len > 27 && line[27] == ']')))
    return configdetected("BROWSER", "  Detect that it's in browser log format");
  const char *b = len > 6 ? strchr(line + 6, '[') : nullptr;
  const char *q = strchr(line, '"');
  if (b != nullptr && (size_t)(b - line) + 29 < len && b[27] == ']' && q == b + 29) {
    switch (countchar(b + 23, '"')) {
    case 2:
      return configdetected("COMMON", "  Detect that it's in common log format");
    case 3:
      return configdetected("MS-COMMON",
                            "  Detect that it's in Microsoft's broken common log format");
    case 6:
      return configdetected("COMBINED", "  Detect that it's in NCSA combined format");
    }
  }
  return 3;
}

/* ---- header lines ---- */

struct Fieldmap {
  const char *name;
  const char *code;  // W3C: plain flavour; WebSTAR and Netscape: the only one
  const char *ms;    // W3C Microsoft flavour, when different
  const char *ws;    // W3C WebSTAR flavour, when different
};

static const Fieldmap webstarmap[] = {
    {"DATE", "%m/%d/%Z", nullptr, nullptr},
    {"TIME", "%W%h:%n:%j", nullptr, nullptr},
    {"RESULT", "%C", nullptr, nullptr},
    {"SC-STATUS", "%c", nullptr, nullptr},
    {"CS-STATUS", "%c", nullptr, nullptr},
    {"RESULT_CODE", "%c", nullptr, nullptr},
    {"STATUS", "%c", nullptr, nullptr},
    {"URL", "%r", nullptr, nullptr},
    {"CS-URI-STEM", "%r", nullptr, nullptr},
    {"CS-URI", "%r", nullptr, nullptr},
    {"BYTES", "%b", nullptr, nullptr},
    {"BYTES_SENT", "%b", nullptr, nullptr},
    {"HOSTNAME", "%S", nullptr, nullptr},
    {"CS-HOST", "%S", nullptr, nullptr},
    {"C-DNS", "%S", nullptr, nullptr},
    {"CS-DNS", "%S", nullptr, nullptr},
    {"CS-IP", "%s", nullptr, nullptr},
    {"C-IP", "%s", nullptr, nullptr},
    {"REFERER", "%f", nullptr, nullptr},
    {"CS(REFERER)", "\"%f\"", nullptr, nullptr},
    {"AGENT", "%B", nullptr, nullptr},
    {"CS(USER-AGENT)", "\"%B\"", nullptr, nullptr},
    {"CS(HOST)", "\"%v\"", nullptr, nullptr},
    {"HOSTFIELD", "\"%v\"", nullptr, nullptr},
    {"HOST", "%v", nullptr, nullptr},
    {"CS-SIP", "%v", nullptr, nullptr},
    {"SEARCH_ARGS", "%q", nullptr, nullptr},
    {"CS-URI-QUERY", "%q", nullptr, nullptr},
    {"USER", "%u", nullptr, nullptr},
    {"TRANSFER_TIME", "%t", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

static const Fieldmap w3cmap[] = {
    {"DATE", "%Y-%m-%d", nullptr, nullptr},
    {"TIME", "%h:%n:%j", nullptr, nullptr},
    {"BYTES", "%b", nullptr, nullptr},
    {"SC-BYTES", "%b", nullptr, nullptr},
    {"SC-STATUS", "%c", nullptr, nullptr},
    {"C-DNS", "%S", nullptr, nullptr},
    {"CS-DNS", "%S", nullptr, nullptr},
    {"CS-IP", "%s", nullptr, nullptr},
    {"C-IP", "%s", nullptr, nullptr},
    {"CS-URI-STEM", "%r", nullptr, nullptr},
    {"CS-URI", "%r", nullptr, nullptr},
    {"CS(REFERER)", "\"%f\"", "%f", nullptr},
    {"CS(USER-AGENT)", "\"%B\"", "%A", nullptr},
    {"CS-HOST", "%v", nullptr, "%S"},
    {"CS(HOST)", "\"%v\"", nullptr, nullptr},
    {"S-IP", "%v", nullptr, nullptr},
    {"S-DNS", "%v", nullptr, nullptr},
    {"CS-SIP", "%v", nullptr, nullptr},
    {"S-SITENAME", "%v", nullptr, nullptr},
    {"S-COMPUTERNAME", "%v", nullptr, nullptr},
    {"CS-URI-QUERY", "%q", nullptr, nullptr},
    {"CS(FROM)", "\"%u\"", nullptr, nullptr},
    {"CS-USERNAME", "%u", nullptr, nullptr},
    {"CS(COOKIE)", "%u", nullptr, nullptr},
    {"TIME-TAKEN", "%t", "%T", nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

static const Fieldmap netscapemap[] = {
    {"Ses->client.ip", "%S", nullptr, nullptr},
    {"Req->vars.auth-user", "%u", nullptr, nullptr},
    {"Req->vars.pauth-user", "%u", nullptr, nullptr},
    {"SYSDATE", "%d/%M/%Y:%h:%n:%j", nullptr, nullptr},
    {"Req->reqpb.clf-request", "%j%w%r%wHTTP%j", nullptr, nullptr},
    {"Req->reqpb.proxy-request", "%j%w%r%wHTTP%j", nullptr, nullptr},
    {"Req->srvhdrs.clf-status", "%c", nullptr, nullptr},
    {"Req->srvhdrs.content-length", "%b", nullptr, nullptr},
    {"Req->headers.content-length", "%b", nullptr, nullptr},
    {"Req->vars.p2c-cl", "%b", nullptr, nullptr},
    {"Req->headers.referer", "%f", nullptr, nullptr},
    {"Req->headers.user-agent", "%B", nullptr, nullptr},
    {"Req->headers.host", "%v", nullptr, nullptr},
    {"Req->vars.xfer-time", "%t", nullptr, nullptr},
    {"Req->vars.xfer-time-total", "%t", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

static const char *mapfield(const Fieldmap *map, const char *name, size_t n, int digit) {
  for (; map->name != nullptr; map++)
    if (strlen(map->name) == n && memcmp(map->name, name, n) == 0) {
      if (digit == 5 && map->ms != nullptr)
        return map->ms;
      if (digit == 6 && map->ws != nullptr)
        return map->ws;
      return map->code;
    }
  return "%j";
}

/* Translate a space- or tab-separated list of field names (WebSTAR and
** W3C) into a data-line format, the fields joined by `join`. Returns
** "COMMON" for WebSTAR's COMMON_LOG_FORMAT. */
static const char *translatefields(const Fieldmap *map, int digit, const char *join) {
  growreset(&fmtbuf);
  bool first = true;
  for (const char *c = pos;;) {
    while (*c == ' ' || *c == '\t')
      c++;
    if (*c == '\0')
      break;
    const char *e = c;
    while (*e != '\0' && *e != ' ' && *e != '\t')
      e++;
    size_t n = (size_t)(e - c);
    if (digit == 2 && n == 17 && memcmp(c, "COMMON_LOG_FORMAT", 17) == 0)
      return "COMMON";
    if (!first)
      growputs(&fmtbuf, join);
    growputs(&fmtbuf, mapfield(map, c, n, digit));
    first = false;
    c = e;
  }
  return fmtbuf.buf;
}

// The Netscape header's own text with each %name% replaced; null when a
// '%' has no closing '%'.
static const char *translatenetscape(void) {
  growreset(&fmtbuf);
  for (const char *c = pos; *c != '\0'; c++) {
    if (*c == '%') {
      const char *e = strchr(c + 1, '%');
      if (e == nullptr)
        return nullptr;
      growputs(&fmtbuf, mapfield(netscapemap, c + 1, (size_t)(e - c - 1), 4));
      c = e;
    } else if (*c == '\\')
      growputs(&fmtbuf, "\\\\");
    else
      growput(&fmtbuf, c, 1);
  }
  return fmtbuf.buf;
}

static const char *translateheader(int digit) {
  const char *sp = " \t";
  switch (digit) {
  case 2:
    strtoupper(pos);
    resolveconflicts(5, sp, "SC-STATUS", "RESULT_CODE", "STATUS", "CS-STATUS", "RESULT");
    resolveconflicts(3, sp, "CS-URI-STEM", "CS-URI", "URL");
    resolveconflicts(2, sp, "BYTES", "BYTES_SENT");
    resolveconflicts(4, sp, "HOSTNAME", "C-DNS", "CS-HOST", "CS-DNS");
    resolveconflicts(2, sp, "C-IP", "CS-IP");
    resolveconflicts(2, sp, "REFERER", "CS(REFERER)");
    resolveconflicts(2, sp, "AGENT", "CS(USER-AGENT)");
    resolveconflicts(4, sp, "HOSTFIELD", "CS(HOST)", "HOST", "CS-SIP");
    resolveconflicts(2, sp, "SEARCH_ARGS", "CS-URI-QUERY");
    return translatefields(webstarmap, digit, "\t");
  case 4:
    resolveconflicts(2, "%", "Req->vars.auth-user", "Req->vars.pauth-user");
    resolveconflicts(2, "%", "Req->reqpb.clf-request", "Req->reqpb.proxy-request");
    resolveconflicts(3, "%", "Req->srvhdrs.content-length", "Req->headers.content-length",
                     "Req->vars.p2c-cl");
    resolveconflicts(2, "%", "Req->vars.xfer-time", "Req->vars.xfer-time-total");
    return translatenetscape();
  default:
    strtoupper(pos);
    resolveconflicts(2, sp, "BYTES", "SC-BYTES");
    resolveconflicts(2, sp, "C-IP", "CS-IP");
    if (digit == 6) {
      resolveconflicts(3, sp, "C-DNS", "CS-DNS", "CS-HOST");
      resolveconflicts(6, sp, "CS(HOST)", "S-DNS", "S-IP", "CS-SIP", "S-SITENAME",
                       "S-COMPUTERNAME");
    } else {
      resolveconflicts(2, sp, "C-DNS", "CS-DNS");
      resolveconflicts(7, sp, "CS(HOST)", "CS-HOST", "S-DNS", "S-IP", "S-SITENAME",
                       "S-COMPUTERNAME", "CS-SIP");
    }
    resolveconflicts(2, sp, "CS-URI-STEM", "CS-URI");
    resolveconflicts(3, sp, "CS-USERNAME", "CS(FROM)", "CS(COOKIE)");
    return translatefields(w3cmap, digit, "%w");
  }
}

static const char *const headerformat[7] = {nullptr, nullptr, "WEBSTAR", "EXTENDED",
                                            "NETSCAPE", "MS-EXTENDED", "WEBSTAR-EXTENDED"};

/* %x0 to %x6. Detection (0, 1) configures the format that the line's shape
** reveals and leaves the line to be read again with it; a header line
** (2 to 6) is translated into a format for the data lines, configured
** after the header-recognising alternatives of its kind, and consumed. */
int parselogfmt(Logfile *lf, void *unused, int digit) {
  (void)unused;
  if (logformat != nullptr)
    logformat->used = true;
  char *eol = findeol(lf);
  if (eol == nullptr)
    return 0;
  char saved = *eol;
  *eol = '\0';
  if (digit <= 1) {
    int r = detect(lf, &eol);
    *eol = saved;
    pos = record_start;
    return r;
  }
  const char *fmt = translateheader(digit);
  int r = 3;
  if (fmt != nullptr) {
    configlogfmt(&logformat, (char *)"LOGFORMAT", (char *)headerformat[digit], nullptr, -1);
    configlogfmt(&logformat, (char *)"LOGFORMAT", (char *)fmt, nullptr, -3);
    r = 2;
  }
  *eol = saved;
  pos = eol;
  parsenewline(lf, nullptr, 0);
  return r;
}
