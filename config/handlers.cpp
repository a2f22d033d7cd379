// handlers.cpp: the generic command handlers (choices, column lists, floors,
// numbers, texts, lists) and the choice and report tables they read.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "config/config.h"

/* ---- tables ---- */

const char repcodes[] = "1QmWDH45dhw67xrEItiSlLofskKBvRMujJZNnYybpzcP";
const char colcodes[] = "xRSPQBCrspqbcdDeEN";

const char *const criteria[] = {
    "REQUESTS", "REQUESTS7", "PAGES", "PAGES7", "REDIR", "REDIR7", "FAIL", "FAIL7",
    "SUCCDATE", "REDIRDATE", "FAILDATE", "SUCCFIRSTD", "REDIRFIRSTD", "FAILFIRSTD",
    "BYTES", "BYTES7", "ALPHABETICAL", "RANDOM"};

const char *const report_name[] = {
    "REP_YEAR", "REP_QUARTERLY", "REP_MONTH", "REP_WEEK", "REP_DAYREP", "REP_HOURREP",
    "REP_QUARTERREP", "REP_FIVEREP", "REP_DAYSUM", "REP_HOURSUM", "REP_WEEKHOUR",
    "REP_QUARTERSUM", "REP_FIVESUM", "REP_GENSUM", "REP_REQ", "REP_REDIR", "REP_FAIL",
    "REP_TYPE", "REP_DIR", "REP_HOST", "REP_REDIRHOST", "REP_FAILHOST", "REP_DOMAIN",
    "REP_REF", "REP_REFSITE", "REP_REDIRREF", "REP_FAILREF", "REP_BROWREP", "REP_VHOST",
    "REP_REDIRVHOST", "REP_FAILVHOST", "REP_USER", "REP_REDIRUSER", "REP_FAILUSER",
    "REP_ORG", "REP_SEARCHREP", "REP_SEARCHSUM", "REP_INTSEARCHREP", "REP_INTSEARCHSUM",
    "REP_BROWSUM", "REP_OS", "REP_SIZE", "REP_CODE", "REP_PROCTIME"};

const char *const anchorname[] = {
    "year", "quartly", "month", "week", "dayrep", "hourrep", "quartrep", "fiverep",
    "daysum", "hoursum", "weekhour", "quartsum", "fivesum", "gensum", "req", "redir",
    "fail", "type", "dir", "host", "redihost", "failhost", "dom", "ref", "refsite",
    "redirref", "failref", "browrep", "vhost", "redirvh", "failvh", "user", "rediuser",
    "failuser", "org", "searchq", "searchw", "isearchq", "isearchw", "browsum", "os",
    "size", "code", "proctime"};

const char *const repname[] = {
    "Yearly Report", "Quarterly Report", "Monthly Report", "Weekly Report",
    "Daily Report", "Hourly Report", "Quarter-Hour Report", "Five-Minute Report",
    "Daily Summary", "Hourly Summary", "Hour of the Week Summary", "Quarter-Hour Summary",
    "Five-Minute Summary", "General Summary", "Request Report", "Redirection Report",
    "Failure Report", "File Type Report", "Directory Report", "Host Report",
    "Host Redirection Report", "Host Failure Report", "Domain Report", "Referrer Report",
    "Referring Site Report", "Redirected Referrer Report", "Failed Referrer Report",
    "Browser Report", "Virtual Host Report", "Virtual Host Redirection Report",
    "Virtual Host Failure Report", "User Report", "User Redirection Report",
    "User Failure Report", "Organisation Report", "Search Query Report",
    "Search Word Report", "Internal Search Query Report", "Internal Search Word Report",
    "Browser Summary", "Operating System Report", "File Size Report",
    "Status Code Report", "Processing Time Report"};

const Choice onoffchoices[] = {{"ON", 1}, {"TRUE", 1}, {"OFF", 0}, {"FALSE", 0}, {"", 0}};
const Choice sortbychoices[] = {
    {"REQUESTS", REQUESTS}, {"REQUESTS7", REQUESTS7}, {"PAGES", PAGES},
    {"PAGES7", PAGES7},     {"BYTES", BYTES},         {"BYTES7", BYTES7},
    {"LASTDATE", SUCCDATE}, {"DATE", SUCCDATE},       {"FIRSTDATE", SUCCFIRSTD},
    {"ALPHABETICAL", ALPHABETICAL}, {"RANDOM", RANDOM}, {"", 0}};
