// A test tool, loaded with LD_PRELOAD: every condition wait of the process first sleeps 20 ms
// (QUIVER_SLOW_WAIT_MS overrides) while it still holds its mutex, then waits as usual.
//
// A flag that a waiting thread checks but that another thread sets without holding the mutex
// can be set (and its notification sent) between the check and the wait; the wake-up is then
// lost. The window is a few instructions wide and almost never hit; this widens it to the
// sleep, so such a fault shows in nearly every run. Code that sets its flags under the mutex
// only gets slower.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

typedef int (*wait_fn)(pthread_cond_t*, pthread_mutex_t*);
typedef int (*timedwait_fn)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
typedef int (*clockwait_fn)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);

static void* real(const char* name) {
  // The current versions, not the compatibility ones dlsym would give for the old condition
  // variable layout.
  void* f = dlvsym(RTLD_NEXT, name, "GLIBC_2.3.2");
  if (!f) f = dlvsym(RTLD_NEXT, name, "GLIBC_2.34");
  if (!f) f = dlsym(RTLD_NEXT, name);
  if (!f) abort();
  return f;
}

static void slow(void) {
  static long ms = -1;
  if (ms < 0) {
    const char* s = getenv("QUIVER_SLOW_WAIT_MS");
    ms = s ? atol(s) : 20;
    if (ms < 0) ms = 0;
  }
  struct timespec d = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&d, &d) != 0) {
  }
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  static wait_fn f;
  if (!f) f = (wait_fn)real("pthread_cond_wait");
  slow();
  return f(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
  static timedwait_fn f;
  if (!f) f = (timedwait_fn)real("pthread_cond_timedwait");
  slow();
  return f(c, m, t);
}

int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t) {
  static clockwait_fn f;
  if (!f) f = (clockwait_fn)dlvsym(RTLD_NEXT, "pthread_cond_clockwait", "GLIBC_2.34");
  if (!f) f = (clockwait_fn)dlvsym(RTLD_NEXT, "pthread_cond_clockwait", "GLIBC_2.30");
  if (!f) abort();
  slow();
  return f(c, m, clock, t);
}
