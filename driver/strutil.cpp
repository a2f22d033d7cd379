// strutil.cpp: byte-wise string helpers (ASCII case mapping), file-name
// building and the small number helpers shared by all subsystems.
#include <cstring>

#include "driver/driver.h"

static inline char lowc(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
static inline char upc(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

bool strcaseeq(const char *a, const char *b) {
  for (; *a != '\0' && lowc(*a) == lowc(*b); a++, b++)
    ;
  return lowc(*a) == lowc(*b);
}

bool headcasematch(const char *text, const char *prefix) {
  for (; *prefix != '\0'; text++, prefix++)
    if (lowc(*text) != lowc(*prefix))
      return false;
  return true;
}

bool substrcaseeq(const char *text, const char *prefix) {
  for (; *prefix != '\0'; text++, prefix++)
    if (lowc(*text) != *prefix)
      return false;
  return true;
}

void strtoupper(char *text) {
  for (; *text != '\0' && *text != '\n' && *text != '\r'; text++)
    *text = upc(*text);
}

void strtolowerx(char *text) {
  for (; *text != '\0' && *text != '?'; text++)
    *text = lowc(*text);
}

void tolowerse(Strpairlist *list) {
  for (; list != nullptr; list = list->next)
    strtolowerx(list->name);
}

char *strrpbrk(char *text, const char *set) {
  char *last = nullptr;
  for (; *text != '\0'; text++)
    if (strchr(set, *text) != nullptr)
      last = text;
  return last;
}

int chrn(const char *text, char c) {
  int n = 0;
  for (; *text != '\0'; text++)
    if (*text == c)
      n++;
  return n;
}

int chrdistn(const char *text, char c) {
  int n = 0;
  bool in = false;
  for (; *text != '\0'; text++) {
    if (*text == c) {
      if (!in)
        n++;
      in = true;
    } else
      in = false;
  }
  return n;
}

/* The argument as it would have to be written to be read back as one
** configuration argument; a new string only when quoting is needed. */
char *delimit(char *arg) {
  if (arg == nullptr)
    return arg;
  if (arg[0] != '"' && arg[0] != '\'' && arg[0] != '(' && strchr(arg, ' ') == nullptr &&
      strchr(arg, '#') == nullptr)
    return arg;
  char open, close;
  if (strchr(arg, '"') == nullptr)
    open = close = '"';
  else if (strchr(arg, ')') != nullptr)
    open = close = '\'';
  else {
    open = '(';
    close = ')';
  }
  size_t n = strlen(arg);
  char *s = (char *)xmalloc(n + 3);
  s[0] = open;
  memcpy(s + 1, arg, n);
  s[n + 1] = close;
  s[n + 2] = '\0';
  return s;
}

/* Full name of a file named in a configuration file: a name with a "/" is
** kept; otherwise it goes in the directory of `base`, or with no base in
** the program's directory and its `subdir`. Returns a new heap string. */
char *buildfilename(const char *base, const char *subdir, const char *name) {
  if (strchr(name, '/') != nullptr)
    return xstrdup(name);
  const char *dir = base != nullptr ? base : (commandpath != nullptr ? commandpath : "");
  const char *slash = strrchr(dir, '/');
  size_t dirlen = slash == nullptr ? 0 : (size_t)(slash - dir + 1);
  size_t sublen = (base == nullptr && subdir != nullptr && subdir[0] != '\0') ? strlen(subdir) + 1 : 0;
  size_t n = strlen(name);
  char *s = (char *)xmalloc(dirlen + sublen + n + 1);
  memcpy(s, dir, dirlen);
  if (sublen > 0) {
    memcpy(s + dirlen, subdir, sublen - 1);
    s[dirlen + sublen - 1] = '/';
  }
  memcpy(s + dirlen + sublen, name, n + 1);
  return s;
}

unsigned int log10i(unsigned long n) {
  unsigned int i = 0;
  for (; n >= 10; n /= 10)
    i++;
  return i;
}

unsigned int log10x(double x, double *mantissa) {
  unsigned int i = 0;
  for (; x >= 10.0 && i < 400; x /= 10.0)  // an infinite value stops at the bound
    i++;
  if (mantissa != nullptr)
    *mantissa = x;
  return i;
}

unsigned int findbmult(int decimals, double bytes) {
  if (bytes < 1024.0)
    return 0;
  double half = 0.5;
  for (int i = 0; i < decimals; i++)
    half /= 10.0;
  // Yotta (8) is the largest unit prefix there is a name for; larger or
  // infinite amounts are shown in it rather than looping or passing it.
  unsigned int k = 0;
  while (bytes >= 1000.0 - half && k < 8) {
    k++;
    bytes /= 1024.0;
  }
  return k;
}

int atoi255(const char *text) {
  if (text[0] == '\0')
    return -1;
  int v = 0;
  for (; *text != '\0'; text++) {
    if (*text < '0' || *text > '9')
      return -1;
    v = v * 10 + (*text - '0');
    if (v >= 256)
      return -1;
  }
  return v;
}
