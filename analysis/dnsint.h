// dnsint.h: the DNS code's limits and its resolver hook, shared with its tests.
#ifndef TALLIX_DNSINT_H
#define TALLIX_DNSINT_H

#include <netinet/in.h>

#define MAXDNSLINE 255    // a cache file line this long or longer is skipped
#define DNSLINESHOWN 70   // bytes of a long line shown in its warning
#define MAXDNSRECORD 239  // longest address and name written together

// The reverse look-up that the resolver process makes: the host's name
// into `host` (`hostlen` bytes), or false. Tests put a slow one here.
typedef bool (*Dnsresolver)(const struct in_addr *addr, char *host, size_t hostlen);
extern Dnsresolver dnsresolverfn;

#endif
