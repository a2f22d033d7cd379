// cache.h: writing and reading cache files of aggregated counts.
#ifndef TALLIX_CACHE_H
#define TALLIX_CACHE_H

#include "driver/driver.h"

struct Options;

#endif
