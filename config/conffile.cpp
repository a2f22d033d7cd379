// conffile.cpp: the configuration command language: line syntax, reading files (nesting, limits), executing one command.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"

static int conffiles = 0;  // configuration files read in this run

// The last LOGFORMAT of a file being read: the list it left in force, and
// whether a nested file dropped that list before any logfile took it.
struct Lfdeclared {
  Logformat *list = nullptr;
  bool lost = false;
};
static Lfdeclared *lfdeclared = nullptr;  // of the innermost file

static char *skipws(char *s) {
  while (*s == ' ' || *s == '\t')
    s++;
  return s;
}

/* Split off one argument at `s`. A quoted argument ("...", '...', (...))
** runs to its closing character, which is removed, and may hold spaces
** and "#"; unterminated, it runs to the end of the line. Any other
** argument runs to a space, tab, "#" or the end; a "#" starts a comment.
** Sets *ended when nothing can follow; returns where scanning goes on. */
static char *confarg(char *s, char **arg, bool *ended) {
  *ended = false;
  if (*s == '"' || *s == '\'' || *s == '(') {
    char close = (*s == '(') ? ')' : *s;
    *arg = ++s;
    while (*s != '\0' && *s != close)
      s++;
    if (*s == '\0') {
      *ended = true;
      return s;
    }
    *s = '\0';
    return s + 1;  // a letter right after the quote starts the next argument
  }
  *arg = s;
  while (*s != '\0' && *s != ' ' && *s != '\t' && *s != '#')
    s++;
  if (*s == '\0' || *s == '#') {
    *s = '\0';
    *ended = true;
    return s;
  }
  *s = '\0';
  return s + 1;
}

/* Split one line in place into a keyword and up to two arguments.
** Returns -1 for a line with no command, else the argument count 0, 1, 2,
** or 3 for more than two (only the first two are kept). */
int parseconfline(char *line, char **cmd, char **arg1, char **arg2) {
  bool ended;
  *cmd = *arg1 = *arg2 = nullptr;
  char *s = skipws(line);
  if (*s == '\0' || *s == '#')
    return -1;
  *cmd = s;
  while (*s != '\0' && *s != ' ' && *s != '\t' && *s != '#')
    s++;
  if (*s == '\0' || *s == '#') {
    *s = '\0';
    return 0;
  }
  *s = '\0';
  s = skipws(s + 1);
  if (*s == '\0' || *s == '#')
    return 0;
  s = confarg(s, arg1, &ended);
  if (ended)
    return 1;
  s = skipws(s);
  if (*s == '\0' || *s == '#')
    return 1;
  s = confarg(s, arg2, &ended);
  if (ended)
    return 2;
  s = skipws(s);
  if (*s == '\0' || *s == '#')
    return 2;
  return 3;
}

/* The physical line that filled the block goes on: skip the rest of it
** and, while the skipped line ends in a backslash, the lines joined to it,
** as they all belong to the one over-long command. False when the file
** ends inside the join. */
static bool skipjoined(FILE *f) {
  for (;;) {
    int c, last = 0;
    while ((c = getc(f)) != EOF && c != '\n' && c != '\r')
      last = c;
    if (last != '\\')
      return true;
    do  // blank lines between joined lines are passed over, as the reader does
      c = getc(f);
    while (c == '\n' || c == '\r');
    if (c == EOF)
      return false;
    ungetc(c, f);
  }
}

/* Read the next command of a configuration file into the shared block.
** A line ending in a backslash is joined with the next non-blank line
** over the backslash; a joined line of MAXCONFLINE bytes or more is
** reported by its first 70 bytes and skipped. Returns the argument count,
** or -1 at end of file (also when the file ends inside a joined line). */
int nextconfline(FILE *f, char **cmd, char **arg1, char **arg2) {
  for (;;) {
    int r = getnextline(f, block_start, 0);
    if (r == -1)
      return -1;
    size_t len = strlen(block_start);
    while (r == 1 && len > 0 && block_start[len - 1] == '\\') {
      r = getnextline(f, block_start + len - 1, len - 1);
      if (r == -1)
        return -1;
      len = len - 1 + strlen(block_start + len - 1);
    }
    if (r == 0 && !skipjoined(f))  // none of the line's tail is a command
      return -1;
    if (len >= MAXCONFLINE) {
      block_start[70] = '\0';
      warn('C', 1, "Ignoring long configuration line starting\n%s", block_start);
      continue;
    }
    int rc = parseconfline(block_start, cmd, arg1, arg2);
    if (rc >= 0)
      return rc;
  }
}

