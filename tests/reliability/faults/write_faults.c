// Write faults on chosen files, for a test loaded with LD_PRELOAD=libquillory_write_faults.so.
//
// write, pwrite, pwrite64, fsync and fdatasync on a file whose path holds the armed pattern
// are counted; from call number `after` (counted from 0) on they fail with the armed errno,
// `times` calls long (or for good when `times` is negative), without touching the file.
// Calls on other files, and every call while disarmed, go straight through. The test finds
// the functions below with dlsym, so that it runs without the shim too (and says so).

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kPatternMax = 512, kTraceMax = 512, kTailMax = 24 };

struct Call {
    const char* kind;
    char tail[kTailMax];  // the end of the file's path
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int armed;  // read without the lock first: a disarmed shim costs one load per call
static char pattern[kPatternMax];
static long failFrom;
static long failTimes;
static int failErrno;
static long calls;
static long failures;
static struct Call trace[kTraceMax];

void quillory_faults_arm(const char* filePattern, long after, int error, long times) {
    pthread_mutex_lock(&lock);
    snprintf(pattern, sizeof pattern, "%s", filePattern);
    failFrom = after;
    failErrno = error;
    failTimes = times;
    calls = 0;
    failures = 0;
    __atomic_store_n(&armed, 1, __ATOMIC_SEQ_CST);
    pthread_mutex_unlock(&lock);
}

void quillory_faults_disarm(void) { __atomic_store_n(&armed, 0, __ATOMIC_SEQ_CST); }

// Matching calls since arming, failed ones included; and how many failed.
long quillory_faults_calls(void) { return __atomic_load_n(&calls, __ATOMIC_SEQ_CST); }
long quillory_faults_failures(void) { return __atomic_load_n(&failures, __ATOMIC_SEQ_CST); }

// "pwrite64 address.mdb-wal" for call `index`, or "" past the ones kept.
const char* quillory_faults_call(long index, char* out, size_t size) {
    pthread_mutex_lock(&lock);
    if (index >= 0 && index < calls && index < kTraceMax)
        snprintf(out, size, "%s %s", trace[index].kind, trace[index].tail);
    else if (size > 0)
        out[0] = '\0';
    pthread_mutex_unlock(&lock);
    return out;
}

// 0 to go on, or the errno this call fails with.
static int faultFor(int fd, const char* kind) {
    if (!__atomic_load_n(&armed, __ATOMIC_SEQ_CST)) return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return 0;
    path[n] = '\0';
    int error = 0;
    pthread_mutex_lock(&lock);
    if (armed && strstr(path, pattern)) {
        const long index = calls++;
        if (index < kTraceMax) {
            trace[index].kind = kind;
            const size_t length = (size_t)n;
            const size_t kept = length < kTailMax ? length : kTailMax - 1;
            memcpy(trace[index].tail, path + length - kept, kept);
            trace[index].tail[kept] = '\0';
        }
        if (index >= failFrom && (failTimes < 0 || failures < failTimes)) {
            ++failures;
            error = failErrno;
        }
    }
    pthread_mutex_unlock(&lock);
    return error;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void* buf, size_t count) {
    static __typeof__(&write) next;
    if (!next) next = NEXT(write);
    const int error = faultFor(fd, "write");
    if (error) return errno = error, -1;
    return next(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static __typeof__(&pwrite) next;
    if (!next) next = NEXT(pwrite);
    const int error = faultFor(fd, "pwrite");
    if (error) return errno = error, -1;
    return next(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    static __typeof__(&pwrite64) next;
    if (!next) next = NEXT(pwrite64);
    const int error = faultFor(fd, "pwrite64");
    if (error) return errno = error, -1;
    return next(fd, buf, count, offset);
}

int fsync(int fd) {
    static __typeof__(&fsync) next;
    if (!next) next = NEXT(fsync);
    const int error = faultFor(fd, "fsync");
    if (error) return errno = error, -1;
    return next(fd);
}

int fdatasync(int fd) {
    static __typeof__(&fdatasync) next;
    if (!next) next = NEXT(fdatasync);
    const int error = faultFor(fd, "fdatasync");
    if (error) return errno = error, -1;
    return next(fd);
}