const Choice chartchoices[] = {
    {"ON", CHART_SORTBY},  {"TRUE", CHART_SORTBY}, {"SORTBY", CHART_SORTBY},
    {"OFF", CHART_NONE},   {"FALSE", CHART_NONE},  {"NONE", CHART_NONE},
    {"REQUESTS", REQUESTS}, {"REQUESTS7", REQUESTS7}, {"PAGES", PAGES},
    {"PAGES7", PAGES7},    {"BYTES", BYTES},       {"BYTES7", BYTES7}, {"", 0}};
const Choice outstylechoices[] = {
    {"HTML", HTML},         {"XHTML", XHTML},         {"PLAIN", PLAIN},
    {"ASCII", ASCII},       {"LATEX", LATEX},         {"COMPUTER", COMPUTER},
    {"PREFORMATTED", COMPUTER}, {"CRO", COMPUTER},   {"XML", XML},
    {"CACHE", OUT_NONE},    {"NONE", OUT_NONE},       {"", 0}};
const Choice dnschoices[] = {
    {"NONE", 0}, {"OFF", 0}, {"READ", 1}, {"LOOKUP", 2}, {"WRITE", 3}, {"", 0}};
const Choice gotochoices[] = {{"ON", 1},   {"TRUE", 1}, {"ALL", 1}, {"OFF", 0},  {"FALSE", 0},
                              {"NONE", 0}, {"FEW", 2},  {"SOME", 2}, {"", 0}};
const Choice casechoices[] = {{"INSENSITIVE", 1}, {"SENSITIVE", 0}, {"", 0}};
const Choice daychoices[] = {{"SUNDAY", 0},   {"MONDAY", 1}, {"TUESDAY", 2},
                             {"WEDNESDAY", 3}, {"THURSDAY", 4}, {"FRIDAY", 5},
                             {"SATURDAY", 6}, {"", 0}};
const Choice langchoices[] = {
    {"ARMENIAN", 0},      {"BASQUE", 1},         {"BULGARIAN", 2},     {"BULGARIAN-MIK", 3},
    {"CATALAN", 4},       {"SIMP-CHINESE", 5},   {"CHINESE", 5},       {"TRAD-CHINESE", 6},
    {"TAIWANESE", 6},     {"CZECH", 7},          {"CZECH-1250", 8},    {"DANISH", 9},
    {"DUTCH", 10},        {"FLEMISH", 10},       {"ENGLISH", 11},      {"US-ENGLISH", 12},
    {"FINNISH", 13},      {"FRENCH", 14},        {"GERMAN", 15},       {"HUNGARIAN", 16},
    {"INDONESIAN", 17},   {"ITALIAN", 18},       {"JAPANESE-EUC", 19}, {"JAPANESE-JIS", 20},
    {"JAPANESE", 20},     {"JAPANESE-SJIS", 21}, {"JAPANESE-UTF", 22}, {"KOREAN", 23},
    {"LATVIAN", 24},      {"NORWEGIAN", 25},     {"BOKMAL", 25},       {"BOKMAAL", 25},
    {"NYNORSK", 26},      {"POLISH", 27},        {"PORTUGUESE", 28},   {"PORTUGESE", 28},
    {"BR-PORTUGUESE", 29}, {"BR-PORTUGESE", 29}, {"BRAZILIAN", 29},    {"RUSSIAN", 30},
    {"RUSSIAN-1251", 31}, {"SERBIAN", 32},       {"SERBOCROATIAN", 32}, {"SERBOCROAT", 32},
    {"SLOVAK", 33},       {"SLOVAK-1250", 34},   {"SLOVENE", 35},      {"SLOVENIAN", 35},
    {"SLOVENE-1250", 36}, {"SLOVENIAN-1250", 36}, {"SPANISH", 37},     {"SWEDISH", 38},
    {"SWEDISH-ALT", 39},  {"TURKISH", 40},       {"UKRAINIAN", 41},    {"UKRANIAN", 41},
    {"BOSNIAN", LANG_NONE}, {"CROATIAN", LANG_NONE}, {"GREEK", LANG_NONE},
    {"ICELANDIC", LANG_NONE}, {"LITHUANIAN", LANG_NONE}, {"ROMANIAN", LANG_NONE}, {"", 0}};

