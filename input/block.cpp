// block.cpp: the shared input block, its refill and shunt, the reading of
// one record with a compiled format, and the reporting of corrupt lines.
#include <bzlib.h>
#include <unzip.h>
#include <zlib.h>

#include <cstring>

#include "input/inputint.h"
#include "input/readerint.h"

char *block_end = nullptr;   // one past the last valid byte; the sentinel goes here
char *block_bell = nullptr;  // refill once the reading position passes this
char *record_start = nullptr;
char *pos = nullptr;         // null: nothing read yet from this file
bool termchar[256] = {true, false, false, false, false, false, false, false, false, false,
                      true, false, false, true};

static bool ateof;           // the stream has delivered its last byte
static unsigned char lastbyte;  // last byte delivered from this stream

void block_reset(void) {
  ateof = false;
  lastbyte = '\n';
}

// Read from a bzip2 stream until `length` bytes or the end of the data.
// A file may hold several streams one after another (parallel compressors
// write them so): at the end of each, the next is opened on the bytes left.
// A damaged stream ends the data.
static long bzreadall(Logfile *lf, char *at, size_t length) {
  long total = 0;
  while (total < (long)length && lf->bzfile != nullptr) {
    int err;
    int n = BZ2_bzRead(&err, (BZFILE *)lf->bzfile, at + total, (int)(length - total));
    if (err == BZ_OK) {
      total += n;
      continue;
    }
    if (err != BZ_STREAM_END)
      break;
    total += n;
    void *unused;
    int nunused = 0;
    char rest[BZ_MAX_UNUSED];
    BZ2_bzReadGetUnused(&err, (BZFILE *)lf->bzfile, &unused, &nunused);
    if (err != BZ_OK)
      nunused = 0;
    memcpy(rest, unused, (size_t)nunused);
    BZ2_bzReadClose(&err, (BZFILE *)lf->bzfile);
    lf->bzfile = nullptr;
    FILE *f = (FILE *)lf->file;
    if (nunused == 0) {
      int c = getc(f);
      if (c == EOF)
        break;
      ungetc(c, f);
    }
    lf->bzfile = BZ2_bzReadOpen(&err, f, 0, 0, rest, nunused);
    if (err != BZ_OK) {
      BZ2_bzReadClose(&err, (BZFILE *)lf->bzfile);
      lf->bzfile = nullptr;
    }
  }
  return total;
}

// Read up to `length` bytes from the logfile's stream into the block at
// `at`. A stream whose last line has no line end gets one: a complete
// last record is then read like any other, not dropped.
int getmoredata(Logfile *lf, char *at, size_t length) {
  long count = 0;
  if (!ateof && length > 0) {
    switch (lf->type) {
    case LF_NORMAL:
    case LF_PIPE:
      count = (long)fread(at, 1, length, (FILE *)lf->file);
      break;
    case LF_GZIP:
      count = gzread((gzFile)lf->file, at, (unsigned)length);
      break;
    case LF_ZIPMEMBER:
      count = unzReadCurrentFile((unzFile)lf->file, at, (unsigned)length);
      break;
    case LF_BZIP2:
      count = bzreadall(lf, at, length);
      break;
    default:
      break;
    }
    if (count <= 0) {
      count = 0;
      ateof = true;
    }
  }
  if (count > 0) {
    lastbyte = (unsigned char)at[count - 1];
  } else if (ateof && length > 0 && lastbyte != '\n' && lastbyte != '\r') {
    at[0] = '\n';
    lastbyte = '\n';
    count = 1;
  }
  block_end = at + count;
  block_bell = (block_end - block_start > BLOCKBELL) ? block_end - BLOCKBELL : block_start;
  return (count == 0) ? -1 : 0;
}

