// config.h: what the configuration subsystem offers the others: the
// command table and handler convention, the common warnings, the readers
// of configuration files and the command line, and the start-up steps.
#ifndef TALLIX_CONFIG_H
#define TALLIX_CONFIG_H

#include <cstdio>

#include "config/options.h"

/* A handler parses the arguments of one command into its target: a field
** of the Options record (or the first element of an array field) or a
** run-wide global. rc: 0-3 argument count (3: more than two), -1 built-in
** default (faults fatal), -2 command-line option, -3 group member. */
typedef void (*Confhandler)(void *opt, char *cmd, char *arg1, char *arg2, int rc);

/* One row of the command table cf: the keyword, its handler and the
** setting it writes, either a field of the Options record (by offset) or
** a run-wide global (when `global` is set). The end row has a null func. */
struct Confcommand {
  const char *name;
  Confhandler func;
  size_t offset;
  void *global;
};
extern const Confcommand cf[];

struct Choice {
  const char *name;
  unsigned char arg;
};

/* ---- common warnings (warnings.cpp) ---- */
void shortwarn(char *cmd, char *arg1, int rc);
void longwarn(char *cmd, char *arg1, char *arg2, int rc);
void badwarn(char *cmd, int trailer, char *arg1, char *arg2, int rc);
void unknownwarn(char *cmd, char *arg1, char *arg2);
// The whole command-line argument, for the rc -2 form of badwarn.
extern char *clargument;

/* ---- configuration files and the command line ---- */
int config(char *name, Options *op, bool literal);
void confline(Options *op, char *cmd, char *arg1, char *arg2, int rc);
int parseconfline(char *line, char **cmd, char **arg1, char **arg2);
int nextconfline(FILE *f, char **cmd, char **arg1, char **arg2);
void clargs(Options *op, int argc, char *argv[]);
// +x[sort][floor] / -x for item report number `rep`; `arg` is the whole argument.
void clgenrep(Options *op, int rep, char *arg);
// +V, -V, +Vletters (keyword DEBUG) and the same with q (WARNINGS).
void cldebug(Options *op, const char *keyword, char *arg);

/* ---- start-up steps ---- */
void defaults(Options *op);
void correct(Options *op);
void finalinit(Options *op);

#endif
