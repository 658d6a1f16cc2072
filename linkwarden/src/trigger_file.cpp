#include "linkwarden/trigger_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/device_path.h"
#include "linkwarden/messages.h"

namespace {
const char kTriggerPath[] = "/tmp/upnp_trigger";
}

void create_trigger_file() {
  const std::string path = kv::DevicePath(kTriggerPath);
  // A link planted in /tmp is refused, an existing file is kept as it is.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    lw_print("create trigger file %s failed, errno %d\n", kTriggerPath, errno);
    return;
  }
  close(fd);
}
