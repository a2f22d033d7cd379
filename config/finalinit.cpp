// finalinit.cpp: the last start-up step. Status codes get their classes,
// rule lists their final order, file names their final form, charts a
// directory, the run its language file and built-in output aliases, the
// counting plan is made and the DNS cache loaded (and locked for writing).
#include <cstdlib>
#include <cstring>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"
#include "reports/reports.h"

static bool isstdin(const char *name) { return strcmp(name, "-") == 0 || strcaseeq(name, "stdin"); }
static bool isstdout(const char *name) { return strcmp(name, "-") == 0 || strcaseeq(name, "stdout"); }

// Replace a heap file name by its completed form beside the program (or
// in its `subdir`).
static void complete(char **name, const char *subdir) {
  char *full = buildfilename(nullptr, subdir, *name);
  free(*name);
  *name = full;
}

// Replace a heap file name by the name with its date escapes expanded for
// the date code `when` (TO, or the start time).
static void expanddates(char **name, unsigned long long when) {
  if (strchr(*name, '%') == nullptr)
    return;
  char *expanded = xstrdup(timesprintf(nullptr, *name, when, true));
  free(*name);
  *name = expanded;
}

/* Date escapes in every logfile or cache-file name of a list, then each
** wildcard name replaced in place by the files it matches. */
static void finallognames(Logfile **list, unsigned long long when) {
  for (Logfile **link = list; *link != nullptr;) {
    Logfile *lf = *link;
    if (!isstdin(lf->name)) {
      expanddates(&lf->name, when);
      if (strpbrk(lf->name, "*?") != nullptr) {
        Logfile *last = expandwildlogs(lf, link);
        if (last == nullptr)  // nothing matched: the node is gone
          continue;
        link = &last->next;
        continue;
      }
    }
    link = &lf->next;
  }
}

static bool anychart(const Outchoices *od) {
  for (int r = FIRST_GENREP; r < REP_NUMBER; r++)
    if (od->repq[r] && od->chart[r - FIRST_GENREP] != CHART_NONE)
      return true;
  return false;
}

/* Pie charts go in LOCALCHARTDIR and are linked through CHARTDIR; with
** either unset they go beside the report, or nowhere if that is stdout. */
static void chartdirs(Outchoices *od, unsigned long long when) {
  if (od->outstyle != XHTML && od->outstyle != HTML)
    return;
  if ((od->chartdir == nullptr || od->localchartdir == nullptr) && anychart(od)) {
    if (od->chartdir != nullptr)
      warn('C', 1, "Ignoring CHARTDIR because LOCALCHARTDIR is unset");
    else if (od->localchartdir != nullptr)
      warn('C', 1, "Ignoring LOCALCHARTDIR because CHARTDIR is unset");
    if (isstdout(od->outfile)) {
      warn('D', 1, "Turning all pie charts off because OUTFILE is stdout and CHARTDIR is unset");
      for (int g = 0; g < GENREPS; g++)
        od->chart[g] = CHART_NONE;
      od->chartdir = od->localchartdir = nullptr;
    } else {
      const char *slash = strrchr(od->outfile, '/');
      size_t n = slash == nullptr ? 0 : (size_t)(slash - od->outfile + 1);
      char *dir = (char *)xmalloc(n + 1);
      memcpy(dir, od->outfile, n);
      dir[n] = '\0';
      od->localchartdir = dir;
      od->chartdir = xstrdup("");
    }
  }
  if (od->localchartdir != nullptr) {
    expanddates(&od->localchartdir, when);
    if (od->chartdir != nullptr)
      expanddates(&od->chartdir, when);
  }
}

// The program's bracketed placeholder names shown in the language's words.
static const struct {
  const char *cmd, *pattern;
  int str;
} builtinaliases[] = {
    {"DOMOUTPUTALIAS", "[unresolved numerical addresses]", LNG_UNRESOLVED},
    {"DOMOUTPUTALIAS", "[domain not given]", LNG_NODOMAIN},
    {"DOMOUTPUTALIAS", "[unknown domain]", LNG_UNKDOMAIN},
    {"ORGOUTPUTALIAS", "[domain not given]", LNG_NODOMAIN},
    {"ORGOUTPUTALIAS", "[unknown domain]", LNG_UNKDOMAIN},
    {"DIROUTPUTALIAS", "[root directory]", LNG_ROOTDIR},
    {"DIROUTPUTALIAS", "[no directory]", LNG_NODIR},
    {"TYPEOUTPUTALIAS", "[no extension]", LNG_NOEXT},
    {"TYPEOUTPUTALIAS", "[directories]", LNG_DIRS},
    {"OSOUTPUTALIAS", "Unknown Windows", LNG_UNKWIN},
    {"OSOUTPUTALIAS", "Other Unix", LNG_OTHERUNIX},
    {"OSOUTPUTALIAS", "OS unknown", LNG_UNKOS},
    {"OSOUTPUTALIAS", "Robots", LNG_ROBOTS},
};

