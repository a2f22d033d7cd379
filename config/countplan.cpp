// countplan.cpp: the counting plan: which counters each item type holds, their numbering, the three scoring programs, and the per-report wiring that depends on them.
#include <cstring>

#include "config/config.h"

/* The scoring program of each request class: (logical counter, kind)
** pairs in the order they are run; only held counters get into a program. */
struct Scorestep {
  unsigned char counter, kind;
};
static const Scorestep succsteps[] = {{REQUESTS, SCORE_REQS},   {REQUESTS7, SCORE_REQS7},
                                      {PAGES, SCORE_PAGES},     {PAGES7, SCORE_PAGES7},
                                      {SUCCDATE, SCORE_LASTD},  {SUCCFIRSTD, SCORE_FIRSTD}};
static const Scorestep failsteps[] = {{FAIL, SCORE_REQS},
                                      {FAIL7, SCORE_REQS7},
                                      {FAILDATE, SCORE_LASTD},
                                      {FAILFIRSTD, SCORE_FIRSTD}};
static const Scorestep redirsteps[] = {{REDIR, SCORE_REQS},
                                       {REDIR7, SCORE_REQS7},
                                       {REDIRDATE, SCORE_LASTD},
                                       {REDIRFIRSTD, SCORE_FIRSTD}};

// The counters a cache file stores for every item type.
static const unsigned char cachedcounters[] = {REQUESTS, PAGES,     REDIR,       FAIL,
                                               SUCCDATE, REDIRDATE, FAILDATE,    SUCCFIRSTD,
                                               REDIRFIRSTD, FAILFIRSTD};

// Reports fed straight from the line when their item type is at LOWMEM 3.
static const unsigned char treefeed[] = {REP_DIR, REP_DOMAIN, REP_ORG, REP_TYPE, REP_REFSITE};
static const unsigned char dervfeed[] = {REP_SEARCHREP, REP_SEARCHSUM, REP_BROWSUM, REP_OS};

static bool islastdate(unsigned char c) { return c >= SUCCDATE && c <= FAILDATE; }
static bool isfirstdate(unsigned char c) { return c >= SUCCFIRSTD && c <= FAILFIRSTD; }

/* What one switched-on report needs its item type to hold: its requests
** counter, and whatever its criteria, chart, columns and REPORTSPAN read. */
static void reportneeds(const Outchoices *od, int r, bool *held) {
  int g = r - FIRST_GENREP;
  unsigned char reqs = rep2reqs[g], reqs7 = rep2reqs7[g];
  unsigned char last = rep2date[g], first = rep2firstd[g];
  const unsigned char crit[5] = {od->floor[g].floorby, od->sortby[g], od->subfloor[g].floorby,
                                 od->subsortby[g], od->chart[g]};
  held[reqs] = true;
  for (int i = 0; i < 5; i++) {
    if (crit[i] == REQUESTS7)
      held[reqs7] = true;
    else if (crit[i] == PAGES)
      held[PAGES] = true;
    else if (crit[i] == PAGES7)
      held[PAGES7] = true;
    else if (i < 4 && islastdate(crit[i]))  // the chart is never a date
      held[last] = true;
    else if (i < 4 && isfirstdate(crit[i]))
      held[first] = true;
  }
  for (const unsigned char *c = od->cols[r]; *c != COL_NUMBER; c++) {
    switch (*c) {
      case COL_REQS7:
      case COL_PREQS7:
        held[reqs7] = true;
        break;
      case COL_PAGES:
      case COL_PPAGES:
        held[PAGES] = true;
        break;
      case COL_PAGES7:
      case COL_PPAGES7:
        held[PAGES7] = true;
        break;
      case COL_DATE:
      case COL_TIME:
        held[last] = true;
        break;
      case COL_FIRSTD:
      case COL_FIRSTT:
        held[first] = true;
        break;
      default:
        break;
    }
  }
  if (od->reportspan) {
    held[last] = true;
    held[first] = true;
  }
}

