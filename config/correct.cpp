// correct.cpp: reconciliation of the settings once they are all read: start time, date window, clamped values, report columns and criteria, what is counted and at which time resolution, the output/cache clash check, case-insensitive rule lists.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"
#include "reports/reports.h"

// Until the settings are reconciled everything counts, so that a format
// list corrected earlier (tests, the fuzz target) loses nothing.
bool wantitem[INP_DATE + 1] = {true, true, true, true, true, true,
                               true, true, true, true, true, true};
time_t origstarttime;

const char *const methodname[RANDOM + 1] = {
    "requests", "7-day requests", "pages", "7-day pages", "", "", "", "",
    "last date", "", "", "first date", "", "", "bytes", "7-day bytes", "alphabetical", "random"};

static const char *mname(unsigned char c) { return c <= RANDOM ? methodname[c] : ""; }

static bool iscount(unsigned char c) {
  return c == REQUESTS || c == REQUESTS7 || c == PAGES || c == PAGES7 || c == BYTES ||
         c == BYTES7;
}
static bool ispages(unsigned char c) { return c == PAGES || c == PAGES7; }
static bool isbytes(unsigned char c) { return c == BYTES || c == BYTES7; }

static bool isstdout(const char *name) {
  return strcmp(name, "-") == 0 || strcaseeq(name, "stdout");
}

/* ---- report columns ---- */

// Does the column list hold a column whose letter is in `letters`?
static bool hascol(const unsigned char *cols, const char *letters) {
  for (; *cols != COL_NUMBER; cols++)
    if (strchr(letters, colcodes[*cols]) != nullptr)
      return true;
  return false;
}

// Remove the columns whose letters are in `letters`, keeping the order of
// the others; true if any went.
static bool dropcols(unsigned char *cols, const char *letters) {
  unsigned char *to = cols;
  for (unsigned char *c = cols; *c != COL_NUMBER; c++)
    if (strchr(letters, colcodes[*c]) == nullptr)
      *to++ = *c;
  bool dropped = (*to != COL_NUMBER);
  *to = COL_NUMBER;
  return dropped;
}

// The column letters that show a criterion; null for one that needs none.
static const char *critcols(unsigned char c) {
  switch (c) {
    case REQUESTS: return "Rr";
    case REQUESTS7: return "Ss";
    case PAGES: return "Pp";
    case PAGES7: return "Qq";
    case BYTES: return "Bb";
    case BYTES7: return "Cc";
    case SUCCDATE: return "dD";
    case SUCCFIRSTD: return "eE";
    default: return nullptr;
  }
}

/* A time report or summary: only the plain and percentage counts of
** requests, pages and bytes can be columns, and the bar needs its own. */
static void checktimerep(Outchoices *od, int r) {
  unsigned char *cols = od->cols[r];
  bool wasempty = (cols[0] == COL_NUMBER);
  if (dropcols(cols, "CcDdEeQqSsN"))
    warn('C', 1, "In %s, C, c, D, d, E, e, Q, q, S, s and N not allowed in COLS: ignoring them",
         repname[r]);
  if (!wasempty) {
    char g = od->graph[r];
    const char *need = (g == 'R' || g == 'r') ? "Rr" : (g == 'P' || g == 'p') ? "Pp" : "Bb";
    if (!hascol(cols, need))
      warn('D', 1, "In %s, GRAPH (%c) isn't included in COLS", repname[r], g);
  }
  if (cols[0] == COL_NUMBER)
    warn('D', 1, "%s contains no COLS", repname[r]);
}

// Reports that count no pages and no bytes.
static bool nopagesrep(int r) {
  switch (r) {
    case REP_REDIR: case REP_FAIL: case REP_REDIRHOST: case REP_FAILHOST:
    case REP_REDIRREF: case REP_FAILREF: case REP_REDIRVHOST: case REP_FAILVHOST:
    case REP_REDIRUSER: case REP_FAILUSER: case REP_CODE:
      return true;
    default:
      return false;
  }
}

// Reports whose sub-items are query strings (ARGS) rather than sub-items.
static bool argsrep(int r) {
  return r == REP_REQ || r == REP_REDIR || r == REP_FAIL || r == REP_REF || r == REP_REDIRREF ||
         r == REP_FAILREF;
}

