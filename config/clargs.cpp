// clargs.cpp: the command-line arguments: option letters, item report forms, debug and warning letters, bare logfile names.
#include <cctype>
#include <cstring>

#include "config/config.h"

/* Per report, in report-number order: its code letter, the on/off
** keyword, and for item reports with an order the SORTBY and FLOOR
** keywords the command line sets. */
struct Clreport {
  char code;
  const char *onoff;
  const char *sortby;
  const char *floor;
};

static const Clreport clreports[REP_NUMBER] = {
    {'1', "YEARLY", nullptr, nullptr},
    {'Q', "QUARTERLY", nullptr, nullptr},
    {'m', "MONTHLY", nullptr, nullptr},
    {'W', "WEEKLY", nullptr, nullptr},
    {'D', "DAILYREP", nullptr, nullptr},
    {'H', "HOURLYREP", nullptr, nullptr},
    {'4', "QUARTERREP", nullptr, nullptr},
    {'5', "FIVEREP", nullptr, nullptr},
    {'d', "DAILYSUM", nullptr, nullptr},
    {'h', "HOURLYSUM", nullptr, nullptr},
    {'w', "WEEKHOUR", nullptr, nullptr},
    {'6', "QUARTERSUM", nullptr, nullptr},
    {'7', "FIVESUM", nullptr, nullptr},
    {'x', "GENERAL", nullptr, nullptr},
    {'r', "REQUEST", "REQSORTBY", "REQFLOOR"},
    {'E', "REDIR", "REDIRSORTBY", "REDIRFLOOR"},
    {'I', "FAILURE", "FAILSORTBY", "FAILFLOOR"},
    {'t', "FILETYPE", "TYPESORTBY", "TYPEFLOOR"},
    {'i', "DIRECTORY", "DIRSORTBY", "DIRFLOOR"},
    {'S', "HOST", "HOSTSORTBY", "HOSTFLOOR"},
    {'l', "REDIRHOST", "REDIRHOSTSORTBY", "REDIRHOSTFLOOR"},
    {'L', "FAILHOST", "FAILHOSTSORTBY", "FAILHOSTFLOOR"},
    {'o', "DOMAIN", "DOMSORTBY", "DOMFLOOR"},
    {'f', "REFERRER", "REFSORTBY", "REFFLOOR"},
    {'s', "REFSITE", "REFSITESORTBY", "REFSITEFLOOR"},
    {'k', "REDIRREF", "REDIRREFSORTBY", "REDIRREFFLOOR"},
    {'K', "FAILREF", "FAILREFSORTBY", "FAILREFFLOOR"},
    {'B', "BROWSERREP", "BROWREPSORTBY", "BROWREPFLOOR"},
    {'v', "VHOST", "VHOSTSORTBY", "VHOSTFLOOR"},
    {'R', "REDIRVHOST", "REDIRVHOSTSORTBY", "REDIRVHOSTFLOOR"},
    {'M', "FAILVHOST", "FAILVHOSTSORTBY", "FAILVHOSTFLOOR"},
    {'u', "USER", "USERSORTBY", "USERFLOOR"},
    {'j', "REDIRUSER", "REDIRUSERSORTBY", "REDIRUSERFLOOR"},
    {'J', "FAILUSER", "FAILUSERSORTBY", "FAILUSERFLOOR"},
    {'Z', "ORGANISATION", "ORGSORTBY", "ORGFLOOR"},
    {'N', "SEARCHQUERY", "SEARCHQUERYSORTBY", "SEARCHQUERYFLOOR"},
    {'n', "SEARCHWORD", "SEARCHWORDSORTBY", "SEARCHWORDFLOOR"},
    {'Y', "INTSEARCHQUERY", "INTSEARCHQUERYSORTBY", "INTSEARCHQUERYFLOOR"},
    {'y', "INTSEARCHWORD", "INTSEARCHWORDSORTBY", "INTSEARCHWORDFLOOR"},
    {'b', "BROWSERSUM", "BROWSUMSORTBY", "BROWSUMFLOOR"},
    {'p', "OSREP", "OSSORTBY", "OSFLOOR"},
    {'z', "SIZE", nullptr, nullptr},
    {'c', "STATUS", "STATUSSORTBY", "STATUSFLOOR"},
    {'P', "PROCTIME", nullptr, nullptr},
};

