// alias.cpp: alias rules and their handler, the cleaning of each item kind's names, the rewriting of names by the first matching rule, and the preparation of file and referrer names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdlib>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "analysis/hashint.h"
#include "config/config.h"

#define MAXNAME (BLOCKSIZE - 2)  // longest name an alias may produce

// The replacement is built here before it goes back over the name.
static char aliasbuf[BLOCKSIZE];

static inline char lowc(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
static inline bool isdig(char c) { return c >= '0' && c <= '9'; }
static inline bool isalnumc(char c) {
  return isdig(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
static inline bool isspacec(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
static inline int hexval(char c) {
  if (isdig(c))
    return c - '0';
  c = lowc(c);
  return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}
static void lowerall(char *s) {
  for (; *s != '\0'; s++)
    *s = lowc(*s);
}

/* ---- configuring rules ---- */

int aliastocount(const char *replacement) {
  if (headcasematch(replacement, "PLAIN:"))
    return 0;
  int n = strchr(replacement, '*') != nullptr ? 1 : 0;
  for (const char *c = replacement; *c != '\0'; c++) {
    if (*c == '$' && c[1] == '$')
      c++;
    else if (*c == '$' && c[1] >= '1' && c[1] <= '9' && c[1] - '0' > n)
      n = c[1] - '0';
  }
  return n;
}

static Aliaspiece *newpiece(const char *text, size_t len, int index) {
  Aliaspiece *p = (Aliaspiece *)xmalloc(sizeof(Aliaspiece));
  p->text = (char *)xmalloc(len + 1);
  memcpy(p->text, text, len);
  p->text[len] = '\0';
  p->index = (signed char)index;
  p->next = nullptr;
  return p;
}

/*
** PLAIN:text   the text literally
** a*b$2c$$     cut at each * (first capture) and $1-$9; $$ is a dollar
*/
Aliaspiece *configaliasto(const char *replacement, bool isregex) {
  if (headcasematch(replacement, "PLAIN:"))
    return newpiece(replacement + 6, strlen(replacement + 6), -1);
  Aliaspiece *head = nullptr, **tail = &head;
  char *text = (char *)xmalloc(strlen(replacement) + 1);
  size_t len = 0;
  for (const char *c = replacement;; c++) {
    int cap = 0;
    if (*c == '*')
      cap = 1;
    else if (*c == '$' && c[1] >= '1' && c[1] <= '9') {
      cap = c[1] - '0';
      c++;
    } else if (*c == '$' && c[1] == '$') {
      text[len++] = '$';
      c++;
      continue;
    } else if (*c != '\0') {
      text[len++] = *c;
      continue;
    }
    // capture n is the n-th star's pair for wildcards, pair n for expressions
    int index = cap == 0 ? -1 : 2 * (isregex ? cap : cap - 1);
    *tail = newpiece(text, len, index);
    tail = &(*tail)->next;
    len = 0;
    if (*c == '\0')
      break;
  }
  free(text);
  return head;
}


/*
** XXXALIAS none                  empties the list
** XXXALIAS pattern replacement   a wildcard or REGEXP:/REGEXPI: rule
*/
void configalias(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  Alias **list = (Alias **)opt;
  int n = rc >= 0 ? rc : arg1 == nullptr ? 0 : arg2 == nullptr ? 1 : 2;
  if (n == 1 && strcaseeq(arg1, "none")) {
    *list = nullptr;
    return;
  }
  if (n < 2) {
    shortwarn(cmd, arg1, rc);
    return;
  }
  if (n > 2)
    longwarn(cmd, arg1, arg2, rc);
  bool isregex = false, caseless = false;
  if (headcasematch(arg1, "REGEXPI:"))
    isregex = caseless = true;
  else if (headcasematch(arg1, "REGEXP:"))
    isregex = true;
  pcre2_code *re = nullptr;
  int caps;
  char sub;
  if (isregex) {
    char msg[160];
    re = compileregex(arg1 + (caseless ? 8 : 7), caseless, msg, sizeof(msg));
    if (re == nullptr) {
      badwarn(cmd, 0, arg1, arg2, rc);
      warn('C', -1, "  (%s in regular expression)", msg);
      return;
    }
    uint32_t cc = 0;
    pcre2_pattern_info(re, PCRE2_INFO_CAPTURECOUNT, &cc);
    caps = (int)cc;
    sub = '(';
  } else {
    caps = chrdistn(arg1, '*');
    sub = '*';
  }
  const char *why = nullptr;
  if (caps >= 2 && strchr(arg2, '*') != nullptr && !headcasematch(arg2, "PLAIN:"))
    why = "  (Can't have * on RHS with two %c's on LHS: use $1, $2 etc.)";
  else if (aliastocount(arg2) > caps)
    why = "  (More substitutions on RHS than %c's on LHS)";
  if (why != nullptr) {
    if (re != nullptr)
      pcre2_code_free(re);
    badwarn(cmd, 0, arg1, arg2, rc);
    warn('C', -1, why, sub);
    return;
  }
  Alias *a = (Alias *)xmalloc(sizeof(Alias));
  a->pattern = xstrdup(arg1);
  a->regex = re;
  a->to = configaliasto(arg2, isregex);
  a->isregex = isregex;
  a->next = *list;
  *list = a;
}

void reversealias(Alias **list) {
  Alias *prev = nullptr, *a = *list;
  while (a != nullptr) {
    Alias *n = a->next;
    a->next = prev;
    prev = a;
    a = n;
  }
  *list = prev;
}

void toloweralias(Alias *list, bool replacements) {
  for (; list != nullptr; list = list->next) {
    if (list->isregex) {
      if (!headcasematch(list->pattern, "REGEXPI:")) {
        pcre2_code *re = compileregex(list->pattern + 7, true, nullptr, 0);
        if (re != nullptr) {
          pcre2_code_free(list->regex);
          list->regex = re;
        }
      }
    } else
      lowerall(list->pattern);
    if (replacements)
      for (Aliaspiece *p = list->to; p != nullptr; p = p->next)
        lowerall(p->text);
  }
}

/* ---- applying rules ---- */

bool wildalias(char *name, const Aliaspiece *pieces, const int *offsets) {
  size_t len = 0;
  for (const Aliaspiece *p = pieces; p != nullptr; p = p->next) {
    size_t tl = strlen(p->text);
    if (len + tl > MAXNAME)
      return false;
    memcpy(aliasbuf + len, p->text, tl);
    len += tl;
    if (p->index >= 0 && offsets[p->index] >= 0) {
      size_t cl = (size_t)(offsets[p->index + 1] - offsets[p->index]);
      if (len + cl > MAXNAME)
        return false;
      memcpy(aliasbuf + len, name + offsets[p->index], cl);
      len += cl;
    }
  }
  memcpy(name, aliasbuf, len);
  name[len] = '\0';
  return true;
}

static bool applyrules(char *name, const Alias *rules) {
  int offsets[2 * MAXPAIRS];
  for (const Alias *a = rules; a != nullptr; a = a->next) {
    const void *pat = a->isregex ? (const void *)a->regex : (const void *)a->pattern;
    if (matchq(name, pat, a->isregex, offsets)) {
      wildalias(name, a->to, offsets);  // too long a result leaves the name as it was
      return true;
    }
  }
  return false;
}

int do_aliasx(char *name, const Alias *rules) { return applyrules(name, rules) ? 1 : 0; }

/* ---- cleaning by kind, all in place in a BLOCKSIZE buffer ---- */

/* Decode in place each %XX escape whose value `wanted(value, arg)` accepts;
** other escapes stay as they are. */
static void decodeescapes(char *s, bool (*wanted)(int, int), int arg) {
  s = strchr(s, '%');  // nothing before the first escape changes
  if (s == nullptr)
    return;
  char *w = s;
  for (char *r = s; *r != '\0';) {
    if (*r == '%') {
      int h = hexval(r[1]), l = h < 0 ? -1 : hexval(r[2]);
      if (l >= 0 && wanted(16 * h + l, arg)) {
        *w++ = (char)(16 * h + l);
        r += 3;
        continue;
      }
    }
    *w++ = *r++;
  }
  *w = '\0';
}

// Printable characters other than the ones that delimit URL parts.
static bool urlkeeps(int v, int) {
  return v >= 32 && v <= 126 && v != '%' && v != '&' && v != ';' && v != '=' && v != '?';
}

// The delimiters themselves, and characters from the conversion floor up.
static bool searchdecodes(int v, int floor) {
  return v == '%' || v == '&' || v == '=' || v == '?' || (floor != 0 && v >= floor);
}

/* Cut at '#'; remove from the first ';' up to the next '?' after it, or
** to the end when none follows: ";params" of a path go, and so does the
** rest of a query from its first ';' (/dir/?C=M;O=A counts as /dir/?C=M).
** Then decode escapes of printable characters other than % & ; = ?. */
static void cleanurl(char *s) {
  char *c = strchr(s, '#');
  if (c != nullptr)
    *c = '\0';
  char *semi = strchr(s, ';');
  if (semi != nullptr) {
    char *q = strchr(semi, '?');
    if (q == nullptr)
      *semi = '\0';
    else
      memmove(semi, q, strlen(q) + 1);
  }
  decodeescapes(s, urlkeeps, 0);
}

// Backslashes before the query become slashes.
static void backslashes(char *s) {
  for (s = strpbrk(s, "\\?"); s != nullptr && *s == '\\'; s = strpbrk(s + 1, "\\?"))
    *s = '/';
}

/* Tidy the path part of a file name: /./ and // become /, comp/../ goes
** with its component, a leading /../ goes. */
static void tidypath(char *s) {
  char *q = strchr(s, '?');
  size_t plen = q == nullptr ? strlen(s) : (size_t)(q - s);
  // Only a slash before a dot or a slash can change anything: the path
  // up to the first one stays as it is.
  size_t w = 0;
  for (;;) {
    const char *sl = (const char *)memchr(s + w, '/', plen - w);
    if (sl == nullptr)
      return;
    w = (size_t)(sl - s);
    if (w + 1 < plen && (s[w + 1] == '.' || s[w + 1] == '/'))
      break;
    w++;
  }
  size_t r = w;
  while (r < plen) {
    if (s[r] == '/') {
      if (r + 2 < plen && s[r + 1] == '.' && s[r + 2] == '/') {
        r += 2;  // "/./": keep the second slash
        continue;
      }
      if (r + 1 < plen && s[r + 1] == '/' && (w == 0 || s[w - 1] != ':')) {
        r++;  // "//": keep one
        continue;
      }
      if (r + 3 < plen && s[r + 1] == '.' && s[r + 2] == '.' && s[r + 3] == '/') {
        while (w > 0 && s[w - 1] != '/')  // drop the component before, and its slash
          w--;
        if (w > 0)
          w--;
        r += 3;  // the slash after ".." starts what follows
        continue;
      }
    }
    s[w++] = s[r++];
  }
  if (w != plen)
    memmove(s + w, s + plen, strlen(s + plen) + 1);
}

static void do_aliasr(char *s, const char *dirsuffix, size_t dirsufflen) {
  cleanurl(s);
  if (s[0] == ':')
    for (char *c = s; *c != '\0'; c++)
      if (*c == ':')
        *c = '/';
  backslashes(s);
  if (dirsuffix != nullptr && dirsufflen > 0) {
    char *q = strchr(s, '?');
    size_t plen = q == nullptr ? strlen(s) : (size_t)(q - s);
    if (plen > dirsufflen && s[plen - dirsufflen - 1] == '/' &&
        memcmp(s + plen - dirsufflen, dirsuffix, dirsufflen) == 0)
      memmove(s + plen - dirsufflen, s + plen, strlen(s + plen) + 1);
  }
  tidypath(s);
}

struct Scheme {
  const char *name;
  int port;  // 0: no port
};
static constexpr Scheme schemes[] = {
    {"http", 80}, {"https", 443}, {"ftp", 21}, {"gopher", 70}, {"telnet", 23},
    {"wais", 210}, {"nntp", 119}, {"prospero", 1525}, {"news", 0}, {"mailto", 0},
};

// false: the referrer is rejected.
static bool do_aliasf(char *s) {
  cleanurl(s);
  char *colon = strchr(s, ':');
  if (colon == nullptr)
    return false;
  for (char *c = s; c < colon; c++)
    *c = lowc(*c);
  size_t sl = (size_t)(colon - s);
  if (sl == 4 && memcmp(s, "file", 4) == 0)
    return false;
  const Scheme *sc = nullptr;
  for (const Scheme &x : schemes)
    if (strlen(x.name) == sl && memcmp(s, x.name, sl) == 0)
      sc = &x;
  if (sc == nullptr)
    return true;  // another scheme: accepted as it is
  backslashes(s);
  if (sc->port == 0)
    return true;
  if (colon[1] != '/' || colon[2] != '/')
    return false;
  char *host = colon + 3, *e = host;
  for (; *e != '\0' && *e != '/' && *e != ':' && *e != '?'; e++)
    *e = lowc(*e);
  char *he = e;
  while (he > host && he[-1] == '.')
    he--;
  if (he != e) {
    memmove(he, e, strlen(e) + 1);
    e = he;
  }
  if (*e == ':' && isdig(e[1])) {
    char *d = e + 1, *de = d;
    while (isdig(*de))
      de++;
    if (*de == '\0' || *de == '/' || *de == '?') {
      char *nz = d;
      while (nz < de - 1 && *nz == '0')
        nz++;
      if (nz != d) {
        memmove(d, nz, strlen(nz) + 1);
        de -= nz - d;
      }
      int port = 0;
      for (char *c = d; c < de && port < 100000; c++)
        port = port * 10 + (*c - '0');
      if (port == sc->port) {
        memmove(e, de, strlen(de) + 1);
        de = e;
      }
      e = de;
    }
  }
  if (*e == '\0' || *e == '?') {
    size_t rest = strlen(e);
    if ((size_t)(e - s) + rest + 1 <= MAXNAME) {
      memmove(e + 1, e, rest + 1);
      *e = '/';
    }
  }
  return true;
}

// false: nothing is left of the browser.
static bool do_aliasbrow(char *s) {
  char *v = strstr(s, " via ");
  if (v != nullptr)
    *v = '\0';
  size_t n = strlen(s);
  while (n > 0 && s[n - 1] == ' ')
    s[--n] = '\0';
  return n > 0;
}

/* Browser Summary names: Gecko versions, old Mozilla as Netscape, a
** space before the version as a slash. */
static void do_aliasb(char *s) {
  if (strncmp(s, "Mozilla/5", 9) == 0) {
    char *g = strstr(s, ") Gecko/");
    if (g == nullptr) {
      strcpy(s, "Mozilla");
      return;
    }
    if (strlen(g) >= 17 && strncmp(g + 17, "Netscape", 8) == 0) {
      char *v = g + 25;
      if (v[0] == '6' && v[1] == '/')
        v++;
      size_t vl = strcspn(v, " ");
      memmove(s + 8, v, vl);
      memcpy(s, "Netscape", 8);
      s[8 + vl] = '\0';
      return;
    }
    char *w = g;  // the word before ") Gecko/"
    while (w > s && w[-1] != ' ' && w[-1] != ';')
      w--;
    char *before = w;
    if (before > s && before[-1] == ' ')
      before--;
    bool ok = before > s && before[-1] == ';';
    if (ok && strncmp(w, "rv:", 3) == 0)
      w += 3;
    if (ok && (isdig(w[0]) || (w[0] == 'm' && isdig(w[1])))) {
      size_t vl = (size_t)(g - w);
      memmove(s + 8, w, vl);
      memcpy(s, "Mozilla/", 8);
      s[8 + vl] = '\0';
      if (s[8] == 'm')
        s[8] = 'M';
    } else
      strcpy(s, "Mozilla");
    return;
  }
  if (strncmp(s, "Mozilla", 7) == 0) {
    memmove(s + 8, s + 7, strlen(s + 7) + 1);
    memcpy(s, "Netscape", 8);
  } else if (strncmp(s, "Galeon; ", 8) == 0) {
    s[6] = '/';
    memmove(s + 7, s + 8, strlen(s + 8) + 1);
  }
  char *c = s;
  while (isalnumc(*c))
    c++;
  if (c[0] == ' ' && isdig(c[1]))
    c[0] = '/';
}

static void searchword(char *s, int searchconv, int keepcase) {
  if (!keepcase)
    lowerall(s);
  decodeescapes(s, searchdecodes, searchconv);
}

static inline bool queryspace(char c) {
  return c == '"' || c == '(' || c == ')' || c == '+' || c == ',' || isspacec(c);
}

// false: the query is empty.
static bool searchquery(char *s, int searchconv, int keepcase) {
  searchword(s, searchconv, keepcase);
  for (char *c = s; *c != '\0'; c++)
    if (queryspace(*c))
      *c = ' ';
  // full stops between letters or digits and minus signs that start a
  // word stay; any other is a space
  for (char *c = s; *c != '\0'; c++) {
    if (*c == '.' && !(c > s && isalnumc(c[-1]) && isalnumc(c[1])))
      *c = ' ';
    else if (*c == '-') {
      char n = c[1];
      bool start = c == s || c[-1] == ' ';
      if (!start || n == '\0' || n == ' ' || n == '"' || n == '(' || n == ')' || n == '+' ||
          n == ',' || n == '-' || n == '.')
        *c = ' ';
    }
  }
  char *w = s;
  for (char *r = s; *r != '\0'; r++)
    if (*r != ' ' || (w > s && w[-1] != ' '))
      *w++ = *r;
  if (w > s && w[-1] == ' ')
    w--;
  *w = '\0';
  return w > s;
}

/* ---- names their cleaning leaves as they are ----
** Most names come out of their kind's cleaning unchanged. The tests below
** tell so from one pass over the name, so that such a name is neither
** copied nor cleaned nor compared. Each errs only on the safe side: a name
** that might change goes through the full cleaning. */

bool aliasquick = true;

#ifdef __SSE2__
// Byte i all ones where byte i of the chunk is c.
static inline __m128i is(__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); }
static inline bool anyof(__m128i m) { return _mm_movemask_epi8(m) != 0; }

// Bit i: byte i of the chunk is c.
static inline unsigned bytesof(__m128i v, char c) { return (unsigned)_mm_movemask_epi8(is(v, c)); }

// Bit i: byte i of the chunk is an upper-case letter.
static inline unsigned uppersof(__m128i v) {
  return (unsigned)_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                                   _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1))));
}

