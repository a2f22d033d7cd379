// format.cpp: the log format language: the item-code table, the format
// compiler, LOGFORMAT lists with their built-in named formats, Apache
// format translation and the correction of a logfile's list.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "input/inputint.h"

Logformat *logformat = nullptr, *deflogformat = nullptr;

/* The item-code table. The first eight rows are the string items that a
** format may star (read but not analysed). */
const Inputfns inpfns[] = {
    {'v', ITEM_VHOST, parsestring, &mm[ITEM_VHOST]},
    {'r', ITEM_FILE, parsestring, &mm[ITEM_FILE]},
    {'u', ITEM_USER, parsestring, &mm[ITEM_USER]},
    {'f', ITEM_REFERRER, parsestring, &mm[ITEM_REFERRER]},
    {'B', ITEM_BROWSER, parsestring, &mm[ITEM_BROWSER]},
    {'S', ITEM_HOST, parsestring, &mm[ITEM_HOST]},
    {'F', ITEM_REFERRER, parseref, &mm[ITEM_REFERRER]},
    {'A', ITEM_BROWSER, parsemsbrow, &mm[ITEM_BROWSER]},
    {'q', INP_QUERY, parsestring, &mmq},
    {'s', INP_HOST2, parsestring, &mms},
    {'n', INP_MIN, parseuint2strict, &minute},
    {'h', INP_HOUR, parseuint2, &hour},
    {'a', INP_AM, parseam, &am},
    {'d', INP_DATE, parseuint2, &date},
    {'m', INP_MONTH, parsenmonth, &month},
    {'M', INP_MONTH, parsemonth, &month},
    {'y', INP_YEAR, parseyear2, &year},
    {'Y', INP_YEAR, parseuint4strict, &year},
    {'Z', INP_YEAR, parseyear2or4, &year},
    {'U', INP_UNIXTIME, parseunixtime, &unixtime},
    {'T', INP_PROCTIME, parseunixtime, &proctime},
    {'t', INP_PROCTIME, parseproctime, &proctime},
    {'D', INP_PROCTIME, parseproctimeu, &proctime},
    {'c', INP_CODE, parsescode, &code},
    {'C', INP_CODE, parsecode, &code},
    {'b', INP_BYTES, parseudint, &bytes},
    {'w', 255, parsespace, nullptr},
    {'W', 255, parseoptspace, nullptr},
    {'j', 255, parsejunk, nullptr},
    {'x', 255, parselogfmt, nullptr},
    {'\0', 255, checkchar, nullptr},
};
const Inputfns pnlinpfn = {'\n', 255, parsenewline, nullptr};
const Inputfns ccinpfn = {'\0', 255, checkchar, nullptr};
const Inputfns pjinpfn = {'j', 255, parsejunk, nullptr};

bool storesstring(const Inputfns *row) {
  return row->func == parsestring || row->func == parseref || row->func == parsemsbrow;
}

// The first eight rows: the six items (and %F, %A), which a star may mark
// as read but not analysed.
static bool isitemrow(const Inputfns *row) { return row->type < ITEM_NUMBER && storesstring(row); }

// Parsers whose separator is the byte that ends their field.
static bool takessep(const Inputfns *row) {
  return storesstring(row) || row->func == parsejunk || row->func == parsecode;
}

static const char *const fmterrors[] = {
    "",
    "  (reason: no item codes are present)",
    "  (reason: one item occurs twice in format)",
    "  (reason: an unknown escape sequence is present)",
    "  (reason: an unterminated string is present)",
    "  (reason: non-existent built-in format)",
    "  (reason: an unknown item code is present)",
    "  (reason: time without date or vice versa)",
    "  (reason: query string without filename)",
};

const char *logfmterror(int err) { return (err >= 1 && err <= 8) ? fmterrors[err] : ""; }

static const Inputfns *findcode(char c) {
  for (const Inputfns *r = inpfns; r->letter != '\0'; r++)
    if (r->letter == c)
      return r;
  return nullptr;
}

