// dns.cpp: reverse DNS of numeric hosts: the DNS settings, the table of known addresses, the DNS cache file and its lock, and time-bounded look-ups through a resolver process.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "analysis/analysis.h"
#include "analysis/dnsint.h"
#include "input/input.h"

unsigned char dnslevel = 0;
char *dnsfile = nullptr, *dnslockfile = nullptr;
unsigned int dnsgoodhrs = 0, dnsbadhrs = 0, dnstimeout = 0;
FILE *dnsfilep = nullptr;
FILE *dnslock = nullptr;
Hashtable *dnstable = nullptr;
// The output file's last line has no line end (a hand edit, or a write cut
// short): the first record appended must start on a line of its own.
static bool dnsunended = false;

/* ---- the table of known addresses ----
** One Hashentry per address, from xmemman: `name` is the address, `aux`
** the name it resolves to, or null for an address known not to resolve.
**
** The addresses are the hosts of the log, whose text its clients choose
** (any host that ends in a digit comes here, and an IPv6 address is hex
** digits and colons), and names that share the hash h = 9h + byte are made
** at will ("a9" and "b0" hash alike): they would all go into one chain,
** and each new one walk it. A new address that has to walk DNSFLOOD
** entries of its chain turns the table over to the keys of seededhash,
** kept in each entry's hash, which spread any names; it stays so. */
#define DNSFLOOD 64
static bool dnsseeded = false;

static void newdnstable(void) {
  dnstable = newhashtable(8);
  dnsseeded = false;
}

static unsigned long long dnskey(const char *address) {
  return __builtin_expect(dnsseeded, 0) ? seededhash(address, strlen(address)) : namehash(address);
}

// Every entry again in the chain of its seeded key.
__attribute__((cold)) static void dnsseed(void) {
  hashseedkey();
  dnsseeded = true;
  Hashentry *all = nullptr;
  for (unsigned long long i = 0; i < dnstable->size; i++) {
    for (Hashentry *e = dnstable->buckets[i], *next; e != nullptr; e = next) {
      next = e->next;
      e->next = all;
      all = e;
    }
    dnstable->buckets[i] = nullptr;
  }
  for (Hashentry *e = all, *next; e != nullptr; e = next) {
    next = e->next;
    e->hash = seededhash(e->name, e->len);
    Hashentry **b = &dnstable->buckets[hashreduce(e->hash, dnstable->size)];
    e->next = *b;
    *b = e;
  }
}

static Hashentry *dnsentry(const char *address, bool *isnew) {
  if (dnstable == nullptr)
    newdnstable();
  if (dnstable->n > dnstable->size)
    dnstable = rehash(dnstable, 2 * dnstable->size, nullptr);
  unsigned long long h = dnskey(address);
  Hashentry **link = &dnstable->buckets[hashreduce(h, dnstable->size)];
  unsigned int walked = 0;
  for (Hashentry *e = *link; e != nullptr; link = &e->next, e = e->next, walked++) {
    if (e->hash == h && strcmp(e->name, address) == 0) {
      *isnew = false;
      return e;
    }
  }
  Hashentry *e = (Hashentry *)submalloc(xpool, sizeof(Hashentry));
  e->name = poolstrdup(xpool, address);
  e->len = (unsigned int)strlen(address);
  e->own = nullptr;
  e->aux = nullptr;
  e->next = nullptr;
  e->hash = h;
  e->doublings = dnstable->doublings;
  *link = e;
  dnstable->n++;
  *isnew = true;
  if (walked >= DNSFLOOD && !dnsseeded)
    dnsseed();
  return e;
}

// Take `address` out of the table, if it is there, so that it is not known
// again: looked up afresh (LOOKUP, WRITE) or left numeric (READ).
static void dnsforget(const char *address) {
  if (dnstable == nullptr)
    return;
  unsigned long long h = dnskey(address);
  for (Hashentry **link = &dnstable->buckets[hashreduce(h, dnstable->size)]; *link != nullptr;
       link = &(*link)->next) {
    Hashentry *e = *link;
    if (e->hash == h && strcmp(e->name, address) == 0) {
      *link = e->next;  // the entry's memory stays in the pool till the end
      dnstable->n--;
      return;
    }
  }
}

/* ---- the cache output file ---- */

// A field that can go into the cache file: not empty, and no space or
// control character, either of which would split or end the record.
static bool dnsfieldok(const char *s) {
  if (*s == '\0')
    return false;
  for (const unsigned char *p = (const unsigned char *)s; *p != '\0'; p++)
    if (*p <= ' ' || *p == 127)
      return false;
  return true;
}