/* The n < 16 bytes at p in a chunk, zeros after them (as the name's end
** and whatever follows would not match anything a test looks for): two
** overlapping loads of 8 or 4 bytes, or single bytes, never beyond p + n. */
static inline __m128i shortchunk(const char *p, size_t n) {
  unsigned long long lo = 0, hi = 0;
  if (n >= 8) {
    memcpy(&lo, p, 8);
    if (n > 8) {
      memcpy(&hi, p + n - 8, 8);
      hi >>= 8 * (16 - n);  // keep bytes 8 to n-1
    }
  } else if (n >= 4) {
    unsigned int a, b;
    memcpy(&a, p, 4);
    memcpy(&b, p + n - 4, 4);
    lo = a | (unsigned long long)b << 8 * (n - 4);
  } else {
    for (size_t i = 0; i < n; i++)
      lo |= (unsigned long long)(unsigned char)p[i] << 8 * i;
  }
  return _mm_set_epi64x((long long)hi, (long long)lo);
}

/* A file name (n bytes, its end at s[n]) that do_aliasr leaves alone:
** no '#', '%' or ';' anywhere; before the first '?' no backslash, no
** slash before a dot or another slash, no directory suffix at the end;
** and no ':' at the start. */
static bool fileunchanged(const char *s, size_t n, const char *dirsuffix, size_t dirsufflen) {
  if (n > 0 && s[0] == ':')
    return false;
  size_t q = n;  // the first '?', or the end
  bool inquery = false;
  // v: the chunk at `at`; w: the chunk one byte later
  auto quiet = [&](__m128i v, __m128i w, size_t at) {
    if (anyof(_mm_or_si128(_mm_or_si128(is(v, '#'), is(v, '%')), is(v, ';'))))
      return false;
    if (inquery)
      return true;
    unsigned path = (unsigned)_mm_movemask_epi8(
        _mm_or_si128(is(v, '\\'), _mm_and_si128(is(v, '/'), _mm_or_si128(is(w, '.'), is(w, '/')))));
    unsigned qm = bytesof(v, '?');
    if (qm != 0) {
      unsigned first = (unsigned)__builtin_ctz(qm);
      path &= (1u << first) - 1;
      q = at + first;
      inquery = true;
    }
    return path == 0;
  };
  if (n < 16) {
    __m128i v = shortchunk(s, n);
    if (!quiet(v, _mm_srli_si128(v, 1), 0))
      return false;
  } else {
    // The chunk one byte later may take in the name's end, never beyond it.
    size_t at = 0;
    for (; at + 16 <= n; at += 16)
      if (!quiet(_mm_loadu_si128((const __m128i *)(s + at)),
                 _mm_loadu_si128((const __m128i *)(s + at + 1)), at))
        return false;
    /* The last bytes in a chunk that ends with the name: the ones it shares
    ** with the chunk before passed already, and no '?' is among them
    ** unless the query had started. */
    if (at < n && !quiet(_mm_loadu_si128((const __m128i *)(s + n - 16)),
                         _mm_loadu_si128((const __m128i *)(s + n - 15)), n - 16))
      return false;
  }
  return !(dirsuffix != nullptr && dirsufflen > 0 && q > dirsufflen &&
           s[q - dirsufflen - 1] == '/' && memcmp(s + q - dirsufflen, dirsuffix, dirsufflen) == 0);
}

