// tallixhead.h: compile-time defaults, build constants and the shared
// numbering of reports, item types, counters, columns and output styles.
#ifndef TALLIX_TALLIXHEAD_H
#define TALLIX_TALLIXHEAD_H

#define VERSION "6.0.12"
#define VARIANT "/Unix"
#define VERSIONSTR VERSION VARIANT
#define HOMEPAGE "https://tallix.invalid/"

#define DEFAULTCONFIGFILE "tallix.cfg"
#define MANDATORYCONFIGFILE "none"
#define LANGDIR "lang"

#define BLOCKSIZE 32768   // input block, workspace and pool block size
#define MAXCONFLINE 255   // joined configuration lines of this length are ignored
#define MAXCONFFILES 50   // configuration files read in one run
#define ERRBUFSIZE 511    // buffer of the wrapping writer
#define LNGSTR_NUMBER 433 // language strings 0 (character set) to 432

// Report numbers, in the fixed order of the report table.
enum {
  REP_YEAR, REP_QUARTERLY, REP_MONTH, REP_WEEK, REP_DAYREP, REP_HOURREP,
  REP_QUARTERREP, REP_FIVEREP, REP_DAYSUM, REP_HOURSUM, REP_WEEKHOUR,
  REP_QUARTERSUM, REP_FIVESUM, REP_GENSUM, REP_REQ, REP_REDIR, REP_FAIL,
  REP_TYPE, REP_DIR, REP_HOST, REP_REDIRHOST, REP_FAILHOST, REP_DOMAIN,
  REP_REF, REP_REFSITE, REP_REDIRREF, REP_FAILREF, REP_BROWREP, REP_VHOST,
  REP_REDIRVHOST, REP_FAILVHOST, REP_USER, REP_REDIRUSER, REP_FAILUSER,
  REP_ORG, REP_SEARCHREP, REP_SEARCHSUM, REP_INTSEARCHREP, REP_INTSEARCHSUM,
  REP_BROWSUM, REP_OS, REP_SIZE, REP_CODE, REP_PROCTIME,
  REP_NUMBER  // 44: ends lists of report numbers
};
#define FIRST_TIMEREP REP_YEAR
#define LAST_TIMEREP REP_FIVEREP     // 0-7 time reports with rows of their own
#define LAST_TIMESUM REP_FIVESUM     // 8-12 time summaries
#define FIRST_GENREP REP_REQ         // 14: first item report
#define LAST_NORMALREP REP_FAILUSER  // 33 ... 34 ORG
#define FIRST_DERVREP REP_SEARCHREP  // 35-40 derived reports
#define FIRST_ARRAYREP REP_SIZE      // 41-43 distributions
#define TIMEREPS 13                  // reports with a GRAPH letter
#define BACKREPS 8                   // reports with a BACK flag
#define GENREPS 30                   // reports indexed from REP_REQ
#define REPORTORDER_END 255

// Item types; as field kinds of the format language they continue with
// the non-item fields.
enum {
  ITEM_VHOST, ITEM_FILE, ITEM_USER, ITEM_REFERRER, ITEM_BROWSER, ITEM_HOST,
  ITEM_NUMBER,  // 6 item types
  INP_CODE = ITEM_NUMBER, INP_BYTES, INP_PROCTIME, INP_UNIXTIME, INP_AM,
  INP_DATE, INP_YEAR, INP_MONTH, INP_HOUR, INP_MIN, INP_QUERY, INP_HOST2,
  INP_NUMBER
};

// Counter kinds and sort criteria share one numbering.
enum {
  REQUESTS, REQUESTS7, PAGES, PAGES7, REDIR, REDIR7, FAIL, FAIL7,
  SUCCDATE, REDIRDATE, FAILDATE, SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD,
  BYTES, BYTES7, ALPHABETICAL, RANDOM
};
#define DATASETS 14       // logical counters an item can hold
#define CHART_NONE 8      // chart setting: no chart
#define CHART_SORTBY 9    // chart setting: by the report's sort order
#define UNSET 255

// Column codes (positions in colcodes); a column list ends with COL_NUMBER.
enum {
  COL_TITLE, COL_REQS, COL_REQS7, COL_PAGES, COL_PAGES7, COL_BYTES,
  COL_BYTES7, COL_PREQS, COL_PREQS7, COL_PPAGES, COL_PPAGES7, COL_PBYTES,
  COL_PBYTES7, COL_DATE, COL_TIME, COL_FIRSTD, COL_FIRSTT, COL_INDEX,
  COL_NUMBER
};
#define MAXCOLS 17

// Output style codes.
enum { XHTML, PLAIN, ASCII, HTML, LATEX, COMPUTER, XML, OUT_NONE, OUTSTYLE_NUMBER = OUT_NONE };

// Status-code class table entries.
enum { SUCCESS, FAILURE, REDIRECT, INFO, UNWANTED };
#define MIN_SC 0
#define SC_NUMBER 600

#endif
