// e2e.h: the end-to-end test harness: each test runs a private copy of the
// built program in a fresh temporary directory and inspects what it did.
//
// How to add end-to-end cases for your area:
//   1. Make a file tests/e2e/<area>_test.cpp (every .cpp here is built into
//      the one program e2e_tests and each TEST is registered with CTest).
//   2. #include "e2e.h" and write TEST_F(E2E, Name) { ... } cases, or derive
//      your own fixture from E2E if your cases share set-up.
//   3. In a case: write("tallix.cfg", "...") and write("my.log", "...") put
//      files beside the program copy (tallix.cfg there is the default
//      configuration file, lang/ is a copy of build/lang that you may
//      change); run({"args", ...}) runs the program with the temporary
//      directory as working directory and returns its exit status, stdout
//      and stderr; read("out.html") and exists("x") look at written files.
//   RunOpts adds standard input (input), keeping standard input open
//   (keep_stdin_open), signals sent after a delay (sigs: {SIGINT, 300}),
//   environment changes (env, unset), another argv[0] (argv0) and a run on
//   one processor (one_processor).
//   The directory is removed after a passing test and kept (its name is
//   printed) after a failing one, so that you can look at it.
#ifndef TALLIX_E2E_H
#define TALLIX_E2E_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

struct RunOpts {
  std::string input;              // written to standard input, then closed
  bool keep_stdin_open = false;   // close standard input only when the run ends
  std::vector<std::pair<int, int>> sigs;  // signals to send, each with its delay in ms
  std::vector<std::pair<std::string, std::string>> env;  // set NAME=VALUE
  std::vector<std::string> unset;                         // remove NAME
  std::string argv0;              // argv[0]; default: the copy's absolute path
  int timeout_ms = 60000;         // killed (and the test fails) after this
  bool one_processor = false;     // run on the first processor it may use, alone
};

struct RunResult {
  int status = -1;      // exit status, or -1 if it did not exit normally
  int termsig = 0;      // signal that ended it, if any
  bool timed_out = false;
  std::string out, err;
};

class E2E : public ::testing::Test {
 protected:
  std::string dir;   // the test's temporary directory
  std::string prog;  // absolute path of the program copy in it

  void SetUp() override;
  void TearDown() override;

  // Run the copy with `args` (argv[1] ...) in `dir`.
  RunResult run(const std::vector<std::string> &args, const RunOpts &opts = RunOpts());
  // Files relative to `dir` (absolute names are used as they are).
  void write(const std::string &name, const std::string &content);
  std::string read(const std::string &name);
  bool exists(const std::string &name);
  void mkfifo(const std::string &name);
  std::string path(const std::string &name);
};

// The banner line and the help trailer the first diagnostic of a run has.
std::string e2e_banner(const std::string &commandname);
extern const char *const e2e_trailer;

#endif