// Write one scoring program: the steps whose counter is held, then the end byte.
static void makeprog(unsigned char *prog, const Scorestep *steps, int nsteps,
                     const unsigned char *map) {
  int n = 0;
  for (int i = 0; i < nsteps; i++) {
    if (map[steps[i].counter] != UNSET) {
      prog[n++] = map[steps[i].counter];
      prog[n++] = steps[i].kind;
    }
  }
  prog[n] = SCOREPROG_END;
}

// A list of the reports of `cands` that are on and whose item type is at LOWMEM 3.
static void feedlist(const Options *op, const unsigned char *cands, int ncands,
                     unsigned char *list) {
  int n = 0;
  for (int i = 0; i < ncands; i++) {
    int r = cands[i];
    if (op->outopts.repq[r] && op->lowmem[rep2type[r]] == 3)
      list[n++] = (unsigned char)r;
  }
  list[n] = REP_NUMBER;
}

/* SUBORG entries become organisation sub-item patterns. A pattern that
** ends in a star without naming a domain is refused: organisations sit at
** different levels under different domains. */
static void wiresuborgs(Options *op) {
  char cmd[] = "SUBORG2";
  for (Strlist *s = op->outopts.suborgs; s != nullptr; s = s->next) {
    const char *e = s->name;
    size_t len = strlen(e);
    if (len > 0 && !(e[0] >= '0' && e[0] <= '9') && e[len - 1] == '*')
      warn('C', 1,
           "SUBORG %s meaningless: must specify a domain because organisations are at different "
           "levels in different domains",
           e);
    else
      confline(op, cmd, s->name, nullptr, 1);
  }
}

void countplan(Options *op) {
  Outchoices *od = &op->outopts;
  bool held[ITEM_NUMBER][DATASETS] = {};
  if (od->cacheoutfile != nullptr && strcmp(od->cacheoutfile, "none") != 0) {
    for (int t = 0; t < ITEM_NUMBER; t++)
      for (unsigned char c : cachedcounters)
        held[t][c] = true;
  }
  if (od->outstyle != OUT_NONE) {
    for (int r = FIRST_GENREP; r < FIRST_ARRAYREP; r++)
      if (od->repq[r])
        reportneeds(od, r, held[rep2type[r]]);
    // the General Summary's distinct files and hosts
    held[ITEM_FILE][REQUESTS] = held[ITEM_FILE][REQUESTS7] = true;
    held[ITEM_HOST][REQUESTS] = held[ITEM_HOST][REQUESTS7] = true;
  }
  for (int t = 0; t < ITEM_NUMBER; t++) {
    unsigned char n = 0;
    for (int c = 0; c < DATASETS; c++)
      op->datacols[t][c] = held[t][c] ? n++ : (unsigned char)UNSET;
    op->ndata[t] = n;
    makeprog(op->prog[t][PROG_SUCC], succsteps, 6, op->datacols[t]);
    makeprog(op->prog[t][PROG_FAIL], failsteps, 4, op->datacols[t]);
    makeprog(op->prog[t][PROG_REDIR], redirsteps, 4, op->datacols[t]);
  }

  op->dirsufflen = op->dirsuffix == nullptr ? 0 : (unsigned int)strlen(op->dirsuffix);
  /* SUB-ITEM TREES: when the tree code lands, each of the 30 sub-item
  ** trees is completed here, in report order, with
  ** allgraft(tree, tree pool, op->ndata[rep2type[report]]). */
  wiresuborgs(op);
  feedlist(op, treefeed, 5, op->treereps);
  feedlist(op, dervfeed, 4, op->dervreps);
  /* DERIVED SETS: when the derived sets land, their extra rule lists are
  ** set here: Search Query and Search Word take op->searchengines, the
  ** Internal Search Query and Word sets op->intsearchengines, the
  ** Operating System set op->robotinc, the Browser Summary set none. */
}