/* ---- helpers ---- */

static bool endswith(const char *s, const char *tail) {
  size_t n = strlen(s), m = strlen(tail);
  return n >= m && strcmp(s + n - m, tail) == 0;
}

// The row of `table` for `word` (any case), or null.
static const Choice *findchoice(const Choice *table, const char *word) {
  for (; table->name[0] != '\0'; table++)
    if (strcaseeq(word, table->name))
      return table;
  return nullptr;
}

static const Choice *choicetable(const char *cmd) {
  if (endswith(cmd, "SORTBY"))
    return sortbychoices;
  if (endswith(cmd, "CHART"))
    return chartchoices;
  if (strcmp(cmd, "OUTPUT") == 0)
    return outstylechoices;
  if (strcmp(cmd, "DNS") == 0)
    return dnschoices;
  if (strcmp(cmd, "LANGUAGE") == 0)
    return langchoices;
  if (strcmp(cmd, "GOTOS") == 0)
    return gotochoices;
  if (endswith(cmd, "CASE"))
    return casechoices;
  if (strcmp(cmd, "WEEKBEGINSON") == 0)
    return daychoices;
  return onoffchoices;
}

/* The argument-count rule most handlers share: none (or, with `needtext`,
** an empty one) is not enough and stops the command; more than one is too
** many and the command goes on with the first. */
static bool argsok(char *cmd, char *arg1, char *arg2, int rc, bool needtext) {
  if (rc == 0 || arg1 == nullptr || (needtext && arg1[0] == '\0')) {
    shortwarn(cmd, rc == 0 ? nullptr : arg1, rc);
    return false;
  }
  if (rc >= 2)
    longwarn(cmd, arg1, arg2, rc);
  return true;
}

static Strlist *newstrlist(const char *name) {
  Strlist *s = (Strlist *)xmalloc(sizeof(Strlist));
  s->name = xstrdup(name);
  s->next = nullptr;
  return s;
}

static void appendstrlist(Strlist **list, const char *name) {
  while (*list != nullptr)
    list = &(*list)->next;
  *list = newstrlist(name);
}

static void appendstrpair(Strpairlist **list, const char *name, const char *data) {
  while (*list != nullptr)
    list = &(*list)->next;
  Strpairlist *p = (Strpairlist *)xmalloc(sizeof(Strpairlist));
  p->name = xstrdup(name);
  p->data = xstrdup(data);
  p->next = nullptr;
  *list = p;
}

// Non-empty comma-separated pieces of `text`, copied into `buf`; the
// pieces are returned NUL-separated in order, their number in *n.
static char *commapieces(const char *text, int *n) {
  size_t len = strlen(text);
  char *buf = (char *)xmalloc(len + 2);
  char *out = buf;
  *n = 0;
  for (const char *p = text;;) {
    const char *e = strchr(p, ',');
    size_t k = e == nullptr ? strlen(p) : (size_t)(e - p);
    if (k > 0) {
      memcpy(out, p, k);
      out[k] = '\0';
      out += k + 1;
      (*n)++;
    }
    if (e == nullptr)
      break;
    p = e + 1;
  }
  *out = '\0';
  return buf;
}

// The pieces of arg1 as commapieces gives them, or null after the
// bad-argument warning when there is none.
static char *somepieces(char *cmd, char *arg1, char *arg2, int rc) {
  int n;
  char *pieces = commapieces(arg1, &n);
  if (n > 0)
    return pieces;
  free(pieces);
  badwarn(cmd, 1, arg1, arg2, rc);
  return nullptr;
}

/* ---- choices ---- */