// The byte an escape \c stands for, or -1 for an unknown escape.
static int escape(char c) {
  switch (c) {
  case '\\':
    return '\\';
  case 'n':
  case 'r':
    return '\n';
  case 't':
    return '\t';
  default:
    return -1;
  }
}

/* Compile a format. A format with no host code %S reads its %s as the
** host. Element by element: escapes, %% as a literal, item codes with the
** separator that ends a string field, literal bytes; then a newline
** element unless the chain already ends the line, and the checks that the
** date and time are whole and the query string has a file. */
int strtoinfmt(Inputformat **chain, const char *text, unsigned char *states) {
  if (strchr(text, '%') == nullptr)
    return 1;
  size_t len = strlen(text);
  char *t = (char *)xmalloc(len + 1);
  memcpy(t, text, len + 1);
  bool hashost = false;
  for (char *c = t; (c = strchr(c, '%')) != nullptr; c++) {
    if (c[1] == '%') {
      c++;
      continue;
    }
    if (c[1] == 'S' || (c[1] == '*' && c[2] == 'S'))
      hashost = true;
  }
  if (!hashost)
    for (char *c = t; (c = strchr(c, '%')) != nullptr; c++) {
      if (c[1] == '%') {
        c++;
        continue;
      }
      if (c[1] == 's')
        c[1] = 'S';
      else if (c[1] == '*' && c[2] == 's')
        c[2] = 'S';
    }

  bool seen[INP_NUMBER] = {};
  memset(states, 0, INP_DATE + 1);
  Inputformat *head = nullptr, **tail = &head, *last = nullptr;
  int err = 0;
  char *c = t;
  while (*c != '\0' && err == 0) {
    const Inputfns *row = &ccinpfn;
    int sep;
    if (*c == '\\') {
      sep = escape(c[1]);
      if (sep < 0) {
        err = 3;
        break;
      }
      if (sep == '\n')
        row = &pnlinpfn;
      c += 2;
    } else if (*c == '%' && c[1] == '%') {
      sep = '%';
      c += 2;
    } else if (*c == '%') {
      c++;
      bool star = (*c == '*');
      if (star)
        c++;
      row = findcode(*c);
      if (row == nullptr || *c == '\0') {
        err = 6;
        break;
      }
      c++;
      if (row->type != 255) {
        if (seen[row->type]) {
          err = 2;
          break;
        }
        seen[row->type] = true;
      }
      if (isitemrow(row))
        states[row->type] = star ? 1 : 2;
      sep = 0;
      if (takessep(row)) {
        if (*c == '\\') {
          sep = escape(c[1]);
          if (sep < 0) {
            err = 3;
            break;
          }
          c += 2;
        } else if (*c == '%' && c[1] == 'w') {
          if (row->func == parseref) {
            err = 4;
            break;
          }
          sep = 255;
        } else if (*c == '%' && c[1] == '%') {
          sep = '%';
          c += 2;
        } else if (*c == '%') {
          err = 4;
          break;
        } else if (*c == '\0')
          sep = '\n';
        else
          sep = (unsigned char)*c++;
      } else if (row->func == parselogfmt) {
        if (*c < '0' || *c > '6') {
          err = 5;
          break;
        }
        sep = *c++ - '0';
      }
    } else
      sep = (unsigned char)*c++;
    Inputformat *e = (Inputformat *)submalloc(&xmemman, sizeof(Inputformat));
    e->inpfns = row;
    e->sep = (unsigned char)sep;
    e->next = nullptr;
    e->steps = nullptr;
    *tail = e;
    tail = &e->next;
    last = e;
  }
  free(t);
  if (err != 0)
    return err;

  // A chain that does not already end the line gets a newline element.
  if (last == nullptr || last->sep != '\n' || !(last->inpfns == &pnlinpfn || takessep(last->inpfns))) {
    Inputformat *e = (Inputformat *)submalloc(&xmemman, sizeof(Inputformat));
    e->inpfns = &pnlinpfn;
    e->sep = '\n';
    e->next = nullptr;
    e->steps = nullptr;
    *tail = e;
    tail = &e->next;
  }
  Inputformat *end = (Inputformat *)submalloc(&xmemman, sizeof(Inputformat));
  end->inpfns = nullptr;
  end->sep = 0;
  end->next = nullptr;
  end->steps = nullptr;
  *tail = end;

  unsigned char datestate = states[ITEM_FILE] == 2 ? 2 : 1;
  if (seen[INP_DATE] || seen[INP_MONTH] || seen[INP_YEAR] || seen[INP_HOUR] || seen[INP_MIN] ||
      seen[INP_AM]) {
    if (!(seen[INP_DATE] && seen[INP_MONTH] && seen[INP_YEAR] && seen[INP_HOUR] && seen[INP_MIN]))
      return 7;
    if (seen[INP_UNIXTIME])
      return 2;
    states[INP_DATE] = datestate;
    states[INP_AM] = seen[INP_AM] ? 1 : 0;
    states[INP_UNIXTIME] = 0;
  } else if (seen[INP_UNIXTIME]) {
    states[INP_DATE] = datestate;
    states[INP_UNIXTIME] = 1;
    states[INP_AM] = 0;
  } else
    states[INP_DATE] = states[INP_AM] = states[INP_UNIXTIME] = 0;
  if (seen[INP_QUERY] && !seen[ITEM_FILE])
    return 8;
  states[INP_BYTES] = seen[INP_BYTES] ? datestate : 0;
  states[INP_CODE] = seen[INP_CODE] ? datestate : 0;
  states[INP_PROCTIME] = (seen[INP_PROCTIME] && states[ITEM_FILE] == 2) ? 2 : 0;
  buildsteps(head);
  *chain = head;
  return 0;
}

