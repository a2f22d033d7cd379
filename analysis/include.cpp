// include.cpp: include and exclude rules, their configuration handlers, the wildcard matcher, regular-expression rules and the status-code filter.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdlib>
#include <cstring>

#include "analysis/analysis.h"
#include "config/config.h"

/* One match block for every regular-expression match of the run, made when
** the first pattern is compiled (at configuration time), never per call. */
static pcre2_match_data *matchdata = nullptr;

static inline char lowc(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
static inline bool isdig(char c) { return c >= '0' && c <= '9'; }

pcre2_real_code_8 *compileregex(const char *text, bool caseless, char *err, size_t errlen) {
  int errcode;
  PCRE2_SIZE erroff;
  uint32_t opts = PCRE2_DOTALL | (caseless ? PCRE2_CASELESS : 0);
  pcre2_code *re = pcre2_compile((PCRE2_SPTR)text, PCRE2_ZERO_TERMINATED, opts, &errcode,
                                 &erroff, nullptr);
  if (re == nullptr) {
    if (err != nullptr && errlen > 0)
      pcre2_get_error_message(errcode, (PCRE2_UCHAR *)err, errlen);
    return nullptr;
  }
  pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);  // optional speed-up; the interpreter serves otherwise
  if (matchdata == nullptr) {
    matchdata = pcre2_match_data_create(MAXPAIRS, nullptr);
    if (matchdata == nullptr)
      error("Ran out of memory: cannot continue");
  }
  return re;
}

/* Search the regular expression anywhere in [name, name+len); with
** `offsets`, record up to MAXPAIRS pairs (unset pairs as -1). */
static bool regexmatch(const pcre2_code *re, const char *name, size_t len, int *offsets) {
  int rc = pcre2_match(re, (PCRE2_SPTR)name, len, 0, 0, matchdata, nullptr);
  if (rc < 0)  // no match, or a match limit hit: not a match either way
    return false;
  if (offsets != nullptr) {
    PCRE2_SIZE *ov = pcre2_get_ovector_pointer(matchdata);
    uint32_t np = pcre2_get_ovector_count(matchdata);
    for (uint32_t i = 0; i < MAXPAIRS; i++) {
      bool set = i < np && (rc == 0 || (int)i < rc) && ov[2 * i] != PCRE2_UNSET;
      offsets[2 * i] = set ? (int)ov[2 * i] : -1;
      offsets[2 * i + 1] = set ? (int)ov[2 * i + 1] : -1;
    }
  }
  return true;
}

/* ---- literal regular expressions ---- */

/* Bytes that stand for themselves in a pattern outside a class; any other
** byte but a backslash before punctuation makes the pattern a real one. */
static bool plainbyte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isdig((char)c) ||
         (c != '\0' && strchr("/_-~%=,:;@!", c) != nullptr);
}

Litsuffix *litsuffix(const char *text, bool caseless) {
  Litsuffix s = {};
  s.caseless = caseless;
  for (const unsigned char *p = (const unsigned char *)text; *p != '\0';) {
    if (p[0] == '$' && p[1] == '\0') {
      Litsuffix *r = (Litsuffix *)xmalloc(sizeof(Litsuffix));
      *r = s;
      lastbytes(r);
      return r;
    }
    unsigned char c = *p;
    if (c == '\\') {  // an escaped punctuation byte is that byte; \d, \w and kin are classes
      c = p[1];
      bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isdig((char)c);
      if (c <= ' ' || c >= 127 || alnum)
        return nullptr;
      p += 2;
    } else if (plainbyte(c))
      p++;
    else
      return nullptr;
    bool opt = false;
    if (*p == '?') {
      if (p[1] == '?' || p[1] == '+')  // lazy or possessive: left to the library
        return nullptr;
      opt = true;
      p++;
    }
    if (s.n == MAXLITSUFFIX)
      return nullptr;
    s.ch[s.n] = caseless ? (unsigned char)lowc((char)c) : c;
    s.opt[s.n++] = opt;
  }
  return nullptr;  // no final $
}

