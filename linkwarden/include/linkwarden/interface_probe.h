// Questions about the network interface: link, IPv4 address, wireless.
#pragma once

#include <cstddef>

// 1 when the interface is up and running, 0 when not, -1 when its flags
// cannot be read.
int link_status(const char* ifname);

// The interface's IPv4 address as "a.b.c.d" (prints "result IP=..."); false
// when it cannot be read.
bool get_ip(const char* ifname, char* ip, std::size_t size);

// Four address bytes in network order as unsigned decimals.
void format_ipv4(const unsigned char bytes[4], char* out, std::size_t size);

// True when "/sys/class/net/<ifname>/wireless" exists.
bool is_wireless(const char* ifname);
