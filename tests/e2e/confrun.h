// confrun.h: the fixture of the configuration-file and command-line cases:
// the program runs as "tallix" found through PATH, so that messages wrap
// the same in every temporary directory, beside an empty tallix.cfg and an
// empty logfile.log (the built-in logfile). Pie charts are switched off
// first: with OUTFILE stdout they would draw a warning of their own.
#ifndef TALLIX_E2E_CONFRUN_H
#define TALLIX_E2E_CONFRUN_H

#include <string>
#include <vector>

#include "e2e.h"

struct ConfRun : E2E {
  RunOpts o;
  const std::string nocharts = "ALLCHART OFF\n";
  void SetUp() override {
    E2E::SetUp();
    o.argv0 = "tallix";
    o.env = {{"PATH", dir}};
    write("tallix.cfg", nocharts);
    write("logfile.log", "");
  }
  RunResult cl(const std::vector<std::string> &args) { return run(args, o); }
  // Run with `cfg` as the default configuration file.
  RunResult conf(const std::string &cfg, const std::vector<std::string> &args = {}) {
    write("tallix.cfg", nocharts + cfg);
    return run(args, o);
  }
};

// stderr of a run whose only diagnostics are `lines`: the banner first,
// the help trailer after the first of them.
inline std::string diags(const std::vector<std::string> &lines) {
  std::string s = e2e_banner("tallix");
  for (size_t i = 0; i < lines.size(); i++) {
    s += lines[i];
    if (i == 0)
      s += e2e_trailer;
  }
  return s;
}

#endif
