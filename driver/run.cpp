// run.cpp: start-up (globals, defaults, settings, correct, finalinit), the
// exit path and the signal handler.
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "driver/driver.h"

char *commandname = nullptr;
char *commandpath = nullptr;
time_t starttime;
char starttimestr[25];
unsigned long starttimec, starttimeuxc;
char *workspace = nullptr;
bool vblesonly = false;
unsigned long progressfreq = 0;

void globals(char *comname) {
  starttime = time(nullptr);
  strncpy(starttimestr, ctime(&starttime), 24);
  starttimestr[24] = '\0';
  errfile = stderr;
  commandname = xstrdup((comname == nullptr || comname[0] == '\0') ? "tallix" : comname);
  commandpath = commandname;
  warn_args = xstrdup("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  debug_args = xstrdup("");
  workspace = (char *)xmalloc(BLOCKSIZE);
}

void initialise(int argc, char *argv[], Options *op) {
  (void)argc;
  globals(argv[0]);
  defaults(op);
  correct(op);
  finalinit(op);
}

void my_exit(int status) {
  if (errfile != nullptr && errfile != stderr)
    fclose(errfile);
  exit(status);
}

void sighandler(int sig) { (void)sig; }