// The value of a choice argument from `table`, after the argument-count
// and bad-argument warnings; -1 when the command is refused. With `chartonly`,
// only the values 8 and 9 of the chart table are accepted.
static int choicearg(const Choice *table, bool chartonly, char *cmd, char *arg1, char *arg2,
                     int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return -1;
  const Choice *c = findchoice(table, arg1);
  if (c == nullptr || (chartonly && c->arg != CHART_SORTBY && c->arg != CHART_NONE)) {
    badwarn(cmd, 1, arg1, arg2, rc);
    return -1;
  }
  return c->arg;
}

/*
** KEYWORD choice
** One word of the table the keyword selects, stored as one byte.
*/
void configchoice(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  int v = choicearg(choicetable(cmd), false, cmd, arg1, arg2, rc);
  if (v >= 0)
    *(unsigned char *)opt = (unsigned char)v;
}

/*
** ALL ON|OFF: every report switch but the General Summary's.
*/
void configall(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  int v = choicearg(onoffchoices, false, cmd, arg1, arg2, rc);
  if (v < 0)
    return;
  unsigned char *repq = (unsigned char *)opt;
  for (int i = 0; i < REP_NUMBER; i++)
    if (i != REP_GENSUM)
      repq[i] = (unsigned char)v;
}

/*
** ALLBACK ON|OFF: the BACK flags of the time reports with rows.
*/
void configallback(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  int v = choicearg(onoffchoices, false, cmd, arg1, arg2, rc);
  if (v >= 0)
    memset(opt, v, BACKREPS);
}

/*
** ALLCHART ON|TRUE|SORTBY|OFF|FALSE|NONE: every item report's chart
** (criteria are not accepted here).
*/
void configallchart(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  int v = choicearg(chartchoices, true, cmd, arg1, arg2, rc);
  if (v >= 0)
    memset(opt, v, GENREPS);
}

/* ---- time report bars and columns ---- */

// The GRAPH letter of an argument, after its warnings; 0 when refused.
static char graphletter(char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, nullptr, rc >= 2 ? 1 : rc, true))
    return 0;
  if (strchr("RPBrpb", arg1[0]) == nullptr) {
    badwarn(cmd, 1, arg1, arg2, rc);
    return 0;
  }
  if (arg1[1] != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  return arg1[0];
}

/*
** KEYWORDGRAPH R|P|B|r|p|b: what the bars of a time report measure.
*/
void configgraph(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  char c = graphletter(cmd, arg1, arg2, rc);
  if (c != 0)
    *(char *)opt = c;
}

/*
** ALLGRAPH letter: the GRAPH of every time report.
*/
void configallgraph(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  char c = graphletter(cmd, arg1, arg2, rc);
  if (c != 0)
    memset(opt, c, TIMEREPS);
}

/*
** KEYWORDCOLS letters: the columns of a report, in order. Unknown and
** repeated letters are dropped with one warning each per command; d is
** dropped beside D, e beside E; at most MAXCOLS are kept.
*/
void configcols(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, nullptr, rc);
    return;
  }
  unsigned char cols[MAXCOLS + 1];
  int n = 0;
  bool unknown = false, repeated = false;
  bool hasD = strchr(arg1, 'D') != nullptr, hasE = strchr(arg1, 'E') != nullptr;
  const char *c = arg1;
  for (; *c != '\0' && n < MAXCOLS; c++) {
    const char *p = strchr(colcodes, *c);
    if (p == nullptr) {
      unknown = true;
      continue;
    }
    unsigned char code = (unsigned char)(p - colcodes);
    bool dup = (*c == 'd' && hasD) || (*c == 'e' && hasE);
    for (int i = 0; i < n && !dup; i++)
      dup = cols[i] == code;
    if (dup) {
      repeated = true;
      continue;
    }
    cols[n++] = code;
  }
  cols[n] = COL_NUMBER;
  if (unknown)
    warn('C', 1, "Ignoring unknown columns in\n%s %s", cmd, delimit(arg1));
  if (repeated)
    warn('C', 1, "Ignoring repeated columns in configuration command\n%s %s", cmd,
         delimit(arg1));
  if (*c != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  memcpy(opt, cols, (size_t)n + 1);
}