/* ---- LOGFORMAT lists ---- */

struct Namedformat {
  const char *name;
  const char *alts[4];  // alternatives in the order tried; null ends
};

#define CLFDATE "[%d/%M/%Y:%h:%n:%j]"
#define CLFHEAD "%S %j %u " CLFDATE " "
#define MSNAFULL "%S, %u, %m/%d/%Z, %h:%n:%j, W3SVC%j, %j, %v, %T, %j, %b, %c, %j, %j, %r, %q,"
#define MSNASHORT "%*S, %*u, %m/%d/%Z, %h:%n:%j, %j"
#define MSINTFULL "%S, %u, %d/%m/%Z, %h:%n:%j, W3SVC%j, %j, %v, %T, %j, %b, %c, %j, %j, %r, %q,"
#define MSINTSHORT "%*S, %*u, %d/%m/%Z, %h:%n:%j, %j"
#define WEBSITETAIL \
  " %h:%n:%j\\t%S\\t%v\\t%j\\t%u\\t%j\\t%r\\t%f\\t%j\\t%B\\t%c\\t%b\\t%T"
#define REFTAIL "%F -> %*r"

static const Namedformat namedformats[] = {
    {"COMMON",
     {CLFHEAD "\"%j%w%r%wHTTP%j\" %c %b", CLFHEAD "\"%j%w%r\" %c %b", CLFHEAD "\"%r\" %c %b"}},
    {"MS-COMMON",
     {CLFHEAD "\"%j%w%r%w\"HTTP%j\" %c %b", CLFHEAD "\"%j%w%r\" %c %b", CLFHEAD "\"%r\" %c %b"}},
    {"COMBINED",
     {CLFHEAD "\"%j%w%r%wHTTP%j\" %c %b \"%f\" \"%B\"", CLFHEAD "\"%j%w%r\" %c %b \"%f\" \"%B\"",
      CLFHEAD "\"%r\" %c %b \"%f\" \"%B\""}},
    {"MICROSOFT-NA", {MSNAFULL, MSNASHORT}},
    {"MICROSOFT-NA2", {MSNAFULL, MSNASHORT}},
    {"MICROSOFT-NA4", {MSNAFULL, MSNASHORT}},
    {"MICROSOFT-INT", {MSINTFULL, MSINTSHORT}},
    {"MICROSOFT-INT2", {MSINTFULL, MSINTSHORT}},
    {"MICROSOFT-INT4", {MSINTFULL, MSINTSHORT}},
    {"WEBSITE-NA", {"%m/%d/%y" WEBSITETAIL}},
    {"WEBSITE-INT", {"%d/%m/%y" WEBSITETAIL}},
    {"WEBSTAR", {"!!LOG_FORMAT%x2", "!!%j"}},
    {"EXTENDED", {"#Fields:%x3", "#%j"}},
    {"MS-EXTENDED", {"#Fields:%x5", "#%j"}},
    {"WEBSTAR-EXTENDED", {"#Fields:%x6", "#%j"}},
    {"MACHTTP", {"%m/%d/%y\\t%h:%n:%j \\t%C%w%S\\t%r\\t%b"}},
    {"NETSCAPE", {"format=%x4"}},
    {"BROWSER", {CLFDATE " %B"}},
    {"REFERRER", {CLFDATE " " REFTAIL, REFTAIL}},
    {"REFERER", {CLFDATE " " REFTAIL, REFTAIL}},
};

