// input.h: what logfile input offers the others: logfile and cache-file
// lists, opening and closing (compressed or not), the shared input block,
// the record reader, compiled log formats and the line reader.
#ifndef TALLIX_INPUT_H
#define TALLIX_INPUT_H

#include <cstddef>
#include <cstdio>

#include "driver/driver.h"

struct Options;

/* ---- the shared input block (Part of the record reader) ---- */
extern char *block_start;  // BLOCKSIZE + 1 bytes, allocated by globals()

/* ---- other text files ---- */
// Open a small text input ("-"/"stdin" is standard input); null on failure,
// after the class F warning.
FILE *my_fopen(const char *name, const char *desc);
int my_fclose(FILE *f, const char *name, const char *desc);
// Read the next non-blank line of a small text file at `at`, where `used`
// bytes of the block are already held before it. -1 at end of file.
int getnextline(FILE *f, char *at, size_t used);

#endif