// Append the outcome for `address` (`result` null for a failure).
static void dnsappend(const char *address, const char *result) {
  if (dnsfilep == nullptr || !dnsfieldok(address) || (result != nullptr && !dnsfieldok(result)))
    return;
  if (strlen(address) + (result != nullptr ? strlen(result) : 0) > MAXDNSRECORD)
    return;
  if (dnsunended) {
    putc('\n', dnsfilep);
    dnsunended = false;
  }
  if (result != nullptr)
    fprintf(dnsfilep, "%ld %s %s\n", (long)starttimeuxc, address, result);
  else
    fprintf(dnsfilep, "%ld %s *\n", (long)starttimeuxc, address);
  fflush(dnsfilep);
}

/* ---- the resolver process ----
** Look-ups run in a child process that answers one address at a time over
** a socket pair, so that a look-up that takes too long is ended by killing
** the child: nothing in this process is left half-way through the C
** library's resolver. A new child is started at the next look-up. */

static pid_t resolverpid = -1;
static int resolverfd = -1;  // this process's end of the socket pair

// The platform's reverse look-up: the host's official name, or false.
static bool sysresolve(const struct in_addr *addr, char *host, size_t hostlen) {
  struct sockaddr_in sa;
  memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_addr = *addr;
  return getnameinfo((struct sockaddr *)&sa, sizeof(sa), host, (socklen_t)hostlen, nullptr, 0,
                     NI_NAMEREQD) == 0;
}

Dnsresolver dnsresolverfn = sysresolve;

static bool sendall(int fd, const void *buf, size_t len) {
  const char *p = (const char *)buf;
  while (len > 0) {
    ssize_t w = send(fd, p, len, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    p += w;
    len -= (size_t)w;
  }
  return true;
}

// The child: read a 4-byte address, answer with a 2-byte length (0: no
// name) and the name; end when this process closes its end.
[[noreturn]] static void resolverloop(int fd) {
  static char host[NI_MAXHOST];
  static unsigned char reply[2 + NI_MAXHOST];
  for (;;) {
    struct in_addr addr;
    size_t got = 0;
    while (got < sizeof(addr)) {
      ssize_t r = recv(fd, (char *)&addr + got, sizeof(addr) - got, 0);
      if (r < 0 && errno == EINTR)
        continue;
      if (r <= 0)
        _exit(0);
      got += (size_t)r;
    }
    size_t len = 0;
    host[0] = '\0';
    if (dnsresolverfn(&addr, host, sizeof(host))) {
      host[sizeof(host) - 1] = '\0';
      len = strlen(host);
    }
    reply[0] = (unsigned char)(len >> 8);
    reply[1] = (unsigned char)(len & 255);
    memcpy(reply + 2, host, len);
    if (!sendall(fd, reply, len + 2))
      _exit(0);
  }
}

static const int termsigs[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Block or unblock the terminating signals, whose handler also gives up
// the lock: held across the steps that must not be cut in two.
static void blocktermsigs(bool block, sigset_t *saved) {
  if (block) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : termsigs)
      sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, saved);
  } else {
    sigprocmask(SIG_SETMASK, saved, nullptr);
  }
}

static bool startresolver(void) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    return false;
  sigset_t saved;
  // The child must never run this process's signal handler (which would
  // delete the lock file): it takes the default actions before it may
  // receive a signal.
  blocktermsigs(true, &saved);
  pid_t pid = fork();
  if (pid == 0) {
    for (int s : termsigs)
      signal(s, SIG_DFL);
    signal(SIGALRM, SIG_DFL);
    blocktermsigs(false, &saved);
    close(sv[0]);
    resolverloop(sv[1]);
  }
  blocktermsigs(false, &saved);
  close(sv[1]);
  if (pid < 0) {
    close(sv[0]);
    return false;
  }
  resolverpid = pid;
  resolverfd = sv[0];
  return true;
}

