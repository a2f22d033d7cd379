// process.cpp: record processing: each line read from a logfile is classified, filtered, aliased and counted into the logfile's counters, the distributions, the day buckets and the item tables; its names are prepared, hashed and fetched ahead while the line before it is counted.
#include <cstring>

#include "config/config.h"

/* The entry of the previous line per item, for items at LOWMEM 0: a name
** repeated on the next line skips even the hash lookup. */
static Hashentry *gp[ITEM_NUMBER];

/* Which value pools a format's chain writes on every line it reads: a
** pool that this line did not write must not be touched, because its
** current string may be a name that a table keeps. */
enum { POOL_QUERY = ITEM_NUMBER, POOL_HOST2, POOL_NUMBER };

/* A distribution whose thresholds rise is searched by halving; `n` bands
** come before its end band. */
struct Bands {
  Arraydata *a;
  unsigned int n;
  bool rising;
};

/* What counting a line needs of the settings, worked out once from them:
** the settings must not change while logfiles are counted (process_forget
** drops this for settings to come). */
struct Optplan {
  const Options *op;
  bool blankok[ITEM_NUMBER];  // the item's rules let a blank value through
  // The scoring plans of each item and request class.
  Scoreplan score[ITEM_NUMBER][3];
  unsigned char cls[SC_NUMBER];    // request class of a wanted line's status code
  Arraydata *codeband[SC_NUMBER];  // band of each status code (status array set)
  Bands size, proc;
};

// How an item's name is prepared before aliasing: 1 as a file name, 2 as a
// referrer, 0 not at all.
static inline unsigned char prepkind(int item) {
  return item == ITEM_FILE ? 1 : item == ITEM_REFERRER ? 2 : 0;
}

/* One item a format's lines visit, in item order. Items the format does
** not read and whose blank passes their rules have no step: they are
** blank on every line and nothing is done for them. */
struct Step {
  unsigned char item;
  unsigned char level;    // LOWMEM
  unsigned char prep;     // 1 prepared as a file name, 2 as a referrer, 0 not
  bool read;              // the format reads the item into its value pool
  bool stores;            // the item's value pool is written on every line
  bool host2;             // the secondary host settles the host first
  bool blankok;
  bool prefetch;          // fetch the early items' entries after this one
};

/* What a format's lines do, worked out once per format and settings (the
** formats never change while they are read). */
struct Fmtplan {
  const Logformat *format;
  const Options *op;
  bool stores[POOL_NUMBER];
  bool nofields;  // the format reads no field at all: a comment line
  unsigned char nsteps, nearly, nscored;
  Step steps[ITEM_NUMBER];
  // Items hashed before the date: their index slots are fetched meanwhile.
  unsigned char early[2];
  unsigned char scored[ITEM_NUMBER];  // items the format analyses
  // The items process_ahead may prepare and hash: kept in tables at
  // LOWMEM 0, read by the format, not settled by a secondary host.
  unsigned char nahead;
  unsigned char aheads[ITEM_NUMBER];
  unsigned char pools;  // the value pools the format writes, one bit each
  const Scoreplan *plan[ITEM_NUMBER][3];  // of each of them, by request class
};

/* Each thread that reads or counts records keeps its own plans: the
** reading thread works records out ahead while the counting thread counts
** earlier ones (run.cpp). */
static thread_local Optplan oplan;
static thread_local Fmtplan fplans[4];  // a logfile may alternate between formats
static thread_local unsigned int fnext;

/* The value pools this thread's records are in: those the formats parse
** into, or the counting thread's own, which it fills from each record. */
thread_local Memman *vmm = mm, *vmmq = &mmq, *vmms = &mms;

void process_forget(void) {
  memset(gp, 0, sizeof(gp));
  oplan.op = nullptr;
  for (Fmtplan &f : fplans)
    f.format = nullptr;
}

// The band of a distribution that a value falls in: the first whose
// threshold is not below it, or the end band.
static Arraydata *band(Arraydata *a, double value) {
  while (a->threshold >= -0.5 && a->threshold < value)
    a++;
  return a;
}

static Bands bandsof(Arraydata *a) {
  Bands b = {a, 0, true};
  if (a == nullptr)
    return b;
  while (a[b.n].threshold >= -0.5)
    b.n++;
  for (unsigned int k = 1; k < b.n; k++)
    if (!(a[k - 1].threshold <= a[k].threshold))
      b.rising = false;
  return b;
}

