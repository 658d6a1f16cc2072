// upnp_mutex for programs that run the stack or the navigation without the
// controller, which owns it in kelvaro (tools, benchmarks, fuzz targets).
#include <pthread.h>

#include "upnp/upnp_mutex.h"

pthread_mutex_t upnp_mutex;

void upnp_mutex_init() {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, [] {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&upnp_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  });
}