/* The bytes a matching name can end in: those of the expression from its
** end back to the first that is not optional, in both cases when caseless;
** any byte when all are optional. */
void lastbytes(Litsuffix *s) {
  memset(s->last, 0, sizeof(s->last));
  int k = s->n - 1;
  for (; k >= 0; k--) {
    unsigned char c = s->ch[k];
    s->last[c >> 6] |= 1ULL << (c & 63);
    if (s->caseless && c >= 'a' && c <= 'z') {
      c = (unsigned char)(c - 32);
      s->last[c >> 6] |= 1ULL << (c & 63);
    }
    if (!s->opt[k])
      break;
  }
  if (k < 0)
    memset(s->last, 0xFF, sizeof(s->last));
}

/* Does some tail of [name, name + len) spell the bytes? Bit o of `reach`:
** the bytes after the current one can end o bytes before the end. A name
** ending in a line-end byte is not asked here: $ may match before it. */
bool litsuffixmatch(const Litsuffix *s, const char *name, size_t len) {
  if (len > 0) {  // most names fail on their last byte
    unsigned char x = (unsigned char)name[len - 1];
    if (((s->last[x >> 6] >> (x & 63)) & 1) == 0)
      return false;
  }
  unsigned long long reach = 1;
  for (int k = s->n - 1; k >= 0; k--) {
    unsigned long long next = s->opt[k] ? reach : 0;
    for (unsigned long long r = reach; r != 0; r &= r - 1) {
      unsigned int o = (unsigned int)__builtin_ctzll(r);
      if (o < len) {
        unsigned char x = (unsigned char)name[len - 1 - o];
        if (s->caseless)
          x = (unsigned char)lowc((char)x);
        if (x == s->ch[k])
          next |= 1ULL << (o + 1);
      }
    }
    reach = next;
    if (reach == 0)
      return false;
  }
  return true;
}

// May $ match before the last byte of a name ending in `c` (a newline)?
static inline bool lineendbyte(unsigned char c) { return (c >= 0x0a && c <= 0x0d) || c == 0x85; }

/* ---- wildcards ---- */

static inline bool segmatch(const char *s, const char *p, size_t len) {
  for (size_t i = 0; i < len; i++)
    if (p[i] != '?' && p[i] != s[i])
      return false;
  return true;
}

/* Match [s, send) against [p, pend): '*' any run, '?' one byte, the rest
** literally. The head before the first star and the tail after the last
** are anchored; each star then takes the shortest stretch after which the
** rest matches, which is the earliest place of the literal piece after it
** (the rest starts with a star, so a later place never helps): no
** backtracking, time in proportion to name times pattern. The stretch of
** each of the first `slots` star runs goes into offsets, relative to base. */
static bool wildcore(const char *s, const char *send, const char *p, const char *pend,
                     const char *base, int slots, int *offsets) {
  while (p < pend && *p != '*') {
    if (s == send || (*p != '?' && *p != *s))
      return false;
    s++;
    p++;
  }
  if (p == pend)
    return s == send;
  const char *last = pend;
  while (last[-1] != '*')
    last--;
  size_t tl = (size_t)(pend - last);
  if ((size_t)(send - s) < tl)
    return false;
  const char *t = send - tl;
  if (!segmatch(t, last, tl))
    return false;
  for (int slot = 0;; slot++) {
    while (p < last && *p == '*')
      p++;
    const char *e = t;  // the last star run takes everything up to the tail
    if (p < last) {
      const char *se = p;
      while (*se != '*')
        se++;
      size_t sl = (size_t)(se - p);
      for (e = s; e + sl <= t && !segmatch(e, p, sl); e++)
        ;
      if (e + sl > t)
        return false;
    }
    if (slot < slots) {
      offsets[2 * slot] = (int)(s - base);
      offsets[2 * slot + 1] = (int)(e - base);
    }
    if (p == last)
      return true;
    while (*p != '*') {  // step over the literal piece
      p++;
      e++;
    }
    s = e;
  }
}

