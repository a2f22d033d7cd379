// readerint.h: private interface between logfile opening and the record reader.
#ifndef TALLIX_READERINT_H
#define TALLIX_READERINT_H

#include "input/input.h"

// Forget the end-of-stream state of the previous file; called whenever a
// new stream has been opened for reading through the block.
void block_reset(void);

#endif
