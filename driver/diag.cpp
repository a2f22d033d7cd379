// diag.cpp: fatal errors, warnings, debug lines and the wrapping writer;
// all diagnostics go to errfile, filtered by class letter.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "driver/driver.h"

FILE *errfile = stderr;
int errwidth = 78;
char *warn_args = nullptr;
char *debug_args = nullptr;
bool cgi = false;
bool anywarns = false;
bool errmess = false;
int ppcol = 0;

thread_local void (*diagwait)(void) = nullptr;

static bool versiondone = false;
static bool spacedone = false;

// The version banner after the command name, written once per run.
#define BANNER ": tallix Velloc Edition version " VERSIONSTR "\n"
#define HELPTRAILER1 "  (For help on all errors and warnings,"
#define HELPTRAILER2 " see docs/errors.html)\n"

void diag_reset(void) {
  versiondone = false;
  spacedone = false;
  errmess = false;
  anywarns = false;
  ppcol = 0;
}

static bool letter_on(const char *set, char letter) {
  return set != nullptr && letter != '\0' && strchr(set, letter) != nullptr;
}

bool debugging(char letter) { return letter_on(debug_args, letter); }

void print_progversion(FILE *outf) {
  if (versiondone)
    return;
  if (cgi)
    fprintf(outf, "[%s] ", starttimestr);
  fprintf(outf, "%s%s", commandname, BANNER);
  versiondone = true;
}

/* The wrapping rules over one formatted text, each character handed to
** `put`: lines break before a segment that would pass `width` (-1, or any
** width below 0 that ERRLINELENGTH beyond the signed range leaves behind:
** never). Segments are cut at spaces and newlines; a newline in the text
** continues on an indented line. Column and space state carry over between
** calls so a prefix and its message wrap as one. */
template <typename Put>
static void wraptext(Put put, int width, const char *buf) {
  const char *start = buf;
  for (;;) {
    const char *c = start + (start[0] == ' ' ? 1 : 0);  // a segment may begin with its space
    while (*c != '\0' && *c != ' ' && *c != '\n')
      c++;
    const char *seg = start;
    int len = (int)(c - seg);
    if (width > 0 && ppcol + len > width && (seg[0] == ' ' || spacedone)) {
      put('\n');
      put(' ');
      put(' ');
      if (seg[0] == ' ') {
        seg++;
        len--;
      }
      spacedone = false;
      ppcol = 1;
    }
    for (int i = 0; i < len; i++) {
      put(seg[i]);
      spacedone = (seg[i] == ' ');
      ppcol++;
    }
    if (*c == '\0')
      break;
    if (*c == '\n') {
      put('\n');
      put(' ');
      put(' ');
      spacedone = false;
      ppcol = 2;
      start = c + 1;
    } else
      start = c;  // the next segment starts with this space
  }
}

// Width 0 ends the message line; any other width wraps the message.
void prettyprintf(FILE *outf, int width, const char *format, va_list ap) {
  char buf[ERRBUFSIZE];
  if (width == 0) {
    putc('\n', outf);
    ppcol = 0;
    spacedone = false;
    return;
  }
  vsnprintf(buf, sizeof(buf), format, ap);  // longer text is cut, never overrun
  if (buf[0] == '\0')
    return;
  wraptext([outf](char ch) { putc(ch, outf); }, width, buf);
}

void mprintf(FILE *outf, int width, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  prettyprintf(outf, width, format, ap);
  va_end(ap);
}

static void trailer(void) {
  fputs(HELPTRAILER1, errfile);
  fputs(HELPTRAILER2, errfile);
  errmess = true;
}

void warn(char letter, int trail, const char *format, ...) {
  if (diagwait != nullptr)
    diagwait();
  if (!letter_on(warn_args, letter))
    return;
  if (errwidth == 0)
    errwidth = -1;
  print_progversion(errfile);
  if (cgi)
    mprintf(errfile, errwidth, "[%s] ", starttimestr);
  if (trail == -1)
    mprintf(errfile, errwidth, "%s: ...cont..: ", commandname);
  else
    mprintf(errfile, errwidth, "%s: Warning %c: ", commandname, letter);
  va_list ap;
  va_start(ap, format);
  prettyprintf(errfile, errwidth, format, ap);
  va_end(ap);
  mprintf(errfile, 0, "");
  if (!errmess && trail != 0)
    trailer();
  anywarns = true;
}

void error(const char *format, ...) {
  if (diagwait != nullptr)
    diagwait();
  if (errwidth == 0)
    errwidth = -1;
  print_progversion(errfile);
  if (cgi)
    mprintf(errfile, errwidth, "[%s] ", starttimestr);
  mprintf(errfile, errwidth, "%s: Fatal error: ", commandname);
  va_list ap;
  va_start(ap, format);
  prettyprintf(errfile, errwidth, format, ap);
  va_end(ap);
  mprintf(errfile, errwidth, ": exiting");
  mprintf(errfile, 0, "");
  if (!errmess)
    trailer();
  if (errfile != stderr) {
    fflush(errfile);
    if (cgi)
      mprintf(stderr, 78, "[%s] ", starttimestr);
    mprintf(stderr, 78, "%s: Fatal error: ", commandname);
    va_start(ap, format);
    prettyprintf(stderr, 78, format, ap);
    va_end(ap);
    mprintf(stderr, 78, ": exiting");
    mprintf(stderr, 0, "");
  }
  anywarns = true;
  my_exit(1);
}

