// domfile.cpp: the domains file (organisation levels and Domain Report
// names per top-level domain) and the report descriptions file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "config/langint.h"

#define MAXDOMLINE 250   // a domains file line must be shorter than this
#define DOMLINESHOWN 70  // how much of a long line the warning shows
#define MAXDESC 500      // longest report description kept

static bool isblank(char c) { return c == ' ' || c == '\t'; }

// The next line, as getnextline reads it; a line too long for the block
// is one line all the same, cut there, and the rest of it is skipped.
static int nextline(FILE *f, char *line) {
  int r = getnextline(f, line, 0);
  if (r == 0)
    skiprestofline(f);
  return r;
}

int parsedomline(char *line, char **code, char **level, char **desc) {
  char *p = line;
  while (isblank(*p))
    p++;
  if (*p == '\0')
    return DOM_EMPTY;
  *code = p;
  while (*p != '\0' && !isblank(*p))
    p++;
  if (*p == '\0')
    return DOM_INCOMPLETE;
  *p++ = '\0';
  while (isblank(*p))
    p++;
  if (*p == '\0')
    return DOM_INCOMPLETE;
  if (*p < '1' || *p > '9' || !isblank(p[1]))
    return DOM_CORRUPT;
  *level = p;
  p[1] = '\0';
  p += 2;
  while (isblank(*p))
    p++;
  *desc = p;
  char *end = p + strlen(p);
  while (end > p && isblank(end[-1]))
    end--;
  *end = '\0';
  return DOM_OK;
}

void process_domainsfile(FILE *f, Options *op) {
  char *line = block_start;
  char *repl = nullptr;
  size_t repllen = 0;
  while (nextline(f, line) != -1) {
    if (line[0] == '#')
      continue;
    size_t len = strlen(line);
    if (len >= MAXDOMLINE) {
      line[DOMLINESHOWN] = '\0';
      warn('G', 1, "Ignoring long line in domains file starting\n%s", line);
      continue;
    }
    char shown[MAXDOMLINE];  // the line as read, for the warnings
    memcpy(shown, line, len + 1);
    char *code, *level, *desc;
    int kind = parsedomline(line, &code, &level, &desc);
    // A code is a domain name, never a pattern: a regular expression would
    // become an alias rule, and a faulty one would stop the run.
    if (kind == DOM_OK && (headcasematch(code, "REGEXP:") || headcasematch(code, "REGEXPI:")))
      kind = DOM_CORRUPT;
    switch (kind) {
      case DOM_EMPTY:
        break;
      case DOM_INCOMPLETE:
        warn('G', 1, "Ignoring incomplete line in domains file\n%s", shown);
        break;
      case DOM_CORRUPT:
        warn('G', 1, "Ignoring corrupt line in domains file\n%s", shown);
        break;
      default: {
        size_t need = strlen(code) + strlen(desc) + 16;
        if (need > repllen) {
          free(repl);
          repl = (char *)xmalloc(need);
          repllen = need;
        }
        snprintf(repl, repllen, "PLAIN:.%s (%s)", code, desc);
        char domlevel[] = "DOMLEVEL", domalias[] = "DOMOUTPUTALIAS";  // confline upper-cases
        confline(op, domlevel, code, level, -1);
        confline(op, domalias, code, repl, -1);
      }
    }
  }
  free(repl);
}

void process_descfile(FILE *f, const char *name, Options *op) {
  Outchoices *od = &op->outopts;
  char *line = block_start;
  int n = 0;
  bool bad = false;
  while (nextline(f, line) != -1) {
    if (line[0] == '#')
      continue;
    if (n == REP_NUMBER) {
      warn('F', 1, "report descriptions file %s too long: ignoring it", name);
      bad = true;
      break;
    }
    if (strlen(line) > MAXDESC) {
      warn('G', 1, "Long line in report descriptions file: truncating it at 500 characters");
      line[MAXDESC] = '\0';
    }
    od->descstr[n++] = xstrdup(line);
  }
  if (!bad && n < REP_NUMBER) {
    warn('F', 1, "report descriptions file %s too short: ignoring it", name);
    bad = true;
  }
  if (bad) {
    for (int i = 0; i < n; i++) {
      free(od->descstr[i]);
      od->descstr[i] = nullptr;
    }
    od->descriptions = 0;
  }
}

void readdomdesc(Options *op) {
  Outchoices *od = &op->outopts;
  FILE *f = od->domainsfile == nullptr ? nullptr : my_fopen(od->domainsfile, "domains file");
  if (f != nullptr) {
    process_domainsfile(f, op);
    my_fclose(f, od->domainsfile, "domains file");
  }
  if (!od->descriptions)
    return;
  f = od->descfile == nullptr ? nullptr : my_fopen(od->descfile, "report descriptions file");
  if (f == nullptr) {
    od->descriptions = 0;
    return;
  }
  process_descfile(f, od->descfile, op);
  my_fclose(f, od->descfile, "report descriptions file");
}
