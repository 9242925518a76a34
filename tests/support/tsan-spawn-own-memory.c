/* Loaded into test programs run under ThreadSanitizer (LD_PRELOAD, by
 * scripts/test-thread-sanitized). Qt starts child processes (qpdf,
 * pdftotext) through clone with CLONE_VM and CLONE_VFORK: until it execs,
 * the child runs in the parent's memory, the sanitizer's own state
 * included, and what it does there is taken for the parent's main thread
 * (its mutexes seem forgotten: every later access under them is reported).
 * Here such a child gets a copy of the memory instead, as fork gives; the
 * parent still waits until the child has exec'd. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*CloneFunction)(int (*)(void *), void *, int, void *, ...);

int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    static CloneFunction next;
    if (!next)
        next = (CloneFunction)dlsym(RTLD_NEXT, "clone");
    va_list rest;
    va_start(rest, argument);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK))
        flags &= ~CLONE_VM;
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