static void appendconffile(Options *op, char *name) {
  Strlist *node = (Strlist *)xmalloc(sizeof(Strlist));
  node->name = name;
  node->next = nullptr;
  Strlist **tail = &op->conffilelist;
  while (*tail != nullptr)
    tail = &(*tail)->next;
  *tail = node;
}

/* Read one configuration file and execute its commands in order. The name
** is taken as given when `literal` (command line) or for standard input,
** else it is looked for beside the program. Returns 0, or -1 when the
** file cannot be opened (after the warning). More than MAXCONFFILES files
** in one run is fatal. */
int config(char *name, Options *op, bool literal) {
  char *given = xstrdup(name);  // the caller's text may live in the block
  char *fname;
  if (literal || strcaseeq(given, "-") || strcaseeq(given, "stdin"))
    fname = xstrdup(given);
  else
    fname = buildfilename(nullptr, "", given);
  FILE *f = my_fopen(fname, "configuration file");
  if (f == nullptr) {
    free(given);
    free(fname);
    return -1;
  }
  if (conffiles >= MAXCONFFILES)
    error("Attempted to read more than %d configuration files", MAXCONFFILES);
  conffiles++;
  appendconffile(op, fname);

  // Every file, nested or not, leaves DEFAULT behind: a LOGFORMAT never
  // reaches the next file, nor the rest of the file that named this one.
  Lfdeclared declared;
  Lfdeclared *outerdeclared = lfdeclared;
  lfdeclared = &declared;

  char *cmd, *arg1, *arg2;
  int rc;
  while ((rc = nextconfline(f, &cmd, &arg1, &arg2)) != -1)
    confline(op, cmd, arg1, arg2, rc);
  my_fclose(f, fname, "configuration file");

  lfdeclared = outerdeclared;
  if (declared.lost || (declared.list != nullptr && !declared.list->used))
    warn('D', 1, "LOGFORMAT in configuration file %s with no subsequent LOGFILE", given);
  // Going back to DEFAULT marks the list in force used; an outer file's
  // list that no logfile took is lost now, and remembered as such.
  if (outerdeclared != nullptr && outerdeclared->list != nullptr && !outerdeclared->list->used)
    outerdeclared->lost = true;
  resetlogformat();
  free(given);
  return 0;
}

/* Execute one command: keywords are case-insensitive; SUBDOMAIN with a
** description also adds a Domain report output alias; CONFIGFILE reads
** the named file at this point. Unknown keywords are warned about. */
void confline(Options *op, char *cmd, char *arg1, char *arg2, int rc) {
  strtoupper(cmd);
  if ((strcmp(cmd, "SUBDOMAIN") == 0 || strcmp(cmd, "SUBDOM") == 0) && rc >= 2) {
    if (strchr(arg1, '*') != nullptr)
      warn('C', 1, "Can't have * in first of two arguments to SUBDOMAIN: ignoring second argument");
    else {
      char alias[] = "DOMOUTPUTALIAS";
      size_t n = strlen(arg1) + strlen(arg2) + sizeof("PLAIN: ()");
      char *repl = (char *)xmalloc(n);
      snprintf(repl, n, "PLAIN:%s (%s)", arg1, arg2);
      confline(op, alias, arg1, repl, 2);
      free(repl);
    }
    rc--;
    arg2 = nullptr;
  }
  const Confcommand *row = cf;
  while (row->func != nullptr && strcmp(row->name, cmd) != 0)
    row++;
  if (row->func == nullptr) {
    unknownwarn(cmd, arg1, arg2);
    return;
  }
  void *target = row->global != nullptr ? row->global : (void *)((char *)op + row->offset);
  row->func(target, cmd, arg1, arg2, rc);
  if (lfdeclared != nullptr && (strcmp(cmd, "LOGFORMAT") == 0 || strcmp(cmd, "APACHELOGFORMAT") == 0))
    *lfdeclared = Lfdeclared{logformat, false};
  if (strcmp(cmd, "CONFIGFILE") == 0 && rc != 0 && arg1 != nullptr && arg1[0] != '\0') {
    // The nested reading overwrites the block that holds the name; the
    // outer file's next line is read afresh, so no other position is kept.
    char *name = xstrdup(arg1);
    config(name, op, false);
    free(name);
  }
}