// Sort letters of the item report form, without regard to case.
static const Choice clsortletters[] = {
    {"ALPHABETICAL", 'a'}, {"BYTES", 'b'}, {"BYTES7", 'c'}, {"LASTDATE", 'd'},
    {"FIRSTDATE", 'e'},    {"PAGES", 'p'}, {"PAGES7", 'q'}, {"REQUESTS", 'r'},
    {"REQUESTS7", 's'},    {"RANDOM", 'x'}, {"", 0},
};

/* Execute one command as a command-line option: the keyword and its one
** argument go to the handler with the argument count -2. */
static void clcommand(Options *op, const char *keyword, const char *value) {
  // Handlers may write to both texts; the copies live as long as argv
  // does, as a handler may keep a command-line text without copying it.
  char *cmd = xstrdup(keyword);
  char *arg = xstrdup(value);
  confline(op, cmd, arg, nullptr, -2);
}

/* Clear a text setting (FROM, TO) to "not set", which no value of its
** command can express: the setting is found through its table row. */
static void clclear(Options *op, const char *keyword) {
  const Confcommand *row = cf;
  while (row->func != nullptr && strcmp(row->name, keyword) != 0)
    row++;
  if (row->func == nullptr)
    return;
  char **target = (char **)(row->global != nullptr ? row->global : (char *)op + row->offset);
  *target = nullptr;
}

static void cltoolong(char *arg) {
  warn('C', 1, "Command line argument %s too long: ignoring end of it", arg);
}

static void clnoarg(char *arg) {
  warn('C', 1, "No argument specified after %s command line option (or space wrongly left before argument)",
       arg);
}

/* +x / -x[sort][floor]: switch an item report on or off, and with + set
** its sort order and floor. A floor without a criterion letter takes it
** from the sort letter (alphabetical and random order give requests). */
void clgenrep(Options *op, int rep, char *arg) {
  const Clreport *r = &clreports[rep];
  if (arg[0] == '-') {
    if (arg[2] != '\0')
      cltoolong(arg);
    clcommand(op, r->onoff, "OFF");
    return;
  }
  clcommand(op, r->onoff, "ON");
  if (arg[2] == '\0')
    return;
  const char *floor = arg + 2;
  char sortc = 0;
  if (isalpha((unsigned char)arg[2])) {
    char c = (char)tolower((unsigned char)arg[2]);
    const Choice *ch = clsortletters;
    while (ch->name[0] != '\0' && ch->arg != c)
      ch++;
    if (ch->name[0] == '\0') {
      warn('C', 1, "Unknown sort method in command line option %s", arg);
      return;
    }
    if (r->sortby != nullptr)
      clcommand(op, r->sortby, ch->name);
    sortc = c;
    floor = arg + 3;
  }
  if (floor[0] == '\0' || r->floor == nullptr)
    return;
  size_t n = strlen(floor);
  if (strchr("bcdepqrs", tolower((unsigned char)floor[n - 1])) != nullptr) {
    clcommand(op, r->floor, floor);
    return;
  }
  if (sortc == 0) {
    warn('C', 1, "No sort method or floor given in command line option %s", arg);
    return;
  }
  char buf[MAXCONFLINE + 2];
  snprintf(buf, sizeof(buf), "%s%c", floor, (sortc == 'a' || sortc == 'x') ? 'r' : sortc);
  clcommand(op, r->floor, buf);
}

/* +V / -V / +Vletters (and q for warnings): empty the set, fill it, or
** give the letters as the value of the command. */
void cldebug(Options *op, const char *keyword, char *arg) {
  if (arg[0] == '-') {
    if (arg[2] != '\0')
      cltoolong(arg);
    clcommand(op, keyword, "FALSE");
  } else if (arg[2] == '\0')
    clcommand(op, keyword, "TRUE");
  else
    clcommand(op, keyword, arg + 2);
}

