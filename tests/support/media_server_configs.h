// Configuration texts for the real media servers the peer tests and the
// benchmarks start.
#pragma once

#include <string>

namespace kv_test {

// gerbera's configuration with the virtual layout off: its generated one
// makes a Browse of a big folder cost tens of milliseconds per item. The
// tree is then "PC Directory" followed by the path of each added folder.
std::string GerberaConfig(const std::string& home, const std::string& name,
                          const std::string& udn);

// rygel's configuration (rygel 0.42 reads only $XDG_CONFIG_HOME/rygel.conf):
// the MediaExport plugin alone on `media`, named `title`, on `interface`.
// `port` 0 lets rygel choose. It announces itself once its first scan of
// `media` is done.
std::string RygelConfig(const std::string& interface, const std::string& media,
                        const std::string& title, int port = 0);

}  // namespace kv_test