// band() for a distribution with its thresholds known: the same band.
static inline Arraydata *bandin(const Bands &b, double value) {
  if (!b.rising)
    return band(b.a, value);
  Arraydata *lo = b.a;
  unsigned int n = b.n;  // the answer is in [lo, lo + n]
  while (n > 0) {
    unsigned int half = n / 2;
    if (lo[half].threshold < value) {
      lo += half + 1;
      n -= half + 1;
    } else
      n = half;
  }
  return lo;
}

// The blank name passes the rules (no rules let everything through).
static inline bool blankincluded(Include *rules) {
  return rules == nullptr || included("", 0, rules);
}

static void makeoplan(const Options *op) {
  Optplan &o = oplan;
  o.op = op;
  for (int i = 0; i < ITEM_NUMBER; i++) {
    o.blankok[i] = blankincluded(op->wanthead[i]);
    for (int c = 0; c < 3; c++)
      scoreplan(&o.score[i][c], op->prog[i][c]);
  }
  for (int c = 0; c < SC_NUMBER; c++) {
    unsigned char k = c < 200 ? (unsigned char)INFO : op->statusclass[c];
    o.cls[c] = (k == SUCCESS || k == FAILURE || k == REDIRECT) ? k : (unsigned char)INFO;
    o.codeband[c] = op->arraydata[1] == nullptr ? nullptr : band(op->arraydata[1], (double)c);
  }
  o.size = bandsof(op->arraydata[0]);
  o.proc = bandsof(op->arraydata[2]);
}

static Fmtplan *makefplan(const Logformat *format, const Options *op) {
  Fmtplan &f = fplans[fnext];
  fnext = (fnext + 1) % (sizeof(fplans) / sizeof(fplans[0]));
  memset(&f, 0, sizeof(f));
  f.format = format;
  f.op = op;
  f.nofields = true;
  for (const Inputformat *e = format->form; e != nullptr && e->inpfns != nullptr; e = e->next) {
    const Inputfns *row = e->inpfns;
    if (row->type < INP_NUMBER)
      f.nofields = false;
    if (row->type < ITEM_NUMBER && row->target == &mm[row->type])
      f.stores[row->type] = true;
    else if (row->type == INP_QUERY && row->target == &mmq)
      f.stores[POOL_QUERY] = true;
    else if (row->type == INP_HOST2 && row->target == &mms)
      f.stores[POOL_HOST2] = true;
  }
  const unsigned char *st = format->count;
  for (int i = 0; i < ITEM_NUMBER; i++) {
    Step s = {};
    s.item = (unsigned char)i;
    s.level = op->lowmem[i];
    s.prep = prepkind(i);
    s.read = st[i] != 0 && f.stores[i];
    s.stores = f.stores[i];
    s.host2 = i == ITEM_HOST && f.stores[POOL_HOST2];
    s.blankok = oplan.blankok[i];
    if (s.read || s.stores || s.host2 || !s.blankok)
      f.steps[f.nsteps++] = s;
    if (st[i] == 2) {
      for (int c = 0; c < 3; c++)
        f.plan[f.nscored][c] = &oplan.score[i][c];
      f.scored[f.nscored++] = (unsigned char)i;
    }
  }
  for (int k = 0; k < f.nsteps; k++) {
    const Step &s = f.steps[k];
    if (s.level == 0 && s.read && !s.host2 && op->hash[s.item] != nullptr)
      f.aheads[f.nahead++] = s.item;
  }
  for (int p = 0; p < POOL_NUMBER; p++)
    if (f.stores[p])
      f.pools |= (unsigned char)(1u << p);
  static const int earlyitems[2] = {ITEM_BROWSER, ITEM_HOST};
  for (int i : earlyitems)
    if (st[i] != 0 && f.stores[i] && op->lowmem[i] == 0 && op->hash[i] != nullptr &&
        !(i == ITEM_HOST && f.stores[POOL_HOST2]))
      f.early[f.nearly++] = (unsigned char)i;
  for (int k = 0; k < f.nsteps; k++)
    if (f.steps[k].item == ITEM_FILE && f.steps[k].level == 0 && f.nearly > 0)
      f.steps[k].prefetch = true;
  return &f;
}

