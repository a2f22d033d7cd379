// Unit tests of the command table: every keyword reaches the setting it
// names through the right handler, accepts a good argument and refuses a
// bad one without touching the setting.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "tests/unit/warncapture.h"

namespace {

/* ---- how each kind of setting is shown, probed and checked ---- */

std::string showbyte(void *t) { return std::to_string(*(unsigned char *)t); }
std::string showchar(void *t) { return std::string(1, *(char *)t); }
std::string showuint(void *t) { return std::to_string(*(unsigned int *)t); }
std::string showulong(void *t) { return std::to_string(*(unsigned long *)t); }
std::string showint(void *t) { return std::to_string(*(int *)t); }
// A std::string cannot be built from a null pointer, so an unset string gets a text of its own,
// distinct from an empty one.
std::string showstr(void *t) {
  char *s = *(char **)t;
  return s == nullptr ? "(null)" : s;
}
// A column list is a run of byte codes closed by COL_NUMBER, each an index into colcodes. The size
// test stops the loop on a list that lacks its end mark.
std::string showcols(void *t) {
  std::string s;
  for (unsigned char *c = (unsigned char *)t; *c != COL_NUMBER && s.size() <= MAXCOLS; c++)
    s += colcodes[*c];
  return s;
}
// Gives minimum, qualifier and floorby, so 10kb reads "10 k 14". A zero qualifier is printed as
// the digit 0, because a NUL byte in buf would end the returned string early and lose the floorby
// number.
std::string showfloor(void *t) {
  Floor *f = (Floor *)t;
  char buf[64];
  snprintf(buf, sizeof(buf), "%g %c %d", f->min, f->qual == 0 ? '0' : f->qual, f->floorby);
  return buf;
}
// The bar after each name marks where entries end, so a,b split in two shows as a|b| while an
// unsplit one would show as a,b|.
std::string showstrlist(void *t) {
  std::string s;
  for (Strlist *l = *(Strlist **)t; l != nullptr; l = l->next)
    s += std::string(l->name) + "|";
  return s;
}
std::string showpairs(void *t) {
  std::string s;
  for (Strpairlist *l = *(Strpairlist **)t; l != nullptr; l = l->next)
    s += std::string(l->name) + "=" + l->data + "|";
  return s;
}
// The target is an array of pair lists. domlevelindex picks the list for uk, the domain used in
// the good argument, so the other lists are not looked at.
std::string showdomlevel(void *t) { return showpairs(&((Strpairlist **)t)[domlevelindex("uk")]); }
std::string showlang(void *t) {
  Langchoice *l = (Langchoice *)t;
  return std::to_string(l->lang) + " " + (l->langfile == nullptr ? "(null)" : l->langfile);
}
// Works like showcols, with REPORTORDER_END as the end mark and repcodes as the letters, so a
// stored order reads back as the same string that was given.
std::string showrepord(void *t) {
  std::string s;
  for (unsigned char *c = (unsigned char *)t; *c != REPORTORDER_END && s.size() <= REP_NUMBER; c++)
    s += repcodes[*c];
  return s;
}
// For a command without a setting of its own. The before and after comparisons then hold
// trivially, and the test rests on the handler and its warnings.
std::string shownothing(void *) { return ""; }
std::string showrules(void *t) {  // number of rules in an alias or include list
  int n = 0;
  for (Include *r = *(Include **)t; r != nullptr; r = r->next)
    n++;
  return std::to_string(n);
}
std::string showaliases(void *t) {
  int n = 0;
  for (Alias *a = *(Alias **)t; a != nullptr; a = a->next)
    n++;
  return std::to_string(n);
}
// Two list heads lie side by side at the target: log files first, cache files second. LOGFILE must
// therefore show 1/0 and CACHEFILE 0/1, which catches a handler that appends to the wrong list.
std::string showlogfiles(void *t) {
  Logfile **l = (Logfile **)t;
  int n[2] = {0, 0};
  for (int i = 0; i < 2; i++)
    for (Logfile *f = l[i]; f != nullptr; f = f->next)
      n[i]++;
  return std::to_string(n[0]) + "/" + std::to_string(n[1]);
}
// Checks only that a parsed format exists, not what it contains.
std::string showformat(void *t) { return *(Logformat **)t != nullptr ? "set" : "none"; }
// The table is indexed by status code, and 404 is the code that both the include and the exclude
// probe use.
std::string showstatus(void *t) { return std::to_string(((unsigned char *)t)[404]); }
// One digit per switch. The two places past REP_NUMBER belong to LASTSEVEN and RUNTIME, so the
// text also shows whether ALL left those alone.
std::string showall(void *t) {
  std::string s;
  for (int i = 0; i < REP_NUMBER + 2; i++)
    s += (char)('0' + ((unsigned char *)t)[i]);
  return s;
}
std::string showbacks(void *t) {
  std::string s;
  for (int i = 0; i < BACKREPS; i++)
    s += (char)('0' + ((unsigned char *)t)[i]);
  return s;
}
// Written as numbers with commas, since sort codes can pass 9 and would not fit the one-digit form
// used for switches.
std::string showcharts(void *t) {
  std::string s;
  for (int i = 0; i < GENREPS; i++)
    s += std::to_string(((unsigned char *)t)[i]) + ",";
  return s;
}
// The graph letters fill TIMEREPS bytes with no terminator counted on, so the length is passed
// explicitly.
std::string showgraphs(void *t) { return std::string((char *)t, TIMEREPS); }
// Each report has its own row of MAXCOLS + 1 bytes, the extra one leaving room for the end mark;
// the step between rows must match the offsets computed in wants().
std::string showtimecols(void *t) {
  std::string s;
  for (int i = 0; i < TIMEREPS; i++)
    s += showcols((unsigned char *)t + i * (MAXCOLS + 1)) + "|";
  return s;
}

// One recipe shared by all keywords of the same kind: the handler expected in the table, a way to
// print the setting, and a good and a bad call with their results. A new kind needs an enum value
// and a row in kinds().
struct Kind {
  Confhandler handler;
  std::string (*show)(void *);
  // Must cover the whole variable when a keyword of this kind has a global target and is probed,
  // or its old value is not fully put back. It may be 0 for kinds that only reach into Options.
  size_t size;  // bytes of a global target saved around the probe
  // Null stands for an argument not given and is passed on as a null pointer, which is not the
  // same as an empty string.
  const char *good1, *good2;
  // The argument count handed to the handler, which must agree with how many of the two arguments
  // are non-null.
  int goodrc;
  std::string expect;  // shown after the good argument
  // Both null, with badrc 0, probes the call without arguments; this serves kinds for which no
  // refused text is listed.
  const char *bad1, *bad2;
  int badrc;
  const char *warning;  // part of the warning the bad argument draws
};

// Shared by most rows and searched for inside the captured text, so what surrounds them in the
// message does not matter.
const char *NE = "Not enough arguments for configuration command: ignoring it";
const char *BAD = "Bad argument in configuration command: ignoring it";

std::string rep(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; i++)
    r += s;
  return r;
}