// Add a compiled format to a list: it heads a new list when the list in
// force has been taken, else it is appended.
static void addlogfmt(Logformat **list, Inputformat *chain, const unsigned char *states) {
  Logformat *lf = (Logformat *)submalloc(&xmemman, sizeof(Logformat));
  lf->form = chain;
  memcpy(lf->count, states, sizeof(lf->count));
  lf->used = false;
  lf->next = nullptr;
  if (*list == nullptr || (*list)->used)
    *list = lf;
  else {
    Logformat *p = *list;
    while (p->next != nullptr)
      p = p->next;
    p->next = lf;
  }
}

/*
**  LOGFORMAT DEFAULT | AUTO | <named format> | <format string>
**  DEFAULTLOGFORMAT (the same)
**
** DEFAULT and AUTO start a list of their own that is closed at once; a
** named format adds its alternatives; any other text is compiled and
** added. A format that does not compile is ignored with a warning and its
** reason, and the list stays as it was.
*/
void configlogfmt(void *opt, char *cmd, char *format, char *second, int rc) {
  Logformat **list = (Logformat **)opt;
  if (rc == 0 || format == nullptr) {
    shortwarn(cmd, format, rc);
    return;
  }
  if (rc >= 2)
    longwarn(cmd, format, second, rc);
  bool isdefault = strcaseeq(format, "DEFAULT");
  if (isdefault || strcaseeq(format, "AUTO")) {
    if (*list != nullptr)
      (*list)->used = true;
    configlogfmt(list, cmd, (char *)(isdefault ? "%x0" : "%x1"), nullptr, -1);
    (*list)->used = true;
    return;
  }
  for (const Namedformat &n : namedformats)
    if (strcaseeq(format, n.name)) {
      for (int i = 0; i < 4 && n.alts[i] != nullptr; i++)
        configlogfmt(list, cmd, (char *)n.alts[i], nullptr, -1);
      return;
    }
  Inputformat *chain;
  unsigned char states[INP_DATE + 1];
  int err = strtoinfmt(&chain, format, states);
  if (err != 0) {
    if (rc == -3)
      warn('F', 0, "Ignoring corrupt format line in logfile");
    else
      badwarn(cmd, 0, format, second, rc);
    warn(rc == -3 ? 'F' : 'C', -1, "%s", logfmterror(err));
    return;
  }
  addlogfmt(list, chain, states);
}

void resetlogformat(void) { configlogfmt(&logformat, (char *)"LOGFORMAT", (char *)"DEFAULT", nullptr, -1); }

/* ---- Apache formats ---- */

void growput(Growbuf *g, const char *s, size_t n) {
  if (g->len + n + 20 > g->cap) {  // always at least 20 bytes free
    g->cap = (g->len + n + 20) * 2;
    if (g->cap < 32)
      g->cap = 32;
    g->buf = (char *)xrealloc(g->buf, g->cap);
  }
  memcpy(g->buf + g->len, s, n);
  g->len += n;
  g->buf[g->len] = '\0';
}
void growputs(Growbuf *g, const char *s) { growput(g, s, strlen(s)); }
void growreset(Growbuf *g) {
  g->len = 0;
  growput(g, "", 0);
}