// Is any byte of the n at s an upper-case letter (or, with `backslash`, a backslash)?
static bool anyupper(const char *s, size_t n, bool backslash) {
  auto hit = [&](__m128i v) { return (uppersof(v) | (backslash ? bytesof(v, '\\') : 0)) != 0; };
  if (n < 16)
    return hit(shortchunk(s, n));
  size_t at = 0;
  for (; at + 16 <= n; at += 16)
    if (hit(_mm_loadu_si128((const __m128i *)(s + at))))
      return true;
  return at < n && hit(_mm_loadu_si128((const __m128i *)(s + n - 16)));
}

/* Does the cleaning of `kind` leave the name (n bytes) as it is and keep
** it? False for the kinds not looked at here. */
static bool unchanged(const char *s, size_t n, int kind, const char *dirsuffix, size_t dirsufflen,
                      bool usercase) {
  switch (kind) {
    case ITEM_FILE:
      return fileunchanged(s, n, dirsuffix, dirsufflen);
    case ITEM_HOST:
      if (n > 0 && (s[n - 1] == '.' || (dnslevel != 0 && isdig(s[n - 1]))))
        return false;
      return !anyupper(s, n, false);
    case ITEM_VHOST:
      return !anyupper(s, n, false);
    case ITEM_USER:
      return usercase ? !anyupper(s, n, true) : memchr(s, '\\', n) == nullptr;
    default:
      return false;
  }
}
#else
static bool unchanged(const char *, size_t, int, const char *, size_t, bool) { return false; }
#endif

