// lang.cpp: language files: choosing them by language, reading and checking
// their strings, and the character-set rules that follow from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"

// Turns a language code into file names and then fills the language part of the output settings
// from the chosen file. selectlang builds the names, trying a variant for the output style before
// the plain one. readlang then reads the strings strictly by position, checks them, measures the
// names of days and months and derives the character-set tables. All reading goes through
// nextlngstr, whose result lives in one shared buffer, so a string must be copied before the next
// is read. selectlang needs the output style to be set already.
const char *const country[LANG_NUMBER] = {
    "am",  "baq", "bg", "bgm", "cat", "cn", "tw",  "cz",  "cz1", "dk", "nl",
    "uk",  "us",  "fi", "fr",  "de",  "hu", "id",  "it",  "jpe", "jpj", "jps",
    "jpu", "kr",  "lv", "no",  "no2", "pl", "pt",  "br",  "ru",  "ru1", "yu",
    "sk",  "sk1", "si", "si1", "es",  "se", "se2", "tr",  "ua"};

// Both tables are zero until charsetrules fills them from the character set. unprintable is
// indexed by byte value, so a plain char must be converted to unsigned char first.
unsigned int convfloor = 0;
bool unprintable[256];

#define MAXLNGLINE 255  // a language file line must be shorter than this

/* ---- choosing the files ---- */

static bool canread(const char *name) {
  FILE *f = fopen(name, "r");
  if (f == nullptr)
    return false;
  fclose(f);
  return true;
}

// The first of the two candidate names (styled, plain) that opens, in the
// lang directory; the plain one regardless when `force` is set.
static char *pickfile(const char *styled, const char *plain, bool force) {
  if (styled != nullptr) {
    char *name = buildfilename(nullptr, LANGDIR, styled);
    if (canread(name))
      return name;
    free(name);
  }
  char *name = buildfilename(nullptr, LANGDIR, plain);
  if (force || canread(name))
    return name;
  free(name);
  return nullptr;
}

// For code "uk" and HTML output this tries "ukh.lng", then "uk.lng". The language file name is
// always set, while the domains and descriptions names are filled in only when still null, and
// stay null if no candidate opens.
void selectlang(const char *code, Outchoices *od) {
  char style = '\0';  // PLAIN has not yet become ASCII here, and has none
  if (od->outstyle == XHTML || od->outstyle == HTML)
    style = 'h';
  else if (od->outstyle == ASCII)
    style = 'a';
  // The longest addition is a style letter, "desc" and ".txt", 9 characters, so 16 leaves room for
  // the terminator.
  size_t n = strlen(code) + 16;
  char *styled = (char *)xmalloc(n), *plain = (char *)xmalloc(n);
  snprintf(styled, n, "%s%c%clng", code, style, '.');
  snprintf(plain, n, "%s%clng", code, '.');
  // With no style letter, %c writes a NUL that cuts `styled` short, so null is passed in its
  // place.
  od->lang.langfile = pickfile(style ? styled : nullptr, plain, true);
  if (od->domainsfile == nullptr) {
    snprintf(styled, n, "%s%cdom%ctab", code, style, '.');
    snprintf(plain, n, "%sdom%ctab", code, '.');
    od->domainsfile = pickfile(style ? styled : nullptr, plain, false);
  }
  if (od->descriptions && od->descfile == nullptr) {
    snprintf(styled, n, "%s%cdesc%ctxt", code, style, '.');
    snprintf(plain, n, "%sdesc%ctxt", code, '.');
    od->descfile = pickfile(style ? styled : nullptr, plain, false);
  }
  free(styled);
  free(plain);
}

/* ---- reading ---- */

char *nextlngstr(FILE *f, const char *name, bool more) {
  char *line = block_start;
  for (;;) {
    if (getnextline(f, line, 0) == -1) {
      if (more)
        error("language file %s too short", name);
      return nullptr;
    }
    // Tested before the "##" check, so comment lines are held to the limit of 254 characters too.
    if (strlen(line) >= MAXLNGLINE)
      error("language file %s contains excessively long lines", name);
    if (line[0] == '#' && line[1] == '#')
      continue;
    if (!more)
      error("language file %s too long", name);
    return line;
  }
}

static char *lngcopy(FILE *f, const char *name) { return xstrdup(nextlngstr(f, name, true)); }

static unsigned int longest(char *const *s, int n, Strlenfn measure) {
  unsigned int m = 0;
  for (int i = 0; i < n; i++) {
    size_t len = measure != nullptr ? measure(s[i]) : strlen(s[i]);
    if (len > m)
      m = (unsigned int)len;
  }
  return m;
}

// Needs the names to be loaded. A null `measure` makes the widths equal the byte lengths. The AM
// and PM strings must stay adjacent in lngstr, as they are passed as an array of two.
void langmeasure(Outchoices *od, Strlenfn measure) {
  od->daywidth = longest(od->dayname, 7, measure);
  od->monthwidth = longest(od->monthname, 12, measure);
  od->ampmwidth = longest(&od->lngstr[LNG_AM], 2, measure);
}

// Strings whose "?" marks where a byte prefix (kilo, mega...) goes.
static const int xbytestrings[] = {LNG_XBYTES, LNG_XBYTESHEAD, LNG_XBYTES7HEAD, LNG_XBYTESFLOOR, LNG_XBYTES7FLOOR};