void debug(char letter, const char *format, ...) {
  if (diagwait != nullptr)
    diagwait();
  if (!letter_on(debug_args, letter))
    return;
  print_progversion(errfile);
  if (cgi)
    fprintf(errfile, "[%s] %s: Debug ", starttimestr, commandname);
  fprintf(errfile, "%c: ", letter);
  va_list ap;
  va_start(ap, format);
  vfprintf(errfile, format, ap);
  va_end(ap);
  putc('\n', errfile);
  if (letter != 'D')
    anywarns = true;
}

/* ERRFILE: send the diagnostics from now on to a file, or back to standard
** error. The messages about the change still go to the old stream. */
void configerrfile(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  FILE **target = opt != nullptr ? (FILE **)opt : &errfile;
  if (rc == 0 || arg1 == nullptr) {
    shortwarn(cmd, arg1, rc);
    return;
  }
  if (rc >= 2)
    longwarn(cmd, arg1, arg2, rc);
  if (strcaseeq(arg1, "stderr")) {
    if (*target == stderr)
      return;
    debug('F', "Opening stderr as new ERRFILE");
    warn('E', 1, "Redirecting future diagnostic messages to stderr");
    fclose(*target);
    *target = stderr;
    return;
  }
  // A name from the command line is used as given; from a file it is
  // found as configuration files are.
  char *name = rc == -2 ? xstrdup(arg1) : buildfilename(nullptr, "", arg1);
  FILE *f = fopen(name, "w");
  if (f == nullptr) {
    warn('F', 1, "Failed to open ERRFILE %s: ignoring it", name);
    free(name);
    return;
  }
  debug('F', "Opening %s as new ERRFILE", name);
  warn('E', 1, "Redirecting future diagnostic messages to %s", name);
  if (*target != stderr)
    fclose(*target);
  *target = f;
  setvbuf(f, nullptr, _IOLBF, 1024);
  free(name);
}

/* ---- the same lines for the signal handler ----
** The handler of the terminating signals may have interrupted stdio, so it
** cannot call warn or debug; sigdiagline builds the line that they would
** write, banner and trailer included, in a buffer with memory work only. */
struct Sigline {
  char *p;
  size_t n, len;
  void put(char ch) {
    if (len < n)
      p[len++] = ch;
  }
  void puts(const char *s) {
    for (; s != nullptr && *s != '\0'; s++)
      put(*s);
  }
  void stamp() {  // the start time of a CGI run's messages
    puts("[");
    puts(starttimestr);
    puts("] ");
  }
};

size_t sigdiagline(char *buf, size_t n, bool warning, char letter, const char *text) {
  if (!letter_on(warning ? warn_args : debug_args, letter))
    return 0;
  Sigline b{buf, n, 0};
  const char *name = commandname != nullptr ? commandname : "tallix";
  if (warning && errwidth == 0)
    errwidth = -1;
  if (!versiondone) {
    if (cgi)
      b.stamp();
    b.puts(name);
    b.puts(BANNER);
    versiondone = true;
  }
  char let[2] = {letter, '\0'};
  if (!warning) {
    if (cgi) {
      b.stamp();
      b.puts(name);
      b.puts(": Debug ");
    }
    b.puts(let);
    b.puts(": ");
    b.puts(text);
    b.put('\n');
    if (letter != 'D')
      anywarns = true;
    return b.len;
  }
  // As warn: the prefix and the message (cut as the wrapping writer cuts
  // it) each through the wrapping rules, then the end of the line.
  char part[ERRBUFSIZE];
  Sigline q{part, sizeof(part) - 1, 0};
  auto wrap = [&](bool stamp, const char *a, const char *b1, const char *c, const char *d) {
    q.len = 0;
    if (stamp)
      q.stamp();
    q.puts(a);
    q.puts(b1);
    q.puts(c);
    q.puts(d);
    part[q.len] = '\0';
    if (part[0] != '\0')  // an empty text writes nothing, as in prettyprintf
      wraptext([&b](char ch) { b.put(ch); }, errwidth, part);
  };
  if (cgi)
    wrap(true, nullptr, nullptr, nullptr, nullptr);
  wrap(false, name, ": Warning ", let, ": ");
  wrap(false, text, nullptr, nullptr, nullptr);
  b.put('\n');
  ppcol = 0;
  spacedone = false;
  if (!errmess) {
    b.puts(HELPTRAILER1);
    b.puts(HELPTRAILER2);
    errmess = true;
  }
  anywarns = true;
  return b.len;
}