/*
** TIMECOLS letters: the columns of all time reports and summaries.
*/
void configallcols(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, nullptr, rc);
    return;
  }
  if (rc >= 2)
    longwarn(cmd, arg1, arg2, rc);
  unsigned char (*cols)[MAXCOLS + 1] = (unsigned char (*)[MAXCOLS + 1])opt;
  for (int i = 0; i < TIMEREPS; i++)
    configcols(cols[i], cmd, arg1, nullptr, rc == -1 ? -1 : -3);
}

/* ---- floors ---- */

static unsigned char floorcriterion(char c) {
  switch (c) {
    case 'B': return BYTES;
    case 'C': return BYTES7;
    case 'D': return SUCCDATE;
    case 'E': return SUCCFIRSTD;
    case 'P': return PAGES;
    case 'Q': return PAGES7;
    case 'R': return REQUESTS;
    case 'S': return REQUESTS7;
    default: return UNSET;
  }
}

// A decimal number starts the text (no hexadecimal, infinity or NaN forms).
static bool plainnumber(const char *s) {
  if (*s == '+' || *s == '-')
    s++;
  if (*s == '.')
    s++;
  if (*s < '0' || *s > '9')
    return false;
  return !(s[0] == '0' && (s[1] == 'x' || s[1] == 'X'));
}

/*
** KEYWORDFLOOR number[qualifier]criterion | date criterion
** -50r top 50 by requests; 20r at least 20; 0.5%b of the bytes; 10kb;
** 10:r of the largest; -5d the 5 most recent; 060101d since that date.
*/
void configfloor(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, true))
    return;
  size_t len = strlen(arg1);
  char *last = arg1 + len - 1;
  char letter = (char)((*last >= 'a' && *last <= 'z') ? *last - 32 : *last);
  Floor f;
  f.floorby = floorcriterion(letter);
  f.qual = 0;
  if (f.floorby == UNSET) {
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (f.floorby == SUCCDATE || f.floorby == SUCCFIRSTD) {
    if (arg1[0] == '-' && arg1[1] >= '1' && arg1[1] <= '9')
      f.min = strtod(arg1, nullptr);
    else {
      char *text = xstrdup(arg1);
      text[len - 1] = '\0';
      unsigned long long code = 0;
      int r = parsedate(starttime, text, &code, true, false);
      free(text);
      if (r != 0) {
        badwarn(cmd, 1, arg1, arg2, rc);
        return;
      }
      f.min = (double)code;
    }
  } else {
    char *end;
    f.min = strtod(arg1, &end);
    if (!plainnumber(arg1) || end > last || !std::isfinite(f.min)) {
      badwarn(cmd, 1, arg1, arg2, rc);
      return;
    }
    if (last - end == 1) {
      char q = *end;
      if (f.min < 0 || !(q == '%' || q == ':' ||
                         ((f.floorby == BYTES || f.floorby == BYTES7) && strchr("kMGTPEZY", q)))) {
        badwarn(cmd, 1, arg1, arg2, rc);
        return;
      }
      f.qual = q;
    }
  }
  *(Floor *)opt = f;
}

/* ---- sub-item patterns ---- */

/*
** SUBDIR pattern[,pattern...] (and the other sub-item commands): the
** patterns under which a report shows sub-items, kept in the order given.
*/
void configtree(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  char *pieces = somepieces(cmd, arg1, arg2, rc);
  if (pieces == nullptr)
    return;
  for (char *p = pieces; *p != '\0'; p += strlen(p) + 1)
    appendstrlist((Strlist **)opt, p);
  free(pieces);
}

/* ---- numbers ---- */