static void outputaliases(Options *op) {
  for (const auto &a : builtinaliases) {
    const char *s = op->outopts.lngstr[a.str] != nullptr ? op->outopts.lngstr[a.str] : "";
    size_t n = strlen(s) + 7;
    char *to = (char *)xmalloc(n);
    snprintf(to, n, "PLAIN:%s", s);
    char cmd[32], pattern[64];
    snprintf(cmd, sizeof(cmd), "%s", a.cmd);
    snprintf(pattern, sizeof(pattern), "%s", a.pattern);
    confline(op, cmd, pattern, to, -1);
    free(to);
  }
}

void finalinit(Options *op) {
  Outchoices *od = &op->outopts;
  unsigned long long when = op->dman.last7to;  // TO, or the start time

  // 1. No report at all for OUTPUT NONE.
  if (od->outstyle == OUT_NONE)
    for (int r = 0; r < REP_NUMBER; r++)
      od->repq[r] = 0;

  // 2. Status classes.
  scclasses(op->statusclass, op->succ304);

  // 3. Rules in the order they were given; UNCOMPRESS last given first.
  for (int i = 0; i < ITEM_NUMBER; i++)
    reversealias(&op->aliashead[i]);
  for (int g = 0; g < GENREPS; g++)
    reversealias(&op->outalias[g]);
  reversestrpairlist(&uncompresshead);

  // 4. File names.
  if (od->headerfile != nullptr && !strcaseeq(od->headerfile, "none") && !isstdin(od->headerfile))
    complete(&od->headerfile, "");
  if (od->footerfile != nullptr && !strcaseeq(od->footerfile, "none") && !isstdin(od->footerfile))
    complete(&od->footerfile, "");
  if (od->cacheoutfile != nullptr && strcmp(od->cacheoutfile, "none") != 0 &&
      !isstdout(od->cacheoutfile)) {
    complete(&od->cacheoutfile, "");
    expanddates(&od->cacheoutfile, when);
  }
  if (od->outfile != nullptr && !isstdout(od->outfile))
    expanddates(&od->outfile, when);
  finallognames(&op->inlist[0], when);
  finallognames(&op->inlist[1], when);

  // 5. Pie chart directories.
  chartdirs(od, when);

  // 6. DNS, domains and descriptions files.
  if (dnsfile != nullptr && !isstdin(dnsfile))
    complete(&dnsfile, "");
  if (dnslockfile != nullptr)
    complete(&dnslockfile, "");
  if (od->domainsfile != nullptr && !isstdin(od->domainsfile))
    complete(&od->domainsfile, LANGDIR);
  if (od->descfile != nullptr && !isstdin(od->descfile))
    complete(&od->descfile, LANGDIR);

  // 7. Language.
  if (od->lang.langfile == nullptr)
    selectlang(country[od->lang.lang], od);
  else if (!isstdin(od->lang.langfile))
    complete(&od->lang.langfile, LANGDIR);
  if (od->domainsfile == nullptr)
    od->domainsfile = buildfilename(nullptr, LANGDIR, "ukdom.tab");

  // 8. Output style: PLAIN is written as ASCII from here on.
  if (od->outstyle == PLAIN)
    od->outstyle = ASCII;

  // 9. The settings report needs nothing more.
  if (vblesonly)
    return;

  // 10. Language file, domains and descriptions.
  if (od->outstyle != OUT_NONE) {
    readlang(op);
    if (od->baseurl != nullptr && strcaseeq(od->baseurl, "none")) {
      free(od->baseurl);
      od->baseurl = nullptr;
    }
    readdomdesc(op);
  }

  // 11. The counting plan.
  countplan(op);

  // 12. Built-in output aliases come before the user's of the same report.
  if (od->outstyle != OUT_NONE)
    outputaliases(op);

  // 13, 14. The DNS cache, and its lock for DNS WRITE.
  if (dnslevel != 0)
    dnsinit();
}
