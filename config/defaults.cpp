// defaults.cpp: the built-in value of every setting.
#include "config/config.h"

void defaults(Options *op) {
  for (int i = 0; i < ITEM_NUMBER; i++)
    op->hash[i] = newhashtable(8);
  dmanempty(&op->dman);
}