static Growbuf apbuf;  // the latest translated Apache format

static const char *apachecode(char c) {
  switch (c) {
  case 'A':
  case 'V':
  case 'v':
    return "%v";
  case 'D':
    return "%D";
  case 'T':
    return "%t";
  case 'U':
    return "%r";
  case 'a':
  case 'h':
    return "%S";
  case 'b':
    return "%b";
  case 'q':
    return "%q";
  case 'r':
    return "%j%w%r%wHTTP%j";
  case 's':
    return "%c";
  case 't':
    return CLFDATE;
  case 'u':
    return "%u";
  default:
    return "%j";
  }
}

static inline bool isletter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/* Translate Apache's LogFormat directives into the format language:
** quotes lose their backslash, conditions and modifiers are dropped, each
** directive becomes its item code, headers of interest become their items
** and any other header an ignored field. A time with its own format
** ({...}t) cannot be translated: null. */
char *apachelogfmt(const char *text) {
  growreset(&apbuf);
  for (const char *c = text; *c != '\0';) {
    if (*c == '\\') {
      if (c[1] == '"') {
        growput(&apbuf, "\"", 1);
        c += 2;
      } else if (c[1] == '\\') {
        growput(&apbuf, "\\", 1);
        c += 2;
      } else
        growput(&apbuf, c++, 1);
      continue;
    }
    if (*c != '%') {
      growput(&apbuf, c++, 1);
      continue;
    }
    const char *d = c + 1;
    while (*d == '!' || *d == ',' || *d == '<' || *d == '>' || (*d >= '0' && *d <= '9'))
      d++;
    if (*d == '{') {
      const char *close = strchr(d, '}');
      if (close != nullptr && isletter(close[1])) {
        size_t n = (size_t)(close + 1 - d);
        if (close[1] == 't')
          return nullptr;
        const char *code = "%j";
        if (close[1] == 'i') {
          if (n == 6 && substrcaseeq(d, "{host}"))
            code = "%v";
          else if (n == 12 && substrcaseeq(d, "{user-agent}"))
            code = "%B";
          else if (n == 9 && substrcaseeq(d, "{referer}"))
            code = "%f";
        }
        growputs(&apbuf, code);
        c = close + 2;
        continue;
      }
    }
    if (isletter(*d)) {
      growputs(&apbuf, apachecode(*d));
      c = d + 1;
      continue;
    }
    // "%%", a lone '%' at the end, or anything else: copied unchanged.
    growput(&apbuf, c++, 1);
    if (*c == '%')
      growput(&apbuf, c++, 1);
  }
  return apbuf.buf;
}

/*
**  APACHELOGFORMAT <Apache LogFormat string>
**  APACHEDEFAULTLOGFORMAT <Apache LogFormat string>
*/
void configapachelogfmt(void *opt, char *cmd, char *format, char *second, int rc) {
  if (rc == 0 || format == nullptr) {
    shortwarn(cmd, format, rc);
    return;
  }
  if (rc >= 2)
    longwarn(cmd, format, second, rc);
  char *t = apachelogfmt(format);
  if (t == nullptr) {
    warn('C', 1, "Sorry, can't parse \"%%...{format}t\" in %s: ignoring whole line", cmd);
    return;
  }
  bool isdef = headcasematch(cmd, "APACHEDEFAULT");
  configlogfmt(opt, (char *)(isdef ? "APACHEDAFAULTLOGFORMAT -> DEFAULTLOGFORMAT"
                                   : "APACHELOGFORMAT -> LOGFORMAT"),
               t, nullptr, 1);
}

/* ---- correcting a logfile's list against what the run analyses ---- */

static const char *const itemplural[ITEM_NUMBER] = {"virtual hosts", "files", "users",
                                                    "referrers", "browsers", "hosts"};

