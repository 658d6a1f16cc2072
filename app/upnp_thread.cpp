/*
 * Runs RMupnpStart on its own thread and reports its return.
 */
#include <cstdio>

#include "app/main_loop.h"
#include "upnp/rmupnp.h"

void* upnpThreadEntry(void* arg) {
  (void)arg;
  RMupnpStart();
  printf("exiting upnp thread\n");
  return nullptr;
}
