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
};

struct Options {
  /* item hash tables */
  Hashtable *hash[ITEM_NUMBER] = {};  // one per item type, 8 buckets at start
  /* distributions */
  /* counting plan */
  // per item type: the success, failure and redirection scoring programs,
  // the map from logical counter to held index (UNSET: not held), the count held
  unsigned char prog[ITEM_NUMBER][3][SCOREPROGLEN] = {};
  unsigned char datacols[ITEM_NUMBER][DATASETS] = {};
  unsigned int ndata[ITEM_NUMBER] = {};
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
  /* aliases */
  Alias *aliashead[ITEM_NUMBER] = {};  // FILEALIAS, HOSTALIAS and kin, by item type
  /* search engines, robots */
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
  unsigned char lowmem[ITEM_NUMBER] = {};  // 0 to 3 per item type (VHOSTLOWMEM ...)
  Strlist *conffilelist = nullptr;  // configuration files read, in order
};

#endif
