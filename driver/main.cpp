// main.cpp: the entry point; drives start-up and the run phases.
#include "config/config.h"
#include "driver/driver.h"

int main(int argc, char *argv[]) {
  static Options options;
  initialise(argc, argv, &options);
  my_exit(0);
}
