// logfile.cpp: the logfile and cache-file lists (LOGFILE, CACHEFILE,
// wildcards), opening them plain, piped or compressed, and closing them
// with their statistics, the run totals and the overlap check.
#include <glob.h>
#include <sys/stat.h>
#include <unzip.h>

#include <cstring>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/readerint.h"
#include "reports/reports.h"
#include "settingsreport/settingsreport.h"

bool newloglist = false;
bool iscache = false;
Strpairlist *uncompresshead = nullptr;

static const unsigned char bz2magic[3] = {0x42, 0x5A, 0x68};
static const unsigned char gzmagic[2] = {0x1F, 0x8B};
static const unsigned char zipmagic[4] = {0x50, 0x4B, 0x03, 0x04};

static bool isstdin(const char *name) { return strcmp(name, "-") == 0 || strcaseeq(name, "stdin"); }

static const char *printname(const Logfile *lf) { return isstdin(lf->name) ? "stdin" : lf->name; }

/* ---- the lists ---- */

/*
**  LOGFILE name[,name...] [prefix]
**  LOGFILE NONE
**
** Append logfiles (cache files while iscache is set) to their list.
*/
void configlogfile(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  Logfile **lists = (Logfile **)opt;
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, arg1, rc);
    return;
  }
  if (rc == 3) {
    longwarn(cmd, arg1, arg2, rc);
    rc = 2;  // the pieces of a comma list take effect without repeating it
  }
  if (strchr(arg1, ',') != nullptr) {
    char *copy = xstrdup(arg1);
    bool any = false;
    char *piece = copy;
    while (piece != nullptr) {
      char *comma = strchr(piece, ',');
      if (comma != nullptr)
        *comma = '\0';
      if (piece[0] != '\0') {
        configlogfile(opt, (char *)"LOGFILE", piece, arg2, rc);
        any = true;
      }
      piece = (comma == nullptr) ? nullptr : comma + 1;
    }
    free(copy);
    if (!any)
      badwarn(cmd, 1, arg1, arg2, rc);
    return;
  }
  if (strcaseeq(arg1, "NONE")) {
    lists[iscache ? 1 : 0] = nullptr;
    if (!iscache)  // cache files are read by no LOGFORMAT
      resetlogformat();
    return;
  }
  if (newloglist) {
    lists[0] = nullptr;
    lists[1] = nullptr;
    newloglist = false;
  }
  Logfile *lf = (Logfile *)submalloc(&xmemman, sizeof(Logfile));
  memset(lf, 0, sizeof(Logfile));
  if (rc == -2 || isstdin(arg1))
    lf->name = xstrdup(arg1);
  else
    lf->name = buildfilename(nullptr, nullptr, arg1);
  lf->type = LF_NOTOPEN;
  lf->format = logformat;
  lf->tz = tz;
  lf->pvpos = -1;
  if (arg2 != nullptr && rc != -2) {
    lf->prefix = xstrdup(arg2);
    lf->prefixlen = strlen(arg2);
    char *v = strstr(lf->prefix, "%v");
    lf->pvpos = (v == nullptr) ? -1 : (int)(v - lf->prefix);
  }
  Logfile **end = &lists[iscache ? 1 : 0];
  while (*end != nullptr)
    end = &(*end)->next;
  *end = lf;
  if (!iscache && logformat != nullptr)
    logformat->used = true;
}