/* An item, derived or distribution report: columns and criteria the report
** cannot have are replaced, a chart by the sort order is resolved, and
** settings that disagree are warned about. `charts`: the style draws them. */
static void checkitemrep(Outchoices *od, int r, bool charts) {
  const int g = r - FIRST_GENREP;
  const char *name = repname[r];
  unsigned char *cols = od->cols[r];
  unsigned char had[MAXCOLS + 1];  // the columns as given, for the checks below
  memcpy(had, cols, sizeof(had));
  unsigned char *sortby = &od->sortby[g], *subsortby = &od->subsortby[g];
  Floor *floor = &od->floor[g], *subfloor = &od->subfloor[g];
  unsigned char *chart = &od->chart[g];
  const bool sub = (*subsortby != UNSET);
  const char *subsortname = argsrep(r) ? "ARGSSORTBY" : "SUBSORTBY";
  const char *subfloorname = argsrep(r) ? "ARGSFLOOR" : "SUBFLOOR";
  const bool haschart = charts && *chart != CHART_NONE;

  // 1. What the report cannot count.
  if (r == REP_REQ || r == REP_TYPE) {
    if (r == REP_REQ && dropcols(cols, "PQ"))
      warn('C', 1, "In %s, P and Q not allowed in COLS: ignoring them", name);
    if (r == REP_TYPE && dropcols(cols, "PpQq"))
      warn('C', 1, "In %s, P, p, Q and q not allowed in COLS: ignoring them", name);
    if (ispages(*sortby)) {
      warn('C', 1, "In %s, illegal SORTBY (%s): will sort by requests instead", name,
           mname(*sortby));
      *sortby = (*sortby == PAGES) ? REQUESTS : REQUESTS7;
    }
    if (ispages(floor->floorby)) {
      warn('C', 1, "In %s, illegal FLOOR (%s): will use requests instead", name,
           mname(floor->floorby));
      floor->floorby = (floor->floorby == PAGES) ? REQUESTS : REQUESTS7;
    }
    if (sub && ispages(*subsortby)) {
      warn('C', 1, "In %s, illegal %s (%s): will sort by requests instead", name, subsortname,
           mname(*subsortby));
      *subsortby = (*subsortby == PAGES) ? REQUESTS : REQUESTS7;
    }
    if (sub && ispages(subfloor->floorby)) {
      warn('C', 1, "In %s, illegal %s (%s): will use requests instead", name, subfloorname,
           mname(subfloor->floorby));
      subfloor->floorby = (subfloor->floorby == PAGES) ? REQUESTS : REQUESTS7;
    }
    if (r == REP_TYPE && haschart && ispages(*chart)) {
      warn('C', 1, "In %s, illegal CHART (%s): will chart by requests instead", name,
           mname(*chart));
      *chart = REQUESTS;
    }
  } else if (nopagesrep(r)) {
    if (dropcols(cols, "PpQqBbCc"))
      warn('C', 1, "In %s, P, p, Q, q B, b, C and c not allowed in COLS: ignoring them", name);
    if (ispages(*sortby) || isbytes(*sortby)) {
      warn('C', 1, "In %s, illegal SORTBY (%s): will sort by requests instead", name,
           mname(*sortby));
      *sortby = REQUESTS;
    }
    if (ispages(floor->floorby) || isbytes(floor->floorby)) {
      warn('C', 1, "In %s, illegal FLOOR (%s): will use -50r instead", name,
           mname(floor->floorby));
      *floor = Floor{-50, 0, REQUESTS};
    }
    if (haschart && (ispages(*chart) || isbytes(*chart))) {
      warn('C', 1, "In %s, illegal CHART (%s): will chart by requests instead", name,
           mname(*chart));
      *chart = REQUESTS;
    }
    if (sub && (ispages(*subsortby) || isbytes(*subsortby))) {
      warn('C', 1, "In %s, illegal %s (%s): will sort by requests instead", name, subsortname,
           mname(*subsortby));
      *subsortby = REQUESTS;
    }
    if (sub && (ispages(subfloor->floorby) || isbytes(subfloor->floorby))) {
      warn('C', 1, "In %s, illegal %s (%s): will use -1r instead", name, subfloorname,
           mname(subfloor->floorby));
      *subfloor = Floor{-1, 0, REQUESTS};
    }
  }

  // 2. A chart by the sort order.
  if (charts && *chart == CHART_SORTBY)
    *chart = iscount(*sortby) ? *sortby : iscount(floor->floorby) ? floor->floorby : (unsigned char)REQUESTS;

  // 3. The two banded distributions cannot number their rows.
  if (r == REP_SIZE || r == REP_PROCTIME) {
    if (dropcols(cols, "N"))
      warn('C', 1, "In %s, N not allowed in COLS: ignoring it", name);
  } else {
    // 4. Settings that disagree with each other or with the columns.
    unsigned char by = *sortby, fl = floor->floorby;
    if (sub) {
      if (*subsortby != by && *subsortby != ALPHABETICAL && *subsortby != RANDOM)
        warn('D', 1, "In %s, SORTBY (%s) doesn't match %s (%s)", name, mname(by), subsortname,
             mname(*subsortby));
      if (fl != UNSET && subfloor->floorby != UNSET && subfloor->floorby != fl)
        warn('D', 1, "In %s, FLOOR (%s) doesn't match %s (%s)", name, mname(fl), subfloorname,
             mname(subfloor->floorby));
    }
    if ((iscount(by) && iscount(fl) && by != fl) || (by == SUCCDATE && fl == SUCCFIRSTD) ||
        (by == SUCCFIRSTD && fl == SUCCDATE))
      warn('D', 1, "In %s, SORTBY (%s) doesn't match FLOOR (%s)", name, mname(by), mname(fl));
    if (haschart) {
      if (iscount(by)) {
        if (by != *chart)
          warn('D', 1, "In %s, CHART (%s) doesn't match SORTBY (%s)", name, mname(*chart),
               mname(by));
      } else if (iscount(fl) && fl != *chart)
        warn('D', 1, "In %s, CHART (%s) doesn't match FLOOR (%s)", name, mname(*chart),
             mname(fl));
    }
    if (hascol(had, "N") && by == RANDOM)
      warn('D', 1, "In %s, column N with SORTBY RANDOM", name);
    if (hascol(had, "N") && by == ALPHABETICAL)
      warn('D', 1, "In %s, column N with SORTBY ALPHABETICAL", name);
    if (had[0] != COL_NUMBER) {
      const char *need;
      if ((need = critcols(by)) != nullptr && !hascol(had, need))
        warn('D', 1, "In %s, SORTBY (%s) isn't included in COLS", name, mname(by));
      if ((need = critcols(fl)) != nullptr && !hascol(had, need))
        warn('D', 1, "In %s, FLOOR (%s) isn't included in COLS", name, mname(fl));
      if (sub && (need = critcols(*subsortby)) != nullptr && !hascol(had, need))
        warn('D', 1, "In %s, %s (%s) isn't included in COLS", name, subsortname,
             mname(*subsortby));
      if (sub && (need = critcols(subfloor->floorby)) != nullptr && !hascol(had, need))
        warn('D', 1, "In %s, %s (%s) isn't included in COLS", name, subfloorname,
             mname(subfloor->floorby));
      if (haschart && (need = critcols(*chart)) != nullptr && !hascol(had, need))
        warn('D', 1, "In %s, CHART (%s) isn't included in COLS", name, mname(*chart));
    }
  }

  // 5.
  if (cols[0] == COL_NUMBER)
    warn('D', 1, "%s contains no COLS", name);
}