// For OUTPUT COMPUTER the report builders write codes and numeric dates
// instead of words; "%\b" in a date format writes COMPSEP.
static const struct {
  int n;
  const char *s;
} crostrings[] = {
    {LNG_GS_SUCCREQS, "SRS7"}, {LNG_GS_PAGES, "PRP7"},   {LNG_GS_UNKNOWN, "NCC7"},
    {LNG_GS_FAILS, "FLF7"},    {LNG_GS_REDIRS, "RRR7"},  {LNG_GS_INFO, "NII7"},
    {LNG_GS_FILES, "NFN7"},    {LNG_GS_HOSTS, "NHH7"},   {LNG_GS_CORRUPT, "CL"},
    {LNG_GS_UNWANTED, "UL"},   {LNG_GS_BYTES, "BTB7"},
    {LNG_DATE7, "%Y%\b%M%\b%D%\b%H%\b%n"},     {LNG_DATETIME, "%Y%\b%M%\b%D%\b%H%\b%n"},
    {LNG_FMT_QUARTERREP, "%Y%\b%M%\b%D%\b%H%\b%n"}, {LNG_FMT_TIMECOL, "%Y%\b%M%\b%D%\b%H%\b%n"},
    {LNG_FMT_DAYREP, "%Y%\b%M%\b%D"},          {LNG_FMT_WEEK, "%Y%\b%M%\b%D"},
    {LNG_FMT_DATECOL, "%Y%\b%M%\b%D"},         {LNG_FMT_DAYSUM, "%w"},
    {LNG_FMT_HOURREP, "%Y%\b%M%\b%D%\b%H"},    {LNG_FMT_HOURSUM, "%H"},
    {LNG_FMT_WEEKHOUR, "%w%\b%H"},             {LNG_FMT_QUARTERSUM, "%H%\b%n"},
    {LNG_FMT_MONTH, "%Y%\b%M"},                {LNG_FMT_QUARTERLY, "%Y%\b%q"},
    {LNG_FMT_YEAR, "%Y"},
};

// The values record processing takes from the character set.
static void charsetrules(Outchoices *od) {
  const char *cs = od->lngstr[LNG_CHARSET];
  bool iso = headcasematch(cs, "iso-8859-") || strcaseeq(cs, "armscii-8");
  // Unless set explicitly, searchconv is off for a character set marked with "*" and on otherwise,
  // so charsetflag must be known by now.
  if (od->searchconv == UNSET)
    od->searchconv = !od->charsetflag;
  if (!od->searchconv || strcaseeq(cs, "US-ASCII"))
    convfloor = 0;
  else
    convfloor = iso ? 160 : 128;
  // Tab (9) and NUL are left out of the unprintable set.
  for (int c = 0; c < 256; c++)
    unprintable[c] = (c >= 1 && c <= 8) || (c >= 10 && c <= 31) || c == 127 ||
                     (iso && c >= 128 && c <= 159);
}

void readlang(Options *op) {
  Outchoices *od = &op->outopts;
  const char *name = od->lang.langfile;
  FILE *f = my_fopen(name, "language file");
  if (f == nullptr)
    error("Can't read language file %s", name);

  // The character set; the LaTeX check sees the name before a "*" goes.
  char *cs = nextlngstr(f, name, true);
  if (od->outstyle == LATEX && !strcaseeq(cs, "US-ASCII") && !strcaseeq(cs, "ISO-8859-1") &&
      !strcaseeq(cs, "ISO-8859-2"))
    error("OUTPUT LATEX only available with US-ASCII, ISO-8859-1 and ISO-8859-2 character sets");
  od->charsetflag = (cs[0] == '*');
  od->lngstr[LNG_CHARSET] = xstrdup(cs + (od->charsetflag ? 1 : 0));
  cs = od->lngstr[LNG_CHARSET];
  od->lngcharset = LNGCS_BYTES;
  if (od->outstyle == XHTML || od->outstyle == HTML) {
    if (strcaseeq(cs, "UTF-8"))
      od->lngcharset = LNGCS_UTF8;
    else if (strcaseeq(cs, "ISO-2022-JP"))
      od->lngcharset = LNGCS_JIS;
  }

  // Order is the file format: character set, 7 days from Sunday, 12 months, then texts from index
  // 1, since index 0 holds the character set. With 432 texts that makes 452 strings, and one
  // inserted or dropped shifts all that follow.
  for (int i = 0; i < 7; i++)
    od->dayname[i] = lngcopy(f, name);
  for (int i = 0; i < 12; i++)
    od->monthname[i] = lngcopy(f, name);
  for (int i = 1; i < LNGSTR_NUMBER; i++)
    od->lngstr[i] = lngcopy(f, name);
  nextlngstr(f, name, false);

  for (int n : xbytestrings)
    if (strchr(od->lngstr[n], '?') == nullptr)
      error("language file %s corrupt: translation of \"?bytes\" missing a question mark", name);

  od->daylen = longest(od->dayname, 7, nullptr);
  od->monthlen = longest(od->monthname, 12, nullptr);
  od->ampmlen = longest(&od->lngstr[LNG_AM], 2, nullptr);
  langmeasure(od, nullptr);
  charsetrules(od);
  // These entries now point at string literals, so they must be neither freed nor modified.
  if (od->outstyle == COMPUTER)
    for (auto &c : crostrings)
      od->lngstr[c.n] = (char *)c.s;
  // Only the first byte is used, and an empty string gives 0, meaning none. The cast keeps bytes
  // above 127 from turning negative.
  if (od->sepchar == UNSET)
    od->sepchar = (unsigned char)od->lngstr[LNG_SEPCHAR][0];
  if (od->decpt == UNSET)
    od->decpt = (unsigned char)od->lngstr[LNG_DECPOINT][0];
  my_fclose(f, name, "language file");
}
