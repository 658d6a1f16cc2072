// The chain: the UPnP stack's one-thread select loop. Modules are records
// whose first fields are the three hooks below; the chain serves them in the
// order they were added, and frees them (free) at teardown, so allocate them
// with calloc/malloc.
#pragma once

#include <pthread.h>
#include <sys/select.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

// blockTime: the wait in milliseconds; hooks lower it to what they need.
typedef void (*ILibChain_PreSelect)(void* module, fd_set* readset, fd_set* writeset,
                                    fd_set* errorset, int* blockTime);
typedef void (*ILibChain_PostSelect)(void* module, int slct, fd_set* readset, fd_set* writeset,
                                     fd_set* errorset);
typedef void (*ILibChain_Destroy)(void* module);

// The first fields of every module record, in this order.
struct ILibChainModule {
  ILibChain_PreSelect PreSelect;
  ILibChain_PostSelect PostSelect;
  ILibChain_Destroy Destroy;
};

struct ILibChainControl;  // stop signal and poller of a running chain

// One record per registered module; the first record is the chain handle.
struct ILibChain {
  std::atomic<int> StopRequested;  // first record only
  std::FILE* WakeReader;           // first record only; NULL before start
  std::FILE* WakeWriter;           // first record only; NULL before start
  void* Module;
  ILibChain* Next;
  ILibChainControl* Control;  // first record only
};

// Set to 1 by the trigger-file poller; the SSDP client tests and clears it
// and searches at once.
extern std::atomic<unsigned char> UPNP_FORCE_REQUEST_SSDP;

// A new chain without modules (NULL when memory runs out); seeds rand().
ILibChain* ILibCreateChain();
// Registers a module; 0, or -1 when no record could be allocated.
int ILibAddToChain(ILibChain* chain, void* module);
// Runs the loop on the calling thread until the chain is stopped, then
// destroys and frees every module and the chain itself.
void ILibStartChain(ILibChain* chain);
void ILibStopChain(ILibChain* chain);
// Makes the loop recompute its descriptor sets and wait time; any thread.
void ILibForceUnBlockChain(ILibChain* chain);

// The one way hooks add a descriptor to a select set: a descriptor outside
// 0..FD_SETSIZE-1 is refused with a message. 0, or -1 when refused.
int ILibChain_FdSet(int fd, fd_set* set);
// FD_ISSET for any descriptor; 0 for one outside the set's range.
int ILibChain_FdIsSet(int fd, const fd_set* set);

// The trigger-file poller thread; its argument is the address of a variable
// that holds the chain.
void* upnp_pipe_process(void* chainAddress);

// Test seam: how the chain starts its poller thread (pthread_create when NULL).
extern int (*ILibChain_StartPollerThread)(pthread_t* thread, void* (*body)(void*), void* arg);
