// readerint.h: private interface between logfile opening and the record reader.
#ifndef TALLIX_READERINT_H
#define TALLIX_READERINT_H

#include "input/input.h"

// Forget the end-of-stream state of the previous file; called whenever a
// new stream has been opened for reading through the block.
void block_reset(void);
// Bytes already read from the new stream (its first bytes, read to tell
// its kind) that the next refill hands out before reading more: a pipe or
// FIFO cannot be rewound to them. At most 4; call after block_reset.
void block_unread(const unsigned char *bytes, size_t n);

#endif