static inline const Fmtplan *fmtplan(const Logformat *format, const Options *op) {
  if (oplan.op != op)
    makeoplan(op);
  for (const Fmtplan &f : fplans)
    if (f.format == format && f.op == op)
      return &f;
  return makefplan(format, op);
}

// Abandon the value just parsed into a pool: its free position goes back.
static inline void discard(Memman *m) { m->next_pos = m->curr_pos; }

// Abandon the values of items `from` to 5 and the query and secondary host.
static void discardrest(const Fmtplan *fp, int from) {
  for (int i = from; i < ITEM_NUMBER; i++)
    if (fp->stores[i])
      discard(&vmm[i]);
  if (fp->stores[POOL_QUERY])
    discard(vmmq);
  if (fp->stores[POOL_HOST2])
    discard(vmms);
}

// The whole line is corrupt: give up its values and report it.
static void corrupt(const Fmtplan *fp, Logfile *lf, const char *reason, int from) {
  discardrest(fp, from);
  corrupt_record(lf, reason);
}

static inline bool blankvalue(const char *v) { return v[0] == '\0' || (v[0] == '-' && v[1] == '\0'); }

/* Prepare the current name of `pool` as a file name (kind 1) or a
** referrer (kind 2), leaving its length in *len; prealias's result. The
** virtual host (its pool and block) is needed only by a file prefix with
** %v. */
static inline int prepare(int kind, Memman *pool, const Fmtplan *fp, const Logfile *lf,
                          const Options *op, Hashdata *vhostdata, size_t *len) {
  if (kind == 1)
    return prealias(pool, &vmm[ITEM_VHOST], vhostdata, fp->stores[POOL_QUERY] ? vmmq : nullptr,
                    op->filecase != 0, lf->prefix, lf->prefixlen, lf->pvpos, op->argsinc, len);
  return prealias(pool, nullptr, nullptr, nullptr, false, nullptr, 0, -1, op->refargsinc, len);
}

// Is `name`, of length `len` and hash `h`, the name of entry `e` (null: no
// entry)?
static inline bool samename(const Hashentry *e, const char *name, size_t len,
                            unsigned long long h) {
  return e != nullptr && e->hash == h && hashsame(e, name, len);
}

static inline void banddates(Arraydata *b, unsigned long long datecode) {
  if (datecode > b->lastdate)
    b->lastdate = datecode;
  if (datecode != 0 && datecode < b->firstdate)  // no date is not an earlier date
    b->firstdate = datecode;
}

// A successful request into a file-size or processing-time band.
static inline void bandscore(const Bands &arr, double value, unsigned long long datecode, bool in7,
                             bool page, double b) {
  if (arr.a == nullptr)
    return;
  Arraydata *x = bandin(arr, value);
  x->reqs++;
  x->reqs7 += in7;
  x->pages += page;
  x->pages7 += (page && in7);
  x->bytes += b;
  if (in7)
    x->bytes7 += b;
  banddates(x, datecode);
}

/* Items at LOWMEM 3 are not kept: each of their tree and derived reports
** is fed the line's value straight away, through the dummy item filled
** with this request's counts by the item's counter map. */
static void directfeed(const Options *op, const unsigned char *reps, char *const *values,
                       const bool *marked, unsigned long long datecode, bool in7, bool page,
                       double b) {
  for (const unsigned char *r = reps; *r != REP_NUMBER; r++) {
    int t = rep2type[*r];
    if (!marked[t])
      continue;
    const unsigned char *map = op->datacols[t];
    Hashdata *d = dummy_item->own;
    dummy_item->name = values[t];
    if (map[REQUESTS] != UNSET)
      d->data[map[REQUESTS]] = 1;
    if (map[REQUESTS7] != UNSET)
      d->data[map[REQUESTS7]] = in7;
    if (map[PAGES] != UNSET)
      d->data[map[PAGES]] = page;
    if (map[PAGES7] != UNSET)
      d->data[map[PAGES7]] = (page && in7);
    if (map[SUCCDATE] != UNSET)
      d->data[map[SUCCDATE]] = datecode;
    if (map[SUCCFIRSTD] != UNSET)
      d->data[map[SUCCFIRSTD]] = datecode;
    d->bytes = b;
    d->bytes7 = in7 ? b : 0.0;
    /* TREES AND DERIVED SETS: when they land, a tree report (repistree)
    ** cuts the name with its tree's splitter and calls treefind(pieces,
    ** tree, dummy_item, splitter, 0, 1, 0, tree pool, op->prog[t][PROG_SUCC],
    ** op->ndata[t]); a derived report calls makederived(set, dummy_item,
    ** nullptr, searchconv, keepcase, *r, op->prog[t][PROG_SUCC], op->ndata[t]). */
  }
}