/* ---- what is counted ---- */

// Time slots per day that a time report or summary needs.
static unsigned int repslots(int r) {
  switch (r) {
    case REP_HOURREP: case REP_HOURSUM: case REP_WEEKHOUR: return 24;
    case REP_QUARTERREP: case REP_QUARTERSUM: return 96;
    case REP_FIVEREP: case REP_FIVESUM: return 288;
    default: return 1;
  }
}

static unsigned int wantgranularity(const Options *op, bool *want) {
  const Outchoices *od = &op->outopts;
  unsigned int slots = 1;
  memset(want, 0, (INP_DATE + 1) * sizeof(bool));
  for (const unsigned char *o = od->reporder; *o < REP_NUMBER; o++) {
    int r = *o;
    if (!od->repq[r])
      continue;
    if (rep2type[r] != UNSET)
      want[rep2type[r]] = true;
    if (r <= LAST_TIMESUM && repslots(r) > slots)
      slots = repslots(r);
    // The General Summary's lines of distinct files and distinct hosts.
    if (r == REP_GENSUM && od->gensumlines != nullptr) {
      if (strchr(od->gensumlines, 'I') != nullptr)
        want[ITEM_FILE] = true;
      if (strchr(od->gensumlines, 'J') != nullptr)
        want[ITEM_HOST] = true;
    }
  }
  return slots;
}

