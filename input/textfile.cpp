// textfile.cpp: opening, reading and closing the small text files (configuration, language, domains, descriptions, DNS).
#include "input/input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

char *block_start = nullptr;
bool stdin_used = false;

static bool isstdinname(const char *name) {
  return strcaseeq(name, "-") || strcaseeq(name, "stdin");
}

/* fopen for reading that fails on a directory too: the system opens one,
** but it reads as an empty file, and a configuration or DNS file named
** by mistake would be passed over in silence. */
static FILE *fopenfile(const char *name, const char *mode) {
  FILE *f = fopen(name, mode);
  struct stat st;
  if (f != nullptr && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

/* Open a small text input for reading. "-" and "stdin" (any case) take
** standard input, once per run. On failure: a class F warning, null. */
FILE *my_fopen(const char *name, const char *desc) {
  if (isstdinname(name)) {
    if (stdin_used) {
      warn('F', 1, "stdin already used; cannot use it as %s", desc);
      return nullptr;
    }
    stdin_used = true;
    debug('F', "Opening stdin as %s", desc);
    return stdin;
  }
  FILE *f = fopenfile(name, "r");
  if (f == nullptr) {
    warn('F', 1, "Failed to open %s %s: ignoring it", desc, name);
    return nullptr;
  }
  debug('F', "Opening %s as %s", name, desc);
  return f;
}

/* Close a stream from my_fopen. Standard input is left open so that its
** descriptor is never handed to a later file. */
int my_fclose(FILE *f, const char *name, const char *desc) {
  bool isstdin = (f == stdin);
  debug('F', "Closing %s %s", desc, isstdin ? "stdin" : name);
  if (isstdin)
    return 0;
  return fclose(f);
}

/* Read the next non-blank line of a small text file into `at`, where the
** caller already holds `used` bytes of the block before it. Blank lines
** and line ends (newline, carriage return) are skipped and the line end
** consumed; the line is ended by NUL. Returns -1 at end of file, 0 when
** the line filled the block before its end (the rest stays unread), 1
** otherwise. */
int getnextline(FILE *f, char *at, size_t used) {
  int c = getc(f);
  while (c == '\n' || c == '\r')
    c = getc(f);
  if (c == EOF)
    return -1;
  char *end = (used < BLOCKSIZE - 1) ? at + (BLOCKSIZE - 1 - used) : at;
  char *p = at;
  for (;;) {
    if (c == EOF || c == '\n' || c == '\r') {
      *p = '\0';
      return 1;
    }
    if (p >= end) {
      ungetc(c, f);
      *p = '\0';
      return 0;
    }
    *p++ = (char)c;
    c = getc(f);
  }
}

void skiprestofline(FILE *f) {
  int c;
  while ((c = getc(f)) != EOF && c != '\n' && c != '\r')
    ;
}
