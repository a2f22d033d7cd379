// defaults.cpp: the built-in value of every setting and the empty
// structures that settings and counts are later added to.
#include <climits>
#include <cstring>

#include "config/config.h"

// Fills an Options object with the state the program has before user settings are read. Plain
// values are stored first, then empty count tables are built, and last a table of built-in
// commands goes through confline, the same path as user configuration, so handlers check those
// values too. The order matters: the commands overwrite or extend what the first two steps left.
// The DNS settings are globals rather than members of Options, so they are set for the whole
// program.
#define XMLDTDURL HOMEPAGE "dtd/tallix-data.dtd"

/* Built-in values given as commands, executed in this order exactly as
** configuration lines with one argument; a value its handler refuses is
** a fatal error. */
struct Defcommand {
  const char *cmd;
  const char *arg;
};

// Each string must suit its handler. REQCOLS "RbD" becomes the colcodes positions 1, 11 and 14,
// closed by COL_NUMBER. In configfloor "-30r" means the top 30 by requests, "20r" at least 20
// requests, and "0.1%b" a minimum of 0.1 with qualifier % on bytes. REPORTORDER names all 44
// letters of repcodes once; a letter left out would draw a warning and be added at the end, so a
// new report needs its letter here as well.
static const Defcommand defcommands[] = {
    {"DEBUG", "OFF"}, {"WARNINGS", "ON"}, {"GENSUMLINES", "ON"},
    {"DEFAULTLOGFORMAT", "AUTO"}, {"LOGFORMAT", "DEFAULT"},
    {"LOGFILE", "logfile.log"}, {"CACHEFILE", "none"},
    /* columns */
    {"YEARCOLS", "RP"}, {"QUARTERLYCOLS", "RP"}, {"MONTHCOLS", "RP"}, {"WEEKCOLS", "RP"},
    {"DAYREPCOLS", "RP"}, {"DAYSUMCOLS", "RP"}, {"HOURREPCOLS", "RP"}, {"HOURSUMCOLS", "RP"},
    {"WEEKHOURCOLS", "RP"}, {"QUARTERREPCOLS", "RP"}, {"QUARTERSUMCOLS", "RP"},
    {"FIVEREPCOLS", "RP"}, {"FIVESUMCOLS", "RP"}, {"BROWREPCOLS", "RP"},
    {"REQCOLS", "RbD"},
    {"TYPECOLS", "Rb"}, {"SIZECOLS", "Rb"}, {"DIRCOLS", "Rb"}, {"HOSTCOLS", "Rb"},
    {"DOMCOLS", "Rb"}, {"ORGCOLS", "Rb"}, {"VHOSTCOLS", "Rb"}, {"USERCOLS", "Rb"},
    {"BROWSUMCOLS", "NRP"}, {"OSCOLS", "NRP"},
    {"REDIRCOLS", "R"}, {"FAILCOLS", "R"}, {"PROCTIMECOLS", "R"}, {"REDIRHOSTCOLS", "R"},
    {"FAILHOSTCOLS", "R"}, {"REFCOLS", "R"}, {"REFSITECOLS", "R"}, {"REDIRREFCOLS", "R"},
    {"FAILREFCOLS", "R"}, {"REDIRVHOSTCOLS", "R"}, {"FAILVHOSTCOLS", "R"},
    {"REDIRUSERCOLS", "R"}, {"FAILUSERCOLS", "R"}, {"SEARCHQUERYCOLS", "R"},
    {"SEARCHWORDCOLS", "R"}, {"INTSEARCHQUERYCOLS", "R"}, {"INTSEARCHWORDCOLS", "R"},
    {"STATUSCOLS", "R"},
    /* floors */
    {"REQFLOOR", "20r"}, {"REFFLOOR", "20r"},
    {"REQARGSFLOOR", "10r"}, {"REDIRARGSFLOOR", "10r"}, {"FAILARGSFLOOR", "10r"},
    {"REFARGSFLOOR", "10r"}, {"REDIRREFARGSFLOOR", "10r"}, {"FAILREFARGSFLOOR", "10r"},
    {"REDIRFLOOR", "-30r"}, {"FAILFLOOR", "-30r"}, {"REFSITEFLOOR", "-30r"},
    {"REDIRREFFLOOR", "-30r"}, {"FAILREFFLOOR", "-30r"}, {"SEARCHQUERYFLOOR", "-30r"},
    {"SEARCHWORDFLOOR", "-30r"}, {"INTSEARCHQUERYFLOOR", "-30r"},
    {"INTSEARCHWORDFLOOR", "-30r"},
    {"TYPEFLOOR", "0.1%b"}, {"SUBTYPEFLOOR", "0.1%b"},
    {"DIRFLOOR", "0.01%b"}, {"SUBDIRFLOOR", "0.01%b"},
    {"HOSTFLOOR", "-50r"}, {"USERFLOOR", "-50r"},
    {"REDIRHOSTFLOOR", "-20r"}, {"FAILHOSTFLOOR", "-20r"}, {"ORGFLOOR", "-20r"},
    {"REDIRVHOSTFLOOR", "-20r"}, {"FAILVHOSTFLOOR", "-20r"}, {"REDIRUSERFLOOR", "-20r"},
    {"FAILUSERFLOOR", "-20r"},
    {"DOMFLOOR", "0b"}, {"SUBDOMFLOOR", "0.5%b"}, {"SUBORGFLOOR", "0.5%r"},
    {"REFDIRFLOOR", "50r"}, {"BROWREPFLOOR", "-40p"}, {"BROWSUMFLOOR", "-20p"},
    {"SUBBROWFLOOR", "-10p"}, {"OSFLOOR", "0p"}, {"SUBOSFLOOR", "0p"},
    {"VHOSTFLOOR", "-20b"}, {"STATUSFLOOR", "0r"},
    /* General Summary, time reports, Domain, Organisation, hosts, users,
    ** referrers, search, browsers, operating systems, virtual hosts,
    ** status codes, processing times, sizes, types, directories,
    ** redirections, failures, internal search, requests */
    {"REPORTORDER", "x1QmWDdHwh4657oZSlLujJkKfsNnBbpvRMcPztiEIYyr"},
    /* sub-items */
    {"REQARGS", "*?*"}, {"REDIRARGS", "*?*"}, {"FAILARGS", "*?*"}, {"REFARGS", "*?*"},
    {"REDIRREFARGS", "*?*"}, {"FAILREFARGS", "*?*"},
    {"SUBDOMAIN", "*"}, {"SUBORG2", "*"}, {"SUBDIR", "*"}, {"SUBTYPE", "*"},
    {"REFDIR", "*"}, {"SUBBROW", "*"}, {"SUBOS", "*:*"},
    /* pages: names ending in a slash, .htm or .html */
    {"PAGEINCLUDE", "*/"}, {"PAGEINCLUDE", "REGEXPI:\\.html?$"},
};