// A file name with its date escapes expanded for the date code `when`
// (TO, or the start time): a new heap string.
static char *expandname(const char *name, unsigned long long when) {
  if (strchr(name, '%') == nullptr)
    return xstrdup(name);
  return xstrdup(timesprintf(nullptr, name, when, true));
}

// The name with its directory part resolved (symbolic links, "." and
// ".."), so that two spellings of one place compare equal; a new heap
// string, the name itself when the directory does not resolve.
static char *resolvedname(const char *name) {
  const char *slash = strrchr(name, '/');
  char *dir = slash == nullptr ? xstrdup(".") : (char *)xmalloc((size_t)(slash - name) + 2);
  if (slash != nullptr) {
    size_t n = (size_t)(slash - name);
    memcpy(dir, name, n == 0 ? 1 : n);  // "/x": the root
    dir[n == 0 ? 1 : n] = '\0';
  }
  char *real = realpath(dir, nullptr);
  free(dir);
  if (real == nullptr)
    return xstrdup(name);
  const char *base = slash == nullptr ? name : slash + 1;
  size_t rl = strlen(real);
  char *full = (char *)xmalloc(rl + strlen(base) + 2);
  memcpy(full, real, rl);
  full[rl] = '/';
  strcpy(full + rl + 1, base);
  free(real);
  return full;
}

// Do two file names, as they will be opened, name the same file?
static bool samefile(const char *a, const char *b) {
  if (strcmp(a, b) == 0)
    return true;
  struct stat sa, sb;
  bool ea = (stat(a, &sa) == 0), eb = (stat(b, &sb) == 0);
  if (ea && eb)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea || eb)
    return false;
  char *ra = resolvedname(a), *rb = resolvedname(b);
  bool same = (strcmp(ra, rb) == 0);
  free(ra);
  free(rb);
  return same;
}

/* The report and the cache file may not be written over each other; the
** names are compared as final initialisation will open them: the cache
** file completed beside the program, both with their date escapes. */
static void outputclash(const Outchoices *od, unsigned long long when) {
  if (isstdout(od->outfile) && isstdout(od->cacheoutfile))
    error("OUTFILE and CACHEOUTFILE both set to stdout");
  if (isstdout(od->outfile) || isstdout(od->cacheoutfile))
    return;
  char *cache = buildfilename(nullptr, "", od->cacheoutfile);
  char *c = expandname(cache, when), *o = expandname(od->outfile, when);
  free(cache);
  bool same = samefile(o, c);
  free(c);
  free(o);
  if (same)
    error("OUTFILE and CACHEOUTFILE are the same");
}

static void counteddata(Options *op) {
  Outchoices *od = &op->outopts;
  if (strcmp(od->cacheoutfile, "none") == 0) {
    if (od->outstyle == OUT_NONE)
      error("OUTPUT NONE and CACHEOUTFILE none selected");
    op->dayslots = wantgranularity(op, wantitem);
    return;
  }
  if (od->outstyle != OUT_NONE)
    outputclash(od, op->dman.last7to);
  // The cache file holds everything, at the finest resolution.
  for (int k = 0; k <= INP_DATE; k++)
    wantitem[k] = true;
  op->dayslots = 288;
  for (int i = 0; i < ITEM_NUMBER; i++)
    if (op->lowmem[i] == 3) {
      warn('D', 1, "LOWMEM 3 prevents that item being cached");
      break;
    }
}

void fixlogformat(Logfile *lf, const Options *op) {
  bool filtered[ITEM_NUMBER];
  for (int k = 0; k < ITEM_NUMBER; k++)
    filtered[k] = (op->wanthead[k] != nullptr);
  // Before and after the status classes are made: a code is excluded when
  // marked so, or left unmarked when the first status rule was an include.
  bool statusfilter = false;
  for (int c = 100; c < SC_NUMBER && !statusfilter; c++)
    statusfilter = op->statusclass[c] == UNWANTED ||
                   (op->statusclass[c] == UNSET && op->statusclass[0] == 0);
  bool datefilter = (op->dman.from != 0 || op->dman.to != DATECODE_MAX);
  correctlogfmt(lf, filtered, statusfilter, datefilter);
}

