// config.h: what the configuration subsystem offers the others: the
// command table and handler convention, the common warnings, the readers
// of configuration files and the command line, and the start-up steps.
#ifndef TALLIX_CONFIG_H
#define TALLIX_CONFIG_H

#include <cstdio>
#include <ctime>

#include "config/options.h"

/* A handler parses the arguments of one command into its target: a field
** of the Options record (or the first element of an array field) or a
** run-wide global. rc: 0-3 argument count (3: more than two), -1 built-in
** default (faults fatal), -2 command-line option, -3 group member. */
typedef void (*Confhandler)(void *opt, char *cmd, char *arg1, char *arg2, int rc);

/* One row of the command table cf: the keyword, its handler and the
** setting it writes, either a field of the Options record (by offset) or
** a run-wide global (when `global` is set). The end row has a null func. */
struct Confcommand {
  const char *name;
  Confhandler func;
  size_t offset;
  void *global;
};
extern const Confcommand cf[];

#define CF_NUMBER 543  // rows of cf before its end row

struct Choice {
  const char *name;  // upper case; "" ends a table
  unsigned char arg;
};
extern const Choice onoffchoices[], sortbychoices[], chartchoices[], outstylechoices[],
    dnschoices[], gotochoices[], casechoices[], daychoices[], langchoices[];
#define LANG_NONE 254  // a language refused as not available

/* ---- report, column and criterion tables (handlers.cpp) ---- */
extern const char repcodes[];            // report code letters, by report number
extern const char colcodes[];            // COLS letters, by column code
extern const char *const criteria[];     // sort criterion names, by number
extern const char *const repname[];      // English report names, for warnings
extern const char *const anchorname[];   // anchors of the reports
extern const char *const report_name[];  // identifiers of the reports