// do_aliasn's work on a name that may change (or has rules to meet): in
// the workspace, out of line so that the quick answer needs no frame.
__attribute__((noinline)) static int cleanname(const char *name, size_t len, bool same,
                                               Memman *out, Alias *rules, const char *dirsuffix,
                                               unsigned int dirsufflen, bool usercase,
                                               int searchconv, int keepcase, int kind) {
  char *s = workspace;
  memcpy(s, name, len + 1);
  switch (same ? -1 : kind) {
    case ITEM_VHOST:
      lowerall(s);
      break;
    case ITEM_FILE:
      do_aliasr(s, dirsuffix, dirsufflen);
      break;
    case ITEM_USER:
      for (char *c = s; *c != '\0'; c++)
        if (*c == '\\')
          *c = '/';
      if (usercase)
        lowerall(s);
      break;
    case ITEM_REFERRER:
      if (!do_aliasf(s))
        return -1;
      break;
    case ITEM_BROWSER:
      if (!do_aliasbrow(s))
        return -1;
      break;
    case ITEM_HOST:
      if (dnslevel != 0 && len > 0 && isdig(s[len - 1]))
        do_dns(s, nullptr, dnslevel);
      len = strlen(s);
      if (len > 0 && s[len - 1] == '.')
        s[len - 1] = '\0';
      lowerall(s);
      break;
    case ALIAS_SEARCHQ:
    case ALIAS_INTSEARCHQ:
      if (!searchquery(s, searchconv, keepcase))
        return -1;
      break;
    case ALIAS_SEARCHW:
    case ALIAS_INTSEARCHW:
      searchword(s, searchconv, keepcase);
      break;
    case ALIAS_BROWSUM:
      do_aliasb(s);
      break;
    default:
      break;
  }
  applyrules(s, rules);
  if (strcmp(s, name) == 0)
    return 0;
  poolstrdup(out, s);
  return 1;
}

