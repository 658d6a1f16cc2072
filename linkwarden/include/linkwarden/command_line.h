// The daemon's command line: interface [-dhcp].
#pragma once

// A name the interface calls and the child programs can take: 1-15 bytes,
// not "." or "..", no "/", no white space, no leading "-".
bool valid_interface_name(const char* name);

// True when the second argument is exactly "-dhcp".
bool dhcp_requested(int argc, const char* const* argv);

extern const char kUsageText[];
extern const char kInvalidNameText[];
