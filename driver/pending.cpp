// pending.cpp: provisional definitions of functions whose owning subsystem
// has not landed them yet, so that the program links meanwhile. Each is
// removed when the real one lands.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "analysis/analysis.h"
#include "config/config.h"
#include "input/input.h"
#include "reports/reports.h"
#include "settingsreport/settingsreport.h"

/* ---- organisation levels (reports) ---- */
Strpairlist *domlevels[DOMLEVELS];