// A non-negative decimal number at the start of arg1, with its warnings;
// false when the command is refused.
static bool readunsigned(char *cmd, char *arg1, char *arg2, int rc, unsigned long long max,
                         unsigned long long *value) {
  if (!argsok(cmd, arg1, nullptr, rc >= 2 ? 1 : rc, true))
    return false;
  if (arg1[0] < '0' || arg1[0] > '9') {
    badwarn(cmd, 1, arg1, arg2, rc);
    return false;
  }
  errno = 0;
  char *end;
  unsigned long long v = strtoull(arg1, &end, 10);
  if (errno == ERANGE || v > max) {  // would not fit the setting
    badwarn(cmd, 1, arg1, arg2, rc);
    return false;
  }
  if (*end != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  *value = v;
  return true;
}

/*
** KEYWORD number: a non-negative 32-bit number (trailing text warned about).
*/
void configuint(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  unsigned long long v;
  if (readunsigned(cmd, arg1, arg2, rc, UINT_MAX, &v))
    *(unsigned int *)opt = (unsigned int)v;
}

void configulong(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  unsigned long long v;
  if (readunsigned(cmd, arg1, arg2, rc, ULONG_MAX, &v))
    *(unsigned long *)opt = (unsigned long)v;
}

/*
** TIMEOFFSET [+|-]minutes, LOGTIMEOFFSET [+|-]minutes: at most 28 days.
*/
void configoffset(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, nullptr, rc >= 2 ? 1 : rc, false))
    return;
  const char *d = arg1 + ((arg1[0] == '+' || arg1[0] == '-') ? 1 : 0);
  if (*d < '0' || *d > '9') {
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  const char *e = d;
  long long v = 0;
  for (; *e >= '0' && *e <= '9'; e++)
    if (v <= MAXOFFSET)  // beyond that only "too large" matters
      v = v * 10 + (*e - '0');
  if (arg1[0] == '-')
    v = -v;
  if (*e != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  char *number = xstrdup(arg1);
  number[e - arg1] = '\0';
  if (v > MAXOFFSET || v < -MAXOFFSET)
    warn('C', 1, "Ignoring offset of more than 28 days in configuration command\n%s %s", cmd,
         number);
  else {
    *(int *)opt = (int)v;
    if (v % 30 != 0)
      warn('D', 1, "Offset not a multiple of 30 in configuration command\n%s %s", cmd, number);
    else if (v > 1500 || v < -1500)
      warn('D', 1, "Offset more than 25 hours in configuration command\n%s %s", cmd, number);
  }
  free(number);
}

/*
** FILELOWMEM 0|1|2|3 (and the other item types).
*/
void configlowmem(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, nullptr, rc >= 2 ? 1 : rc, false))
    return;
  if (arg1[0] < '0' || arg1[0] > '3') {
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (arg1[1] != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  *(unsigned char *)opt = (unsigned char)(arg1[0] - '0');
}

/* ---- report order ---- */

/*
** REPORTORDER codes: the reports in the order written. Unknown codes and
** repeats are dropped; codes not given follow in table order.
*/
void configrepord(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, nullptr, rc);
    return;
  }
  const char *name = rc == -1 ? "REPORTORDER in tallixhead" : "REPORTORDER";
  unsigned char order[REP_NUMBER + 1];
  int seen[REP_NUMBER] = {0};
  int n = 0;
  const char *c = arg1;
  for (; *c != '\0' && n < REP_NUMBER; c++) {
    bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!alnum)
      continue;
    const char *p = strchr(repcodes, *c);
    if (p == nullptr) {
      warn('C', 1, "Spurious character %c in %s: ignoring it", *c, name);
      continue;
    }
    int i = (int)(p - repcodes);
    if (seen[i]++ > 0) {
      if (seen[i] == 2)
        warn('C', 1, "Character %c used more than once in %s: ignoring later occurrences", *c,
             name);
      continue;
    }
    order[n++] = (unsigned char)i;
  }
  if (*c != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  for (int i = 0; i < REP_NUMBER && n < REP_NUMBER; i++)
    if (seen[i] == 0) {
      warn('C', 1, "Character %c not used in %s: adding it at end", repcodes[i], name);
      order[n++] = (unsigned char)i;
    }
  order[n] = REPORTORDER_END;
  memcpy(opt, order, sizeof(order));
}

/* ---- texts and characters ---- */

/*
** KEYWORD text: replaces the text setting.
*/
void configstr(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  *(char **)opt = xstrdup(arg1);
}