// Execute one built-in command through the configuration path.
static void defcommand(Options *op, const char *cmd, const char *arg) {
  // Writable copies are needed because confline upper-cases the command in place and string
  // literals must not be modified. A command over 63 characters or an argument over 127 would be
  // cut short without notice.
  char c[64], a[128];
  strncpy(c, cmd, sizeof(c) - 1);
  // strncpy adds no terminator when the text fills the space it is given.
  c[sizeof(c) - 1] = '\0';
  strncpy(a, arg, sizeof(a) - 1);
  a[sizeof(a) - 1] = '\0';
  // The -1 stands where a user's line has its argument count. Handlers take it as a built-in call:
  // configstrlist, for one, then appends the whole argument without splitting it at commas.
  confline(op, c, a, nullptr, -1);
}

// A band table: zero counts, no dates yet, the bounds given and -1 last.
static Arraydata *bands(const double *bounds, int n) {
  // One record more than there are bounds, for the closing -1: the 10 size bounds give 11 records.
  Arraydata *a = (Arraydata *)xmalloc((size_t)(n + 1) * sizeof(Arraydata));
  for (int i = 0; i <= n; i++) {
    memset(&a[i], 0, sizeof(Arraydata));
    a[i].threshold = i < n ? bounds[i] : -1;
    // The largest possible value, so no date code can be later than this starting point.
    a[i].firstdate = ULLONG_MAX;
  }
  return a;
}

// Above 100 the bounds are 1, 10 or 100 times a power of 1024, for example 10240 = 10 * 1024 and
// 10485760 = 10 * 1048576.
static const double sizebounds[] = {0,      10,      100,      1024,      10240,
                                    102400, 1048576, 10485760, 104857600, 1073741824};
static const double procbounds[] = {0,    10,    20,    50,    100,    200,    500,    1000,
                                    2000, 5000, 10000, 20000, 60000, 120000, 300000, 600000};

