/*
 * Builds the configuration texts by joining fixed fragments with the caller's values. Both
 * functions only return a string: the caller stores it where the server looks and starts the
 * server. Values go in verbatim, so they must already be fit for XML text or for a key file line.
 */
#include "media_server_configs.h"

namespace kv_test {

std::string GerberaConfig(const std::string& home, const std::string& name,
                          const std::string& udn) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<config version=\"2\" xmlns=\"http://mediatomb.cc/config/2\">\n"
         "  <server>\n"
         "    <ui enabled=\"no\"/>\n"
         "    <name>" + name + "</name>\n"
         "    <udn>" + udn + "</udn>\n"
         "    <home>" + home + "</home>\n"
         "    <webroot>/usr/share/gerbera/web</webroot>\n"
         "    <storage><sqlite3 enabled=\"yes\"><database-file>gerbera.db</database-file>"
         "</sqlite3></storage>\n"
         "  </server>\n"
         "  <import hidden-files=\"no\"><scripting script-charset=\"UTF-8\">"
         "<virtual-layout type=\"disabled\"/></scripting></import>\n"
         "</config>\n";
}

std::string RygelConfig(const std::string& interface, const std::string& media,
                        const std::string& title, int port) {
  std::string text = "[general]\nupnp-enabled=true\ninterface=" + interface + "\n";
  // Left out for 0 or less; port 8200 adds "port=8200". The line has to stay ahead of the next
  // section header to belong to [general].
  if (port > 0) text += "port=" + std::to_string(port) + "\n";
  text += "enable-transcoding=false\n[MediaExport]\nenabled=true\nuris=" + media +
          "\ntitle=" + title +
          "\n[External]\nenabled=false\n[MPRIS]\nenabled=false\n[Tracker]\nenabled=false\n"
          "[Tracker3]\nenabled=false\n[LMS]\nenabled=false\n[Playbin]\nenabled=false\n";
  return text;
}

}  // namespace kv_test
