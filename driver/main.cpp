// main.cpp: the entry point: creates the settings record, runs start-up
// and then the run phases.
#include "config/config.h"
#include "driver/driver.h"

int main(int argc, char *argv[]) {
  static Options options;  // the one settings record, alive until exit
  initialise(argc, argv, &options);
  run(&options);
}