// Kill the child, if any, and reap it.
static void stopresolver(void) {
  if (resolverpid > 0) {
    kill(resolverpid, SIGKILL);
    while (waitpid(resolverpid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (resolverfd >= 0)
    close(resolverfd);
  resolverpid = -1;
  resolverfd = -1;
}

static long long nowms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Read exactly `len` bytes from the child by `deadline` (ms, -1 none). */
static bool recvby(unsigned char *buf, size_t len, long long deadline) {
  size_t got = 0;
  while (got < len) {
    int wait = -1;
    if (deadline >= 0) {
      long long left = deadline - nowms();
      if (left <= 0)
        return false;
      wait = (int)left;
    }
    struct pollfd p = {resolverfd, POLLIN, 0};
    int rc = poll(&p, 1, wait);
    if (rc < 0 && errno == EINTR)
      continue;
    if (rc <= 0)
      return false;
    ssize_t r = recv(resolverfd, buf + got, len - got, 0);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    got += (size_t)r;
  }
  return true;
}

/* Ask the child for the name of `addr`, waiting at most DNSTIMEOUT seconds
** (0: as long as the resolver takes). On a time-out or any trouble with
** the child it is killed and the look-up has failed. 1 resolved, 0 failed,
** -1 no child could be started: no look-up was made. */
static int askresolver(const struct in_addr *addr, char *host) {
  bool sent = false;
  for (int attempt = 0; attempt < 2 && !sent; attempt++) {
    if (resolverpid < 0 && !startresolver())
      return -1;
    sent = sendall(resolverfd, addr, sizeof(*addr));
    if (!sent)
      stopresolver();  // the child has gone: once more with a new one
  }
  if (!sent)
    return -1;
  long long deadline = dnstimeout > 0 ? nowms() + 1000LL * dnstimeout : -1;
  unsigned char head[2];
  if (!recvby(head, 2, deadline)) {
    stopresolver();
    return 0;
  }
  size_t len = ((size_t)head[0] << 8) | head[1];
  if (len >= NI_MAXHOST || !recvby((unsigned char *)host, len, deadline)) {
    stopresolver();
    return 0;
  }
  host[len] = '\0';
  return len > 0 ? 1 : 0;
}

/* ---- look-ups ---- */

/* The IPv4 address that a host in a log stands for. Every form of the
** classic address syntax counts, not only four decimal parts: 127.1,
** 0x7f.0.0.1, 0177.0.0.1 and 2130706433 are all 127.0.0.1. inet_aton
** stops at white space and ignores the rest, so a host with any in it is
** taken as no address. */
static bool hostaddress(const char *name, struct in_addr *addr) {
  return strpbrk(name, " \t\n\v\f\r") == nullptr && inet_aton(name, addr) != 0;
}

// dnsresolve, telling a failed look-up (0) from none made (-1).
static int resolve(char *name, int level) {
  if (level < 2)
    return 0;
  debug('D', "Looking up %s:", name);
  struct in_addr addr;
  char host[NI_MAXHOST];
  int rc = hostaddress(name, &addr) ? askresolver(&addr, host) : 0;
  if (rc == 1) {
    size_t len = strlen(host);
    if (len > BLOCKSIZE - 1)
      len = BLOCKSIZE - 1;
    memcpy(name, host, len);
    name[len] = '\0';
    debug('D', "  resolved to %s", name);
  } else {
    debug('D', "  can't resolve");
  }
  return rc;
}

bool dnsresolve(char *name, int level) { return resolve(name, level) == 1; }

void do_dns(char *name, char *result, int level) {
  bool isnew;
  Hashentry *e = dnsentry(name, &isnew);
  if (result != nullptr) {  // loading a record: the later one wins
    e->aux = strcmp(result, "*") == 0 ? nullptr : poolstrdup(xpool, result);
    return;
  }
  if (!isnew) {
    if (e->aux != nullptr)
      strcpy(name, (char *)e->aux);
    return;
  }
  int rc = resolve(name, level);
  if (rc == 1) {
    e->aux = poolstrdup(xpool, name);
    dnsappend(e->name, name);
  } else if (rc == 0) {
    dnsappend(e->name, nullptr);
  }
  // With no resolver process the address is not known to fail: it stays
  // unresolved for this run but is not written as a failure.
}

/* ---- reading the cache file ---- */

int nextdnsline(FILE *f, unsigned long *time, char **address, char **result) {
  char *line = block_start;
  int rc = getnextline(f, line, 0);
  if (rc == -1)
    return -1;
  if (rc == 0) {  // longer than the block: the rest of it is not a record
    int c;
    while ((c = getc(f)) != EOF && c != '\n' && c != '\r') {
    }
  }
  if (strlen(line) >= MAXDNSLINE) {
    line[DNSLINESHOWN] = '\0';
    warn('G', 1, "Ignoring long line in DNS file starting\n%s", line);
    return 0;
  }
  char *fields[3] = {(char *)"", (char *)"", (char *)""};
  int n = 0;
  for (char *p = line;; n++) {
    char *sp = strchr(p, ' ');
    if (n < 3)
      fields[n] = p;
    if (sp == nullptr) {
      n++;
      break;
    }
    *sp = '\0';
    p = sp + 1;
  }
  bool good = (n == 3 && fields[1][0] != '\0' && fields[2][0] != '\0');
  unsigned long t = 0;
  if (good) {
    const char *p = fields[0];
    if (*p < '0' || *p > '9')
      good = false;
    for (; good && *p != '\0'; p++) {
      if (*p < '0' || *p > '9' || t > (~0UL - 9) / 10)
        good = false;
      else
        t = t * 10 + (unsigned long)(*p - '0');
    }
    good = good && t != 0;
  }
  if (!good) {
    warn('G', 1, "Ignoring corrupt line in DNS file\n%s %s %s", fields[0], fields[1], fields[2]);
    return 0;
  }
  *time = t;
  *address = fields[1];
  *result = fields[2];
  return 1;
}

/* ---- start and end of the run ---- */

// Whether the file `name` has something in it that ends without a line end,
// read through a descriptor of its own (the output stream only appends).
static bool lastlineunended(const char *name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  bool unended = false;
  struct stat st;
  char c;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      pread(fd, &c, 1, st.st_size - 1) == 1)
    unended = c != '\n' && c != '\r';  // the reader ends a line at either
  close(fd);
  return unended;
}

// Give up the lock: close it and delete the file, with the exit path's
// messages. Signals are held meanwhile, so that their handler finds the
// lock either still held or fully given up.
static void dnsrelease(void) {
  sigset_t saved;
  blocktermsigs(true, &saved);
  if (dnslock != nullptr) {
    fclose(dnslock);
    dnslock = nullptr;
    if (remove(dnslockfile) != 0)
      warn('F', 1, "Trouble deleting DNS lock file %s", dnslockfile);
    else
      debug('F', "Deleting DNS lock file %s", dnslockfile);
  }
  blocktermsigs(false, &saved);
}

// DNS WRITE: take the lock and open the cache file for appending, or back
// off to DNS LOOKUP.
static void dnstakelock(void) {
  sigset_t saved;
  blocktermsigs(true, &saved);
  int fd = open(dnslockfile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    int err = errno;
    blocktermsigs(false, &saved);
    if (err == EEXIST)
      warn('F', 1, "DNS lock file %s already exists: backing off to DNS LOOKUP", dnslockfile);
    else
      warn('F', 1, "Failed to create DNS lock file %s: backing off to DNS LOOKUP", dnslockfile);
    dnslevel = 2;
    return;
  }
  dnslock = fdopen(fd, "w");
  if (dnslock == nullptr) {
    close(fd);
    remove(dnslockfile);  // ours: never leave it behind
    blocktermsigs(false, &saved);
    warn('F', 1, "Failed to create DNS lock file %s: backing off to DNS LOOKUP", dnslockfile);
    dnslevel = 2;
    return;
  }
  blocktermsigs(false, &saved);
  debug('F', "Creating %s as DNS lock file", dnslockfile);
  // Standard input cannot be appended to.
  bool isstdin = strcmp(dnsfile, "-") == 0 || strcaseeq(dnsfile, "stdin");
  dnsfilep = isstdin ? nullptr : fopen(dnsfile, "a");
  if (dnsfilep == nullptr) {
    warn('F', 1, "Failed to open DNS output file %s for writing: backing off to DNS LOOKUP", dnsfile);
    dnslevel = 2;
    dnsrelease();
    return;
  }
  dnsunended = lastlineunended(dnsfile);
  debug('F', "Opening %s as DNS output file", dnsfile);
}

void dnsinit(void) {
  if (dnslevel == 0)
    return;
  newdnstable();
  FILE *f = my_fopen(dnsfile, "DNS input file");
  if (f != nullptr) {
    unsigned long long now = starttimeuxc;
    unsigned long long goodmins = 60ULL * dnsgoodhrs, badmins = 60ULL * dnsbadhrs;
    unsigned long long good = now > goodmins ? now - goodmins : 0;
    unsigned long long bad = now > badmins ? now - badmins : 0;
    unsigned long t;
    char *address, *result;
    int rc;
    // The address's last record in the file wins. One too far ahead is
    // ignored; one out of date still supersedes what came before it, and
    // leaves the address not known, so that an old name does not come back
    // when the failure that replaced it expires.
    while ((rc = nextdnsline(f, &t, &address, &result)) != -1) {
      if (rc != 1 || t > now + MINS_PER_WEEK)
        continue;
      if (t >= (strcmp(result, "*") == 0 ? bad : good))
        do_dns(address, result, dnslevel);
      else
        dnsforget(address);
    }
    my_fclose(f, dnsfile, "DNS input file");
  }
  if (dnslevel == 3)
    dnstakelock();
}

void dnsunlock(void) {
  stopresolver();
  dnsrelease();
}

void dnsclose(void) {
  if (dnsfilep != nullptr) {
    fclose(dnsfilep);
    dnsfilep = nullptr;
    dnsunended = false;
    debug('F', "Closing DNS output file %s", dnsfile);
  }
  dnsunlock();
}

int dnssigunlock(void) {
  if (resolverpid > 0)
    kill(resolverpid, SIGKILL);
  if (dnslock == nullptr)
    return 0;
  close(fileno(dnslock));
  if (dnslockfile == nullptr || unlink(dnslockfile) != 0)
    return -1;
  return 1;
}
