// Bound UDP and TCP sockets on random ports, and the local IPv4 addresses.
// Addresses are IPv4 in network byte order.
#pragma once

#include <cstdint>

// UDP socket bound to the address and a random port in 50000-64999. Answers
// the port; 0 with *fd = -1 when no socket could be bound (a bind is retried
// only while the port is in use, at most 100 draws).
unsigned short ILibGetDGramSocket(std::uint32_t localAddress, int* fd);

// TCP socket. Port not 0: SO_REUSEADDR and a bind to that port; answers the
// port, or 0 when the bind fails (the descriptor stays open in *fd). Port 0:
// a random port as for UDP, without address reuse; 0 and *fd = -1 on failure.
unsigned short ILibGetStreamSocket(std::uint32_t localAddress, unsigned short port, int* fd);

// Stores a new array with the addresses of the interfaces that are up, not
// loopback and not 127.0.0.1, and answers their number (at most 16). An
// interface whose flags cannot be read is skipped with a message; a failed
// list query gives 0 and NULL. The caller frees the array.
int ILibGetLocalIPAddressList(std::uint32_t** addresses);
