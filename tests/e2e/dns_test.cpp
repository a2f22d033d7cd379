// End-to-end tests of reverse DNS: the lock file of DNS WRITE over a whole run, and backing off when another run holds it.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "e2e.h"

struct Dnsrun : E2E {
  void config(const std::string &level, const std::string &logfile) {
    write("tallix.cfg", "DNS " + level + "\nDNSFILE " + path("dnscache") + "\nDNSLOCKFILE " +
                            path("dnslock") + "\nDEBUG F\nERRLINELENGTH 0\nLOGFILE " + logfile + "\n");
  }
  static bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(Dnsrun, WriteHoldsTheLockForTheRun) {
  config("WRITE", "empty.log");
  write("empty.log", "");
  write("dnscache", "");
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.err, "F: Creating " + path("dnslock") + " as DNS lock file\n")) << r.err;
  EXPECT_TRUE(has(r.err, "F: Opening " + path("dnscache") + " as DNS output file\n")) << r.err;
  EXPECT_TRUE(has(r.err, "F: Closing DNS output file " + path("dnscache") + "\nF: Deleting DNS lock file " +
                             path("dnslock") + "\n"))
      << r.err;
  EXPECT_FALSE(exists("dnslock"));
}

// The lock exists with mode 0600 while the run reads its logfile, and a
// terminating signal still removes it.
TEST_F(Dnsrun, SignalRemovesTheLock) {
  config("WRITE", "-");
  std::atomic<int> mode(-1);
  std::atomic<bool> stop(false);
  std::string lock = path("dnslock");
  std::thread watch([&] {
    while (!stop && mode < 0) {
      struct stat st;
      if (stat(lock.c_str(), &st) == 0)
        mode = (int)(st.st_mode & 07777);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  RunOpts o;
  o.keep_stdin_open = true;
  o.sigs = {{SIGTERM, 700}};
  RunResult r = run({}, o);
  stop = true;
  watch.join();
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(mode, 0600);
  EXPECT_TRUE(has(r.err, "Received termination signal: exiting\nF: Deleting DNS lock file " + lock + "\n"))
      << r.err;
  EXPECT_FALSE(exists("dnslock"));
}

// A second run that finds the lock reads the cache file but writes
// nothing, and leaves the other run's lock alone.
TEST_F(Dnsrun, SecondRunBacksOff) {
  config("WRITE", "empty.log");
  write("empty.log", "");
  write("dnslock", "held\n");
  write("dnscache", "");
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.err, "Warning F: DNS lock file " + path("dnslock") +
                             " already exists: backing off to DNS LOOKUP\n"))
      << r.err;
  EXPECT_FALSE(has(r.err, "as DNS output file")) << r.err;
  EXPECT_FALSE(has(r.err, "Deleting DNS lock file")) << r.err;
  EXPECT_EQ(read("dnslock"), "held\n");
  EXPECT_EQ(read("dnscache"), "");
}

// Numeric hosts of a logfile through the cache file and the resolver; only
// 127.0.0.1 is ever looked up, which the hosts file answers.
struct Dnslog : Dnsrun {
  std::string line(const std::string &host) {
    return host + " - - [17/May/2015:10:05:03 +0000] \"GET /index.html HTTP/1.1\" 200 123 \"-\" \"x\"\n";
  }
  // Records are dated in minutes since 1 January 1970 UTC.
  std::string now() { return std::to_string(time(nullptr) / 60); }
  void SetUp() override {
    Dnsrun::SetUp();
    write("access.log", line("127.0.0.1") + line("10.0.0.1") + line("127.0.0.1") + line("10.0.0.2"));
  }
};

TEST_F(Dnslog, ReadUsesTheFileOnly) {
  config("READ", "access.log");
  std::string cache = now() + " 10.0.0.1 one.example\n";
  write("dnscache", cache);
  write("tallix.cfg", read("tallix.cfg") + "DEBUG DF\n");
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.err, "F: Opening " + path("dnscache") + " as DNS input file\n")) << r.err;
  EXPECT_FALSE(has(r.err, "Looking up")) << r.err;
  EXPECT_FALSE(has(r.err, "DNS lock file")) << r.err;
  EXPECT_EQ(read("dnscache"), cache);
}

TEST_F(Dnslog, LookupAsksOncePerAddress) {
  config("LOOKUP", "access.log");
  // Known addresses are not asked about, failures included.
  std::string cache = now() + " 10.0.0.1 one.example\n" + now() + " 10.0.0.2 *\n";
  write("dnscache", cache);
  write("tallix.cfg", read("tallix.cfg") + "DEBUG D\n");
  RunResult r = run({});
  EXPECT_EQ(r.status, 0);
  std::string asked = "D: Looking up 127.0.0.1:\nD:   resolved to localhost\n";
  size_t at = r.err.find(asked);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Looking up", at + asked.size()), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Looking up"), at + 3) << r.err;
  EXPECT_EQ(read("dnscache"), cache);
}

TEST_F(Dnslog, WriteAppendsWhatItLearns) {
  config("WRITE", "access.log");
  // A stale record of 127.0.0.1 is looked up again; 10.0.0.1 and 10.0.0.2
  // are known.
  std::string cache = "1000 127.0.0.1 old.example\n" + now() + " 10.0.0.1 one.example\n" + now() +
                      " 10.0.0.2 *\n";
  write("dnscache", cache);
  write("tallix.cfg", read("tallix.cfg") + "DNSGOODHOURS 1\nDEBUG D\n");
  long before = time(nullptr) / 60;
  RunResult r = run({});
  long after = time(nullptr) / 60;
  EXPECT_EQ(r.status, 0);
  std::string asked = "D: Looking up 127.0.0.1:\nD:   resolved to localhost\n";
  size_t at = r.err.find(asked);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Looking up"), at + 3) << r.err;
  EXPECT_EQ(r.err.find("Looking up", at + asked.size()), std::string::npos) << r.err;
  std::string text = read("dnscache");
  ASSERT_EQ(text.substr(0, cache.size()), cache);
  std::string added = text.substr(cache.size());
  long t = atol(added.c_str());
  EXPECT_TRUE(t >= before && t <= after) << added;
  EXPECT_EQ(added, std::to_string(t) + " 127.0.0.1 localhost\n");
  EXPECT_FALSE(exists("dnslock"));
}