int do_aliasn(const char *name, size_t len, Memman *out, Alias *rules, const char *dirsuffix,
              unsigned int dirsufflen, bool usercase, int searchconv, int keepcase, int kind) {
  if (len > MAXNAME)
    return 0;  // no room to work on it: counted as it is
  bool same = aliasquick && unchanged(name, len, kind, dirsuffix, dirsufflen, usercase);
  if (same && rules == nullptr)
    return 0;
  return cleanname(name, len, same, out, rules, dirsuffix, dirsufflen, usercase, searchconv,
                   keepcase, kind);
}

int do_alias(const char *name, Memman *out, Alias *rules, const char *dirsuffix,
             unsigned int dirsufflen, bool usercase, int searchconv, int keepcase, int kind) {
  return do_aliasn(name, strlen(name), out, rules, dirsuffix, dirsufflen, usercase, searchconv,
                   keepcase, kind);
}

/* ---- preparing names before aliasing ---- */

/* Room for the current string of `pool` to grow to `len` bytes: in place
** when its block has the room, else in a new block with the text copied
** there (the old copy stays readable). Null when no block can hold it. */
static char *roomfor(Memman *pool, size_t len) {
  char *old = pool->curr_pos;
  if (len + 1 > BLOCKSIZE)
    return nullptr;
  if ((size_t)(pool->limit - old) >= len + 1) {
    pool->next_pos = old + len + 1;
    return old;
  }
  size_t ol = strlen(old);
  char *n = (char *)submalloc(pool, len + 1);
  memcpy(n, old, ol + 1);
  return n;
}

