// The controller owns upnp_mutex; the stack's tests bring their own.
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