// Status bands: 100, 101, 199, 200-206, 299, 300-307, 399, 400-417, 499,
// 500-506, 599.
static int codebounds(double *b) {
  // Writes 47 bounds in ascending order without checking the size of b; adding codes means
  // enlarging the caller's array of 48.
  int n = 0;
  b[n++] = 100;
  b[n++] = 101;
  b[n++] = 199;
  for (int c = 200; c <= 206; c++)
    b[n++] = c;
  b[n++] = 299;
  for (int c = 300; c <= 307; c++)
    b[n++] = c;
  b[n++] = 399;
  for (int c = 400; c <= 417; c++)
    b[n++] = c;
  b[n++] = 499;
  for (int c = 500; c <= 506; c++)
    b[n++] = c;
  b[n++] = 599;
  return n;
}

// The values stored directly, without a command.
static void directdefaults(Options *op) {
  Outchoices *o = &op->outopts;
  static const int onreps[] = {REP_MONTH, REP_DAYSUM, REP_HOURSUM, REP_GENSUM, REP_REQ,
                               REP_TYPE,  REP_SIZE,   REP_DIR,     REP_DOMAIN, REP_ORG,
                               REP_OS,    REP_SEARCHSUM, REP_CODE,  REP_NUMBER, REP_NUMBER + 1};
  // The last two indexes lie beyond the reports proper, so loops that stop at REP_NUMBER, such as
  // those in configall and finalinit, leave these switches alone.
  for (int r : onreps)
    o->repq[r] = 1;
  memset(o->graph, 'P', TIMEREPS);
  // Taken in the order of report_name, the last four are daily 42, hourly 72 (three days),
  // quarter-hour 96 and five-minute 288 (one day each).
  static const unsigned int rows[BACKREPS] = {0, 0, 0, 0, 42, 72, 96, 288};
  memcpy(o->rows, rows, sizeof(rows));
  memset(o->chart, CHART_SORTBY, GENREPS);
  // COL_NUMBER ends a column list, so every report starts with a valid empty one until its COLS
  // command replaces it.
  for (int i = 0; i < REP_NUMBER; i++)
    o->cols[i][0] = COL_NUMBER;
  // General defaults for every item report; the two tables below then change single entries. An
  // UNSET floor criterion marks a floor that no command has given yet.
  for (int g = 0; g < GENREPS; g++) {
    o->sortby[g] = REQUESTS;
    o->subsortby[g] = UNSET;
    o->floor[g] = Floor{0, 0, UNSET};
    o->subfloor[g] = Floor{0, 0, UNSET};
  }
  static const struct { int rep; unsigned char by; } sorts[] = {
      {REP_TYPE, BYTES},     {REP_DIR, BYTES},          {REP_DOMAIN, BYTES},
      {REP_VHOST, BYTES},    {REP_HOST, ALPHABETICAL},  {REP_CODE, ALPHABETICAL},
      {REP_BROWREP, PAGES},  {REP_BROWSUM, PAGES},      {REP_OS, PAGES},
      {REP_SIZE, ALPHABETICAL}, {REP_PROCTIME, ALPHABETICAL}};
  // These arrays count from FIRST_GENREP, so a report numbered below it must not be put in either
  // table: its index would be negative.
  for (auto &s : sorts)
    o->sortby[s.rep - FIRST_GENREP] = s.by;
  static const struct { int rep; unsigned char by; } subsorts[] = {
      {REP_REQ, REQUESTS},     {REP_REDIR, REQUESTS},    {REP_FAIL, REQUESTS},
      {REP_ORG, REQUESTS},     {REP_REF, REQUESTS},      {REP_REFSITE, REQUESTS},
      {REP_REDIRREF, REQUESTS}, {REP_FAILREF, REQUESTS}, {REP_TYPE, BYTES},
      {REP_DIR, BYTES},        {REP_DOMAIN, BYTES},      {REP_BROWSUM, PAGES},
      {REP_OS, PAGES}};
  // Reports missing from this table, such as REP_HOST and REP_SIZE, keep UNSET.
  for (auto &s : subsorts)
    o->subsortby[s.rep - FIRST_GENREP] = s.by;
  // An empty but terminated list, until the REPORTORDER command writes the full order.
  o->reporder[0] = REPORTORDER_END;
  o->outstyle = XHTML;
  o->gotos = 1;
  o->descriptions = 1;
  o->reportspan = 0;
  o->rsthreshold = 60;
  o->pdflatex = 1;
  o->lang.lang = 11;  // ENGLISH
  // While this is null, finalinit selects the language by the code above; a file name here would
  // take precedence.
  o->lang.langfile = nullptr;
  o->searchconv = UNSET;
  // File names must be heap copies, since complete and expanddates in finalinit free the old name
  // when they replace it.
  o->outfile = xstrdup("stdout");
  // finalinit compares this name with "none" in exact case, unlike the header and footer names, so
  // keep it in lower case.
  o->cacheoutfile = xstrdup("none");
  o->headerfile = xstrdup("none");
  o->footerfile = xstrdup("none");
  o->imagedir = xstrdup("images/");
  o->pngimages = 1;
  o->hostname = xstrdup("[my organisation]");
  o->hosturl = xstrdup("none");
  o->logo = xstrdup("tallixo");
  o->logourl = xstrdup(HOMEPAGE);
  o->xmldtd = xstrdup(XMLDTDURL);
  o->stylesheet = xstrdup("none");
  o->cssprefix = xstrdup("");
  o->barstyle = 'b';
  o->markchar = '+';
  o->sepchar = o->repsepchar = o->decpt = UNSET;
  o->rawbytes = 0;
  o->bytesdp = 2;
  o->norobots = 1;
  o->weekbeginson = 0;  // SUNDAY
  o->plainpagewidth = 76;
  o->htmlpagewidth = o->latexpagewidth = 65;
  o->mingraphwidth = 15;
  o->compsep = xstrdup("\t");
  op->filecase = 0;  // SENSITIVE
  op->usercase = 1;  // INSENSITIVE
  op->dirsuffix = xstrdup("index.html");
  op->succ304 = 1;
  // Level 0 is the NONE choice, with which finalinit skips dnsinit.
  dnslevel = 0;
  dnsfile = xstrdup("dnscache");
  dnslockfile = xstrdup("dnslock");
  dnsgoodhrs = 100000;
  dnsbadhrs = 336;
  dnstimeout = 0;
}

