// e2e.cpp: the harness behind e2e.h: private copies of build/tallix and
// build/lang, running the copy with pipes, timeouts and signals.
#include "e2e.h"

#include <sched.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Gives each test its own directory holding a copy of the built program, runs that copy as a child
// process and collects what it wrote. SetUp fills dir and prog, on which the file helpers and run
// rely, and TearDown removes the directory unless the test failed. A run forks, then one poll loop
// feeds input, gathers both outputs, sends due signals and enforces the time limit until both
// outputs close. Only then is the child reaped and its end recorded.
const char *const e2e_trailer =
    "  (For help on all errors and warnings, see docs/errors.html)\n";

std::string e2e_banner(const std::string &commandname) {
  return commandname + ": tallix Velloc Edition version 6.0.12/Unix\n";
}

// An environment variable set to an empty string counts as unset, so the compiled-in directory is
// used.
static std::string builddir() {
  const char *b = getenv("TALLIX_BUILD_DIR");
  return b != nullptr && b[0] != '\0' ? b : TALLIX_BUILD_DIR;
}

void E2E::SetUp() {
  const char *tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/tallix-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the Xs, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> t(templ.begin(), templ.end());
  t.push_back('\0');
  ASSERT_NE(mkdtemp(t.data()), nullptr) << strerror(errno);
  dir = fs::canonical(t.data()).string();
  prog = dir + "/tallix";
  std::error_code ec;
  fs::copy_file(builddir() + "/tallix", prog, ec);
  ASSERT_FALSE(ec) << "copying " << builddir() << "/tallix: " << ec.message();
  fs::permissions(prog, fs::perms::owner_all, fs::perm_options::add);
  fs::create_directory(dir + "/lang");
  // A build without lang/ is accepted: ec is still clear from copying the program, so the check
  // below passes.
  if (fs::is_directory(builddir() + "/lang"))
    fs::copy(builddir() + "/lang", dir + "/lang", fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << "copying lang/: " << ec.message();
}

void E2E::TearDown() {
  if (HasFailure()) {
    printf("e2e: kept %s\n", dir.c_str());
    return;
  }
  // With an error code, a failed removal neither throws nor fails a test that passed.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::string E2E::path(const std::string &name) {
  return !name.empty() && name[0] == '/' ? name : dir + "/" + name;
}

void E2E::write(const std::string &name, const std::string &content) {
  std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
  f << content;
  ASSERT_TRUE(f.good()) << "writing " << name;
}

// A file that cannot be opened gives an empty string, the same as an empty file; exists() tells
// them apart.
std::string E2E::read(const std::string &name) {
  std::ifstream f(path(name), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Links are not followed, so a dangling symbolic link counts as existing.
bool E2E::exists(const std::string &name) { return fs::exists(fs::symlink_status(path(name))); }

void E2E::mkfifo(const std::string &name) {
  ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0) << strerror(errno);
}

// Monotonic, so setting the system clock cannot shift timeouts or signal delays. 2 s and 345678901
// ns give 2345.
static long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

RunResult E2E::run(const std::vector<std::string> &args, const RunOpts &opts) {
  RunResult r;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return r;
  }
  std::vector<std::string> argstore;
  argstore.push_back(opts.argv0.empty() ? prog : opts.argv0);
  argstore.insert(argstore.end(), args.begin(), args.end());
  // Pointers are taken only once argstore is complete, since its growth could move the strings.
  std::vector<char *> argv;
  for (auto &a : argstore)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child must drop its copy of in[1], or its standard input would never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      close(fd);
    // An ignored signal stays ignored across fork and exec, and an earlier run() left SIGPIPE
    // ignored in this process.
    signal(SIGPIPE, SIG_DFL);
    for (auto &u : opts.unset)
      unsetenv(u.c_str());
    for (auto &e : opts.env)
      setenv(e.first.c_str(), e.second.c_str(), 1);
    if (opts.one_processor) {
      cpu_set_t set;
      if (sched_getaffinity(0, sizeof(set), &set) != 0)
        _exit(127);
      // Reduces the set to its lowest member: {2, 3} becomes {2}.
      for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &set)) {
          CPU_ZERO(&set);
          CPU_SET(c, &set);
          break;
        }
      if (sched_setaffinity(0, sizeof(set), &set) != 0)
        _exit(127);
    }
    if (chdir(dir.c_str()) != 0)
      _exit(127);
    execv(prog.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    _exit(127);
  }
  close(in[0]);
  // While the parent held these write ends, its reads would never see end of file.
  close(out[1]);
  close(err[1]);
  // A child that exits without reading its input then causes an EPIPE error instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  size_t inpos = 0;
  int infd = in[1];
  if (opts.input.empty() && !opts.keep_stdin_open) {
    close(infd);
    infd = -1;
  }
  // A blocking write of large input could stall while the child itself waits for its full output
  // pipe to be drained.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  long long start = now_ms();
  size_t nsent = 0;  // signals sent, in order of their delays
  std::vector<std::pair<int, int>> sigs = opts.sigs;
  // Stable, so signals with equal delays go out in the order given.
  std::stable_sort(sigs.begin(), sigs.end(),
                   [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.second < b.second; });
  int outfd = out[0], errfd = err[0];
  while (outfd >= 0 || errfd >= 0) {
    long long t = now_ms() - start;
    if (t >= opts.timeout_ms) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    while (nsent < sigs.size() && t >= sigs[nsent].second)
      kill(pid, sigs[nsent++].first);
    // Sleep until the next signal or the timeout, whichever is nearer: at t = 100, a signal due at
    // 300 gives 200.
    long long wait = opts.timeout_ms - t;
    if (nsent < sigs.size() && sigs[nsent].second - t < wait)
      wait = sigs[nsent].second - t;
    pollfd p[3];
    int n = 0;
    if (outfd >= 0)
      p[n++] = {outfd, POLLIN, 0};
    if (errfd >= 0)
      p[n++] = {errfd, POLLIN, 0};
    bool wantin = infd >= 0 && inpos < opts.input.size();
    if (wantin)
      p[n++] = {infd, POLLOUT, 0};
    int k = poll(p, n, (int)(wait < 0 ? 0 : wait));
    if (k < 0 && errno != EINTR)
      break;
    for (int i = 0; i < n && k > 0; i++) {
      if (p[i].revents == 0)
        continue;
      if (p[i].fd == infd) {
        ssize_t w = ::write(infd, opts.input.data() + inpos, opts.input.size() - inpos);
        if (w > 0)
          inpos += (size_t)w;
        // EAGAIN keeps the pipe open for the next round; other errors end the input, but output is
        // still collected.
        if (w < 0 && errno != EAGAIN) {
          close(infd);
          infd = -1;
        } else if (inpos == opts.input.size() && !opts.keep_stdin_open) {
          close(infd);
          infd = -1;
        }
        continue;
      }
      char buf[65536];
      ssize_t got = ::read(p[i].fd, buf, sizeof(buf));
      std::string &dest = p[i].fd == outfd ? r.out : r.err;
      if (got > 0)
        dest.append(buf, (size_t)got);
      else if (got == 0 || errno != EINTR) {
        close(p[i].fd);
        (p[i].fd == outfd ? outfd : errfd) = -1;
      }
    }
  }
  for (int fd : {infd, outfd, errfd})
    if (fd >= 0)
      close(fd);
  int st = 0;
  waitpid(pid, &st, 0);
  // After a signal, status keeps its -1 and only termsig is set.
  if (WIFEXITED(st))
    r.status = WEXITSTATUS(st);
  else if (WIFSIGNALED(st))
    r.termsig = WTERMSIG(st);
  EXPECT_FALSE(r.timed_out) << "the program ran longer than " << opts.timeout_ms << " ms";
  return r;
}