/*
** OUTFILE name: names from configuration files are completed at once.
*/
void configoutfile(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  if (rc == -2 || strcmp(arg1, "-") == 0 || strcaseeq(arg1, "stdout"))
    *(char **)opt = xstrdup(arg1);
  else
    *(char **)opt = buildfilename(nullptr, "", arg1);
}

/*
** KEYWORD c|none: one character, or none (stored as 0).
*/
void configchar(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, nullptr, rc);
    return;
  }
  if (arg1[0] == '\0' || strcaseeq(arg1, "none")) {
    if (rc >= 2)
      longwarn(cmd, arg1, arg2, rc);
    *(unsigned char *)opt = 0;
    return;
  }
  if (arg1[1] != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  *(unsigned char *)opt = (unsigned char)arg1[0];
}

/*
** BARSTYLE a-j: the set of bar images.
*/
void configbarstyle(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, nullptr, rc >= 2 ? 1 : rc, true))
    return;
  char c = (char)((arg1[0] >= 'A' && arg1[0] <= 'Z') ? arg1[0] + 32 : arg1[0]);
  if (c < 'a' || c > 'j') {
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (arg1[1] != '\0' || rc >= 2)
    longwarn(cmd, arg1, rc >= 2 ? arg2 : nullptr, rc);
  *(char *)opt = c;
}

/* ---- lists ---- */

/*
** KEYWORDCHARTEXPAND name[,name...], SUBORG name[,name...]: appended in
** order; a piece "none" empties the list at that point. Internal calls
** (rc -1) append the whole argument as one piece.
*/
void configstrlist(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  Strlist **list = (Strlist **)opt;
  if (rc == -1) {
    appendstrlist(list, arg1);
    return;
  }
  char *pieces = somepieces(cmd, arg1, arg2, rc);
  if (pieces == nullptr)
    return;
  bool dropdot = strcmp(cmd, "DOMCHARTEXPAND") == 0;
  for (char *p = pieces; *p != '\0'; p += strlen(p) + 1) {
    if (strcaseeq(p, "none"))
      *list = nullptr;
    else
      appendstrlist(list, (dropdot && p[0] == '.' && p[1] != '\0') ? p + 1 : p);
  }
  free(pieces);
}

// The one-argument and argument-count rules of the pair commands: true
// when there are two arguments to add. "none" alone empties `list`.
static bool pairargs(Strpairlist **list, char *cmd, char *arg1, char *arg2, int rc) {
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, nullptr, rc);
    return false;
  }
  if (arg2 == nullptr || (rc >= 0 && rc < 2)) {  // built-in pairs come with rc -1
    if (strcaseeq(arg1, "none")) {
      if (list != nullptr)
        *list = nullptr;
    } else
      shortwarn(cmd, arg1, rc);
    return false;
  }
  return true;
}

static bool pairok(const char *name, const char *data) {
  return !(chrn(name, '*') > 1 && strchr(data, '*') != nullptr);
}