bool wildmatch(const char *name, const char *pattern, const char *base, int slots, int *offsets) {
  return wildcore(name, name + strlen(name), pattern, pattern + strlen(pattern), base,
                  offsets == nullptr ? 0 : slots, offsets);
}

bool genwildmatch(const char *start, const char *end, const char *pattern) {
  return wildcore(start, end, pattern, pattern + strlen(pattern), start, 0, nullptr);
}

bool matchq(const char *name, const void *pattern, bool isregex, int *offsets) {
  if (isregex)
    return regexmatch((const pcre2_code *)pattern, name, strlen(name), offsets);
  if (offsets != nullptr)
    for (int i = 0; i < 2 * MAXPAIRS; i++)
      offsets[i] = -1;
  return wildmatch(name, (const char *)pattern, name, MAXPAIRS, offsets);
}

bool headmatch(const char *name, const char *prefix) {
  return strncmp(name, prefix, strlen(prefix)) == 0;
}

bool incstrlist(const char *name, const Strlist *list) {
  for (; list != nullptr; list = list->next)
    if (strcmp(name, list->name) == 0)
      return true;
  return false;
}

/* ---- testing a name ---- */

/* The 32-bit value of exactly four dot-separated decimal numbers each
** below 256 in [s, s+len), or -1. */
static long long dottedquad(const char *s, size_t len) {
  const char *e = s + len;
  unsigned long long v = 0;
  for (int i = 0; i < 4; i++) {
    if (s == e || !isdig(*s))
      return -1;
    unsigned int c = 0;
    for (; s < e && isdig(*s); s++) {
      c = c * 10 + (unsigned)(*s - '0');
      if (c > 255)
        return -1;
    }
    v = (v << 8) | c;
    if (i < 3) {
      if (s == e || *s != '.')
        return -1;
      s++;
    }
  }
  return s == e ? (long long)v : -1;
}

static const char pagesword[] = "pages";

bool includedn(const char *name, size_t len, bool ispage, const Include *rules) {
  if (rules == nullptr)
    return true;
  long long addr = -2;  // not yet computed
  const Include *r = rules;
  for (;; r = r->next) {
    bool m;
    switch (r->kind) {
      case 1:
      case -1:
        if (r->shape == 1)
          m = ispage;
        else if (r->shape == 2) {  // "*tail": the name ends with the tail
          size_t tl = r->patlen - 1;
          m = len >= tl && segmatch(name + len - tl, r->pattern + 1, tl);
        } else
          m = wildcore(name, name + len, r->pattern, r->pattern + r->patlen, name, 0, nullptr);
        break;
      case 2:
      case -2:
        if (r->suffix != nullptr && (len == 0 || !lineendbyte((unsigned char)name[len - 1])))
          m = litsuffixmatch(r->suffix, name, len);
        else
          m = regexmatch(r->regex, name, len, nullptr);
        break;
      default:
        if (addr == -2)
          addr = dottedquad(name, len);
        m = addr >= 0 && (unsigned long long)addr >= r->low && (unsigned long long)addr <= r->high;
        break;
    }
    if (m)
      return r->kind > 0;
    if (r->next == nullptr)
      break;
  }
  return r->kind < 0;  // nothing matched: the sense of the first rule ever given decides
}

bool included(const char *name, int ispage, Include *rules) {
  if (rules == nullptr)
    return true;
  return includedn(name, strlen(name), ispage != 0, rules);
}

int pageq(const char *name, Include *pagerules, int kind) {
  if (kind == ITEM_REFERRER)
    return 1;
  if (kind != ITEM_FILE)
    return 0;
  const char *q = strchr(name, '?');
  return includedn(name, q == nullptr ? strlen(name) : (size_t)(q - name), false, pagerules);
}

