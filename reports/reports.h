// reports.h: the report driver and the reports it writes.
#ifndef TALLIX_REPORTS_H
#define TALLIX_REPORTS_H

#include "driver/driver.h"

struct Options;

// DOMLEVEL pairs (domain, levels), in 677 lists by the first two letters.
#define DOMLEVELS 677
extern Strpairlist *domlevels[DOMLEVELS];

/* Fixed per-report attributes. rep2type: the item type a report counts
** (ITEM_*), INP_CODE, INP_BYTES or INP_PROCTIME for the distributions,
** INP_DATE for the time reports, UNSET for the General Summary. The rest
** are indexed by report - FIRST_GENREP: the counter kind of the report's
** requests (successes, redirections or failures) and of their 7-day,
** last-date and first-date counts. */
inline constexpr unsigned char rep2type[REP_NUMBER] = {
    INP_DATE, INP_DATE, INP_DATE, INP_DATE, INP_DATE, INP_DATE, INP_DATE, INP_DATE,
    INP_DATE, INP_DATE, INP_DATE, INP_DATE, INP_DATE, UNSET,
    ITEM_FILE, ITEM_FILE, ITEM_FILE, ITEM_FILE, ITEM_FILE,                  // 14-18
    ITEM_HOST, ITEM_HOST, ITEM_HOST, ITEM_HOST,                             // 19-22
    ITEM_REFERRER, ITEM_REFERRER, ITEM_REFERRER, ITEM_REFERRER,             // 23-26
    ITEM_BROWSER, ITEM_VHOST, ITEM_VHOST, ITEM_VHOST,                       // 27-30
    ITEM_USER, ITEM_USER, ITEM_USER, ITEM_HOST,                             // 31-34
    ITEM_REFERRER, ITEM_REFERRER, ITEM_FILE, ITEM_FILE, ITEM_BROWSER, ITEM_BROWSER,  // 35-40
    INP_BYTES, INP_CODE, INP_PROCTIME};                                     // 41-43
inline constexpr unsigned char rep2reqs[GENREPS] = {
    REQUESTS, REDIR, FAIL, REQUESTS, REQUESTS, REQUESTS, REDIR, FAIL, REQUESTS, REQUESTS,
    REQUESTS, REDIR, FAIL, REQUESTS, REQUESTS, REDIR, FAIL, REQUESTS, REDIR, FAIL,
    REQUESTS, REQUESTS, REQUESTS, REQUESTS, REQUESTS, REQUESTS, REQUESTS, REQUESTS,
    REQUESTS, REQUESTS};
inline constexpr unsigned char rep2reqs7[GENREPS] = {
    REQUESTS7, REDIR7, FAIL7, REQUESTS7, REQUESTS7, REQUESTS7, REDIR7, FAIL7, REQUESTS7,
    REQUESTS7, REQUESTS7, REDIR7, FAIL7, REQUESTS7, REQUESTS7, REDIR7, FAIL7, REQUESTS7, REDIR7,
    FAIL7, REQUESTS7, REQUESTS7, REQUESTS7, REQUESTS7, REQUESTS7, REQUESTS7, REQUESTS7,
    REQUESTS7, REQUESTS7, REQUESTS7};
inline constexpr unsigned char rep2date[GENREPS] = {
    SUCCDATE, REDIRDATE, FAILDATE, SUCCDATE, SUCCDATE, SUCCDATE, REDIRDATE, FAILDATE, SUCCDATE,
    SUCCDATE, SUCCDATE, REDIRDATE, FAILDATE, SUCCDATE, SUCCDATE, REDIRDATE, FAILDATE, SUCCDATE,
    REDIRDATE, FAILDATE, SUCCDATE, SUCCDATE, SUCCDATE, SUCCDATE, SUCCDATE, SUCCDATE, SUCCDATE,
    SUCCDATE, SUCCDATE, SUCCDATE};
inline constexpr unsigned char rep2firstd[GENREPS] = {
    SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD, SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD, REDIRFIRSTD,
    FAILFIRSTD, SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD, SUCCFIRSTD,
    SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD, SUCCFIRSTD, REDIRFIRSTD, FAILFIRSTD, SUCCFIRSTD,
    SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD, SUCCFIRSTD,
    SUCCFIRSTD, SUCCFIRSTD};

// A date code formatted with the date format language; `od` is the
// report options or null. The buffer is reused by the next call.
char *timesprintf(void *od, const char *format, unsigned long long code, bool monthflag);
// Two dates (day numbers, hours, minutes; day 0 is no date) formatted the
// same way; `nopad` switches off the padding of names.
char *datesprintf(void *od, const char *format, unsigned int day1, unsigned int hour1,
                  unsigned int min1, unsigned int day2, unsigned int hour2, unsigned int min2,
                  bool nopad, unsigned char monthflag);

#endif
