// output.h: the output style interface (one Outputter per style).
#ifndef TALLIX_OUTPUT_H
#define TALLIX_OUTPUT_H

#include "driver/driver.h"

struct Options;

#endif