/* ---- the steps ---- */

static void starttimes(void) {
  origstarttime = starttime;
  starttime = shifttime(starttime, stz);
  starttimec = (unsigned long)((long long)starttimec + stz);
}

static void characters(Outchoices *od) {
  if (od->markchar == 0) {
    warn('C', 1, "MARKCHAR none not allowed. Using + instead.");
    od->markchar = '+';
  }
  if (od->decpt == 0) {
    warn('C', 1, "DECPOINT none not allowed. Getting it from language file instead.");
    od->decpt = UNSET;
  }
  if (od->bytesdp > 6) {
    warn('C', 1, "The maximum allowed value of BYTESDP is 6. For exact numbers, use RAWBYTES ON");
    od->bytesdp = 6;
  }
}

static void daterange(Options *op) {
  Dateman *dm = &op->dman;
  dm->from = 0;
  dm->to = DATECODE_MAX;
  unsigned long long code;
  if (dm->fromstr != nullptr) {
    if (parsedate(starttime, dm->fromstr, &code, true, false) == 0)
      dm->from = code;
    else
      warn('C', 1, "Invalid FROM string %s: ignoring it", dm->fromstr);
  }
  if (dm->tostr != nullptr) {
    if (parsedate(starttime, dm->tostr, &code, false, false) == 0)
      dm->to = code;
    else
      warn('C', 1, "Invalid TO string %s: ignoring it", dm->tostr);
  }
  if (dm->to < dm->from) {
    warn('C', 1, "FROM time is later than TO time: would exclude everything so ignoring them");
    dm->from = 0;
    dm->to = DATECODE_MAX;
  }
  int maxtz = 0;
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next)
    if (lf->tz > maxtz)
      maxtz = lf->tz;
  if (dm->from > (unsigned long long)starttimec + (unsigned long long)maxtz + 60)
    warn('D', 1, "FROM time is later than the present");
  last7window(dm, starttimec);
}

static void pagewidth(Outchoices *od) {
  unsigned int *w;
  const char *name;
  switch (od->outstyle) {
    case XHTML: case HTML: w = &od->htmlpagewidth; name = "HTMLPAGEWIDTH"; break;
    case PLAIN: case ASCII: w = &od->plainpagewidth; name = "PLAINPAGEWIDTH"; break;
    case LATEX: w = &od->latexpagewidth; name = "LATEXPAGEWIDTH"; break;
    default: return;
  }
  if (*w == 0)
    *w = 1;
  else if (*w > 240) {
    warn('C', 1, "%s %u too large: using maximum allowed value of %u", name, *w, 240u);
    *w = 240;
  }
}

// Remove every "pages" rule of a query-string list; true if any went.
static bool droppages(Include **list) {
  bool any = false;
  for (Include **link = list; *link != nullptr;) {
    Include *r = *link;
    if ((r->kind == 1 || r->kind == -1) && strcmp(r->pattern, "pages") == 0) {
      *link = r->next;
      free(r->pattern);
      free(r);
      any = true;
    } else
      link = &r->next;
  }
  return any;
}

static void backcheck(const Outchoices *od) {
  int on = 0, back = 0;
  for (int r = FIRST_TIMEREP; r <= LAST_TIMEREP; r++)
    if (od->repq[r]) {
      on++;
      back += od->back[r] ? 1 : 0;
    }
  if (back > 0 && back < on)
    warn('D', 1, "Time reports have not all got same value of BACK");
}

static void defaultformats(Options *op) {
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next) {
    Logformat *f = lf->format;
    if (f != nullptr && f->form != nullptr && f->form->inpfns != nullptr &&
        f->form->inpfns->letter == 'x' && f->form->sep == 0)
      lf->format = deflogformat;
  }
}