void process_ahead(Logfile *lf, Options *op, Logformat *format, Lineahead *a, bool fetch) {
  const Fmtplan *fp = fmtplan(format, op);
  memset(a->hashed, 0, sizeof(a->hashed));
  memset(a->prep, 0, sizeof(a->prep));
  a->pools = fp->pools;
  if (fp->nofields)
    return;
  for (unsigned int k = 0; k < fp->nahead; k++) {
    int i = fp->aheads[k];
    Memman *pool = &vmm[i];
    if (blankvalue(pool->curr_pos))
      continue;
    int kind = prepkind(i);
    if (kind != 0) {
      // A file prefix with %v waits for the line's virtual host.
      if (kind == 1 && lf->prefix != nullptr && lf->prefixlen > 0 && lf->pvpos >= 0)
        continue;
      int r = prepare(kind, pool, fp, lf, op, nullptr, &a->len[i]);
      a->prep[i] = (signed char)(r < 0 ? r : 1);
      if (r < 0)
        continue;
    } else
      a->len[i] = strlen(pool->curr_pos);
    a->hash[i] = namehashlen(pool->curr_pos, a->len[i]);
    a->hashed[i] = true;
    if (fetch)
      hashprefetch(op->hash[i], a->hash[i]);
  }
}

void process_fetchslots(Options *op, const Lineahead *a) {
  for (int i = 0; i < ITEM_NUMBER; i++)
    if (a->hashed[i])
      hashprefetch(op->hash[i], a->hash[i]);
}

void process_fetch(Options *op, const Lineahead *a) {
  for (int i = 0; i < ITEM_NUMBER; i++)
    if (a->hashed[i])
      hashprefetchentry(op->hash[i], a->hash[i]);
}