/* ---- configuring rules ---- */

static bool isregexhead(const char *p, bool *caseless) {
  if (headcasematch(p, "REGEXPI:")) {
    *caseless = true;
    return true;
  }
  if (headcasematch(p, "REGEXP:")) {
    *caseless = false;
    return true;
  }
  return false;
}

// Arguments a handler really has: rc -1, -2 and -3 carry one (or, from
// internal callers, two) arguments.
static int argcount(char *arg1, char *arg2, int rc) {
  if (rc >= 0)
    return rc;
  return arg1 == nullptr ? 0 : arg2 == nullptr ? 1 : 2;
}

/* Add one rule (no commas left in it) at the head of the list. */
static void addinc(Include **list, char *cmd, char *piece, char *arg1, char *arg2, int rc,
                   bool include, bool stripdot, bool stripslash, bool hostrange) {
  size_t len = strlen(piece);
  if (stripdot && piece[0] == '.') {
    piece++;
    len--;
  }
  if (stripslash && len > 0 && piece[len - 1] == '/')
    len--;
  Include *r = (Include *)xmalloc(sizeof(Include));
  r->pattern = (char *)xmalloc(len + 1);
  memcpy(r->pattern, piece, len);
  r->pattern[len] = '\0';
  r->regex = nullptr;
  r->suffix = nullptr;
  r->low = r->high = 0;
  bool caseless;
  if (isregexhead(r->pattern, &caseless)) {
    char msg[160];
    r->regex = compileregex(r->pattern + (caseless ? 8 : 7), caseless, msg, sizeof(msg));
    if (r->regex == nullptr) {
      badwarn(cmd, 0, arg1, arg2, rc);
      warn('C', -1, "  (%s in regular expression)", msg);
      free(r->pattern);
      free(r);
      return;
    }
    r->kind = include ? 2 : -2;
    r->suffix = litsuffix(r->pattern + (caseless ? 8 : 7), caseless);
  } else if (hostrange && parseiprange(r->pattern, &r->low, &r->high)) {
    r->kind = include ? 3 : -3;
  } else {
    r->kind = include ? 1 : -1;
    if (strcaseeq(r->pattern, pagesword))
      strcpy(r->pattern, pagesword);
  }
  r->patlen = (unsigned int)len;
  r->shape = 0;
  if (r->kind == 1 || r->kind == -1) {
    if (strcmp(r->pattern, pagesword) == 0)
      r->shape = 1;
    else if (r->pattern[0] == '*' && strpbrk(r->pattern + 1, "*?") == nullptr)
      r->shape = 2;
  }
  r->next = *list;
  *list = r;
}

static void inexcore(Include **list, char *cmd, char *pattern, char *second, int rc,
                     bool include, bool stripdot, bool stripslash, bool hostrange) {
  int n = argcount(pattern, second, rc);
  if (n == 0) {
    shortwarn(cmd, pattern, rc);
    return;
  }
  if (n >= 2)
    longwarn(cmd, pattern, second, rc);
  /*
  ** XXXINCLUDE REGEXP:re   one rule, commas and all
  ** XXXINCLUDE a,b,c       one rule per non-empty piece
  ** No word empties a list: "none" is a name like any other (a user or
  ** host may well be called that), unlike the alias lists' "none".
  */
  bool caseless;
  if (isregexhead(pattern, &caseless) || strchr(pattern, ',') == nullptr) {
    addinc(list, cmd, pattern, pattern, second, rc, include, stripdot, stripslash, hostrange);
    return;
  }
  char *copy = xstrdup(pattern);
  bool any = false;
  for (char *tok = strtok(copy, ","); tok != nullptr; tok = strtok(nullptr, ",")) {
    any = true;
    addinc(list, cmd, tok, pattern, second, rc, include, stripdot, stripslash, hostrange);
  }
  free(copy);
  if (!any)
    badwarn(cmd, 1, pattern, second, rc);
}

