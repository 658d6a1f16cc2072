// The process-wide recursive mutex of the UPnP stack. It belongs to the
// controller, which defines it and initialises it once (upnp_mutex_init)
// before the UPnP thread starts. The chain holds it around each pass over
// its modules; other threads hold it while they touch the stack's state.
#pragma once

#include <pthread.h>

extern pthread_mutex_t upnp_mutex;

// Initialises upnp_mutex as a recursive mutex; later calls do nothing.
void upnp_mutex_init();
