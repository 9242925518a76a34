/* Loaded into a program (LD_PRELOAD, by scripts/check-object-lock-nesting)
 * to tell whether a thread other than the main one ever takes a document
 * model object's lock while it holds another. The objects share the locks
 * of a small pool, picked by address: the main thread takes them nested in
 * every order (harmless on one thread, and why the thread sanitizer's
 * lock-order reports cannot tell anything here), so a second thread that
 * nests them could deadlock with it, whatever objects the two work on.
 * Threads that read the model (drawing, shaping) take one at a time.
 *
 * OBJECT_LOCK_POOL gives the pool's offset in libVRNSorvinaCore.so (hex),
 * OBJECT_LOCK_NESTING_LOG the file written to (stderr without it): every
 * nesting stack once, and a count line at the exit of the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

enum { PoolSize = 64, MaxHeld = 64, MaxStacks = 4096 };

static uintptr_t poolStart, poolEnd;
static int (*nextLock)(pthread_mutex_t *);
static int (*nextTryLock)(pthread_mutex_t *);
static int (*nextUnlock)(pthread_mutex_t *);
static __thread uintptr_t held[MaxHeld];
static __thread int heldCount;
static __thread int threadKind; /* 0: not known yet, 1: the main thread, 2: another */
static int logFd = 2;
static uint64_t reportedStacks[MaxStacks];
static int reportLock;
static long nestedOnOtherThreads, takenOnOtherThreads;

static void resolve(void)
{
    if (nextLock)
        return;
    nextTryLock = dlsym(RTLD_NEXT, "pthread_mutex_trylock");
    nextUnlock = dlsym(RTLD_NEXT, "pthread_mutex_unlock");
    __atomic_store_n(&nextLock, dlsym(RTLD_NEXT, "pthread_mutex_lock"), __ATOMIC_RELEASE);
}

static int findPool(struct dl_phdr_info *info, size_t size, void *offset)
{
    (void)size;
    if (info->dlpi_name && strstr(info->dlpi_name, "/libVRNSorvinaCore.so")) {
        poolStart = info->dlpi_addr + *(uintptr_t *)offset;
        poolEnd = poolStart + PoolSize * sizeof(pthread_mutex_t);
    }
    return 0;
}

__attribute__((constructor)) static void start(void)
{
    resolve();
    const char *offset = getenv("OBJECT_LOCK_POOL");
    if (offset) {
        uintptr_t value = (uintptr_t)strtoull(offset, NULL, 16);
        dl_iterate_phdr(findPool, &value);
    }
    const char *path = getenv("OBJECT_LOCK_NESTING_LOG");
    if (path) {
        int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0)
            logFd = fd;
    }
}

__attribute__((destructor)) static void finish(void)
{
    if (poolStart && takenOnOtherThreads)
        dprintf(logFd, "object locks: pid %d: %ld taken on other threads, %ld of them nested\n",
                getpid(), takenOnOtherThreads, nestedOnOtherThreads);
}

static void report(uintptr_t mutex)
{
    void *stack[32];
    const int depth = backtrace(stack, 32);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i)
        hash = (hash ^ (uintptr_t)stack[i]) * 1099511628211ull;
    while (__atomic_exchange_n(&reportLock, 1, __ATOMIC_ACQUIRE))
        ;
    int fresh = 1;
    for (int i = 0; i < MaxStacks; ++i) {
        if (reportedStacks[i] == hash) {
            fresh = 0;
            break;
        }
        if (!reportedStacks[i]) {
            reportedStacks[i] = hash;
            break;
        }
    }
    if (fresh) {
        dprintf(logFd, "object locks: thread %ld takes pool lock %ld holding %d\n",
                (long)syscall(SYS_gettid), (long)((mutex - poolStart) / sizeof(pthread_mutex_t)),
                heldCount);
        backtrace_symbols_fd(stack, depth, logFd);
    }
    __atomic_store_n(&reportLock, 0, __ATOMIC_RELEASE);
}

/* Whether the mutex is one of the pool, taken or let go by a thread other
 * than the main one: only those threads' locks are followed. */
static int followed(uintptr_t mutex)
{
    if (mutex < poolStart || mutex >= poolEnd)
        return 0;
    if (!threadKind)
        threadKind = syscall(SYS_gettid) == getpid() ? 1 : 2;
    return threadKind == 2;
}

static void taken(pthread_mutex_t *m)
{
    const uintptr_t mutex = (uintptr_t)m;
    if (!followed(mutex))
        return;
    __atomic_add_fetch(&takenOnOtherThreads, 1, __ATOMIC_RELAXED);
    int other = 0;
    for (int i = 0; i < heldCount && i < MaxHeld; ++i)
        other |= held[i] != mutex;
    if (other) {
        __atomic_add_fetch(&nestedOnOtherThreads, 1, __ATOMIC_RELAXED);
        report(mutex);
    }
    if (heldCount < MaxHeld)
        held[heldCount] = mutex;
    ++heldCount;
}

int pthread_mutex_lock(pthread_mutex_t *m)
{
    resolve();
    const int result = nextLock(m);
    if (result == 0)
        taken(m);
    return result;
}

int pthread_mutex_trylock(pthread_mutex_t *m)
{
    resolve();
    const int result = nextTryLock(m);
    if (result == 0)
        taken(m);
    return result;
}

int pthread_mutex_unlock(pthread_mutex_t *m)
{
    resolve();
    const uintptr_t mutex = (uintptr_t)m;
    if (followed(mutex) && heldCount > 0) {
        const int count = heldCount < MaxHeld ? heldCount : MaxHeld;
        for (int i = count - 1; i >= 0; --i) {
            if (held[i] == mutex) {
                memmove(&held[i], &held[i + 1], (size_t)(count - i - 1) * sizeof *held);
                break;
            }
        }
        --heldCount;
    }
    return nextUnlock(m);
}