void configinex(Include **list, char *cmd, char *pattern, char *second, int rc, bool include,
                bool stripdot, bool stripslash) {
  inexcore(list, cmd, pattern, second, rc, include, stripdot, stripslash, false);
}

void confighostinex(Include **list, char *cmd, char *pattern, char *second, int rc,
                    bool include) {
  inexcore(list, cmd, pattern, second, rc, include, false, false, true);
}

void configinc(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configinex((Include **)opt, cmd, arg1, arg2, rc, true, false, false);
}
void configexc(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configinex((Include **)opt, cmd, arg1, arg2, rc, false, false, false);
}
void configincd(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configinex((Include **)opt, cmd, arg1, arg2, rc, true, true, false);
}
void configexcd(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configinex((Include **)opt, cmd, arg1, arg2, rc, false, true, false);
}
void configincs(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configinex((Include **)opt, cmd, arg1, arg2, rc, true, false, true);
}
void configexcs(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configinex((Include **)opt, cmd, arg1, arg2, rc, false, false, true);
}
void confighostinc(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  confighostinex((Include **)opt, cmd, arg1, arg2, rc, true);
}
void confighostexc(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  confighostinex((Include **)opt, cmd, arg1, arg2, rc, false);
}

/* ---- address ranges ----
** 10.0.0.0/8        a block by its leading bits (fourth component only)
** 192.168.1.10-20   a run of values in one byte, all values after it
** 10.1-3.*          the same, trailing stars and dots allowed
*/

// Read a decimal 0-255 at *s; false if there is none or it is larger.
static bool readbyte(const char **s, unsigned int *v) {
  if (!isdig(**s))
    return false;
  unsigned int c = 0;
  for (; isdig(**s); (*s)++) {
    c = c * 10 + (unsigned)(**s - '0');
    if (c > 255)
      return false;
  }
  *v = c;
  return true;
}

bool parseiprange(const char *text, unsigned long long *low, unsigned long long *high) {
  if (!isdig(text[0]) || strpbrk(text, "-/") == nullptr)
    return false;
  const char *s = text;
  unsigned long long prefix = 0;
  for (int i = 0; i < 4; i++) {
    unsigned int a, b;
    if (!readbyte(&s, &a))
      return false;
    if (*s == '-') {
      s++;
      if (!readbyte(&s, &b) || a >= b)
        return false;
      for (; *s != '\0'; s++)
        if (*s != '*' && *s != '.')
          return false;
      int rest = 8 * (3 - i);
      unsigned long long fill = (1ULL << rest) - 1;
      *low = (((prefix << 8) | a) << rest);
      *high = (((prefix << 8) | b) << rest) | fill;
      return true;
    }
    prefix = (prefix << 8) | a;
    if (i < 3) {
      if (*s != '.')
        return false;
      s++;
      continue;
    }
    if (*s != '/')
      return false;  // four plain components are an address, not a range
    s++;
    unsigned int n = 0;
    if (!isdig(*s))
      return false;
    for (; isdig(*s) && n <= 32; s++)
      n = n * 10 + (unsigned)(*s - '0');
    if (*s != '\0' || n < 1 || n > 32)
      return false;
    unsigned long long mask = (0xFFFFFFFFULL << (32 - n)) & 0xFFFFFFFFULL;
    *low = prefix & mask;
    *high = *low | (~mask & 0xFFFFFFFFULL);
    return true;
  }
  return false;
}

/* ---- status codes ----
** STATUSINCLUDE *,200,300-,-199,400-404   codes 100 to 599
** Byte 0 of the table records the sense of the first status command that
** took effect (255 none yet); bytes 100-599 are 255 (not mentioned), 0
** (included) or 4 (excluded) until scclasses turns them into classes.
*/

// Parse a decimal code of 3 digits at most at *s into *v; false if none.
static bool readcode(const char **s, int *v) {
  if (!isdig(**s))
    return false;
  int c = 0, nd = 0;
  for (; isdig(**s); (*s)++)
    if (++nd <= 4)
      c = c * 10 + (**s - '0');
  *v = nd > 4 ? 10000 : c;
  return true;
}