Logfile *expandwildlogs(Logfile *node, Logfile **link) {
  glob_t g;
  if (glob(node->name, GLOB_NOCHECK, nullptr, &g) != 0) {
    warn('F', 1, "Failed to expand wildcards %s", node->name);
    return node;
  }
  Logfile *last = node;
  for (size_t i = 0; i < g.gl_pathc; i++) {
    struct stat st;
    if (stat(g.gl_pathv[i], &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    Logfile *copy = (Logfile *)submalloc(&xmemman, sizeof(Logfile));
    *copy = *node;
    /* A file that a wildcard found is that file, even when its name is one
    ** that stands for standard input ("-", "stdin"): it is named by a path
    ** of the current directory instead. */
    if (isstdin(g.gl_pathv[i])) {
      copy->name = (char *)xmalloc(strlen(g.gl_pathv[i]) + 3);
      strcpy(copy->name, "./");
      strcat(copy->name, g.gl_pathv[i]);
    } else
      copy->name = xstrdup(g.gl_pathv[i]);
    copy->next = last->next;
    last->next = copy;
    last = copy;
  }
  globfree(&g);
  if (last != node)
    *link = node->next;
  return last;
}

/* ---- opening ---- */

/* The name in single quotes for the shell, each ' written as '\''. A
** name that starts with "-" is written as ./ and the name, so that the
** command takes it for a file and not for options of its own. */
static char *shellquote(const char *name) {
  bool dash = (name[0] == '-');
  size_t n = 2 + (dash ? 2 : 0);
  for (const char *p = name; *p != '\0'; p++)
    n += (*p == '\'') ? 4 : 1;
  char *q = (char *)xmalloc(n + 1);
  char *o = q;
  *o++ = '\'';
  if (dash) {
    *o++ = '.';
    *o++ = '/';
  }
  for (const char *p = name; *p != '\0'; p++) {
    if (*p == '\'') {
      memcpy(o, "'\\''", 4);
      o += 4;
    } else {
      *o++ = *p;
    }
  }
  *o++ = '\'';
  *o = '\0';
  return q;
}

static void clearcounters(Logfile *lf) {
  lf->from = ~0ULL;
  lf->to = 0;
  lf->unwanted = lf->nostatus = lf->nostatus7 = lf->info = lf->info7 = lf->succ = lf->succ7 = 0;
  lf->page = lf->page7 = lf->redir = lf->redir7 = lf->fail = lf->fail7 = lf->corrupt = 0;
  lf->bytes = lf->bytes7 = 0;
}

// The name a zip member goes by: archive:member.
static char *zipmembername(const char *archive, const char *member) {
  size_t n = strlen(archive);
  char *name = (char *)xmalloc(n + strlen(member) + 2);
  memcpy(name, archive, n);
  name[n] = ':';
  strcpy(name + n + 1, member);
  return name;
}

/* Open the first member of the archive, from its current one on, that can
** be read: false when none is left. Only stored and deflated members are
** read: minizip opens a bzip2 member in raw mode, handing out its
** compressed bytes unchecked by its CRC, refuses other methods (LZMA...),
** and hands out an encrypted member's bytes still encrypted. A member that
** is not read, or that does not open (its local header does not fit the
** central directory), is skipped with a warning, and the next is tried. */
static bool openreadablemember(Logfile *lf, char *member, size_t size, const char *kind) {
  unzFile z = (unzFile)lf->file;
  do {
    unz_file_info info;
    member[size - 1] = '\0';  // a name that fills the buffer is not terminated
    if (unzGetCurrentFileInfo(z, &info, member, (uLong)(size - 1), nullptr, 0, nullptr, 0) != UNZ_OK)
      return false;
    bool readable = (info.compression_method == 0 || info.compression_method == Z_DEFLATED) &&
                    (info.flag & 1) == 0;
    if (readable && unzOpenCurrentFile(z) == UNZ_OK)
      return true;
    char *name = zipmembername(lf->name, member);
    warn('F', 1, "Failed to open %s %s: ignoring it", kind, name);
    free(name);
  } while (unzGoToNextFile(z) == UNZ_OK);
  return false;
}

// The open member becomes a logfile of its own, named archive:member; a
// copy of the node, standing for the rest of the archive, goes after it.
static void takezipmember(Logfile *lf, const char *member, const char *kind) {
  Logfile *rest = (Logfile *)submalloc(&xmemman, sizeof(Logfile));
  *rest = *lf;
  rest->type = LF_ZIP;
  lf->next = rest;
  lf->name = zipmembername(lf->name, member);
  lf->type = LF_ZIPMEMBER;
  debug('F', "Opening %s as zipped %s", lf->name, kind);
  block_reset();
}

// Run the first UNCOMPRESS rule that fits the name; false when none does.
static bool openuncompress(Logfile *lf, const char *kind, FILE *f, bool *ok) {
  if (strchr(lf->name, '*') != nullptr || strchr(lf->name, '?') != nullptr)
    return false;
  for (Strpairlist *u = uncompresshead; u != nullptr; u = u->next) {
    if (!wildmatch(lf->name, u->name, nullptr, 0, nullptr))
      continue;
    fclose(f);
    char *quoted = shellquote(lf->name);
    size_t n = strlen(u->data) + strlen(quoted) + 2;
    char *cmdline = (char *)xmalloc(n);
    snprintf(cmdline, n, "%s %s", u->data, quoted);
    fflush(nullptr);
    FILE *p = popen(cmdline, "r");
    free(cmdline);
    free(quoted);
    if (p == nullptr) {
      warn('F', 1, "Failed to open %s %s: ignoring it", kind, lf->name);
      *ok = false;
      return true;
    }
    lf->file = p;
    lf->type = LF_PIPE;
    debug('F', "Opening %s as %s", lf->name, kind);
    debug('F', "  Using %s to uncompress it", u->data);
    block_reset();
    *ok = true;
    return true;
  }
  return false;
}

bool my_lfopen(Logfile *lf, const char *kind) {
  clearcounters(lf);
  lf->damaged = false;
  char member[4096];
  if (lf->type == LF_ZIP) {
    if (unzGoToNextFile((unzFile)lf->file) != UNZ_OK || !openreadablemember(lf, member, sizeof(member), kind))
      return false;
    takezipmember(lf, member, kind);
    return true;
  }
  if (lf->type != LF_NOTOPEN)
    return false;
  if (isstdin(lf->name)) {
    if (stdin_used) {
      warn('F', 1, "stdin already used; cannot use it as %s", kind);
      return false;
    }
    stdin_used = true;
    lf->file = stdin;
    lf->type = LF_NORMAL;
    debug('F', "Opening stdin as %s", kind);
    block_reset();
    return true;
  }
  FILE *f = fopen(lf->name, "rb");
  if (f == nullptr) {
    warn('F', 1, "Failed to open %s %s: ignoring it", kind, lf->name);
    return false;
  }
  /* The file is read in whole blocks, and read straight into them: through
  ** a stream buffer each block would take two reads, the second a few
  ** kilobytes copied twice. */
  setvbuf(f, nullptr, _IONBF, 0);
  bool ok;
  if (openuncompress(lf, kind, f, &ok))
    return ok;
  /* The first bytes tell the kind of file. A file that cannot be rewound
  ** to them (a FIFO, a process substitution, /dev/stdin) gets them back
  ** through the reading instead, so that none of its data is lost. */
  unsigned char magic[4];
  size_t got = fread(magic, 1, 4, f);
  size_t pre = 0;
  if (fseek(f, 0, SEEK_SET) != 0)
    pre = got;
  clearerr(f);
  if (got >= 3 && memcmp(magic, bz2magic, 3) == 0) {
    lf->zstream = zstream_open(f, LF_BZIP2);
    if (lf->zstream == nullptr) {
      fclose(f);
      warn('F', 1, "Failed to open %s %s as bzip2 file: ignoring it", kind, lf->name);
      return false;
    }
    lf->file = f;
    lf->type = LF_BZIP2;
    debug('F', "Opening %s as bzip2'ed %s", lf->name, kind);
  } else if (got >= 2 && memcmp(magic, gzmagic, 2) == 0) {
    lf->zstream = zstream_open(f, LF_GZIP);
    if (lf->zstream == nullptr) {
      fclose(f);
      warn('F', 1, "Failed to open %s %s as gzip file: ignoring it", kind, lf->name);
      return false;
    }
    lf->file = f;
    lf->type = LF_GZIP;
    debug('F', "Opening %s as gzipped %s", lf->name, kind);
  } else if (got == 4 && memcmp(magic, zipmagic, 4) == 0) {
    fclose(f);
    unzFile z = unzOpen(lf->name);
    lf->file = z;
    if (z == nullptr || unzGoToFirstFile(z) != UNZ_OK) {
      if (z != nullptr)
        unzClose(z);
      lf->file = nullptr;
      warn('F', 1, "Failed to open %s %s as zip file: ignoring it", kind, lf->name);
      return false;
    }
    debug('F', "Opening %s as zip file", lf->name);
    /* With no member that can be read, the node stays the open archive,
    ** which closing then closes as the copy after the last member would be. */
    lf->type = LF_ZIP;
    if (!openreadablemember(lf, member, sizeof(member), kind))
      return false;
    takezipmember(lf, member, kind);
    return true;
  } else {
    lf->file = f;
    lf->type = LF_NORMAL;
    debug('F', "Opening %s as %s", lf->name, kind);
  }
  block_reset();
  block_unread(magic, pre);
  return true;
}

/* ---- closing ---- */

// The largest state per field kind over the formats of a list.
static void profile(const Logformat *list, unsigned char *states) {
  memset(states, 0, INP_DATE + 1);
  for (const Logformat *f = list; f != nullptr; f = f->next)
    for (int k = 0; k <= INP_DATE; k++)
      if (f->count[k] > states[k])
        states[k] = f->count[k];
}

// Whether some format of `list` analyses a field kind that `states` analyses.
static bool shareditem(const Logformat *list, const unsigned char *states) {
  for (const Logformat *f = list; f != nullptr; f = f->next)
    for (int k = 0; k <= INP_DATE; k++)
      if (f->count[k] == 2 && states[k] == 2)
        return true;
  return false;
}

// A cache file counts as analysing the file item alone, and its earliest
// time is taken 4 minutes later.
static const unsigned char cacheprofile[INP_DATE + 1] = {0, 2};
#define CACHEFROMSLACK 4

static void overlapcheck(const Logfile *lf, const Logfile *cachelist, const Logfile *loglist,
                         const char *kind) {
  bool iscachefile = (loglist == nullptr);
  unsigned char mine[INP_DATE + 1];
  if (iscachefile)
    memcpy(mine, cacheprofile, sizeof(mine));
  else
    profile(lf->format, mine);
  unsigned long long myfrom = lf->from + (iscachefile ? CACHEFROMSLACK : 0);
  for (int pass = 0; pass < 2; pass++) {
    const Logfile *list = (pass == 0) ? cachelist : loglist;
    for (const Logfile *o = list; o != nullptr && o != lf; o = o->next) {
      unsigned long long ofrom = o->from + (pass == 0 ? CACHEFROMSLACK : 0);
      if (o->from == ~0ULL || !(ofrom < lf->to && myfrom < o->to))
        continue;
      bool shared;
      if (pass == 0) {
        shared = (mine[ITEM_FILE] == 2);
      } else {
        shared = shareditem(o->format, mine);
      }
      if (shared)
        warn('L', 1, "%ss %s and %s overlap: possible double counting", kind, printname(o),
             printname(lf));
    }
  }
}

void my_lfclose(Logfile *lf, Logfile *cachelist, Logfile *loglist, const char *kind,
                unsigned long long *firsttime, unsigned long long *lasttime, Totals *t) {
  if (lf->type == LF_NOTOPEN)
    return;
  if (lf->type == LF_ZIP) {
    debug('F', "Closing zip file %s", printname(lf));
    unzClose((unzFile)lf->file);
    lf->file = nullptr;
    lf->type = LF_NOTOPEN;
    return;
  }
  bool islog = (loglist != nullptr);
  debug('F', "Closing %s %s", kind, printname(lf));
  debug('S', "Successful requests: %lu", (unsigned long)lf->succ);
  debug('S', "Redirected requests: %lu", (unsigned long)lf->redir);
  debug('S', "Failed requests: %lu", (unsigned long)lf->fail);
  debug('S', "Requests returning informational status code: %lu", (unsigned long)lf->info);
  debug('S', "Status code not given: %lu", (unsigned long)lf->nostatus);
  if (islog) {
    debug('S', "Unwanted lines: %lu", (unsigned long)lf->unwanted);
    debug('S', "Corrupt lines: %lu", (unsigned long)lf->corrupt);
    unsigned long long good = lf->redir + lf->succ + lf->fail + lf->info + lf->nostatus + lf->unwanted;
    if (lf->corrupt > 10 && lf->corrupt > good / 10) {
      warn('L', 1,
           "Large number of corrupt lines in %s %s: turn debugging on or try different LOGFORMAT",
           kind, printname(lf));
      if (warn_args != nullptr && strchr(warn_args, 'L') != nullptr)
        report_logformat(errfile, lf->format, false);
    }
  }
  t->unwanted += lf->unwanted;
  t->nostatus += lf->nostatus;
  t->nostatus7 += lf->nostatus7;
  t->info += lf->info;
  t->info7 += lf->info7;
  t->succ += lf->succ;
  t->succ7 += lf->succ7;
  t->page += lf->page;
  t->page7 += lf->page7;
  t->redir += lf->redir;
  t->redir7 += lf->redir7;
  t->fail += lf->fail;
  t->fail7 += lf->fail7;
  t->corrupt += lf->corrupt;
  t->bytes += lf->bytes;
  t->bytes7 += lf->bytes7;
  if (lf->to >= lf->from) {
    if (lf->from < *firsttime)
      *firsttime = lf->from;
    if (lf->to > *lasttime)
      *lasttime = lf->to;
    if (lf->tz > 0)
      debug('S', "Times in %s offset by +%d minutes", kind, lf->tz);
    else if (lf->tz < 0)
      debug('S', "Times in %s offset by %d minutes", kind, lf->tz);
    debug('S', "Earliest entry in %s: %s", kind, timesprintf(nullptr, "%d/%m/%y:%H%n", lf->from, false));
    debug('S', "Latest entry in %s: %s", kind, timesprintf(nullptr, "%d/%m/%y:%H%n", lf->to, false));
    overlapcheck(lf, cachelist, loglist, kind);
  } else if (lf->redir + lf->succ + lf->fail + lf->info + lf->nostatus != 0) {
    debug('S', "No times in %s", kind);
  }
  /* Data that ended early because the stream failed has been counted as
  ** far as it went; the warning says that the rest of the file is missing,
  ** as the exit status of an uncompressor does for a pipe. */
  bool trouble = lf->damaged;
  switch (lf->type) {
  case LF_NORMAL:
    if ((FILE *)lf->file != stdin)
      fclose((FILE *)lf->file);
    if (trouble)
      warn('F', 1, "Failed to read %s %s: ignoring the rest of it", kind, printname(lf));
    trouble = false;  // a plain file has nothing to uncompress
    break;
  case LF_PIPE: {
    bool atend = feof((FILE *)lf->file) != 0;
    int status = pclose((FILE *)lf->file);
    trouble = atend && status != 0;
    break;
  }
  case LF_GZIP:
  case LF_BZIP2:
    zstream_close(lf->zstream);
    fclose((FILE *)lf->file);
    break;
  case LF_ZIPMEMBER:
    // A member read to its end is checked against its CRC here.
    if (unzCloseCurrentFile((unzFile)lf->file) == UNZ_CRCERROR)
      trouble = true;
    break;
  default:
    break;
  }
  if (trouble)
    warn('F', 1, "Problems uncompressing %s %s", kind, lf->name);
  lf->file = nullptr;
  lf->zstream = nullptr;
  lf->type = LF_NOTOPEN;
}
