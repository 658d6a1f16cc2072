// Text helpers of the UPnP side, the URL host text and the record dumps.
#pragma once

#include <cstdint>

struct UPnPService;
struct UPnPDevice;
struct MMSCP_MediaObject;

int Utf8ToAnsi(char* destination, const char* source, int size);
int Utf8ToWide(std::uint16_t* destination, const char* source, int size);
void StrChomp(char* text);
int IndexOf(const char* text, const char* pattern);
int LastIndexOf(const char* text, const char* pattern);
char* MakeStrcpy(const char* text);
int StartsWith(const char* text, const char* prefix, int ignoreCase);
int EndsWith(const char* text, const char* suffix, int ignoreCase);
// The host text of an absolute URL with a port, in a static buffer.
char* p_parse_ip(const char* url);
void p_DumpUPnPService(const UPnPService* service);
void p_DumpUPnPDevice(const UPnPDevice* device);
void p_DumpMMSCP_MediaObject(const MMSCP_MediaObject* object);

// The log's clock in milliseconds (32 bits); tests replace it.
extern std::uint32_t (*kq_upnp_log_clock)();