static bool parsecodes(const char *el, int *from, int *to) {
  const char *s = el;
  if (strcmp(el, "*") == 0) {
    *from = 100;
    *to = SC_NUMBER - 1;
    return true;
  }
  int a, b;
  if (*s == '-') {
    s++;
    if (!readcode(&s, &b) || *s != '\0' || b < 100 || b >= SC_NUMBER)
      return false;
    *from = 100;
    *to = b;
    return true;
  }
  if (!readcode(&s, &a) || a < 100 || a >= SC_NUMBER)
    return false;
  if (*s == '\0') {
    *from = *to = a;
    return true;
  }
  if (*s != '-')
    return false;
  s++;
  if (*s == '\0') {
    *from = a;
    *to = SC_NUMBER - 1;
    return true;
  }
  if (!readcode(&s, &b) || *s != '\0' || b < a || b >= SC_NUMBER)
    return false;
  *from = a;
  *to = b;
  return true;
}

void configscinex(unsigned char *table, char *cmd, char *codes, char *second, int rc,
                  bool include) {
  int n = argcount(codes, second, rc);
  if (n == 0) {
    shortwarn(cmd, codes, rc);
    return;
  }
  if (n >= 2)
    longwarn(cmd, codes, second, rc);
  unsigned char mark = include ? 0 : UNWANTED;
  char *copy = xstrdup(codes);
  char *p = copy;
  bool any = false;
  for (;;) {
    char *comma = strchr(p, ',');
    if (comma != nullptr)
      *comma = '\0';
    int from, to;
    if (parsecodes(p, &from, &to)) {
      if (!any && table[0] == 255)
        table[0] = mark;  // the first status command that took effect
      any = true;
      for (int c = from; c <= to; c++)
        table[c] = mark;
    } else
      badwarn(cmd, 1, codes, second, rc);
    if (comma == nullptr)
      break;
    p = comma + 1;
  }
  free(copy);
}

void configscinc(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configscinex((unsigned char *)opt, cmd, arg1, arg2, rc, true);
}
void configscexc(void *opt, char *cmd, char *arg1, char *arg2, int rc) {
  configscinex((unsigned char *)opt, cmd, arg1, arg2, rc, false);
}

void scclasses(unsigned char *table, bool succ304) {
  for (int c = 100; c < SC_NUMBER; c++) {
    if (table[c] == UNWANTED || (table[c] == 255 && table[0] == 0))
      table[c] = UNWANTED;
    else if (c < 200)
      table[c] = INFO;
    else if (c < 300)
      table[c] = SUCCESS;
    else if (c == 304)
      table[c] = succ304 ? SUCCESS : REDIRECT;
    else if (c < 400)
      table[c] = REDIRECT;
    else
      table[c] = FAILURE;
  }
}

/* ---- case-insensitive names ---- */

void tolowerinc(Include *list) {
  for (; list != nullptr; list = list->next) {
    if (list->kind == 2 || list->kind == -2) {
      if (headcasematch(list->pattern, "REGEXPI:"))
        continue;
      pcre2_code *re = compileregex(list->pattern + 7, true, nullptr, 0);
      if (re != nullptr) {  // it compiled once already, so it compiles caseless too
        pcre2_code_free(list->regex);
        list->regex = re;
      }
      if (list->suffix != nullptr) {
        list->suffix->caseless = true;
        for (unsigned int k = 0; k < list->suffix->n; k++)
          list->suffix->ch[k] = (unsigned char)lowc((char)list->suffix->ch[k]);
        lastbytes(list->suffix);
      }
    } else if (list->kind == 1 || list->kind == -1) {
      for (char *c = list->pattern; *c != '\0' && *c != '?'; c++)
        *c = lowc(*c);
    }
  }
}