/* Copy the logfile's list, turning off what the run does not need:
** unwanted items are read but not analysed, and unanalysed, unfiltered
** items are skipped instead of stored. Warns (class M) once per kind
** missing from an analysing format where a filter or a count needs it. */
Logformat *correctlogfmt(Logfile *lf, const bool *filtered, bool statusfilter, bool datefilter) {
  Logformat *head = nullptr, **tail = &head;
  int analysed = 0;
  for (Logformat *f = lf->format; f != nullptr; f = f->next) {
    Logformat *g = (Logformat *)submalloc(&xmemman, sizeof(Logformat));
    *g = *f;
    g->next = nullptr;
    Inputformat **etail = &g->form;
    for (Inputformat *e = f->form; e != nullptr; e = e->next) {
      Inputformat *d = (Inputformat *)submalloc(&xmemman, sizeof(Inputformat));
      *d = *e;
      d->next = nullptr;
      d->steps = nullptr;
      *etail = d;
      etail = &d->next;
    }
    *tail = g;
    tail = &g->next;

    unsigned char *st = g->count;
    if (!wantitem[INP_CODE] && st[INP_CODE] == 2)
      st[INP_CODE] = 1;
    if (!wantitem[INP_DATE] && st[INP_DATE] == 2)
      st[INP_DATE] = 1;
    for (Inputformat *e = g->form; e != nullptr && e->inpfns != nullptr; e = e->next) {
      const Inputfns *row = e->inpfns;
      if (row->func == parselogfmt) {
        memset(st, 1, INP_DATE + 1);
        analysed++;
        continue;
      }
      if (!isitemrow(row))
        continue;
      int k = row->type;
      if (!wantitem[k] && st[k] == 2) {
        bool keepfile = k == ITEM_FILE && (st[INP_DATE] == 2 || st[INP_CODE] != 0 ||
                                          st[INP_BYTES] != 0 || st[INP_PROCTIME] != 0);
        if (!keepfile)
          st[k] = 1;
      }
      if (st[k] == 1 && k != ITEM_FILE && !filtered[k] && !(k == ITEM_VHOST && lf->pvpos >= 0)) {
        st[k] = 0;
        if (row->func != parseref)
          e->inpfns = &pjinpfn;
      }
      if (st[k] == 2)
        analysed++;
    }
    buildsteps(g->form);
  }
  if (analysed == 0) {
    lf->format = nullptr;
    return nullptr;
  }
  bool warned[INP_DATE + 2] = {};
  for (Logformat *g = head; g != nullptr; g = g->next) {
    const unsigned char *st = g->count;
    if (memchr(st, 2, INP_DATE + 1) == nullptr)
      continue;
    for (int k = 0; k < ITEM_NUMBER; k++)
      if (filtered[k] && st[k] == 0 && !warned[k]) {
        warned[k] = true;
        warn('M', 1, "Logfile %s contains lines with no %s, which are being filtered", lf->name,
             itemplural[k]);
      }
    if (statusfilter && st[INP_CODE] == 0 && !warned[INP_CODE]) {
      warned[INP_CODE] = true;
      warn('M', 1, "Logfile %s contains lines with no status codes, which are being filtered",
           lf->name);
    }
    if (datefilter && st[INP_DATE] == 0 && !warned[INP_DATE]) {
      warned[INP_DATE] = true;
      warn('M', 1, "Logfile %s contains lines with no dates, which are being filtered", lf->name);
    }
    if (st[ITEM_FILE] == 0 && !warned[INP_DATE + 1]) {
      warned[INP_DATE + 1] = true;
      warn('M', 1, "Logfile %s contains lines with no file names: page counts may be low",
           lf->name);
    }
    if (st[INP_BYTES] == 0 && !warned[INP_BYTES]) {
      warned[INP_BYTES] = true;
      warn('M', 1, "Logfile %s contains lines with no bytes: byte counts may be low", lf->name);
    }
  }
  lf->format = head;
  return head;
}
