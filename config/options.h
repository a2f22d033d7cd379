// options.h: the settings record of one run. Groups follow the order of
// the design: item tables, distributions, counting plan, output lists,
// filters, status classes, aliases, search engines, dates, output options,
// logfile lists, totals, memory levels and case rules, files read.
#ifndef TALLIX_OPTIONS_H
#define TALLIX_OPTIONS_H

#include "config/tallixhead.h"
#include "driver/driver.h"
#include "input/input.h"
#include "analysis/analysis.h"
#include "output/output.h"
#include "reports/reports.h"

// A report floor: the items shown are those reaching `min` by `floorby`.
struct Floor {
  double min;            // count, percentage, byte amount or date code; < 0: top N
  char qual;             // 0 plain, '%' of the total, ':' of the largest, or k M G T P E Z Y
  unsigned char floorby; // criterion (REQUESTS ... BYTES7), UNSET when not set
};

// LANGUAGE and LANGFILE: choosing a language forgets an earlier LANGFILE.
struct Langchoice {
  unsigned char lang;  // language code (langchoices)
  char *langfile;      // LANGFILE, or null to derive it from the language
};

// The settings the output styles and reports work from.
struct Outchoices {
  /* style, files, report order */
  unsigned char outstyle;        // OUTPUT
  Langchoice lang;               // LANGUAGE, LANGFILE
  char *domainsfile, *descfile;
  unsigned char descriptions;
  char *outfile;                 // OUTFILE
  char *cacheoutfile;            // CACHEOUTFILE
  char *headerfile, *footerfile;
  unsigned char gotos, reportspan;
  unsigned int rsthreshold;      // REPORTSPANTHRESHOLD (minutes)
  unsigned char reporder[REP_NUMBER + 1];  // ends with REPORTORDER_END
  /* per-report settings */
  unsigned char repq[REP_NUMBER + 2];  // report switches, then LASTSEVEN, RUNTIME
  unsigned char cols[REP_NUMBER][MAXCOLS + 1];  // each ends with COL_NUMBER
  unsigned int rows[BACKREPS];   // ROWS: at most this many rows, 0 all
  char graph[TIMEREPS];          // GRAPH: R P B r p b
  unsigned char back[BACKREPS];  // BACK: most recent period first
  unsigned char chart[GENREPS];  // CHART: a criterion, CHART_NONE or CHART_SORTBY
  Strlist *chartexpand[GENREPS]; // CHARTEXPAND names
  unsigned char sortby[GENREPS];
  Floor floor[GENREPS];
  unsigned char subsortby[GENREPS];  // sub-item SORTBY, UNSET when none
  Floor subfloor[GENREPS];
  /* language strings */
  char *lngstr[LNGSTR_NUMBER];   // 0 the character set, 1-432 the texts
  char *dayname[7];              // Sunday first
  char *monthname[12];           // January first
  unsigned int daylen, monthlen, ampmlen;        // longest, in bytes
  unsigned int daywidth, monthwidth, ampmwidth;  // the same, as displayed
  bool charsetflag;              // the character-set line began with "*"
  unsigned char lngcharset;      // LNGCS_*: how HTML styles measure text
  char *descstr[REP_NUMBER];     // report descriptions, null when none
  /* appearance */
  unsigned char searchconv;
  unsigned char sepchar, decpt;  // 0 none, UNSET from language
  unsigned char repsepchar, markchar;  // 0 none, UNSET from language
  char *hostname, *hosturl, *logo, *logourl, *imagedir, *stylesheet, *cssprefix;
  char *xmldtd, *baseurl, *chartdir, *localchartdir;
  char *compsep;                 // COMPSEP, PRESEP
  unsigned char pngimages, rawbytes, norobots, pdflatex;
  unsigned char weekbeginson;    // 0 Sunday ... 6 Saturday
  char barstyle;                 // 'a' to 'j'
  unsigned int bytesdp;
  unsigned int plainpagewidth, htmlpagewidth, latexpagewidth, mingraphwidth;
  char *gensumlines;             // letters of the General Summary lines shown
  /* trees and derived sets */
  Strlist *subitems[GENREPS];    // sub-item patterns, in the order given
  Strlist *suborgs;              // SUBORG
};

struct Options {
  /* item hash tables */
  Hashtable *hash[ITEM_NUMBER] = {};  // one per item type, 8 buckets at start
  /* distributions: file sizes, status codes, processing times */
  Arraydata *arraydata[3] = {};
  /* counting plan */
  // per item type: the success, failure and redirection scoring programs,
  // the map from logical counter to held index (UNSET: not held), the count held
  unsigned char prog[ITEM_NUMBER][3][SCOREPROGLEN] = {};
  unsigned char datacols[ITEM_NUMBER][DATASETS] = {};
  unsigned int ndata[ITEM_NUMBER] = {};
  // reports fed line by line for items at LOWMEM 3: trees, then derived
  // sets; each list ends with REP_NUMBER
  unsigned char treereps[6] = {REP_NUMBER};
  unsigned char dervreps[5] = {REP_NUMBER};
  /* item lists for output */
  Hashentry **items = nullptr;    // the six tables as lists, after unhashall
  Hashentry **leftout = nullptr;  // per type, the items a report leaves out
  /* include and exclude rules */
  Include *wanthead[ITEM_NUMBER] = {};  // FILEINCLUDE, HOSTEXCLUDE and kin, by item type
  Include *pageinc = nullptr;           // PAGEINCLUDE, PAGEEXCLUDE
  Include *argsinc = nullptr;           // ARGSINCLUDE, ARGSEXCLUDE
  Include *refargsinc = nullptr;        // REFARGSINCLUDE, REFARGSEXCLUDE
  /* status-code classes */
  unsigned char statusclass[SC_NUMBER] = {};  // STATUSINCLUDE/EXCLUDE marks, then classes
  unsigned char succ304 = 1;                  // 304ISSUCCESS
  /* aliases */
  Alias *aliashead[ITEM_NUMBER] = {};  // FILEALIAS, HOSTALIAS and kin, by item type
  /* search engines, robots */
  Strpairlist *searchengines = nullptr;     // SEARCHENGINE: URL pattern, query argument
  Strpairlist *intsearchengines = nullptr;  // INTSEARCHENGINE
  Include *robotinc = nullptr;  // ROBOTINCLUDE, ROBOTEXCLUDE
  /* dates */
  Dateman dman;
  /* output options */
  Outchoices outopts = {};
  Alias *outalias[GENREPS] = {};     // REQALIAS/REQOUTPUTALIAS and kin, by report - REP_REQ
  Include *repinc[GENREPS] = {};     // REQINCLUDE and kin: which items a report shows
  Include *linkinc[GENREPS] = {};    // LINKINCLUDE, REQLINKINCLUDE and kin: which items are links
  /* logfile and cache-file lists */
  Logfile *inlist[2] = {nullptr, nullptr};  // LOGFILE list, CACHEFILE list, in command order
  /* run totals */
  Totals totals = {};  // sums of every closed input's counters
  /* memory levels, case */
  char *dirsuffix = nullptr;               // DIRSUFFIX
  unsigned int dirsufflen = 0;             // its length, for aliasing
  unsigned char lowmem[ITEM_NUMBER] = {};  // 0 to 3 per item type (VHOSTLOWMEM ...)
  unsigned char filecase = 0, usercase = 0;  // CASE, USERCASE: 1 without regard to case
  unsigned int dayslots = 1;  // time slots per day in the day blocks: 1, 24, 96 or 288
  Strlist *conffilelist = nullptr;  // configuration files read, in order
};

#endif
