// The SSDP search client: multicasts an M-SEARCH for one device type from
// every local IPv4 address (at creation, every 60 s and when a search is
// forced) and reports answers and NOTIFY announcements.
#pragma once

#include <netinet/in.h>
#include <sys/select.h>

#include <cstdint>

#include "upnp/ilib_chain.h"

struct ILibSSDPClientModule;

// alive: -1 alive, 0 leaving. kind: 1 an answer to the search, 2 an
// announcement. The texts are valid only during the call.
typedef void (*ILibSSDPClient_OnReport)(ILibSSDPClientModule* module, const char* udn, int alive,
                                        const char* location, int maxAge, int kind, void* user);

struct ILibSSDPClientModule {
  ILibChain_PreSelect PreSelect;    // ILibSSDPClientModule_PreSelect
  ILibChain_PostSelect PostSelect;  // ILibSSDPClientModule_PostSelect
  ILibChain_Destroy Destroy;        // ILibSSDPClientModule_Destroy
  ILibSSDPClient_OnReport Callback;
  char* DeviceURN;
  int DeviceURNLength;
  char* TypePrefix;
  int TypePrefixLength;
  int BaseVersion;
  std::uint32_t* Addresses;
  int AddressCount;
  int ListenSocket;          // -1 when none
  int SearchSocket;          // -1 when none
  std::uint32_t LastSearch;  // millisecond tick; compared by wrapped difference
  void* User;
  ILibChain* Chain;
  // The sender of the datagram being reported; valid during the callback.
  sockaddr_in ReportSender;
};

constexpr int kSSDPSearchIntervalMs = 60000;
constexpr int kSSDPMaxDatagramsPerPass = 64;  // per socket; the rest waits for the next pass
constexpr int kSSDPMaxDatagram = 4096;
constexpr int kSSDPMaxAge = 86400;  // larger max-age values are cut to this

ILibSSDPClientModule* ILibCreateSSDPClientModule(ILibChain* chain, const char* deviceURN,
                                                 int deviceURNLength,
                                                 ILibSSDPClient_OnReport callback, void* user);
ILibSSDPClientModule* kq_ILibRequestSSDP(ILibSSDPClientModule* module);
void ILibSSDP_IPAddressListChanged(ILibSSDPClientModule* module);
void ILibSSDPClientModule_PreSelect(void* module, fd_set* readset, fd_set* writeset,
                                    fd_set* errorset, int* blockTime);
void ILibSSDPClientModule_PostSelect(void* module, int slct, fd_set* readset, fd_set* writeset,
                                     fd_set* errorset);
void ILibSSDPClientModule_Destroy(void* module);
// Reads at most kSSDPMaxDatagramsPerPass waiting datagrams of the socket.
void ILibReadSSDP(int socket, ILibSSDPClientModule* module);
// The per-datagram step: `buffer` holds `length` received bytes and has room
// for one more (length <= kSSDPMaxDatagram).
void ILibSSDP_ReadDatagram(ILibSSDPClientModule* module, char* buffer, int length,
                           const sockaddr_in* sender);
