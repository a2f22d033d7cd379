// settingsreport.h: the listing of every setting in force.
#ifndef TALLIX_SETTINGSREPORT_H
#define TALLIX_SETTINGSREPORT_H

#include "driver/driver.h"

struct Options;

struct Logformat;
// Write a LOGFORMAT list as the settings listing shows it.
void report_logformat(FILE *outf, Logformat *format, bool current);

#endif
