// Unit tests of the listing of LOGFORMAT lists rebuilt from their chains.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "input/input.h"
#include "settingsreport/settingsreport.h"
#include "tests/unit/warncapture.h"

// Each format given is appended to the one list of alternatives.
static std::string listing(std::vector<std::string> formats, bool current = false) {
  Logformat *list = nullptr;
  {
    Warncapture cap;
    for (std::string &f : formats)
      configlogfmt(&list, (char *)"LOGFORMAT", f.data(), nullptr, 1);
  }
  char *buf = nullptr;
  size_t len = 0;
  FILE *out = open_memstream(&buf, &len);
  report_logformat(out, list, current);
  fclose(out);
  std::string s(buf, len);
  free(buf);
  return s;
}

TEST(ReportLogformat, RebuildsTheFormatStrings) {
  // Every compiled format ends with its line end, shown as \n.
  EXPECT_EQ(listing({"%S %j %u [%d/%M/%Y:%h:%n:%j] \"%j %r %j\" %c %b"}),
            "    Logfile format:\n      %S %j %u [%d/%M/%Y:%h:%n:%j] \"%j %r %j\" %c %b\\n\n");
  EXPECT_EQ(listing({"%r\\t%c\\\\%%%b"}, true),
            "    Current logfile format:\n      %r\\t%c\\\\%%%b\\n\n");
  // A list of alternatives is one line per format.
  EXPECT_EQ(listing({"%r %c", "%r\\t%b"}),
            "    Logfile format:\n      %r %c\\n\n      %r\\t%b\\n\n");
  EXPECT_EQ(listing({"AUTO"}), "    Logfile format:\n      <Automatic detection>\\n\n");
}
