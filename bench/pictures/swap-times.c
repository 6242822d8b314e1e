// Logs the time of every buffer swap (one a frame, seconds since the epoch) to $SWAP_LOG.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static FILE* out;
void glfwSwapBuffers(void* w) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
  real(w);
  if (!out) { const char* p = getenv("SWAP_LOG"); out = fopen(p ? p : "/dev/null", "w"); }
  struct timespec t; clock_gettime(CLOCK_REALTIME, &t);
  fprintf(out, "%ld.%09ld\n", (long)t.tv_sec, t.tv_nsec); fflush(out);
}