static void vhostprefixes(Options *op) {
  if (op->lowmem[ITEM_VHOST] != 3)
    return;
  bool warned = false;
  for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next) {
    if (lf->prefix == nullptr || lf->pvpos < 0)
      continue;
    if (!warned)
      warn('C', 1, "Ignoring %%v in logfile prefixes because of VHOSTLOWMEM 3");
    warned = true;
    // The prefix is used as it stands from now on: without the %v.
    memmove(lf->prefix + lf->pvpos, lf->prefix + lf->pvpos + 2,
            strlen(lf->prefix + lf->pvpos + 2) + 1);
    lf->prefixlen -= 2;
    lf->pvpos = -1;
  }
}

static void computerstyle(Outchoices *od) {
  if (od->outstyle != COMPUTER) {
    if (od->repsepchar == UNSET)
      od->repsepchar = 0;
    return;
  }
  od->sepchar = od->repsepchar = 0;
  od->decpt = '.';
  od->rawbytes = 1;
  od->lang.lang = LANG_ENGLISH;
  free(od->lang.langfile);
  od->lang.langfile = nullptr;
  if (od->compsep != nullptr) {
    char *to = od->compsep;
    for (const char *c = od->compsep; *c != '\0'; c++) {
      if (c[0] == '\\' && c[1] == 't') {
        *to++ = '\t';
        c++;
      } else
        *to++ = *c;
    }
    *to = '\0';
  }
}

static void caserules(Options *op) {
  Alias **out = op->outalias;
  Include **rep = op->repinc;
  const int G = FIRST_GENREP;
  toloweralias(op->aliashead[ITEM_HOST], true);
  toloweralias(op->aliashead[ITEM_VHOST], true);
  // Every report of a case-blind item gets its rules lower-cased, the
  // redirection and failure twins too: their names are the same names.
  static const int hostreps[] = {REP_HOST, REP_REDIRHOST, REP_FAILHOST, REP_DOMAIN, REP_ORG,
                                 REP_VHOST, REP_REDIRVHOST, REP_FAILVHOST};
  for (int r : hostreps) {
    toloweralias(out[r - G], false);
    tolowerinc(rep[r - G]);
  }
  tolowerinc(op->wanthead[ITEM_HOST]);
  tolowerinc(op->wanthead[ITEM_VHOST]);
  tolowerinc(rep[REP_SEARCHREP - G]);
  tolowerinc(rep[REP_SEARCHSUM - G]);
  if (op->usercase) {
    toloweralias(op->aliashead[ITEM_USER], true);
    for (int r : {REP_USER, REP_REDIRUSER, REP_FAILUSER}) {
      toloweralias(out[r - G], false);
      tolowerinc(rep[r - G]);
    }
    tolowerinc(op->wanthead[ITEM_USER]);
  }
  if (op->filecase) {
    toloweralias(op->aliashead[ITEM_FILE], true);
    for (int r : {REP_REQ, REP_REDIR, REP_FAIL, REP_TYPE, REP_DIR}) {
      toloweralias(out[r - G], false);
      tolowerinc(rep[r - G]);
    }
    tolowerinc(op->wanthead[ITEM_FILE]);
    tolowerinc(op->pageinc);
    tolowerinc(op->argsinc);
    tolowerse(op->intsearchengines);  // up to the first '?'
  }
}

void correct(Options *op) {
  Outchoices *od = &op->outopts;
  starttimes();
  characters(od);
  daterange(op);
  pagewidth(od);
  if (droppages(&op->argsinc))
    warn('C', 1, "ARGSINCLUDE/EXCLUDE can't include 'pages'");
  if (droppages(&op->refargsinc))
    warn('C', 1, "REFARGSINCLUDE/EXCLUDE can't include 'pages'");
  backcheck(od);
  const bool charts = (od->outstyle == XHTML || od->outstyle == HTML);
  for (const unsigned char *o = od->reporder; *o < REP_NUMBER; o++) {
    int r = *o;
    if (!od->repq[r] || r == REP_GENSUM)
      continue;
    if (r <= LAST_TIMESUM)
      checktimerep(od, r);
    else
      checkitemrep(od, r, charts);
  }
  defaultformats(op);
  if (!vblesonly) {
    if (od->cssprefix != nullptr && strcaseeq(od->cssprefix, "none"))
      od->cssprefix[0] = '\0';
    counteddata(op);
    for (Logfile *lf = op->inlist[0]; lf != nullptr; lf = lf->next)
      fixlogformat(lf, op);
    vhostprefixes(op);
  }
  computerstyle(od);
  caserules(op);
}