int prealias(Memman *pool, Memman *vhostpool, Hashdata *vhostdata, Memman *querypool,
             bool lowercase, const char *prefix, size_t prefixlen, int pvpos,
             Include *argsrules, size_t *namelen) {
  char *name = pool->curr_pos;
  size_t len = SIZE_MAX;  // the name's length once known on the way
  if (lowercase)
    strtolowerx(name);
  if (prefix != nullptr && prefixlen > 0) {
    const char *vh = "";
    size_t vl = 0, pl = prefixlen;
    if (pvpos >= 0) {
      if (vhostdata == blank_entry || vhostpool->curr_pos == nullptr)
        return -1;
      vh = vhostpool->curr_pos;
      vl = strlen(vh);
      pl = prefixlen - 2 + vl;
    }
    size_t nl = strlen(name);
    char *n = roomfor(pool, pl + nl);
    if (n == nullptr)
      return -2;
    memmove(n + pl, n, nl + 1);
    if (pvpos >= 0) {
      memcpy(n, prefix, (size_t)pvpos);
      memcpy(n + pvpos, vh, vl);
      memcpy(n + pvpos + vl, prefix + pvpos + 2, prefixlen - (size_t)pvpos - 2);
    } else
      memcpy(n, prefix, prefixlen);
    name = n;
    len = pl + nl;
  }
  const char *q = querypool == nullptr ? nullptr : querypool->curr_pos;
  if (q == nullptr || q[0] == '\0' || (q[0] == '-' && q[1] == '\0')) {
    if (name[0] == '\0')
      len = 0;
    else {
      // the first '?' after the first byte, or the end
      char *qm = strchrnul(name + 1, '?');
      if (*qm == '\0')
        len = (size_t)(qm - name);
      else if (!includedn(name, (size_t)(qm - name), false, argsrules)) {
        *qm = '\0';
        pool->next_pos = qm + 1;
        len = (size_t)(qm - name);
      }
    }
  } else if (strchr(name, '?') == nullptr && included(name, 0, argsrules)) {
    if (q[0] == '?')
      q++;
    size_t nl = strlen(name), ql = strlen(q);
    char *n = roomfor(pool, nl + 1 + ql);
    if (n == nullptr)
      return -2;
    n[nl] = '?';
    memcpy(n + nl + 1, q, ql + 1);
    len = nl + 1 + ql;
  }
  if (querypool != nullptr && querypool->curr_pos != nullptr)
    querypool->next_pos = querypool->curr_pos;  // the query field is used up
  if (namelen != nullptr)
    *namelen = len != SIZE_MAX ? len : strlen(pool->curr_pos);
  return 0;
}

void prealiasS(Memman *hostpool, Memman *secondarypool) {
  const char *s2 = secondarypool->curr_pos;
  if (s2 == nullptr)
    return;
  const char *h = hostpool->curr_pos;
  if (s2[0] != '\0' && !(s2[0] == '-' && s2[1] == '\0') &&
      (h == nullptr || h[0] == '\0' || (h[0] == '-' && h[1] == '\0'))) {
    size_t l = strlen(s2);
    char *n = h == nullptr ? (char *)submalloc(hostpool, l + 1) : roomfor(hostpool, l);
    memcpy(n, s2, l + 1);
  }
  secondarypool->next_pos = secondarypool->curr_pos;
}