/*
** KEYWORD name data, KEYWORD none: a pair appended to the list.
*/
void configstrpair(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  Strpairlist **list = (Strpairlist **)opt;
  if (!pairargs(list, cmd, arg1, arg2, rc))
    return;
  if (!pairok(arg1, arg2)) {
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (rc > 2)
    longwarn(cmd, arg1, arg2, rc);
  appendstrpair(list, arg1, arg2);
}

/* Both splitting forms: the pieces of one argument at commas, each paired
** with the other argument; nothing is added unless every pair is good. */
static void splitpairs(Strpairlist **list, char *cmd, char *arg1, char *arg2, int rc,
                       bool splitfirst) {
  if (!pairargs(list, cmd, arg1, arg2, rc))
    return;
  int n;
  char *pieces = commapieces(splitfirst ? arg1 : arg2, &n);
  bool good = n > 0;
  for (char *p = pieces; good && *p != '\0'; p += strlen(p) + 1)
    good = splitfirst ? pairok(p, arg2) : pairok(arg1, p);
  if (!good) {
    free(pieces);
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (rc > 2)
    longwarn(cmd, arg1, arg2, rc);
  for (char *p = pieces; *p != '\0'; p += strlen(p) + 1)
    appendstrpair(list, splitfirst ? p : arg1, splitfirst ? arg2 : p);
  free(pieces);
}

/*
** UNCOMPRESS pattern[,pattern...] command
*/
void configstrpairlist(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  splitpairs((Strpairlist **)opt, cmd, arg1, arg2, rc, true);
}

/*
** SEARCHENGINE pattern arg[,arg...], INTSEARCHENGINE likewise
*/
void configstrpair2list(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  splitpairs((Strpairlist **)opt, cmd, arg1, arg2, rc, false);
}

// DOMLEVEL pairs, read by the Organisation report's name splitter.
Strpairlist *domlevels[DOMLEVELS];

int domlevelindex(const char *domain) {
  if (domain[0] == '\0')
    return DOMLEVELS - 1;
  int i = ((unsigned char)domain[0] - 'a') * 26 + ((unsigned char)domain[1] - 'a');
  return (i < 0 || i >= DOMLEVELS - 1) ? DOMLEVELS - 1 : i;
}

/*
** DOMLEVEL domain levels: kept in the list of the domain's first two
** letters; DOMLEVEL none empties every list.
*/
void configdomlevel(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  Strpairlist **lists = (Strpairlist **)opt;
  if (!pairargs(nullptr, cmd, arg1, arg2, rc)) {
    if (rc == 1 && strcaseeq(arg1, "none"))
      for (int i = 0; i < DOMLEVELS; i++)
        lists[i] = nullptr;
    return;
  }
  configstrpair(&lists[domlevelindex(arg1)], cmd, arg1, arg2, rc);
}

/* ---- letter sets ---- */

/*
** DEBUG|WARNINGS|GENSUMLINES ON|OFF|letters|+letters|-letters
*/
void configdebug(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  char **set = (char **)opt;
  if (strcaseeq(arg1, "ON") || strcaseeq(arg1, "TRUE") || strcaseeq(arg1, "ALL")) {
    *set = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return;
  }
  if (strcaseeq(arg1, "OFF") || strcaseeq(arg1, "FALSE") || strcaseeq(arg1, "NONE")) {
    *set = xstrdup("");
    return;
  }
  char *arg = xstrdup(arg1);
  strtoupper(arg);
  const char *old = *set == nullptr ? "" : *set;
  char *s = (char *)xmalloc(strlen(old) + strlen(arg) + 1);
  if (arg[0] == '+') {
    strcpy(s, old);
    size_t n = strlen(s);
    for (const char *c = arg + 1; *c != '\0'; c++)
      if (strchr(s, *c) == nullptr) {
        s[n++] = *c;
        s[n] = '\0';
      }
  } else if (arg[0] == '-') {
    size_t n = 0;
    for (const char *c = old; *c != '\0'; c++)
      if (strchr(arg + 1, *c) == nullptr)
        s[n++] = *c;
    s[n] = '\0';
  } else
    strcpy(s, arg);
  free(arg);
  *set = s;
}

/*
** LANGUAGE name: a language code; forgets any earlier LANGFILE.
*/
void configlang(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  const Choice *c = findchoice(langchoices, arg1);
  if (c == nullptr) {
    badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (c->arg == LANG_NONE) {
    badwarn(cmd, 0, arg1, arg2, rc);
    warn('C', -1, "  (language not yet translated for version 5)");
    return;
  }
  Langchoice *l = (Langchoice *)opt;
  l->lang = c->arg;
  l->langfile = nullptr;
}

/* ---- files ---- */

/*
** CONFIGFILE name: the arguments only; the reader reads the file.
*/
void configcall(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  (void)opt;
  argsok(cmd, arg1, arg2, rc, true);
}

/*
** CACHEFILE name|none: a cache file to read, configured as a logfile is.
*/
void configcachefile(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  if (!argsok(cmd, arg1, arg2, rc, false))
    return;
  Logfile **lists = (Logfile **)opt;
  if (strcaseeq(arg1, "none")) {
    lists[1] = nullptr;
    return;
  }
  iscache = true;
  configlogfile(opt, cmd, arg1, nullptr, rc < 0 ? rc : 1);
  iscache = false;
}