void shunt(Logfile *lf) {
  if (ateof && (lastbyte == '\n' || lastbyte == '\r'))
    return;  // no more data can come
  ptrdiff_t dist = record_start - block_start;
  if (dist > 0) {
    memmove(block_start, record_start, (size_t)(block_end - record_start));
    block_end -= dist;
    record_start = block_start;
    pos -= dist;
  }
  // A record that starts the block can still grow while the block is not
  // full: the last read stopped short at the end of the stream.
  size_t kept = (size_t)(block_end - block_start);
  if (kept < BLOCKSIZE)
    getmoredata(lf, block_end, BLOCKSIZE - kept);
}

// Abandon the strings that the elements before `failed` stored: each
// pool's free position goes back to its current string.
static void discardstrings(Inputformat *chain, Inputformat *failed) {
  for (Inputformat *e = chain; e != failed; e = e->next) {
    unsigned char k = e->inpfns->type;
    if (k < ITEM_NUMBER || k == INP_QUERY || k == INP_HOST2) {
      Memman *m = (Memman *)e->inpfns->target;
      if (m != nullptr && m->curr_pos != nullptr)
        m->next_pos = m->curr_pos;
    }
  }
}

int parsenextrecord(Logfile *lf, Inputformat *chain) {
  if (pos == nullptr) {
    if (getmoredata(lf, block_start, BLOCKSIZE) < 0)
      return -1;
    pos = record_start = block_start;
    if (*pos == '\n' || *pos == '\r')
      parsenewline(lf, nullptr, '\n');
    record_start = pos;
  } else {
    pos = record_start;
  }
  // A chain always ends with a line end, so an empty one never occurs
  // from the format compiler.
  for (Inputformat *e = chain; e != nullptr && e->inpfns != nullptr; e = e->next) {
    Inpfn func = e->inpfns->func;
    // A literal byte, the commonest element, matched where it stands; only
    // at the end of the data does it take the refilling path below.
    if (func == checkchar && pos < block_end && (unsigned char)*pos == e->sep) {
      pos++;
      continue;
    }
    if (pos > block_bell)
      shunt(lf);
    if (pos == block_end && pos - record_start < BLOCKSIZE)
      return -1;
    int rc = func(lf, e->inpfns->target, e->sep);
    if (rc != 1) {
      discardstrings(chain, e);
      return rc;
    }
  }
  return 1;
}

int nextlogline(Logfile *lf, Logformat **fmt) {
  record_start = pos;
  long reach = -1;  // furthest any format got into a line that none fits
  for (Logformat *f = lf->format; f != nullptr; f = f->next) {
    int rc = parsenextrecord(lf, f->form);
    if (rc != 0) {
      *fmt = f;
      return rc;
    }
    if (pos - record_start > reach)
      reach = (long)(pos - record_start);
  }
  *fmt = nullptr;
  corrupt_line(lf, "", reach);
  return 0;
}

#define MAXPRINTED 500  // longest part of a corrupt line that is shown

void corrupt_line(Logfile *lf, const char *reason, long reach) {
  pos = record_start;
  parsenonnewline(lf, nullptr, 0);
  char save = *pos;
  *pos = '\0';
  char *cut = nullptr;
  char cutsave = '\0';
  if (pos - record_start > MAXPRINTED) {
    cut = record_start + MAXPRINTED;
    cutsave = *cut;
    *cut = '\0';
  }
  debug('C', "%s", record_start);
  if (reach < 0) {
    debug('C', "  (%s)", reason);
  } else if (debug_args != nullptr && strchr(debug_args, 'C') != nullptr) {
    fputs("C: ", errfile);
    for (long i = 0; i < reach; i++)
      putc(' ', errfile);
    fputs("*\n", errfile);
  }
  if (cut != nullptr)
    *cut = cutsave;
  lf->corrupt++;
  *pos = save;
  parsenewline(lf, nullptr, '\n');
}

bool logfile_init(Logfile *lf) {
  if (lf->format == nullptr) {
    debug('F', "Ignoring logfile %s, which contains no items being analysed", lf->name);
    return false;
  }
  pos = nullptr;
  year = 0;
  bytes = 0;
  code = 0;
  return my_lfopen(lf, "logfile");
}