static int clreport(char code) {
  for (int i = 0; i < REP_NUMBER; i++)
    if (clreports[i].code == code)
      return i;
  return -1;
}

// One option: `arg` starts with + or - and is at least two bytes long.
static void cloption(Options *op, char *arg) {
  bool on = (arg[0] == '+');
  char *rest = arg + 2;
  int rep = clreport(arg[1]);
  if (rep >= 0) {
    if (arg[1] == 's' && strcmp(rest, "ettings") == 0)
      vblesonly = true;
    else if (clreports[rep].sortby != nullptr)
      clgenrep(op, rep, arg);
    else {
      if (*rest != '\0')
        cltoolong(arg);
      clcommand(op, clreports[rep].onoff, on ? "ON" : "OFF");
    }
    return;
  }
  switch (arg[1]) {
  case 'A':
    if (*rest != '\0')
      cltoolong(arg);
    clcommand(op, "ALL", on ? "ON" : "OFF");
    break;
  case 'C': {
    if (*rest == '\0') {
      clnoarg(arg);
      break;
    }
    char line[MAXCONFLINE + 1];
    snprintf(line, sizeof(line), "%s", rest);
    /* A newline or carriage return ends a line, as it does in a file, and
    ** what follows is the next line: no argument (a name, a replacement,
    ** a prefix) takes one in, which would break the lines of a cache
    ** file that holds the names made with it. */
    for (char *next = line; next != nullptr;) {
      char *l = next;
      next = strpbrk(l, "\n\r");
      if (next != nullptr)
        *next++ = '\0';
      char *cmd, *arg1, *arg2;
      int rc = parseconfline(l, &cmd, &arg1, &arg2);
      if (rc >= 0)
        confline(op, cmd, arg1, arg2, rc);
    }
    break;
  }
  case 'F':
  case 'T': {
    const char *keyword = (arg[1] == 'F') ? "FROM" : "TO";
    if (on) {
      if (*rest == '\0')
        clnoarg(arg);
      else
        clcommand(op, keyword, rest);
    } else {
      if (*rest != '\0')
        cltoolong(arg);
      clclear(op, keyword);
    }
    break;
  }
  case 'O':
  case 'U':
  case 'g':
    if (*rest == '\0')
      clnoarg(arg);
    else if (arg[1] == 'O')
      clcommand(op, "OUTFILE", rest);
    else if (arg[1] == 'U')
      clcommand(op, "CACHEFILE", rest);
    else
      config(rest, op, true);
    break;
  case 'G':  // decided before any file is read
    break;
  case 'V':
    cldebug(op, "DEBUG", arg);
    break;
  case 'q':
    cldebug(op, "WARNINGS", arg);
    break;
  case 'X':
    if (*rest != '\0')
      cltoolong(arg);
    clcommand(op, "GOTOS", on ? "ON" : "OFF");
    break;
  case 'a':
    if (*rest != '\0')
      cltoolong(arg);
    clcommand(op, "OUTPUT", on ? "PLAIN" : "XHTML");
    break;
  case '-':
    if (strcmp(rest, "settings") == 0) {
      vblesonly = true;
      break;
    }
    [[fallthrough]];
  default:
    warn('C', 1, "Ignoring unknown command line argument %s", arg);
    break;
  }
}

/* Process the command line from the second word on, in order. Every fault
** is a class C warning naming the whole argument. */
void clargs(Options *op, int argc, char *argv[]) {
  for (int i = 1; i < argc; i++) {
    char *arg = argv[i];
    clargument = arg;
    size_t n = strlen(arg);
    if (n > MAXCONFLINE) {
      char start[71];
      memcpy(start, arg, 70);
      start[70] = '\0';
      warn('C', 1, "Ignoring long command line argument starting\n%s", start);
    } else if (n == 0) {
      // nothing
    } else if (arg[0] != '+' && arg[0] != '-') {
      clcommand(op, "LOGFILE", arg);
    } else if (n == 1) {
      clcommand(op, "LOGFILE", "stdin");
    } else
      cloption(op, arg);
  }
  clargument = nullptr;
}
