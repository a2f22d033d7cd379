// warnings.cpp: the common class C warnings every command handler uses,
// with their fatal forms for built-in defaults and their command-line form.
#include "config/config.h"

// Handlers pass on the rc they were given, and it picks the message: -1 marks a built-in default,
// -2, which only badwarn tests, a command-line argument. Each function reports and returns to its
// handler, except where a default goes to error, which ends the run. A null argument shortens the
// message.
char *clargument = nullptr;

void shortwarn(char *cmd, char *arg1, int rc) {
  if (rc == -1)
    error("Default given for %s in tallixhead too short", cmd);
  if (arg1 != nullptr)
    warn('C', 1, "%s:\n%s %s", "Not enough arguments for configuration command: ignoring it", cmd,
         delimit(arg1));
  else
    warn('C', 1, "%s:\n%s", "Not enough arguments for configuration command: ignoring it", cmd);
}

void longwarn(char *cmd, char *arg1, char *arg2, int rc) {
  // Unlike shortwarn and badwarn, this -1 case returns, so the run goes on.
  if (rc == -1) {
    warn('C', 1, "Default given for %s in tallixhead too long: ignoring end of it", cmd);
    return;
  }
  if (arg1 == nullptr)
    warn('C', 1, "%s:\n%s",
         "Too many arguments for configuration command: ignoring end of line starting", cmd);
  else if (arg2 != nullptr)
    warn('C', 1, "%s:\n%s %s %s",
         "Too many arguments for configuration command: ignoring end of line starting", cmd,
         delimit(arg1), delimit(arg2));
  else
    warn('C', 1, "%s:\n%s %s",
         "Too many arguments for configuration command: ignoring end of line starting", cmd,
         delimit(arg1));
}

// trailer goes straight to warn, where 0 holds back the help lines and -1 gives a continuation
// prefix.
void badwarn(char *cmd, int trailer, char *arg1, char *arg2, int rc) {
  if (rc == -1)
    error("Incorrect default given for %s in tallixhead", cmd);
  if (rc == -2) {
    // Without clargument, arg1 and then cmd stands in.
    warn('C', trailer, "Bad argument in command line argument %s: ignoring it",
         clargument != nullptr ? clargument : (arg1 != nullptr ? arg1 : cmd));
    return;
  }
  // With rc 1, a non-null arg2 is left out of the message; it takes rc 2 or more to show it.
  if (arg1 == nullptr)
    warn('C', trailer, "%s:\n%s", "Bad argument in configuration command: ignoring it", cmd);
  else if (arg2 != nullptr && rc >= 2)
    warn('C', trailer, "%s:\n%s %s %s", "Bad argument in configuration command: ignoring it", cmd,
         delimit(arg1), delimit(arg2));
  else
    warn('C', trailer, "%s:\n%s %s", "Bad argument in configuration command: ignoring it", cmd,
         delimit(arg1));
}

// There is no rc here, so arg2 is shown whenever both arguments are non-null.
void unknownwarn(char *cmd, char *arg1, char *arg2) {
  if (arg1 == nullptr)
    warn('C', 1, "%s:\n%s", "Unknown configuration command: ignoring it", cmd);
  else if (arg2 == nullptr)
    warn('C', 1, "%s:\n%s %s", "Unknown configuration command: ignoring it", cmd, delimit(arg1));
  else
    warn('C', 1, "%s:\n%s %s %s", "Unknown configuration command: ignoring it", cmd,
         delimit(arg1), delimit(arg2));
}