// Order matters here: wants() gets the exclude kind by adding 1 to the include kind, so EXC must
// directly follow INC, EXCD INCD, EXCS INCS and HOSTEXC HOSTINC.
enum {
  ONOFF, SORTBY, CHART, OUTSTYLE, DNSLEVEL, GOTOS, CASEK, DAY, COLS, GRAPH, UINT, ULONG,
  FLOOR, TREE, STR, OUTFILE, CHARK, BARSTYLE, STRLIST, PAIR2, PAIRLIST, DOMLEVEL, LETTERS,
  WARNLETTERS, LANG, CALL, LOWMEM, REPORD, OFFSET, ALL, ALLBACK, ALLCHART, ALLGRAPH,
  TIMECOLS, LOGFILE, CACHEFILE, LOGFMT, APACHEFMT, ALIAS, INC, EXC, INCD, EXCD, INCS, EXCS,
  HOSTINC, HOSTEXC, SCINC, SCEXC, ERRFILE
};

// The map is built on the first call and lives until the process ends, so references into it stay
// valid for the callers.
const std::map<int, Kind> &kinds() {
  // Some expected values need working out. RZZB gives RB because unknown column letters are
  // dropped. For ALL, 13 time reports go on, the General Summary stays 0, 30 item reports go on
  // and the last two switches stay 0. The pattern pair *.gz,*.Z yields two entries with the same
  // command, while q,as_q yields two entries for one pattern. Removing z from the full alphabet
  // leaves A to Y. ERRFILE has no show function, so its handler is never called here.
  static const std::map<int, Kind> k = {
      {ONOFF, {configchoice, showbyte, 1, "true", nullptr, 1, "1", "maybe", nullptr, 1, BAD}},
      {SORTBY, {configchoice, showbyte, 1, "firstdate", nullptr, 1, "11", "FOO", nullptr, 1, BAD}},
      {CHART, {configchoice, showbyte, 1, "bytes7", nullptr, 1, "15", "alphabetical", nullptr, 1, BAD}},
      {OUTSTYLE, {configchoice, showbyte, 1, "cro", nullptr, 1, "5", "pdf", nullptr, 1, BAD}},
      {DNSLEVEL, {configchoice, showbyte, 1, "lookup", nullptr, 1, "2", "yes", nullptr, 1, BAD}},
      {GOTOS, {configchoice, showbyte, 1, "some", nullptr, 1, "2", "many", nullptr, 1, BAD}},
      {CASEK, {configchoice, showbyte, 1, "insensitive", nullptr, 1, "1", "upper", nullptr, 1, BAD}},
      {DAY, {configchoice, showbyte, 1, "friday", nullptr, 1, "5", "funday", nullptr, 1, BAD}},
      {COLS, {configcols, showcols, 0, "RZZB", nullptr, 1, "RB", nullptr, nullptr, 0, NE}},
      {GRAPH, {configgraph, showchar, 0, "b", nullptr, 1, "b", "X", nullptr, 1, BAD}},
      {UINT, {configuint, showuint, 4, "420", nullptr, 1, "420", "x42", nullptr, 1, BAD}},
      {ULONG, {configulong, showulong, 8, "5000000000", nullptr, 1, "5000000000", "-1", nullptr, 1, BAD}},
      {FLOOR, {configfloor, showfloor, 0, "10kb", nullptr, 1, "10 k 14", "5Xb", nullptr, 1, BAD}},
      {TREE, {configtree, showstrlist, 0, "a,,b", nullptr, 1, "a|b|", ",,", nullptr, 1, BAD}},
      {STR, {configstr, showstr, 8, "x y", nullptr, 1, "x y", nullptr, nullptr, 0, NE}},
      {OUTFILE, {configoutfile, showstr, 0, "/tmp/o.html", nullptr, 1, "/tmp/o.html", nullptr, nullptr, 0, NE}},
      {CHARK, {configchar, showbyte, 0, "x", nullptr, 1, "120", nullptr, nullptr, 0, NE}},
      {BARSTYLE, {configbarstyle, showchar, 0, "C", nullptr, 1, "c", "k", nullptr, 1, BAD}},
      {STRLIST, {configstrlist, showstrlist, 0, "a,b", nullptr, 1, "a|b|", ",", nullptr, 1, BAD}},
      {PAIR2, {configstrpair2list, showpairs, 8, "pat", "q,as_q", 2, "pat=q|pat=as_q|", "a*b*", "x*", 2, BAD}},
      {PAIRLIST, {configstrpairlist, showpairs, 8, "*.gz,*.Z", "gzip -cd", 2, "*.gz=gzip -cd|*.Z=gzip -cd|", ",", "cmd", 2, BAD}},
      {DOMLEVEL, {configdomlevel, showdomlevel, DOMLEVELS * sizeof(void *), "uk", "3", 2, "uk=3|", "uk", nullptr, 1, NE}},
      {LETTERS, {configdebug, showstr, 8, "+cd", nullptr, 1, "CD", nullptr, nullptr, 0, NE}},
      {WARNLETTERS, {configdebug, showstr, 8, "-z", nullptr, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", nullptr, nullptr, 0, NE}},
      {LANG, {configlang, showlang, 0, "french", nullptr, 1, "14 (null)", "greek", nullptr, 1, "not yet translated"}},
      {CALL, {configcall, shownothing, 0, "x.cfg", nullptr, 1, "", "", nullptr, 1, NE}},
      {LOWMEM, {configlowmem, showbyte, 0, "3", nullptr, 1, "3", "4", nullptr, 1, BAD}},
      {REPORD, {configrepord, showrepord, 0, "PczpbyYnNZJjuMRvBKksfoLlSitIErx76whd54HDWmQ1", nullptr, 1,
                "PczpbyYnNZJjuMRvBKksfoLlSitIErx76whd54HDWmQ1", nullptr, nullptr, 0, NE}},
      {OFFSET, {configoffset, showint, 4, "-60", nullptr, 1, "-60", "+x", nullptr, 1, BAD}},
      {ALL, {configall, showall, 0, "on", nullptr, 1, rep("1", 13) + "0" + rep("1", 30) + "00", "maybe", nullptr, 1, BAD}},
      {ALLBACK, {configallback, showbacks, 0, "on", nullptr, 1, "11111111", "x", nullptr, 1, BAD}},
      {ALLCHART, {configallchart, showcharts, 0, "sortby", nullptr, 1, rep("9,", 30), "requests", nullptr, 1, BAD}},
      {ALLGRAPH, {configallgraph, showgraphs, 0, "b", nullptr, 1, rep("b", 13), "Q", nullptr, 1, BAD}},
      {TIMECOLS, {configallcols, showtimecols, 0, "PR", nullptr, 1, rep("PR|", 13), nullptr, nullptr, 0, NE}},
      {LOGFILE, {configlogfile, showlogfiles, 0, "/tmp/a.log", nullptr, 1, "1/0", nullptr, nullptr, 0, NE}},
      {CACHEFILE, {configcachefile, showlogfiles, 0, "/tmp/c.cache", nullptr, 1, "0/1", nullptr, nullptr, 0, NE}},
      {LOGFMT, {configlogfmt, showformat, 8, "DEFAULT", nullptr, 1, "set", nullptr, nullptr, 0, NE}},
      {APACHEFMT, {configapachelogfmt, showformat, 8, "%h %l %u %t \"%r\" %>s %b", nullptr, 1, "set", nullptr, nullptr, 0, NE}},
      {ALIAS, {configalias, showaliases, 0, "/a", "/b", 2, "1", "/a", nullptr, 1, NE}},
      {INC, {configinc, showrules, 0, "*.gif", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {EXC, {configexc, showrules, 0, "*.gif", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {INCD, {configincd, showrules, 0, ".gif", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {EXCD, {configexcd, showrules, 0, ".gif", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {INCS, {configincs, showrules, 0, "/a/", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {EXCS, {configexcs, showrules, 0, "/a/", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {HOSTINC, {confighostinc, showrules, 0, "10.0.0.0/8", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {HOSTEXC, {confighostexc, showrules, 0, "10.0.0.0/8", nullptr, 1, "1", nullptr, nullptr, 0, NE}},
      {SCINC, {configscinc, showstatus, 0, "404", nullptr, 1, "0", "600", nullptr, 1, BAD}},
      {SCEXC, {configscexc, showstatus, 0, "404", nullptr, 1, "4", "600", nullptr, 1, BAD}},
      {ERRFILE, {configerrfile, nullptr, 0, nullptr, nullptr, 0, "", nullptr, nullptr, 0, ""}},
  };
  return k;
}

/* ---- the keywords, by family, with the setting each must reach ---- */

struct Want {
  std::string name;
  // A value of the enum above, used as the key into kinds().
  int kind;
  size_t offset;  // in Options, unless global is set
  // Null for settings inside Options, and also for CONFIGFILE, which has no setting to point at.
  void *global;
};

// These give the byte offset of a field, or of the start of an array. Callers add the index times
// the element size themselves; only byte arrays can take the bare index.
#define O(f) offsetof(Options, f)
#define OO(f) offsetof(Options, outopts.f)
typedef std::vector<const char *> Names;

// Spells out the expected table independently of cf, so the test can compare the two in both
// directions. A keyword added to cf must be added here too. The families share one layout: a
// report number picks the element in parallel arrays.
std::vector<Want> wants() {
  std::vector<Want> w;
  // Names in one list are synonyms and get the same kind and target. An empty list adds nothing,
  // which is how a family leaves out commands it does not have.
  auto add = [&](const Names &names, int kind, size_t off, void *g = nullptr) {
    for (const char *n : names)
      w.push_back({n, kind, off, g});
  };
  struct Timefamily {
    // Position of the report in the parallel arrays of outopts, used below to compute the offsets.
    int rep;
    Names on, cols, graph, back, rows;
  };
  const Timefamily times[] = {
      {REP_YEAR, {"YEARLY"}, {"YEARCOLS"}, {"YEARGRAPH"}, {"YEARBACK"}, {"YEARROWS"}},
      {REP_QUARTERLY, {"QUARTERLY"}, {"QUARTERLYCOLS"}, {"QUARTERLYGRAPH"}, {"QUARTERLYBACK"}, {"QUARTERLYROWS"}},
      {REP_MONTH, {"MONTHLY"}, {"MONTHCOLS"}, {"MONTHGRAPH"}, {"MONTHBACK"}, {"MONTHROWS"}},
      {REP_WEEK, {"WEEKLY"}, {"WEEKCOLS"}, {"WEEKGRAPH"}, {"WEEKBACK"}, {"WEEKROWS"}},
      {REP_DAYREP, {"DAILYREP", "FULLDAILY"}, {"DAYREPCOLS", "FULLDAYCOLS"}, {"DAYREPGRAPH", "FULLDAYGRAPH"},
       {"DAYBACK", "DAYREPBACK", "FULLDAYBACK"}, {"DAYROWS", "DAYREPROWS", "FULLDAYROWS"}},
      {REP_HOURREP, {"HOURLYREP", "FULLHOURLY"}, {"HOURREPCOLS", "FULLHOURCOLS"}, {"HOURREPGRAPH", "FULLHOURGRAPH"},
       {"HOURBACK", "HOURREPBACK", "FULLHOURBACK"}, {"HOURROWS", "HOURREPROWS", "FULLHOURROWS"}},
      {REP_QUARTERREP, {"QUARTERREP", "QUARTER"}, {"QUARTERREPCOLS", "QUARTERCOLS"},
       {"QUARTERREPGRAPH", "QUARTERGRAPH"}, {"QUARTERBACK", "QUARTERREPBACK"}, {"QUARTERROWS", "QUARTERREPROWS"}},
      {REP_FIVEREP, {"FIVEREP", "FIVE"}, {"FIVEREPCOLS", "FIVECOLS"}, {"FIVEREPGRAPH", "FIVEGRAPH"},
       {"FIVEBACK", "FIVEREPBACK"}, {"FIVEROWS", "FIVEREPROWS"}},
      {REP_DAYSUM, {"DAILYSUM", "DAILY"}, {"DAYSUMCOLS", "DAYCOLS"}, {"DAYSUMGRAPH", "DAYGRAPH"}, {}, {}},
      {REP_HOURSUM, {"HOURLYSUM", "HOURLY"}, {"HOURSUMCOLS", "HOURCOLS"}, {"HOURSUMGRAPH", "HOURGRAPH"}, {}, {}},
      {REP_WEEKHOUR, {"WEEKHOUR"}, {"WEEKHOURCOLS"}, {"WEEKHOURGRAPH"}, {}, {}},
      {REP_QUARTERSUM, {"QUARTERSUM"}, {"QUARTERSUMCOLS"}, {"QUARTERSUMGRAPH"}, {}, {}},
      {REP_FIVESUM, {"FIVESUM"}, {"FIVESUMCOLS"}, {"FIVESUMGRAPH"}, {}, {}},
      {REP_GENSUM, {"GENERAL"}, {}, {}, {}, {}},
  };
  // For REP_DAYREP, both DAILYREP and FULLDAILY must reach the same byte of repq, and its three
  // ROWS names the same unsigned int of rows.
  for (const Timefamily &t : times) {
    add(t.on, ONOFF, OO(repq) + t.rep);
    // Column lists are rows of a two-dimensional byte array, so the index is scaled by the row
    // length including the end mark.
    add(t.cols, COLS, OO(cols) + t.rep * (MAXCOLS + 1));
    add(t.graph, GRAPH, OO(graph) + t.rep);
    add(t.back, ONOFF, OO(back) + t.rep);
    add(t.rows, UINT, OO(rows) + t.rep * sizeof(unsigned int));
  }
  // The ALL commands get the start of an array, not one element, because their handlers fill a
  // whole range.
  add({"ALL"}, ALL, OO(repq));
  add({"ALLBACK"}, ALLBACK, OO(back));
  add({"ALLGRAPH", "ALLGRAPHS"}, ALLGRAPH, OO(graph));
  add({"TIMECOLS"}, TIMECOLS, OO(cols));

  // Same scheme as the time reports, with more commands per report. Field order matters, since the
  // rows below are filled by position and a missing {} would shift every later list into the wrong
  // field.
  struct Itemfamily {
    int rep;
    Names on, cols, chart, expand, sortby, floor, sub, subsortby, subfloor, alias;
    int inc;  // kind of the include handler; the exclude kind follows it
    Names incl, excl, linkinc, linkexc;
  };
  // The include kind depends on how names are matched for the report: INCD for file types and
  // domains, INCS for directories and referring sites, HOSTINC for the three host reports and INC
  // for the rest. It is still filled in where both name lists are empty, as for REP_SIZE, and then
  // has no effect.
  const Itemfamily items[] = {
      {REP_REQ, {"REQUEST"}, {"REQCOLS"}, {"REQCHART"}, {"REQCHARTEXPAND"}, {"REQSORTBY"}, {"REQFLOOR"},
       {"REQARGS"}, {"REQARGSSORTBY"}, {"REQARGSFLOOR"}, {"REQALIAS", "REQOUTPUTALIAS"}, INC,
       {"REQINCLUDE"}, {"REQEXCLUDE"}, {"LINKINCLUDE", "REQLINKINCLUDE"}, {"LINKEXCLUDE", "REQLINKEXCLUDE"}},
      {REP_REDIR, {"REDIR", "REDIRECTION"}, {"REDIRCOLS"}, {"REDIRCHART"}, {"REDIRCHARTEXPAND"}, {"REDIRSORTBY"},
       {"REDIRFLOOR"}, {"REDIRARGS"}, {"REDIRARGSSORTBY"}, {"REDIRARGSFLOOR"}, {"REDIRALIAS", "REDIROUTPUTALIAS"},
       INC, {"REDIRINCLUDE"}, {"REDIREXCLUDE"}, {"REDIRLINKINCLUDE"}, {"REDIRLINKEXCLUDE"}},
      {REP_FAIL, {"FAILURE"}, {"FAILCOLS"}, {"FAILCHART"}, {"FAILCHARTEXPAND"}, {"FAILSORTBY"}, {"FAILFLOOR"},
       {"FAILARGS"}, {"FAILARGSSORTBY"}, {"FAILARGSFLOOR"}, {"FAILALIAS", "FAILOUTPUTALIAS"}, INC,
       {"FAILINCLUDE"}, {"FAILEXCLUDE"}, {"FAILLINKINCLUDE"}, {"FAILLINKEXCLUDE"}},
      {REP_TYPE, {"FILETYPE"}, {"TYPECOLS"}, {"TYPECHART"}, {"TYPECHARTEXPAND"}, {"TYPESORTBY"}, {"TYPEFLOOR"},
       {"SUBTYPE"}, {"SUBTYPESORTBY"}, {"SUBTYPEFLOOR"}, {"TYPEALIAS", "TYPEOUTPUTALIAS"}, INCD,
       {"TYPEINCLUDE"}, {"TYPEEXCLUDE"}, {}, {}},
      {REP_DIR, {"DIRECTORY"}, {"DIRCOLS"}, {"DIRCHART"}, {"DIRCHARTEXPAND"}, {"DIRSORTBY"}, {"DIRFLOOR"},
       {"SUBDIR"}, {"SUBDIRSORTBY"}, {"SUBDIRFLOOR"}, {"DIRALIAS", "DIROUTPUTALIAS"}, INCS,
       {"DIRINCLUDE"}, {"DIREXCLUDE"}, {}, {}},
      {REP_HOST, {"HOST"}, {"HOSTCOLS"}, {"HOSTCHART"}, {}, {"HOSTSORTBY"}, {"HOSTFLOOR"}, {}, {}, {},
       {"HOSTREPALIAS", "HOSTOUTPUTALIAS"}, HOSTINC, {"HOSTREPINCLUDE"}, {"HOSTREPEXCLUDE"}, {}, {}},
      {REP_REDIRHOST, {"REDIRHOST"}, {"REDIRHOSTCOLS"}, {"REDIRHOSTCHART"}, {}, {"REDIRHOSTSORTBY"},
       {"REDIRHOSTFLOOR"}, {}, {}, {}, {"REDIRHOSTALIAS", "REDIRHOSTOUTPUTALIAS"}, HOSTINC,
       {"REDIRHOSTINCLUDE"}, {"REDIRHOSTEXCLUDE"}, {}, {}},
      {REP_FAILHOST, {"FAILHOST"}, {"FAILHOSTCOLS"}, {"FAILHOSTCHART"}, {}, {"FAILHOSTSORTBY"},
       {"FAILHOSTFLOOR"}, {}, {}, {}, {"FAILHOSTALIAS", "FAILHOSTOUTPUTALIAS"}, HOSTINC,
       {"FAILHOSTINCLUDE"}, {"FAILHOSTEXCLUDE"}, {}, {}},
      {REP_DOMAIN, {"DOMAIN"}, {"DOMCOLS"}, {"DOMCHART"}, {"DOMCHARTEXPAND"}, {"DOMSORTBY"}, {"DOMFLOOR"},
       {"SUBDOMAIN", "SUBDOM"}, {"SUBDOMSORTBY"}, {"SUBDOMFLOOR"}, {"DOMALIAS", "DOMOUTPUTALIAS"}, INCD,
       {"DOMINCLUDE"}, {"DOMEXCLUDE"}, {}, {}},
      {REP_REF, {"REFERRER", "REFERER"}, {"REFCOLS"}, {"REFCHART"}, {"REFCHARTEXPAND"}, {"REFSORTBY"},
       {"REFFLOOR"}, {"REFARGS"}, {"REFARGSSORTBY"}, {"REFARGSFLOOR"}, {"REFREPALIAS", "REFOUTPUTALIAS"}, INC,
       {"REFREPINCLUDE"}, {"REFREPEXCLUDE"}, {"REFLINKINCLUDE"}, {"REFLINKEXCLUDE"}},
      {REP_REFSITE, {"REFSITE"}, {"REFSITECOLS"}, {"REFSITECHART"}, {"REFSITECHARTEXPAND"}, {"REFSITESORTBY"},
       {"REFSITEFLOOR"}, {"REFDIR", "SUBREFSITE"}, {"REFDIRSORTBY", "SUBREFSITESORTBY"},
       {"REFDIRFLOOR", "SUBREFSITEFLOOR"}, {"REFSITEALIAS", "REFSITEOUTPUTALIAS"}, INCS,
       {"REFSITEINCLUDE"}, {"REFSITEEXCLUDE"}, {}, {}},
      {REP_REDIRREF, {"REDIRREF"}, {"REDIRREFCOLS"}, {"REDIRREFCHART"}, {"REDIRREFCHARTEXPAND"},
       {"REDIRREFSORTBY"}, {"REDIRREFFLOOR"}, {"REDIRREFARGS"}, {"REDIRREFARGSSORTBY"}, {"REDIRREFARGSFLOOR"},
       {"REDIRREFALIAS", "REDIRREFOUTPUTALIAS"}, INC, {"REDIRREFINCLUDE"}, {"REDIRREFEXCLUDE"},
       {"REDIRREFLINKINCLUDE"}, {"REDIRREFLINKEXCLUDE"}},
      {REP_FAILREF, {"FAILREF"}, {"FAILREFCOLS"}, {"FAILREFCHART"}, {"FAILREFCHARTEXPAND"}, {"FAILREFSORTBY"},
       {"FAILREFFLOOR"}, {"FAILREFARGS"}, {"FAILREFARGSSORTBY"}, {"FAILREFARGSFLOOR"},
       {"FAILREFALIAS", "FAILREFOUTPUTALIAS"}, INC, {"FAILREFINCLUDE"}, {"FAILREFEXCLUDE"},
       {"FAILREFLINKINCLUDE"}, {"FAILREFLINKEXCLUDE"}},
      {REP_BROWREP, {"BROWSERREP", "BROWREP", "FULLBROWSER"}, {"BROWREPCOLS", "FULLBROWCOLS"}, {"BROWREPCHART"},
       {}, {"BROWREPSORTBY", "FULLBROWSORTBY"}, {"BROWREPFLOOR", "FULLBROWFLOOR"}, {}, {}, {},
       {"BROWREPALIAS", "BROWREPOUTPUTALIAS", "FULLBROWOUTPUTALIAS"}, INC,
       {"BROWREPINCLUDE", "FULLBROWINCLUDE"}, {"BROWREPEXCLUDE", "FULLBROWEXCLUDE"}, {}, {}},
      {REP_VHOST, {"VHOST"}, {"VHOSTCOLS"}, {"VHOSTCHART"}, {}, {"VHOSTSORTBY"}, {"VHOSTFLOOR"}, {}, {}, {},
       {"VHOSTREPALIAS", "VHOSTOUTPUTALIAS"}, INC, {"VHOSTREPINCLUDE"}, {"VHOSTREPEXCLUDE"}, {}, {}},
      {REP_REDIRVHOST, {"REDIRVHOST"}, {"REDIRVHOSTCOLS"}, {"REDIRVHOSTCHART"}, {}, {"REDIRVHOSTSORTBY"},
       {"REDIRVHOSTFLOOR"}, {}, {}, {}, {"REDIRVHOSTALIAS", "REDIRVHOSTOUTPUTALIAS"}, INC,
       {"REDIRVHOSTINCLUDE"}, {"REDIRVHOSTEXCLUDE"}, {}, {}},
      {REP_FAILVHOST, {"FAILVHOST"}, {"FAILVHOSTCOLS"}, {"FAILVHOSTCHART"}, {}, {"FAILVHOSTSORTBY"},
       {"FAILVHOSTFLOOR"}, {}, {}, {}, {"FAILVHOSTALIAS", "FAILVHOSTOUTPUTALIAS"}, INC,
       {"FAILVHOSTINCLUDE"}, {"FAILVHOSTEXCLUDE"}, {}, {}},
      {REP_USER, {"USER"}, {"USERCOLS"}, {"USERCHART"}, {}, {"USERSORTBY"}, {"USERFLOOR"}, {}, {}, {},
       {"USERREPALIAS", "USEROUTPUTALIAS"}, INC, {"USERREPINCLUDE"}, {"USERREPEXCLUDE"}, {}, {}},
      {REP_REDIRUSER, {"REDIRUSER"}, {"REDIRUSERCOLS"}, {"REDIRUSERCHART"}, {}, {"REDIRUSERSORTBY"},
       {"REDIRUSERFLOOR"}, {}, {}, {}, {"REDIRUSERALIAS", "REDIRUSEROUTPUTALIAS"}, INC,
       {"REDIRUSERINCLUDE"}, {"REDIRUSEREXCLUDE"}, {}, {}},
      {REP_FAILUSER, {"FAILUSER"}, {"FAILUSERCOLS"}, {"FAILUSERCHART"}, {}, {"FAILUSERSORTBY"},
       {"FAILUSERFLOOR"}, {}, {}, {}, {"FAILUSERALIAS", "FAILUSEROUTPUTALIAS"}, INC,
       {"FAILUSERINCLUDE"}, {"FAILUSEREXCLUDE"}, {}, {}},
      {REP_ORG, {"ORGANISATION", "ORGANIZATION"}, {"ORGCOLS"}, {"ORGCHART"}, {"ORGCHARTEXPAND"}, {"ORGSORTBY"},
       {"ORGFLOOR"}, {"SUBORG2"}, {"SUBORGSORTBY"}, {"SUBORGFLOOR"}, {"ORGALIAS", "ORGOUTPUTALIAS"}, INC,
       {"ORGINCLUDE"}, {"ORGEXCLUDE"}, {}, {}},
      {REP_SEARCHREP, {"SEARCHQUERY"}, {"SEARCHQUERYCOLS"}, {"SEARCHQUERYCHART"}, {}, {"SEARCHQUERYSORTBY"},
       {"SEARCHQUERYFLOOR"}, {}, {}, {}, {}, INC, {"SEARCHQUERYINCLUDE"}, {"SEARCHQUERYEXCLUDE"}, {}, {}},
      {REP_SEARCHSUM, {"SEARCHWORD"}, {"SEARCHWORDCOLS"}, {"SEARCHWORDCHART"}, {}, {"SEARCHWORDSORTBY"},
       {"SEARCHWORDFLOOR"}, {}, {}, {}, {}, INC, {"SEARCHWORDINCLUDE"}, {"SEARCHWORDEXCLUDE"}, {}, {}},
      {REP_INTSEARCHREP, {"INTSEARCHQUERY"}, {"INTSEARCHQUERYCOLS"}, {"INTSEARCHQUERYCHART"}, {},
       {"INTSEARCHQUERYSORTBY"}, {"INTSEARCHQUERYFLOOR"}, {}, {}, {}, {}, INC, {"INTSEARCHQUERYINCLUDE"},
       {"INTSEARCHQUERYEXCLUDE"}, {}, {}},
      {REP_INTSEARCHSUM, {"INTSEARCHWORD"}, {"INTSEARCHWORDCOLS"}, {"INTSEARCHWORDCHART"}, {},
       {"INTSEARCHWORDSORTBY"}, {"INTSEARCHWORDFLOOR"}, {}, {}, {}, {}, INC, {"INTSEARCHWORDINCLUDE"},
       {"INTSEARCHWORDEXCLUDE"}, {}, {}},
      {REP_BROWSUM, {"BROWSERSUM", "BROWSUM", "BROWSER"}, {"BROWSUMCOLS", "BROWCOLS"}, {"BROWSUMCHART"},
       {"BROWSUMCHARTEXPAND", "BROWCHARTEXPAND"}, {"BROWSUMSORTBY", "BROWSORTBY"}, {"BROWSUMFLOOR", "BROWFLOOR"},
       {"SUBBROW"}, {"SUBBROWSORTBY"}, {"SUBBROWFLOOR"}, {"BROWSUMALIAS", "BROWSUMOUTPUTALIAS", "BROWOUTPUTALIAS"},
       INC, {"BROWSUMINCLUDE"}, {"BROWSUMEXCLUDE"}, {}, {}},
      {REP_OS, {"OSREP"}, {"OSCOLS"}, {"OSCHART"}, {"OSCHARTEXPAND"}, {"OSSORTBY"}, {"OSFLOOR"}, {"SUBOS"},
       {"SUBOSSORTBY"}, {"SUBOSFLOOR"}, {"OSALIAS", "OSOUTPUTALIAS"}, INC, {"OSINCLUDE"}, {"OSEXCLUDE"}, {}, {}},
      {REP_SIZE, {"SIZE"}, {"SIZECOLS"}, {"SIZECHART"}, {}, {}, {}, {}, {}, {}, {}, INC, {}, {}, {}, {}},
      {REP_CODE, {"STATUS"}, {"STATUSCOLS"}, {"STATUSCHART"}, {}, {"STATUSSORTBY"}, {"STATUSFLOOR"}, {}, {}, {},
       {}, INC, {}, {}, {}, {}},
      {REP_PROCTIME, {"PROCTIME"}, {"PROCTIMECOLS"}, {"PROCTIMECHART"}, {}, {}, {}, {}, {}, {}, {}, INC, {}, {},
       {}, {}},
  };
  for (const Itemfamily &f : items) {
    // The arrays for item reports start at FIRST_GENREP, while repq and cols are indexed by the
    // full report number. Mixing up f.rep and g would point at another report's setting.
    size_t g = (size_t)(f.rep - FIRST_GENREP);
    add(f.on, ONOFF, OO(repq) + f.rep);
    add(f.cols, COLS, OO(cols) + f.rep * (MAXCOLS + 1));
    add(f.chart, CHART, OO(chart) + g);
    // An array of pointers, so the index is scaled by the pointer size; the byte arrays chart and
    // sortby around it are not scaled.
    add(f.expand, STRLIST, OO(chartexpand) + g * sizeof(Strlist *));
    add(f.sortby, SORTBY, OO(sortby) + g);
    add(f.floor, FLOOR, OO(floor) + g * sizeof(Floor));
    add(f.sub, TREE, OO(subitems) + g * sizeof(Strlist *));
    add(f.subsortby, SORTBY, OO(subsortby) + g);
    add(f.subfloor, FLOOR, OO(subfloor) + g * sizeof(Floor));
    // From here on the lists lie in Options itself rather than in outopts, hence O instead of OO.
    add(f.alias, ALIAS, O(outalias) + g * sizeof(Alias *));
    // Include and exclude share one rule list; only the handler tells them apart, so both lines
    // use the same offset.
    add(f.incl, f.inc, O(repinc) + g * sizeof(Include *));
    add(f.excl, f.inc + 1, O(repinc) + g * sizeof(Include *));
    // Link rules always use the plain handlers, whatever kind f.inc holds, and go to a list
    // separate from repinc.
    add(f.linkinc, INC, O(linkinc) + g * sizeof(Include *));
    add(f.linkexc, EXC, O(linkinc) + g * sizeof(Include *));
  }
  add({"ALLCHART", "ALLCHARTS"}, ALLCHART, OO(chart));
  // These two switches sit just past the per-report ones in repq, which is why showall reads
  // REP_NUMBER + 2 bytes.
  add({"LASTSEVEN"}, ONOFF, OO(repq) + REP_NUMBER);
  add({"RUNTIME"}, ONOFF, OO(repq) + REP_NUMBER + 1);

  /* the themed commands */
  add({"LOGFILE"}, LOGFILE, O(inlist));
  // Same target as LOGFILE: the cache handler itself must pick the second list of inlist.
  add({"CACHEFILE"}, CACHEFILE, O(inlist));
  // With a global given, the offset of 0 is not looked at. Four commands share two variables here,
  // the plain names parsed by one handler and the Apache forms by another.
  add({"LOGFORMAT"}, LOGFMT, 0, &logformat);
  add({"DEFAULTLOGFORMAT"}, LOGFMT, 0, &deflogformat);
  add({"APACHELOGFORMAT"}, APACHEFMT, 0, &logformat);
  add({"APACHEDEFAULTLOGFORMAT"}, APACHEFMT, 0, &deflogformat);
  add({"LOGTIMEOFFSET"}, OFFSET, 0, &tz);
  add({"TIMEOFFSET"}, OFFSET, 0, &stz);
  add({"FROM"}, STR, O(dman.fromstr));
  add({"TO"}, STR, O(dman.tostr));
  add({"UNCOMPRESS"}, PAIRLIST, 0, &uncompresshead);
  // Neither a global nor a field belongs to this command; the test skips both address checks for
  // CALL.
  add({"CONFIGFILE"}, CALL, 0);
  add({"OUTFILE"}, OUTFILE, OO(outfile));
  add({"CACHEOUTFILE"}, STR, OO(cacheoutfile));
  add({"ERRFILE"}, ERRFILE, 0, &errfile);
  add({"OUTPUT"}, OUTSTYLE, OO(outstyle));
  add({"LANGUAGE"}, LANG, OO(lang));
  // Lies inside the lang structure that LANGUAGE handles as a whole, so the two commands reach
  // overlapping storage.
  add({"LANGFILE"}, STR, OO(lang.langfile));
  add({"DOMAINSFILE"}, STR, OO(domainsfile));
  add({"DESCFILE"}, STR, OO(descfile));
  add({"HEADERFILE"}, STR, OO(headerfile));
  add({"FOOTERFILE"}, STR, OO(footerfile));
  add({"HOSTNAME"}, STR, OO(hostname));
  add({"HOSTURL"}, STR, OO(hosturl));
  add({"LOGO"}, STR, OO(logo));
  add({"LOGOURL"}, STR, OO(logourl));
  add({"IMAGEDIR"}, STR, OO(imagedir));
  add({"STYLESHEET"}, STR, OO(stylesheet));
  add({"CSSPREFIX"}, STR, OO(cssprefix));
  add({"XMLDTD"}, STR, OO(xmldtd));
  add({"BASEURL"}, STR, OO(baseurl));
  add({"CHARTDIR"}, STR, OO(chartdir));
  add({"LOCALCHARTDIR"}, STR, OO(localchartdir));
  add({"DIRSUFFIX"}, STR, O(dirsuffix));
  add({"COMPSEP", "PRESEP"}, STR, OO(compsep));
  add({"SEPCHAR"}, CHARK, OO(sepchar));
  add({"REPSEPCHAR"}, CHARK, OO(repsepchar));
  add({"DECPOINT", "DECPT"}, CHARK, OO(decpt));
  add({"MARKCHAR"}, CHARK, OO(markchar));
  add({"BARSTYLE"}, BARSTYLE, OO(barstyle));
  add({"PNGIMAGES"}, ONOFF, OO(pngimages));
  add({"RAWBYTES"}, ONOFF, OO(rawbytes));
  add({"NOROBOTS"}, ONOFF, OO(norobots));
  add({"PDFLATEX"}, ONOFF, OO(pdflatex));
  add({"DESCRIPTIONS"}, ONOFF, OO(descriptions));
  add({"REPORTSPAN"}, ONOFF, OO(reportspan));
  add({"304ISSUCCESS"}, ONOFF, O(succ304));
  add({"SEARCHCHARCONVERT"}, ONOFF, OO(searchconv));
  add({"SETTINGS"}, ONOFF, 0, &vblesonly);
  add({"CGI"}, ONOFF, 0, &cgi);
  add({"GOTOS"}, GOTOS, OO(gotos));
  add({"CASE"}, CASEK, O(filecase));
  add({"USERCASE"}, CASEK, O(usercase));
  add({"WEEKBEGINSON"}, DAY, OO(weekbeginson));
  add({"DNS"}, DNSLEVEL, 0, &dnslevel);
  add({"DNSFILE"}, STR, 0, &dnsfile);
  add({"DNSLOCKFILE"}, STR, 0, &dnslockfile);
  add({"DNSGOODHOURS"}, UINT, 0, &dnsgoodhrs);
  add({"DNSBADHOURS"}, UINT, 0, &dnsbadhrs);
  add({"DNSTIMEOUT"}, UINT, 0, &dnstimeout);
  add({"REPORTSPANTHRESHOLD", "RSTHRESH"}, UINT, OO(rsthreshold));
  add({"BYTESDP"}, UINT, OO(bytesdp));
  add({"PLAINPAGEWIDTH", "ASCIIPAGEWIDTH"}, UINT, OO(plainpagewidth));
  add({"HTMLPAGEWIDTH"}, UINT, OO(htmlpagewidth));
  add({"LATEXPAGEWIDTH"}, UINT, OO(latexpagewidth));
  add({"MINGRAPHWIDTH"}, UINT, OO(mingraphwidth));
  add({"ERRLINELENGTH"}, UINT, 0, &errwidth);
  add({"PROGRESSFREQ"}, ULONG, 0, &progressfreq);
  // One byte per item, so the item number is added without scaling.
  add({"VHOSTLOWMEM"}, LOWMEM, O(lowmem) + ITEM_VHOST);
  add({"FILELOWMEM"}, LOWMEM, O(lowmem) + ITEM_FILE);
  add({"USERLOWMEM"}, LOWMEM, O(lowmem) + ITEM_USER);
  add({"REFLOWMEM"}, LOWMEM, O(lowmem) + ITEM_REFERRER);
  add({"BROWLOWMEM"}, LOWMEM, O(lowmem) + ITEM_BROWSER);
  add({"HOSTLOWMEM"}, LOWMEM, O(lowmem) + ITEM_HOST);
  add({"REPORTORDER"}, REPORD, OO(reporder));
  add({"DEBUG"}, LETTERS, 0, &debug_args);
  add({"WARNINGS"}, WARNLETTERS, 0, &warn_args);
  add({"GENSUMLINES"}, LETTERS, OO(gensumlines));
  // The address of the whole array is given, since the handler has to choose the list by domain;
  // showdomlevel makes the same choice.
  add({"DOMLEVEL"}, DOMLEVEL, 0, &domlevels);
  add({"SUBORG"}, STRLIST, OO(suborgs));
  add({"SEARCHENGINE"}, PAIR2, O(searchengines));
  add({"INTSEARCHENGINE"}, PAIR2, O(intsearchengines));
  // These act per item, not per report: FILEALIAS goes to aliashead, while REQALIAS above goes to
  // outalias. The two sets must not be swapped although their names look alike.
  const struct { int item; const char *alias, *inc, *exc; } peritem[] = {
      {ITEM_FILE, "FILEALIAS", "FILEINCLUDE", "FILEEXCLUDE"},
      {ITEM_HOST, "HOSTALIAS", "HOSTINCLUDE", "HOSTEXCLUDE"},
      {ITEM_REFERRER, "REFALIAS", "REFINCLUDE", "REFEXCLUDE"},
      {ITEM_BROWSER, "BROWALIAS", "BROWINCLUDE", "BROWEXCLUDE"},
      {ITEM_USER, "USERALIAS", "USERINCLUDE", "USEREXCLUDE"},
      {ITEM_VHOST, "VHOSTALIAS", "VHOSTINCLUDE", "VHOSTEXCLUDE"},
  };
  for (auto &p : peritem) {
    add({p.alias}, ALIAS, O(aliashead) + p.item * sizeof(Alias *));
    add({p.inc}, p.item == ITEM_HOST ? HOSTINC : INC, O(wanthead) + p.item * sizeof(Include *));
    add({p.exc}, p.item == ITEM_HOST ? HOSTEXC : EXC, O(wanthead) + p.item * sizeof(Include *));
  }
  // Both commands write the same status table and differ only in the value they store: 404 then
  // shows 0 for include and 4 for exclude.
  add({"STATUSINCLUDE"}, SCINC, O(statusclass));
  add({"STATUSEXCLUDE"}, SCEXC, O(statusclass));
  add({"PAGEINCLUDE"}, INC, O(pageinc));
  add({"PAGEEXCLUDE"}, EXC, O(pageinc));
  add({"ARGSINCLUDE"}, INC, O(argsinc));
  add({"ARGSEXCLUDE"}, EXC, O(argsinc));
  add({"REFARGSINCLUDE"}, INC, O(refargsinc));
  add({"REFARGSEXCLUDE"}, EXC, O(refargsinc));
  add({"ROBOTINCLUDE"}, INC, O(robotinc));
  add({"ROBOTEXCLUDE"}, EXC, O(robotinc));
  return w;
}

// Exact, case-sensitive match on the keyword. Null means that the table lacks it, and the caller
// must check before using the row.
const Confcommand *row(const std::string &name) {
  for (const Confcommand *c = cf; c->func != nullptr; c++)
    if (name == c->name)
      return c;
  return nullptr;
}

}  // namespace

TEST(Cmdtable, SizeAndUniqueKeywords) {
  std::set<std::string> names;
  int n = 0;
  for (const Confcommand *c = cf; c->func != nullptr; c++, n++) {
    // insert reports false in second when the name is already in the set, so a repeat is caught at
    // its second appearance.
    EXPECT_TRUE(names.insert(c->name).second) << "repeated keyword " << c->name;
    // Only a to z is refused, so digits as in 304ISSUCCESS pass.
    for (const char *p = c->name; *p != '\0'; p++)
      EXPECT_FALSE(*p >= 'a' && *p <= 'z') << c->name << " not upper case";
  }
  // Checked against both the constant and a literal count, so adding or removing a keyword means
  // changing this number too.
  EXPECT_EQ(n, CF_NUMBER);
  EXPECT_EQ(n, 543);
  // n now indexes the end row, whose func is null; its name must be empty as well.
  EXPECT_STREQ(cf[n].name, "");
}

// Every keyword of the families names the handler and setting it must
// have; a good argument sets it as expected, a bad one is warned about and
// changes nothing.
TEST(Cmdtable, EveryKeywordReachesItsSetting) {
  std::vector<Want> all = wants();
  std::set<std::string> listed;
  for (const Want &w : all)
    listed.insert(w.name);
  // A set drops repeats, so a smaller size means that some keyword appears in two places in
  // wants().
  EXPECT_EQ(listed.size(), all.size()) << "a keyword listed twice here";
  // The opposite direction of the loop below: this finds table rows that wants() does not know,
  // the loop finds wanted keywords that the table lacks.
  for (const Confcommand *c = cf; c->func != nullptr; c++)
    EXPECT_TRUE(listed.count(c->name)) << c->name << " is in the table but not expected";

  for (const Want &w : all) {
    // Adds the keyword to failure messages from this round, as the checks themselves do not name
    // it.
    SCOPED_TRACE(w.name);
    const Confcommand *c = row(w.name);
    // Unlike the EXPECT checks this ends the test, because c is dereferenced next.
    ASSERT_NE(c, nullptr) << "missing keyword";
    const Kind &k = kinds().at(w.kind);
    EXPECT_EQ(c->func, k.handler) << "wrong handler";
    if (w.global != nullptr) {
      EXPECT_EQ(c->global, w.global) << "wrong global";
    } else if (w.kind != CALL) {
      // A row for a field of Options must have no global, since a non-null global would take
      // precedence over the offset when the command runs.
      EXPECT_EQ(c->global, nullptr);
      EXPECT_EQ(c->offset, w.offset) << "wrong field";
    }
    // A wrong handler must not run, as it could treat the target as another type and write past
    // it. ERRFILE also stops here, so errfile is not redirected during the test.
    if (k.show == nullptr || c->func != k.handler)
      continue;

    // New for every keyword, so counts such as 1/0 or a single rule start from this object and not
    // from an earlier command.
    std::unique_ptr<Options> op(new Options());
    // Gives the status codes a known state before STATUSINCLUDE or STATUSEXCLUDE is tried.
    memset(op->statusclass, UNSET, sizeof(op->statusclass));
    void *target = w.global != nullptr ? w.global : (char *)op.get() + w.offset;
    std::vector<char> saved;
    if (w.global != nullptr) {
      // Keeps the bytes of the variable only, not what a pointer in it leads to. It has to come
      // before the clearing below, or null would be restored at the end.
      saved.assign((char *)w.global, (char *)w.global + k.size);
      // Starting from null makes +cd come out as exactly CD. WARNLETTERS is left as it is, because
      // its probe removes z from the full alphabet.
      if (w.kind == LETTERS)
        *(char **)w.global = nullptr;
    }
    std::string cmd = w.name;
    {
      Warncapture cap;
      // Handlers take writable char pointers, so they get copies rather than the string literals
      // in the table.
      std::string g1 = k.good1 ? k.good1 : "", g2 = k.good2 ? k.good2 : "";
      c->func(target, cmd.data(), k.good1 ? g1.data() : nullptr, k.good2 ? g2.data() : nullptr,
              k.goodrc);
      EXPECT_EQ(k.show(target), k.expect);
      if (w.kind != COLS) {  // the good column list deliberately holds unknown letters
        EXPECT_EQ(cap.text(), "");
      }
    }
    {
      Warncapture cap;
      // Taken after the good call, so the refused one must leave that value in place, not merely a
      // default.
      std::string before = k.show(target);
      std::string b1 = k.bad1 ? k.bad1 : "", b2 = k.bad2 ? k.bad2 : "";
      c->func(target, cmd.data(), k.bad1 ? b1.data() : nullptr, k.bad2 ? b2.data() : nullptr,
              k.badrc);
      EXPECT_EQ(k.show(target), before) << "a refused command changed the setting";
      EXPECT_NE(cap.text().find(k.warning), std::string::npos) << cap.text();
    }
    // Needed for run-wide settings such as errwidth or warn_args, which later keywords and tests
    // would otherwise inherit with probe values.
    if (w.global != nullptr)
      memcpy(w.global, saved.data(), k.size);
  }
}

// Every keyword on odd arguments from a configuration file, in a child
// process (the commands change run-wide settings); exits 0 if all returned.
static void oddarguments() {
  // The refusals print a great many warnings; they are discarded, since only survival is tested.
  errfile = fopen("/dev/null", "w");
  commandname = (char *)"tallix";
  commandpath = (char *)"/nonexistent/tallix";
  std::string longarg(300, 'Z');
  // Covers empty and separator-only lists, lone signs and wildcards, numbers beyond 64 bits and
  // beyond the range of a double, bytes above 127, an unclosed regular expression and a 300-letter
  // word. longarg must outlive this array, which holds a pointer into it.
  const char *odd[] = {"", ",", ",,", "-", "+", "*", "**", "none", "\xff\xfe", "9999999999999999999999",
                       "-9999999999999999999999", "1e999r", "%", ":b", "a,,b", "REGEXP:(", longarg.c_str()};
  for (const Confcommand *c = cf; c->func != nullptr; c++) {
    if (strcmp(c->name, "ERRFILE") == 0 || strcmp(c->name, "CONFIGFILE") == 0)
      continue;  // these open files of the given name
    // Each argument is tried with counts 0 to 3. Count 0 passes two nulls, 1 passes only the first
    // argument, and 2 and 3 pass both, with 3 claiming more arguments than there are pointers.
    for (const char *a : odd)
      for (int rc = 0; rc <= 3; rc++) {
        // Options is new for each call, but run-wide settings build up through the loop, so later
        // commands also meet what earlier odd ones left behind.
        std::unique_ptr<Options> op(new Options());
        std::string cmd = c->name, x = a, y = a;
        // Goes through confline rather than straight to the handler, so its treatment of the
        // argument count is exercised too.
        confline(op.get(), cmd.data(), rc == 0 ? nullptr : x.data(), rc >= 2 ? y.data() : nullptr, rc);
      }
  }
  // Reached only if every call returned. A crash ends the child by a signal and an early exit with
  // another status gives a different code, and both fail the test.
  exit(0);
}

// No keyword crashes or stops the run on odd arguments.
TEST(CmdtableDeathTest, OddArgumentsNeverCrash) {
  // The statement runs in a child process, so the settings it changes do not reach the tests in
  // this one.
  EXPECT_EXIT(oddarguments(), ::testing::ExitedWithCode(0), "");
}