/* ---- command handlers (handlers.cpp) ---- */
void configchoice(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configall(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configallback(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configallchart(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configallgraph(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configallcols(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configcols(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configgraph(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configfloor(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configtree(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configuint(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configulong(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configoffset(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configlowmem(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configrepord(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configstr(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configoutfile(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configchar(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configbarstyle(void *opt, char *cmd, char *arg1, char *arg2, int rc);
// Lists of texts; with rc -1 the whole argument is one piece.
void configstrlist(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configstrpair(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configstrpairlist(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configstrpair2list(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configdomlevel(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configdebug(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configlang(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configcall(void *opt, char *cmd, char *arg1, char *arg2, int rc);
void configcachefile(void *opt, char *cmd, char *arg1, char *arg2, int rc);
// The DOMLEVEL list of a domain: by its first two bytes, 676 for the rest.
int domlevelindex(const char *domain);

/* ---- common warnings (warnings.cpp) ---- */
void shortwarn(char *cmd, char *arg1, int rc);
void longwarn(char *cmd, char *arg1, char *arg2, int rc);
void badwarn(char *cmd, int trailer, char *arg1, char *arg2, int rc);
void unknownwarn(char *cmd, char *arg1, char *arg2);
// The whole command-line argument, for the rc -2 form of badwarn.
extern char *clargument;

/* ---- configuration files and the command line ---- */
int config(char *name, Options *op, bool literal);
void confline(Options *op, char *cmd, char *arg1, char *arg2, int rc);
int parseconfline(char *line, char **cmd, char **arg1, char **arg2);
int nextconfline(FILE *f, char **cmd, char **arg1, char **arg2);
void clargs(Options *op, int argc, char *argv[]);
// +x[sort][floor] / -x for item report number `rep`; `arg` is the whole argument.
void clgenrep(Options *op, int rep, char *arg);
// +V, -V, +Vletters (keyword DEBUG) and the same with q (WARNINGS).
void cldebug(Options *op, const char *keyword, char *arg);

// What the run must count, per field kind 0 to 11 (set when the settings
// are reconciled); the log formats are corrected against it.
extern bool wantitem[INP_DATE + 1];
// The start time as the clock gave it, before TIMEOFFSET moved it.
extern time_t origstarttime;
// Sort criteria as messages name them, by criterion (empty for counter
// kinds that are never a criterion).
extern const char *const methodname[RANDOM + 1];
// Correct a logfile's format list against what the run counts, the item
// and status filters and the date window (correctlogfmt).
void fixlogformat(Logfile *lf, const Options *op);

/* ---- start-up steps ---- */
void defaults(Options *op);
void correct(Options *op);
void finalinit(Options *op);
/* The counting plan: per item type the counters held, their map and the
** three scoring programs, and the structures wired to them. */
void countplan(Options *op);

/* ---- language files (lang.cpp) ----
** A language file holds the character-set name, 7 day names (Sunday
** first), 12 month names (January first) and strings 1 to 432. In the
** output options, lngstr[0] is the character set and lngstr[1..432] the
** numbered strings; the names below give the numbers the report and
** output code use. Items of a report: its title string T = rep2lng[r],
** then T + 1 the singular noun, T + 2 the plural, T + 3 a string whose
** first character is the grammatical marker ('m', 'f', anything else). */
enum {
  LNG_CHARSET = 0,
  LNG_DAYS = 6,              // unit after the number of days analysed
  LNG_MINUTE = 8, LNG_MINUTES = 9, LNG_SECOND = 10, LNG_SECONDS = 11,
  LNG_BYTES = 13,            // bytes without a prefix
  LNG_XBYTES = 14,           // bytes with a "?" where the prefix goes
  LNG_REQUEST = 15, LNG_REQUESTS = 16,
  LNG_PAGETITLE = 53,        // lead-in of the page title, before HOSTNAME
  LNG_BYTEPREFIX = 53,       // + k (1..8): kilo ... yotta, in running text
  LNG_HEADPREFIX = 61,       // + k (1..8): the same in scaled column headings
  LNG_SIZELABELS = 70,       // 70..80: the 11 file-size bands
  LNG_GENSUMTITLE = 81,
  LNG_CREDIT = 217, LNG_RUNTIME = 218,
  LNG_ZEROSECS = 219,        // written before LNG_SECOND for 0 seconds
  LNG_UNITLEAD = 220, LNG_UNITVERB = 221, LNG_UNITPART = 222,
  LNG_PAGEREQ = 223, LNG_PAGEREQS = 224,
  LNG_NOTLISTED = 225,       // + 0 'm', + 1 'f', + 2 other
  LNG_CHARTREST = 228,       // + 0 'm', + 1 'f', + 2 other
  LNG_PROGSTART = 231, LNG_ANALYSED = 232, LNG_PERIODTO = 233,
  LNG_GS_SUCCREQS = 234, LNG_GS_AVEREQS = 235, LNG_GS_PAGES = 236,
  LNG_GS_AVEPAGES = 237, LNG_GS_UNKNOWN = 238, LNG_GS_FAILS = 239,
  LNG_GS_REDIRS = 240, LNG_GS_INFO = 241, LNG_GS_FILES = 242,
  LNG_GS_HOSTS = 243, LNG_GS_CORRUPT = 244, LNG_GS_UNWANTED = 245,
  LNG_GS_BYTES = 246, LNG_GS_AVEBYTES = 247,
  LNG_LAST7A = 248, LNG_LAST7B = 249,
  LNG_GOTO = 251, LNG_TOP = 252,
  // translations of the placeholder item names
  LNG_UNRESOLVED = 253, LNG_NODOMAIN = 254, LNG_UNKDOMAIN = 255,
  LNG_ROOTDIR = 256, LNG_NODIR = 257, LNG_NOEXT = 258, LNG_DIRS = 259,
  LNG_UNKWIN = 260, LNG_OTHERUNIX = 261, LNG_ROBOTS = 262, LNG_UNKOS = 263,
  // the sentence saying what a report lists: base h = 279 'm', 280 'f',
  // 281 other; h: "%s" (singular); h + 3: "%d %s" (top N, plural);
  // h + 6: "%s" (plural); h + 39 sort lead-in; h + 82 unsorted; the
  // alphabetical phrases are t = h + 79 (numerical) and t - 3.
  LNG_WHATINC_M = 279, LNG_WHATINC_F = 280, LNG_WHATINC = 281,
  LNG_FLOORBY = 288, LNG_ATLEAST = 289,
  LNG_XBYTESHEAD = 273, LNG_XBYTES7HEAD = 275,  // scaled byte column headings
  LNG_XBYTESFLOOR = 308, LNG_XBYTES7FLOOR = 311,
  LNG_REPSPAN = 321, LNG_CHARTBY = 322,
  LNG_CODESING = 212,        // the Status Code Report's singular noun
  LNG_SEPCHAR = 364, LNG_DECPOINT = 365, LNG_LABELSEP = 366,
  LNG_AM = 367, LNG_PM = 368,
  // date formats
  LNG_DATE7 = 369, LNG_DATETIME = 370, LNG_FMT_DAYREP = 371,
  LNG_FMT_DAYSUM = 372, LNG_FMT_HOURREP = 373, LNG_FMT_HOURSUM = 374,
  LNG_FMT_WEEKHOUR = 375, LNG_FMT_QUARTERREP = 376, LNG_FMT_QUARTERSUM = 377,
  LNG_FMT_WEEK = 378, LNG_FMT_MONTH = 379, LNG_FMT_QUARTERLY = 380,
  LNG_FMT_YEAR = 381, LNG_FMT_DATECOL = 382, LNG_FMT_TIMECOL = 383,
  LNG_FMT_FLOORDATE = 384,
  LNG_CODELABELS = 385       // 385..432: the 48 status-code bands
};
#define LNG_FILESTRINGS 452  // lines of a language file that are strings

// Report title strings, by report number (the three item strings follow).
inline constexpr int rep2lng[REP_NUMBER] = {
    82, 84, 86, 88, 91, 93, 97, 100, 90, 94, 95, 98, 101, 81,  // 0-13
    123, 127, 131, 119, 115, 103, 107, 111, 203, 135, 139, 143, 147, 195,
    167, 171, 175, 179, 183, 187, 207,                          // 14-34
    151, 155, 159, 163, 191, 199, 216, 211, 215};               // 35-43
// Heading of the name column (item reports: singular, then plural at + 1);
// -1: the General Summary has none.
inline constexpr int rep2colhead[REP_NUMBER] = {
    2, 3, 4, 1, 17, 19, 19, 19, 5, 7, 7, 19, 19, -1,
    24, 24, 24, 36, 30, 26, 26, 26, 32, 38, 47, 38, 38, 40,
    28, 28, 28, 49, 49, 49, 34,
    45, 45, 45, 45, 40, 42, 44, 51, 11};
// Lead-in of the busiest-period sentence of the time reports 0-7.
inline constexpr int rep2busystr[LAST_TIMEREP + 1] = {83, 85, 87, 89, 92, 96, 99, 102};
// Row-label date format of the time reports and summaries 0-12.
inline constexpr int rep2datefmt[LAST_TIMESUM + 1] = {
    381, 380, 379, 378, 371, 373, 376, 376, 372, 374, 375, 377, 377};
// Column headings by column number; COL_TITLE uses rep2colhead. The bytes
// columns have a scaled form (with "?") one string further.
inline constexpr int col2colhead[COL_NUMBER] = {
    -1, 264, 265, 268, 269, 272, 274, 266, 267, 270, 271, 276, 277,
    22, 23, 20, 21, 278};
// Criterion strings, by counter kind REQUESTS..BYTES7 (-1: none).
inline constexpr int method2sing[BYTES7 + 1] = {
    15, 290, 223, 292, 294, 296, 298, 300, -1, -1, -1, -1, -1, -1, 306, 309};
inline constexpr int method2pl[BYTES7 + 1] = {
    16, 291, 224, 293, 295, 297, 299, 301, -1, -1, -1, -1, -1, -1, 307, 310};
inline constexpr int method2pc[BYTES7 + 1] = {
    325, 326, 331, 332, 337, 338, 343, 344, -1, -1, -1, -1, -1, -1, 302, 303};
inline constexpr int method2relpc[BYTES7 + 1] = {
    327, 328, 333, 334, 339, 340, 345, 346, -1, -1, -1, -1, -1, -1, 304, 305};
inline constexpr int method2date[BYTES7 + 1] = {
    -1, -1, -1, -1, -1, -1, -1, -1, 312, 313, 314, 315, 316, 317, -1, -1};
inline constexpr int method2sort[BYTES7 + 1] = {
    329, 330, 335, 336, 341, 342, 347, 348, 349, 350, 351, 352, 353, 354, 323, 324};

// File code of each language code (langchoices); 254 is "not available".
#define LANG_NUMBER 42
extern const char *const country[LANG_NUMBER];
#define LANG_ENGLISH 11

// How the HTML styles must measure text in the language's character set.
enum { LNGCS_BYTES, LNGCS_UTF8, LNGCS_JIS };

// Display length of a string as an output style measures it.
typedef size_t (*Strlenfn)(const char *s);

/* Choose LANGFILE for the language with file code `code`, and DOMAINSFILE
** and (with DESCRIPTIONS on) DESCFILE when they are unset: the style's
** variant ("frh.lng" for HTML and XHTML, "fra.lng" for ASCII) when it can
** be opened, else the plain one ("fr.lng"). Names are completed in the
** lang directory beside the program; the domains and descriptions files
** stay unset when no candidate opens. Needs OUTPUT already set. */
void selectlang(const char *code, Outchoices *od);
/* The next string of language file `name` (in the input block, valid until
** the next read), skipping "##" comments. With `more` false, check that
** the file has ended instead and return null. Fatal errors: a line of 255
** bytes or more, too few strings (`more` true at the end), too many. */
char *nextlngstr(FILE *f, const char *name, bool more);
/* Read and check LANGFILE (already completed) into the output options:
** the character set (LaTeX restriction, "*" charset flag, the HTML
** measure in lngcharset), day and month names, strings 1 to 432, the
** "?" of the prefixed byte units; then the name lengths (display lengths
** as bytes until langmeasure), SEARCHCHARCONVERT when unset, convfloor
** and unprintable, the fixed strings of OUTPUT COMPUTER, SEPCHAR and
** DECPOINT when unset. Every problem is fatal. Not for OUTPUT NONE. */
void readlang(Options *op);
/* Record the display lengths of the longest day and month names and of
** am/pm with the style's measure; call after the style's strlength is
** chosen for lngcharset. */
void langmeasure(Outchoices *od, Strlenfn measure);
// Derived from the character set for record processing: the lowest byte
// that search-term conversion treats as a character of the set (0: no
// conversion), and the bytes that are never printable.
extern unsigned int convfloor;
extern bool unprintable[256];

/* ---- domains and descriptions files (domfile.cpp) ---- */
/* Read a whole domains file: each "code level description" line becomes
** DOMLEVEL code level and a Domain Report output alias showing
** ".code (description)", both as built-in defaults. Bad lines are warned
** about (class G) and skipped. The caller opens and closes the stream. */
void process_domainsfile(FILE *f, Options *op);
/* Read 44 report descriptions (report order, "#" lines are comments) into
** od->descstr; a file too short or too long switches DESCRIPTIONS off
** with a class F warning. The caller opens and closes the stream. */
void process_descfile(FILE *f, const char *name, Options *op);
/* Open, read and close DOMAINSFILE, and DESCFILE when DESCRIPTIONS is on;
** a descriptions file that is unset or does not open switches
** DESCRIPTIONS off. Not for OUTPUT NONE. */
void readdomdesc(Options *op);

#endif