void process_data(Logfile *lf, Options *op, Logformat *format, const Lineahead *a,
                  const Recordvalues *v) {
  Recordvalues now;
  if (v == nullptr) {
    savevalues(&now);
    v = &now;
  }
  const Fmtplan *fp = fmtplan(format, op);
  // A comment line of the log ("#Software: ..." read by a "#%j" format)
  // is no request: it counts nowhere, as header lines count nowhere.
  if (fp->nofields)
    return;
  const Optplan &o = oplan;
  const unsigned char *st = format->count;
  Dateman *dm = &op->dman;

  // Unknown status word: counted as no status and nothing else.
  if (st[INP_CODE] != 0 && v->code >= SC_NUMBER) {
    discardrest(fp, 0);
    lf->nostatus++;
    return;
  }
  bool unwanted = st[INP_CODE] != 0 && op->statusclass[v->code] == UNWANTED;

  /* The browser and host are looked up by their names as read, and last:
  ** their index slots are fetched now, and their entries once the file
  ** is looked up, so that these cache misses overlap the work between
  ** instead of coming one after another. A name is hashed once, here or
  ** in the loop below, and the hash also tells most names from the
  ** previous line's without comparing them. */
  unsigned long long ehash[ITEM_NUMBER];
  size_t elen[ITEM_NUMBER];
  bool hashed[ITEM_NUMBER] = {};  // ehash and elen hold the name's
  bool ahead[ITEM_NUMBER] = {};   // hashed, and not the previous line's name
  // (A line worked out ahead has had its slots and entries
  // fetched while the line before it was counted.)
  if (a == nullptr) {
    for (unsigned int k = 0; k < fp->nearly; k++) {
      int i = fp->early[k];
      const char *name = vmm[i].curr_pos;
      if (blankvalue(name))
        continue;
      elen[i] = strlen(name);
      ehash[i] = namehashlen(name, elen[i]);
      hashed[i] = true;
      if (samename(gp[i], name, elen[i], ehash[i]))
        continue;
      hashprefetch(op->hash[i], ehash[i]);
      ahead[i] = true;
    }
  }

  unsigned long long datecode = 0;
  if (!unwanted && st[INP_DATE] != 0) {
    int r;
    if (st[INP_UNIXTIME] != 0)
      r = wantunixtime(&datecode, dm, v->unixtime, lf->tz);
    else {
      unsigned int h = v->hour;
      if (st[INP_AM] != 0) {
        if (h > 12) {
          corrupt(fp, lf, "Hour greater than 12", 0);
          return;
        }
        if (h == 12)
          h = 0;
        if (v->am == 'p')
          h += 12;
      }
      r = wantdate(&datecode, dm, h, v->minute, v->date, v->month, v->year, lf->tz);
    }
    if (r < 0) {
      corrupt(fp, lf, "Corrupt date or time", 0);
      return;
    }
    if (r == 0)
      unwanted = true;
  }

  Hashdata *data[ITEM_NUMBER];
  for (Hashdata *&d : data)
    d = blank_entry;
  char *values[ITEM_NUMBER] = {};
  bool direct[ITEM_NUMBER] = {};
  int P = -1;  // the page flag, until the file decides it
  for (unsigned int s = 0; s < fp->nsteps; s++) {
    const Step &sp = fp->steps[s];
    int i = sp.item;
    if (unwanted) {
      discardrest(fp, i);
      lf->unwanted++;
      return;
    }
    Memman *pool = &vmm[i];
    if (sp.host2) {
      if (sp.read)
        prealiasS(pool, vmms);
      else
        discard(vmms);
    }
    Include *rules = op->wanthead[i];
    // (A name prepared ahead was not blank as read; preparing may leave "-".)
    if (!sp.read || ((a == nullptr || a->prep[i] == 0) && blankvalue(pool->curr_pos))) {
      if (sp.stores)
        discard(pool);
      if (!sp.blankok)
        unwanted = true;
      continue;
    }
    bool measured = false;  // elen[i] holds the prepared name's length
    int r = 0;
    if (a != nullptr && a->prep[i] != 0) {  // prepared ahead
      r = a->prep[i] < 0 ? a->prep[i] : 0;
      measured = true;
    } else if (sp.prep != 0) {
      r = prepare(sp.prep, pool, fp, lf, op, data[ITEM_VHOST], &elen[i]);
      measured = true;
    }
    if (r < 0) {
      corrupt(fp, lf, r == -1 ? "%v in file prefix but no VHOST in line" : "Filename too long", i);
      return;
    }
    char *name = pool->curr_pos;
    unsigned char level = sp.level;
    if (level == 0) {
      if (a != nullptr && a->hashed[i]) {
        elen[i] = a->len[i];
        ehash[i] = a->hash[i];
      } else if (!hashed[i]) {
        if (!measured)
          elen[i] = strlen(name);
        ehash[i] = namehashlen(name, elen[i]);
      }
      unsigned long long h = ehash[i];
      Hashentry *e = gp[i];
      Hashtable *t = op->hash[i];
      // A name hashed early was compared with the previous line's there.
      if (hashed[i] ? !ahead[i] : samename(e, name, elen[i], h))
        discard(pool);
      else if (t->n <= t->size && (e = hashlookup(t, name, elen[i], h)) != nullptr &&
               e->other != nullptr) {
        /* Known, and its raw occurrences settled: what hashfindh would do,
        ** without growing the table (it needs no growth) or the call. */
        discard(pool);
        gp[i] = e;
      } else {
        e = hashfindh(pool, &op->hash[i], op->ndata[i], rules, -1, op->pageinc,
                      op->aliashead[i], op->dirsuffix, op->dirsufflen, op->usercase != 0, 0, 0, i,
                      false, h, elen[i]);
        gp[i] = e;
      }
      data[i] = e->other;
      if (sp.prefetch && a == nullptr)
        for (unsigned int k = 0; k < fp->nearly; k++)
          if (ahead[fp->early[k]])
            hashprefetchentry(op->hash[fp->early[k]], ehash[fp->early[k]]);
    } else if (level == 1) {
      int r = do_alias(name, &amemman, op->aliashead[i], op->dirsuffix, op->dirsufflen,
                       op->usercase != 0, 0, 0, i);
      if (r < 0) {
        discard(pool);
        data[i] = sp.blankok ? blank_entry : unwanted_entry;
      } else {
        Memman *from = pool;
        if (r > 0) {
          discard(pool);
          from = &amemman;
        }
        data[i] = hashfind(from, &op->hash[i], op->ndata[i], rules, -1, op->pageinc,
                           op->aliashead[i], op->dirsuffix, op->dirsufflen, op->usercase != 0, 0,
                           0, i, true)
                      ->own;
      }
    } else {
      int r = do_alias(name, &amemman, op->aliashead[i], op->dirsuffix, op->dirsufflen,
                       op->usercase != 0, 0, 0, i);
      if (r < 0) {
        discard(pool);
        if (!sp.blankok) {
          unwanted = true;
          continue;
        }
        data[i] = blank_entry;
        if (i == ITEM_FILE)
          P = 0;
        continue;
      }
      if (r > 0) {  // the new name replaces the value in its pool
        discard(pool);
        name = poolstrdup(pool, amemman.curr_pos);
        discard(&amemman);
      }
      int ispage = pageq(name, op->pageinc, i);
      if (i == ITEM_FILE)
        P = ispage;
      if (!included(name, ispage, rules)) {
        discard(pool);
        unwanted = true;
        continue;
      }
      if (level == 2)
        data[i] = hashfind(pool, &op->hash[i], op->ndata[i], rules, ispage, op->pageinc,
                           op->aliashead[i], op->dirsuffix, op->dirsufflen, op->usercase != 0, 0,
                           0, i, true)
                      ->own;
      else {  // not kept: the value stays readable until the next line
        data[i] = blank_entry;
        direct[i] = true;
        values[i] = name;
        discard(pool);
      }
    }
    if (data[i] == unwanted_entry)
      unwanted = true;
  }
  if (fp->stores[POOL_QUERY])
    discard(vmmq);  // left over when the file was blank
  if (unwanted) {
    lf->unwanted++;
    return;
  }

  if (datecode != 0 && datecode < lf->from)
    lf->from = datecode;
  if (datecode > lf->to)
    lf->to = datecode;

  bool in7 = inlast7(dm, datecode);
  if (P < 0)
    P = data[ITEM_FILE]->ispage;
  bool page = P != 0;
  double b = st[INP_BYTES] != 0 ? v->bytes : 0.0;

  unsigned char cls;
  if (st[INP_CODE] == 0) {
    cls = SUCCESS;
    if (st[ITEM_FILE] == 2) {
      lf->succ++;
      lf->succ7 += in7;
      lf->page += page;
      lf->page7 += (page && in7);
    } else {
      lf->nostatus++;
      lf->nostatus7 += in7;
    }
  } else {
    cls = o.cls[v->code];
    switch (cls) {
      case SUCCESS:
        lf->succ++;
        lf->succ7 += in7;
        lf->page += page;
        lf->page7 += (page && in7);
        break;
      case FAILURE:
        lf->fail++;
        lf->fail7 += in7;
        break;
      case REDIRECT:
        lf->redir++;
        lf->redir7 += in7;
        break;
      default:
        lf->info++;
        lf->info7 += in7;
        break;
    }
  }

  if (st[INP_CODE] == 2 && o.codeband[v->code] != nullptr) {
    Arraydata *x = o.codeband[v->code];
    x->reqs++;
    x->reqs7 += in7;
    banddates(x, datecode);
  }

  if (cls == SUCCESS) {
    if (st[INP_DATE] == 2)
      datehash(datecode, dm, 1, page, op->dayslots, b);
    if (st[INP_BYTES] == 2) {
      bandscore(o.size, b, datecode, in7, page, b);
      lf->bytes += b;
      if (in7)
        lf->bytes7 += b;
    }
    if (st[INP_PROCTIME] == 2)
      bandscore(o.proc, (double)v->proctime, datecode, in7, page, b);
    if (op->treereps[0] != REP_NUMBER)
      directfeed(op, op->treereps, values, direct, datecode, in7, page, b);
    if (op->dervreps[0] != REP_NUMBER)
      directfeed(op, op->dervreps, values, direct, datecode, in7, page, b);
  }

  if (cls == INFO)
    return;
  int prog = cls == SUCCESS ? PROG_SUCC : cls == FAILURE ? PROG_FAIL : PROG_REDIR;
  const unsigned long long counts[CNT_NUMBER] = {1, in7, (unsigned long long)page,
                                                 (unsigned long long)(page && in7), datecode,
                                                 datecode};
  for (unsigned int k = 0; k < fp->nscored; k++) {
    int i = fp->scored[k];
    if (data[i] != blank_entry)
      hashscoreplan(data[i], counts, fp->plan[k][prog], op->prog[i][prog], prog, b);
  }
}
