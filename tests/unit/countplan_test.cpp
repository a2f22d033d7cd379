// Unit tests of the counting plan: counters held per item type, their
// numbering and scoring programs, SUBORG patterns and the direct-feed lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "warncapture.h"

namespace {

struct Plan : ::testing::Test {
  std::unique_ptr<Options> op{new Options()};
  void SetUp() override {
    if (workspace == nullptr)
      workspace = (char *)xmalloc(BLOCKSIZE);
    defaults(op.get());
  }
  void set(const char *cmd, const char *arg) {
    std::string c = cmd, a = arg;
    confline(op.get(), c.data(), a.data(), nullptr, 1);
  }
  // The logical counters held by item type t, in order.
  std::vector<int> held(int t) {
    std::vector<int> v;
    for (int c = 0; c < DATASETS; c++)
      if (op->datacols[t][c] != UNSET)
        v.push_back(c);
    return v;
  }
  // A scoring program as (logical counter, kind) pairs, through the map.
  std::vector<std::pair<int, int>> prog(int t, int cls) {
    std::vector<std::pair<int, int>> v;
    const unsigned char *p = op->prog[t][cls];
    for (int i = 0; p[i] != SCOREPROG_END; i += 2) {
      int logical = -1;
      for (int c = 0; c < DATASETS; c++)
        if (op->datacols[t][c] == p[i])
          logical = c;
      v.push_back({logical, p[i + 1]});
    }
    return v;
  }
  std::vector<int> list(const unsigned char *l) {
    std::vector<int> v;
    for (; *l != REP_NUMBER; l++)
      v.push_back(*l);
    return v;
  }
};

using P = std::vector<std::pair<int, int>>;
using V = std::vector<int>;

TEST_F(Plan, DefaultsWithoutCacheHoldWhatTheDefaultReportsRead) {
  countplan(op.get());
  // files: requests and 7-day requests (General Summary), last date (REQCOLS D)
  EXPECT_EQ(held(ITEM_FILE), (V{REQUESTS, REQUESTS7, SUCCDATE}));
  EXPECT_EQ(op->ndata[ITEM_FILE], 3u);
  // numbered in logical order
  EXPECT_EQ(op->datacols[ITEM_FILE][REQUESTS], 0);
  EXPECT_EQ(op->datacols[ITEM_FILE][REQUESTS7], 1);
  EXPECT_EQ(op->datacols[ITEM_FILE][SUCCDATE], 2);
  EXPECT_EQ(prog(ITEM_FILE, PROG_SUCC), (P{{REQUESTS, SCORE_REQS}, {REQUESTS7, SCORE_REQS7},
                                           {SUCCDATE, SCORE_LASTD}}));
  EXPECT_TRUE(prog(ITEM_FILE, PROG_FAIL).empty());
  EXPECT_TRUE(prog(ITEM_FILE, PROG_REDIR).empty());
  // hosts: the General Summary's pair; browsers: the Operating System Report sorts by pages
  EXPECT_EQ(held(ITEM_HOST), (V{REQUESTS, REQUESTS7}));
  EXPECT_EQ(held(ITEM_BROWSER), (V{REQUESTS, PAGES}));
  // nothing reads virtual hosts or users
  EXPECT_EQ(op->ndata[ITEM_VHOST], 0u);
  EXPECT_EQ(op->ndata[ITEM_USER], 0u);
  EXPECT_EQ(op->prog[ITEM_USER][PROG_SUCC][0], SCOREPROG_END);
}

TEST_F(Plan, FilePagesOnlyWhenAFileReportShowsOrSortsByThem) {
  set("REQCOLS", "RPD");
  countplan(op.get());
  EXPECT_EQ(held(ITEM_FILE), (V{REQUESTS, REQUESTS7, PAGES, SUCCDATE}));
  op.reset(new Options());
  defaults(op.get());
  set("DIRSORTBY", "PAGES7");
  countplan(op.get());
  EXPECT_EQ(held(ITEM_FILE), (V{REQUESTS, REQUESTS7, PAGES7, SUCCDATE}));
  EXPECT_EQ(prog(ITEM_FILE, PROG_SUCC), (P{{REQUESTS, SCORE_REQS}, {REQUESTS7, SCORE_REQS7},
                                           {PAGES7, SCORE_PAGES7}, {SUCCDATE, SCORE_LASTD}}));
}

TEST_F(Plan, ACacheFileHoldsTheTenCachedCountersForEveryType) {
  set("CACHEOUTFILE", "out.cache");
  countplan(op.get());
  const V cached = {REQUESTS, PAGES, REDIR, FAIL, SUCCDATE, REDIRDATE, FAILDATE,
                    SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD};
  EXPECT_EQ(held(ITEM_VHOST), cached);  // no report of virtual hosts is on
  EXPECT_EQ(held(ITEM_USER), cached);
  EXPECT_EQ(held(ITEM_FILE), (V{REQUESTS, REQUESTS7, PAGES, REDIR, FAIL, SUCCDATE, REDIRDATE,
                                FAILDATE, SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD}));
  EXPECT_EQ(prog(ITEM_VHOST, PROG_SUCC), (P{{REQUESTS, SCORE_REQS}, {PAGES, SCORE_PAGES},
                                            {SUCCDATE, SCORE_LASTD}, {SUCCFIRSTD, SCORE_FIRSTD}}));
  EXPECT_EQ(prog(ITEM_VHOST, PROG_FAIL), (P{{FAIL, SCORE_REQS}, {FAILDATE, SCORE_LASTD},
                                            {FAILFIRSTD, SCORE_FIRSTD}}));
  EXPECT_EQ(prog(ITEM_VHOST, PROG_REDIR), (P{{REDIR, SCORE_REQS}, {REDIRDATE, SCORE_LASTD},
                                             {REDIRFIRSTD, SCORE_FIRSTD}}));
  // with OUTPUT NONE only the cache is read: no General Summary pair
  op.reset(new Options());
  defaults(op.get());
  set("CACHEOUTFILE", "out.cache");
  set("OUTPUT", "NONE");
  countplan(op.get());
  EXPECT_EQ(held(ITEM_FILE), cached);
}

TEST_F(Plan, ARedirectionReportAddsItsOwnCounters) {
  set("REDIRHOST", "ON");
  set("REDIRHOSTCOLS", "RSd");
  countplan(op.get());
  EXPECT_EQ(held(ITEM_HOST), (V{REQUESTS, REQUESTS7, REDIR, REDIR7, REDIRDATE}));
  EXPECT_EQ(prog(ITEM_HOST, PROG_REDIR), (P{{REDIR, SCORE_REQS}, {REDIR7, SCORE_REQS7},
                                            {REDIRDATE, SCORE_LASTD}}));
  EXPECT_TRUE(prog(ITEM_HOST, PROG_FAIL).empty());
  // a failure report sorted by first date holds the failure first date
  set("FAILUSER", "ON");
  set("FAILUSERSORTBY", "FIRSTDATE");
  countplan(op.get());
  EXPECT_EQ(held(ITEM_USER), (V{FAIL, FAILFIRSTD}));
}

TEST_F(Plan, ReportSpanAddsBothDatesOfEverySwitchedOnReport) {
  set("REPORTSPAN", "ON");
  set("FAILREF", "ON");
  countplan(op.get());
  EXPECT_EQ(held(ITEM_HOST), (V{REQUESTS, REQUESTS7, SUCCDATE, SUCCFIRSTD}));  // Domain Report
  EXPECT_EQ(held(ITEM_REFERRER), (V{REQUESTS, FAIL, SUCCDATE, FAILDATE, SUCCFIRSTD, FAILFIRSTD}));
  EXPECT_EQ(op->ndata[ITEM_VHOST], 0u);  // its reports are off
}

static std::vector<std::string> names(const Strlist *s) {
  std::vector<std::string> v;
  for (; s != nullptr; s = s->next)
    v.push_back(s->name);
  return v;
}

TEST_F(Plan, SuborgPatternsNeedADomain) {
  set("SUBORG", "*,ac.uk,10.*,uk.*");
  Warncapture cap;
  countplan(op.get());
  std::string w = cap.text();
  EXPECT_NE(w.find("SUBORG * meaningless: must specify a domain because organisations are at "
                   "different levels in different domains"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("SUBORG uk.* meaningless"), std::string::npos) << w;
  EXPECT_EQ(w.find("ac.uk"), std::string::npos) << w;
  EXPECT_EQ(w.find("10.*"), std::string::npos) << w;
  // the built-in "*" of SUBORG2 comes first, then the accepted entries in order
  EXPECT_EQ(names(op->outopts.subitems[REP_ORG - FIRST_GENREP]),
            (std::vector<std::string>{"*", "ac.uk", "10.*"}));
}

TEST_F(Plan, DirectFeedListsTakeReportsOfItemsAtLowmem3) {
  countplan(op.get());
  EXPECT_TRUE(list(op->treereps).empty());
  EXPECT_TRUE(list(op->dervreps).empty());
  set("HOSTLOWMEM", "3");
  countplan(op.get());
  EXPECT_EQ(list(op->treereps), (V{REP_DOMAIN, REP_ORG}));
  EXPECT_TRUE(list(op->dervreps).empty());
  set("FILELOWMEM", "3");
  set("BROWLOWMEM", "3");
  set("REFSITE", "ON");  // referrers are not at LOWMEM 3
  set("BROWSUM", "ON");
  countplan(op.get());
  EXPECT_EQ(list(op->treereps), (V{REP_DIR, REP_DOMAIN, REP_ORG, REP_TYPE}));
  EXPECT_EQ(list(op->dervreps), (V{REP_BROWSUM, REP_OS}));
  set("DOMAIN", "OFF");
  countplan(op.get());
  EXPECT_EQ(list(op->treereps), (V{REP_DIR, REP_ORG, REP_TYPE}));
}

TEST_F(Plan, DirsuffixLengthIsStored) {
  countplan(op.get());
  EXPECT_EQ(op->dirsufflen, 10u);  // index.html
  set("DIRSUFFIX", "default.htm");
  countplan(op.get());
  EXPECT_EQ(op->dirsufflen, 11u);
}

}  // namespace
