// textfile.cpp: opening, reading and closing the small text files.
#include "input/input.h"

char *block_start = nullptr;
