// URLs of a description: references resolved against their base as RFC 3986
// (section 5.2) says, and the rules a URL must meet before requests go to it.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "upnp/mscp.h"

namespace {

// Splits a URL into its parts, resolves a reference against a base, and decides whether an
// absolute URL names an http endpoint by dotted IPv4 address. Resolving runs Split on both
// strings, picks each part from one of them and joins the choice again with Recompose. The address
// functions run InGrammar over the raw text first, then Split, then HostAndPort. No state is kept
// between calls, and texts handed out are malloc'd for the caller to free.
struct UrlParts {
  std::string scheme, authority, path, query, fragment;
  bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
};

// The generic split of RFC 3986, appendix B.
UrlParts Split(const std::string& s) {
  UrlParts u;
  std::size_t i = 0;
  // The first delimiter decides: "a/b:c" stops at the slash, so its colon is path text and no
  // scheme is taken. A colon at index 0 makes no scheme either.
  std::size_t colon = s.find_first_of(":/?#");
  if (colon != std::string::npos && colon > 0 && s[colon] == ':') {
    u.hasScheme = true;
    u.scheme = s.substr(0, colon);
    i = colon + 1;
  }
  // For "http:" i equals the length here, which compare accepts; only a position past the end
  // would throw.
  if (s.compare(i, 2, "//") == 0) {
    u.hasAuthority = true;
    std::size_t end = s.find_first_of("/?#", i + 2);
    if (end == std::string::npos) end = s.size();
    u.authority = s.substr(i + 2, end - i - 2);
    i = end;
  }
  std::size_t end = s.find_first_of("?#", i);
  if (end == std::string::npos) end = s.size();
  u.path = s.substr(i, end - i);
  i = end;
  if (i < s.size() && s[i] == '?') {
    u.hasQuery = true;
    // Only '#' ends a query, since a '?' may occur inside it.
    end = s.find('#', i);
    if (end == std::string::npos) end = s.size();
    u.query = s.substr(i + 1, end - i - 1);
    i = end;
  }
  if (i < s.size() && s[i] == '#') {
    u.hasFragment = true;
    u.fragment = s.substr(i + 1);
  }
  return u;
}

// Section 5.2.4.
std::string RemoveDotSegments(std::string in) {
  std::string out;
  while (!in.empty()) {
    // Each pass shortens the input, so the loop ends. "/a/b/../c" moves "/a" and "/b" to out, then
    // "/../c" becomes "/c" and takes "/b" back, giving "/a/c".
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      // Two characters go, not three: the second slash has to start the next segment.
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      // With no slash left in out everything in it goes, so surplus ".." segments stop at the
      // root: "/../a" gives "/a".
      std::size_t last = out.rfind('/');
      out.erase(last == std::string::npos ? 0 : last);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // A leading slash belongs to its segment, so the search starts behind it; from index 0 it
      // would find that slash and move nothing.
      std::size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

// Section 5.2.3.
std::string Merge(const UrlParts& base, const std::string& path) {
  if (base.hasAuthority && base.path.empty()) return "/" + path;
  std::size_t slash = base.path.rfind('/');
  if (slash == std::string::npos) return path;
  return base.path.substr(0, slash + 1) + path;
}

// Goes by the flags and not by the texts, so an empty query keeps its "?" and "a?" does not turn
// into "a".
std::string Recompose(const UrlParts& t) {
  std::string s;
  if (t.hasScheme) s += t.scheme + ":";
  if (t.hasAuthority) s += "//" + t.authority;
  s += t.path;
  if (t.hasQuery) s += "?" + t.query;
  if (t.hasFragment) s += "#" + t.fragment;
  return s;
}

bool DottedIPv4(const std::string& host) {
  int parts = 0;
  std::size_t i = 0;
  while (parts < 4) {
    int digits = 0, value = 0;
    if (i + 1 < host.size() && host[i] == '0' && host[i + 1] >= '0' && host[i + 1] <= '9') {
      return false;  // no leading zeros: they read as octal elsewhere
    }
    // The limit of 4 lets a fourth digit be counted and refused below, while value stays at 9999
    // or less and cannot overflow.
    while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
      value = value * 10 + (host[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (i >= host.size() || host[i] != '.') return false;
      ++i;
    }
  }
  // Text after the fourth number, such as a last dot, leaves i short of the end and fails here.
  return i == host.size();
}

bool SchemeIsHttp(const std::string& scheme) {
  if (scheme.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    // Setting bit 0x20 folds upper case to lower, so "HTTP" passes too.
    if ((scheme[i] | 0x20) != "http"[i]) return false;
  }
  return true;
}

// Host and port of an http authority; false unless dotted IPv4 and 1-65535.
bool HostAndPort(const std::string& authority, std::string* host, unsigned short* port) {
  if (authority.find('@') != std::string::npos) return false;
  // Without a colon npos makes substr take the whole authority, and the port stays 80.
  std::size_t colon = authority.find(':');
  *host = authority.substr(0, colon);
  long value = 80;
  if (colon != std::string::npos) {
    std::string digits = authority.substr(colon + 1);
    // Five digits keep value at 99999 or less until the range check. A colon with nothing behind
    // it is refused, not read as port 80.
    if (digits.empty() || digits.size() > 5) return false;
    value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
  }
  if (value < 1 || value > 65535 || !DottedIPv4(*host)) return false;
  *port = static_cast<unsigned short>(value);
  return true;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// Characters of an RFC 3986 URI with a dotted IPv4 host: unreserved,
// sub-delims, ":/?#@" and percent-encodings.
bool InGrammar(const char* url) {
  static const char kAllowed[] = "-._~!$&'()*+,;=:/?#@";
  for (const char* p = url; *p; ++p) {
    const char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    if (c == '%') {
      // The terminator is no hex digit, so in "%" or "%4" the test stops there and never reads
      // past the end.
      if (!IsHex(p[1]) || !IsHex(p[2])) return false;
      p += 2;
      continue;
    }
    if (!std::strchr(kAllowed, c)) return false;
  }
  return true;
}

char* Copy(const std::string& s) {
  auto* out = static_cast<char*>(std::malloc(s.size() + 1));
  if (out) std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace

char* MSCP_ResolveURL(const char* base, const char* reference) {
  if (!base || !reference) return nullptr;
  UrlParts b = Split(base);
  if (!b.hasScheme) return nullptr;
  UrlParts r = Split(reference);
  UrlParts t;
  if (r.hasScheme) {
    t = r;
    t.path = RemoveDotSegments(r.path);
  } else {
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = RemoveDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      // A reference such as "?q" or "#f" stays on the base's path, and the base's query holds
      // unless the reference brings its own.
      if (r.path.empty()) {
        t.path = b.path;
        t.hasQuery = r.hasQuery || b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
      } else {
        t.path = RemoveDotSegments(r.path[0] == '/' ? r.path : Merge(b, r.path));
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
    }
    t.hasScheme = true;
    t.scheme = b.scheme;
  }
  // The fragment comes from the reference alone; one in the base is dropped.
  t.hasFragment = r.hasFragment;
  t.fragment = r.fragment;
  return Copy(Recompose(t));
}

bool MSCP_IsUsableServiceURL(const char* url) {
  return MSCP_URLAddress(url, nullptr, nullptr, nullptr, nullptr);
}

// Each output may be NULL. Host and path are cleared first, so after a failure they hold NULL;
// after success the caller frees them.
bool MSCP_URLAddress(const char* url, sockaddr_in* address, char** host, unsigned short* port,
                     char** path) {
  if (host) *host = nullptr;
  if (path) *path = nullptr;
  if (!url) return false;
  // Checked before splitting, so a space, line break or broken percent-encoding cannot get into
  // the request target built below.
  if (!InGrammar(url)) return false;
  UrlParts u = Split(url);
  std::string h;
  unsigned short pt = 0;
  if (!u.hasScheme || !SchemeIsHttp(u.scheme) || !u.hasAuthority || !HostAndPort(u.authority, &h, &pt)) {
    return false;
  }
  std::string target = u.path.empty() ? "/" : u.path;
  if (u.hasQuery) target += "?" + u.query;
  if (address) {
    *address = sockaddr_in{};
    address->sin_family = AF_INET;
    address->sin_port = htons(pt);
    if (inet_pton(AF_INET, h.c_str(), &address->sin_addr) != 1) return false;
  }
  if (port) *port = pt;
  if (host) *host = Copy(h);
  if (path) *path = Copy(target);
  // If either copy fails both are given up, so the caller never holds half an answer.
  if ((host && !*host) || (path && !*path)) {
    if (host) std::free(*host), *host = nullptr;
    if (path) std::free(*path), *path = nullptr;
    return false;
  }
  return true;
}

// Compares the IPv4 addresses only; port and path may differ. A URL that MSCP_URLAddress refuses
// matches nothing, not even itself.
bool MSCP_SameHost(const char* url, const char* other) {
  sockaddr_in a{}, b{};
  return MSCP_URLAddress(url, &a, nullptr, nullptr, nullptr) &&
         MSCP_URLAddress(other, &b, nullptr, nullptr, nullptr) &&
         a.sin_addr.s_addr == b.sin_addr.s_addr;
}
