/*
 * Brings the program up in a fixed order, runs the main loop until a stop is requested, and takes
 * everything down again. KelvaroMain reads the options, then makes the memory zone, decoder,
 * controller, input and UPnP thread, keeping most of them in the global context. The zone's buffer
 * and the remote's descriptor go into a StartupResources record instead, which is handed to
 * Shutdown. Once the zone exists, a failed step calls Shutdown before returning 1, so Shutdown has
 * to cope with a half-built context and tests player, controller and decoder for null.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/kelvaro.h"
#include "base/keyboard.h"
#include "common/device_path.h"
#include "app/main_loop.h"
#include "app/memory.h"
#include "app/options.h"
#include "app/remote_input.h"
#include "app/stop_request.h"
#include "app/terminal.h"
#include "controller/gui_controller.h"
#include "controller/upnp_link.h"
#include "controller/video_site.h"
#include "player/em86xx_decoder.h"
#include "player/media_player_iface.h"
#include "rmhooks.h"
#include "rmremote.h"
#include "upnp/rmupnp.h"

char kelvaro_built[128];

namespace {

// What start-up made, for the shutdown.
struct StartupResources {
  // Backs pZ0, so it can be freed only after RMDeleteZone has finished with it.
  void* zoneBuffer = nullptr;
  // Holds the open descriptor. RMFremoteOpenEx is given this address, so the block stays in place
  // until the remote is released.
  RMint32* remoteHolder = nullptr;
};

void PrintZoneStats() {
  RMzoneStats s{};
  if (RMGetZoneStats(pZ0, &s) != RM_OK) return;
  printf("Zone statistics: size %llu, used %llu, peak %llu, blocks %lu, failures %lu\n",
         static_cast<unsigned long long>(s.size), static_cast<unsigned long long>(s.used),
         static_cast<unsigned long long>(s.peak), static_cast<unsigned long>(s.blocks),
         static_cast<unsigned long>(s.failures));
}

// The stop comes before the wait, since the thread ends only when RMupnpStart returns. RMupnpExit
// follows the join, so it does not run beside the thread; without a thread it is skipped.
void StopUpnp() {
  RMupnpStop();
  if (upnpthread) {
    RMWaitForThreadToFinish(upnpthread);
    upnpthread = nullptr;
    RMupnpExit();
  }
}

// The remote goes before the descriptor it was opened on. Clearing both pointers makes a second
// call do nothing.
void ReleaseRemote(StartupResources* res) {
  if (context.remote) {
    RMFremoteRelease(context.remote);
    context.remote = nullptr;
  }
  if (res->remoteHolder) {
    close(*res->remoteHolder);
    RMFree(res->remoteHolder);
    res->remoteHolder = nullptr;
  }
}

// The UPnP thread goes first: it may still call into the controller (a
// browse cut short by the stop shows its server-down box, which then does
// not hold the stop up).
void Shutdown(StartupResources* res) {
  if (context.gui) context.gui->BeginStop();
  StopUpnp();
  if (context.player) {
    context.player->Close();
    ReplaceMediaPlayer(&context, nullptr);
  }
  if (!g_useKeyboard) ReleaseRemote(res);
  if (context.gui) {
    context.gui->Close();
    delete context.gui;
    context.gui = nullptr;
  }
  if (context.decoder) {
    delete context.decoder;
    context.decoder = nullptr;
  }
  // The lock and the zone go after the deletes above, because blocks still held by the player,
  // controller or decoder would count as unreleased. The statistics need the zone alive.
  RMobject::DeleteLock();
  PrintZoneStats();
  RMstatus status = RMDeleteZone(nullptr, pZ0);
  pZ0 = nullptr;
  printf(status == RM_OK ? "interface closed, no error\n"
                         : "interface closed, unreleased memory error(s)\n");
  fflush(stdout);
  std::free(res->zoneBuffer);
  res->zoneBuffer = nullptr;
}

bool OpenRemote(const char* device, StartupResources* res) {
  res->remoteHolder = static_cast<RMint32*>(RMMalloc(sizeof(RMint32)));
  if (!res->remoteHolder) {
    printf("RMlocalRemoteOpen : Failed to alloc memory\n");
    return false;
  }
  int fd = OpenRemoteDevice(device);
  // Descriptor 0 counts as a failure too and is closed here, so a stored descriptor is 1 or
  // higher.
  if (fd < 1) {
    if (fd == 0) close(fd);
    printf("RMlocalRemoteOpen : Cannot open device %s \n", device);
    RMFree(res->remoteHolder);
    res->remoteHolder = nullptr;
    return false;
  }
  *res->remoteHolder = fd;
  context.remote = RMFremoteOpenEx(res->remoteHolder, PseudoFileReadWithTimeout, RMFlushCallback,
                                   RMSleepCallback, PseudoFileAvailable);
  // On null the holder stays filled; the caller's Shutdown then closes the descriptor through
  // ReleaseRemote.
  return context.remote != nullptr;
}

bool MakeZone(StartupResources* res) {
  printf("Allocating %d bytes ...\n", static_cast<int>(kZoneSize));
  res->zoneBuffer = std::malloc(kZoneSize);
  if (!res->zoneBuffer) {
    printf("Cannot allocate %d bytes.\n", static_cast<int>(kZoneSize));
    return false;
  }
  printf("Succeeded\n");
  pZ0 = RMCreateZone(nullptr, RM_ZONE_CALLER_BUFFER, res->zoneBuffer, kZoneSize);
  if (!pZ0) {
    fprintf(stderr, "Cannot create the memory zone\n");
    std::free(res->zoneBuffer);
    res->zoneBuffer = nullptr;
    return false;
  }
  RMobject::CreateLock();
  return true;
}

// A media folder that is missing or cannot be listed still becomes the
// media root (it may appear later); one line says so.
void SayWhenFolderUnusable(const char* folder) {
  const std::string host = kv::DevicePath(folder);
  struct stat st {};
  const char* why = nullptr;
  // Existence is tested first, then kind, then access: listing a folder needs read permission and
  // reaching its entries needs search permission.
  if (stat(host.c_str(), &st) != 0) {
    why = strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    why = "not a folder";
  } else if (access(host.c_str(), R_OK | X_OK) != 0) {
    why = strerror(errno);
  }
  if (why) printf("Media folder %s: %s; its lists stay empty until it can be read\n", folder, why);
}

// Folder mode: the folder becomes the media root. The length was checked
// with the options, so the copy always fits.
void EnterFolderMode() {
  printf("Opening FOLDER : %s\n", context.mediaDevice);
  SayWhenFolderUnusable(context.mediaDevice);
  context.discState = 0;
  // "/data/films" becomes "/data/films/".
  snprintf(MOUNT_POINT, sizeof MOUNT_POINT, "%s/", context.mediaDevice);
}

// Leaves through std::exit, which does not unwind KelvaroMain's locals, so Shutdown is called
// explicitly. A stop is noticed only after the current MainLoopPass returns.
[[noreturn]] void RunMainLoop(StartupResources* res, MainLoopClocks* clocks) {
  for (;;) {
    MainLoopPass(&context, clocks);
    if (StopRequested()) {
      Shutdown(res);
      std::exit(0);
    }
  }
}

}  // namespace

int KelvaroMain(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  SaveTerminal();
  InstallStopHandlers();
  InitContext(&context);
  snprintf(kelvaro_built, sizeof kelvaro_built, "%s built on %s", "1.00", __DATE__);
  printf("GUI start........%s\n", kelvaro_built);

  KelvaroOptions options;
  // Both early returns come before the zone, decoder and controller are made, so they skip
  // Shutdown.
  switch (ParseOptions(argc, argv, &options)) {
    case OptionsResult::Usage: return -1;
    case OptionsResult::FolderTooLong: return 1;
    case OptionsResult::Ok: break;
  }
  context.mediaDevice = options.mediaDevice;
  context.boardNumber = options.boardNumber;
  // Shutdown reads this to decide whether to release a remote, so it is set before any step that
  // can fail into Shutdown.
  g_useKeyboard = options.remoteDevice ? 0 : 1;
  ExportRemoteDevice(options.remoteDevice);

  // Before any thread could save: what saves cut short by a kill left.
  yt::RemoveStaleSaveTemps();

  StartupResources res;
  if (!MakeZone(&res)) return 1;

  printf("Creating Front panel handler ...\n");
  context.frontPanel = -1;
  printf("Failed to open front panel handler\n");

  printf("Creating Em86xx decoder ...\n");
  context.decoder = new RMem86xxDecoder(&context, options.hdProfile);
  if (options.internalHdmi) context.decoder->SetHDMIChip(2);

  context.gui = new RMkelvaroGui(&context);
  RMupnpLinkController(context.gui);
  // A writable array, because Initialize is passed a non-const RMuint8 pointer.
  char xml[] = "gui/kelvaro.xml";
  if (context.gui->Initialize(reinterpret_cast<RMuint8*>(xml)) != RM_OK) {
    fprintf(stderr, "Cannot Initialize gui -> EXIT\n");
    Shutdown(&res);
    return 1;
  }

  if (g_useKeyboard) {
    const char* demoKeys = std::getenv("KELVARO_DEMO_KEYS");
    SetKeyboardDemoKeys(demoKeys && std::strcmp(demoKeys, "1") == 0);
    UseKeyByKeyInput();
    printKeyBoardLayout();
  } else if (!OpenRemote(options.remoteDevice, &res)) {
    fprintf(stderr, "Cannot open remote control \"%s\"\n", options.remoteDevice);
    Shutdown(&res);
    return 1;
  } else {
    printf("remote device %s successfully opened\n", options.remoteDevice);
  }

  if (!IsDevicePath(context.mediaDevice)) EnterFolderMode();

  MainLoopClocks clocks{};
  gettimeofday(&clocks.media, nullptr);
  clocks.outputs = clocks.media;

  // Started once the controller is linked and initialized, since the thread may call into it. A
  // failure is not fatal: the main loop still runs, and StopUpnp skips the wait while upnpthread
  // is null.
  upnpthread = RMCreateThread("upnpThread", upnpThreadEntry, nullptr);
  if (!upnpthread) fprintf(stderr, "Cannot create upnp thread\n");

  RunMainLoop(&res, &clocks);
}