// The structures that counts are added to, all empty.
static void structures(Options *op) {
  for (int i = 0; i < ITEM_NUMBER; i++) {
    op->hash[i] = newitemtable(8);
    // A number from 0 to 3, not a digit character; configlowmem subtracts '0' before storing.
    op->lowmem[i] = 0;
  }
  // The sub-item trees and derived sets are created with their splitters.
  double codeb[48];
  int ncodes = codebounds(codeb);
  op->arraydata[0] = bands(sizebounds, (int)(sizeof(sizebounds) / sizeof(double)));
  // bands copies the bounds, so the local array may go out of scope afterwards.
  op->arraydata[1] = bands(codeb, ncodes);
  op->arraydata[2] = bands(procbounds, (int)(sizeof(procbounds) / sizeof(double)));
  // Codes 1 to 99 are unwanted from the start. Entry 0 and those from 100 up stay UNSET until
  // finalinit passes the table to scclasses together with succ304, which a setting may have
  // changed by then.
  op->statusclass[0] = UNSET;
  for (int c = 1; c < 100; c++)
    op->statusclass[c] = UNWANTED;
  for (int c = 100; c < SC_NUMBER; c++)
    op->statusclass[c] = UNSET;
  dmanempty(&op->dman);
  memset(&op->totals, 0, sizeof(op->totals));
  op->conffilelist = nullptr;
}

// The reset must come first, as it would wipe anything stored earlier. The commands must come
// last: REQFLOOR, for example, replaces the UNSET floor that directdefaults stores.
void defaults(Options *op) {
  *op = Options();
  directdefaults(op);
  structures(op);
  for (const Defcommand &d : defcommands) {
    // Both input lists are emptied just before the first command that deals with them; CACHEFILE
    // follows later in the table.
    if (strcmp(d.cmd, "LOGFILE") == 0)
      op->inlist[0] = op->inlist[1] = nullptr;
    // PAGEINCLUDE occurs twice in the table, and the pageinc test confines this reset to the time
    // when the page list is still empty.
    if (strcmp(d.cmd, "PAGEINCLUDE") == 0 && op->pageinc == nullptr) {
      op->argsinc = op->refargsinc = op->robotinc = nullptr;
      op->searchengines = op->intsearchengines = nullptr;
    }
    defcommand(op, d.cmd, d.arg);
  }
}
