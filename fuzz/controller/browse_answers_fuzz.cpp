// Media-server answers as the UPnP thread hands them to the controller, in
// random sequences with keys, activations and play-list steps: each answer's
// counts, totals, starting indexes, titles and URIs come from the input. The
// play list never holds more than its arrays, nor an entry outside the pool,
// and its position stays inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controller_world.h"
#include "player/file_player.h"
#include "upnp/rmupnp.h"
#include "upnp/upnp_mutex.h"

namespace {

// Takes every file; counts the opens.
class AnyPlayer : public RMmediaPlayerIface {
 public:
  explicit AnyPlayer(typeKelvaroContext* ctx) : RMmediaPlayerIface(ctx, MEDIA_PLAYER_FILE) {}
  RMstatus InterpretCommand(RMremoteKey, void*) override { return RM_OK; }
  RMstatus Reset() override { return RM_OK; }
  RMstatus ProcessData() override { return RM_OK; }
  RMstatus Open(char* path) override {
    if (!path || std::strlen(path) > kOpenPathMax) std::abort();
    ++opens;
    return path[0] == 'x' ? RM_ERROR : RM_OK;  // some files do not open
  }
  RMstatus Close() override { return RM_OK; }
  RMstatus Stop() override { return RM_OK; }
  unsigned opens = 0;
};

// Bytes of the input, 0 once it is used up.
struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  bool More() const { return at < size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | Byte();
    return w;
  }
  // A text of at most `capacity` - 1 bytes (no 0 inside), then its end.
  void Text(char* out, std::size_t capacity) {
    const std::size_t n = std::min<std::size_t>(Byte() % 8 == 0 ? capacity - 1 : Byte() % 24, capacity - 1);
    for (std::size_t i = 0; i < n; ++i) out[i] = char(Byte() | 1);
    out[n] = '\0';
  }
};

const RMremoteKey kKeys[] = {RM_HW_UP,   RM_HW_DOWN,   RM_HW_SELECT,    RM_HW_RETURN,    RM_HW_LEFT,
                             RM_HW_RIGHT, RM_HW_STOP,  RM_HW_PLAY,     RM_HW_PAGE_DOWN, RM_HW_PAGE_UP};

struct World : fuzzworld::ControllerWorld {
  AnyPlayer player{&ctx};
  typeRMupnpContainerData answer{};

  World() {
    ctx.player = &player;
    typeCommandInfo videos{12, gui->Navigation()->FixedPage(FIXED_SERVER_LIST_PAGE), 1, nullptr};
    gui->CommandHandler(&videos);
    gui->SetPlayerMode(KELVARO_MODE_FILES);
  }

  // One answer: the items first, as many as the record holds, then counts
  // the record may carry.
  void Answer(Reader& r) {
    answer = typeRMupnpContainerData{};
    const std::uint32_t filled = r.Byte() % 8 == 0 ? RMUPNP_MAX_ITEMS : r.Byte() % 12;
    for (std::uint32_t i = 0; i < filled && i < RMUPNP_MAX_ITEMS; ++i) {
      typeRMupnpContainerItem& item = answer.items[i];
      r.Text(item.title, sizeof item.title);
      r.Text(item.idOrUri, sizeof item.idOrUri);
      item.type = r.Byte() & 1;
      item.size = std::int64_t(std::int32_t(r.Word()));
      item.duration = r.Word();
    }
    answer.count = r.Byte() % 4 == 0 ? r.Word() : filled;
    answer.atRoot = r.Byte() & 1;
    answer.kq_total = r.Byte() % 2 ? r.Word() : answer.count;
    answer.kq_StartingIndex = r.Byte() % 2 ? r.Word() : 0;
    // The UPnP thread hands answers over holding its mutex.
    pthread_mutex_lock(&upnp_mutex);
    if (r.Byte() & 1)
      gui->Notify(KELVARO_MESSAGE_MEDIA_SERVER_ITEMS, &answer);
    else
      gui->kq_GetUpnpData(&answer);
    pthread_mutex_unlock(&upnp_mutex);
  }

  void Step(Reader& r) {
    switch (r.Byte() % 8) {
      case 0: Answer(r); break;
      case 1: gui->SendKey(kKeys[r.Byte() % (sizeof kKeys / sizeof kKeys[0])]); break;
      case 2: {
        const std::uint32_t entry = r.Word() % (GUI_ISO_POOL_SIZE + 2);
        gui->PlayFiles(r.Byte() & 1 ? "row" : nullptr, entry);
        break;
      }
      case 3: gui->PlayNextFile(r.Byte() & 1); break;
      case 4: gui->PlayPreviousFile(r.Byte() & 1); break;
      case 5: gui->PlaySelectedFile(r.Word() % (GUI_ISO_POOL_SIZE + 2)); break;
      case 6: {
        typePlayerStateMessage m{r.Byte() & 1 ? MEDIA_PLAYER_CLOSE : MEDIA_PLAYER_PLAY, nullptr};
        gui->Notify(KELVARO_MESSAGE_PLAYER_STATE, &m);
        break;
      }
      default:
        gui->repeatMode = r.Byte() % 3 == 0 ? RMkelvaroGui::kRepeatAll : RMkelvaroGui::kRepeatOff;
        gui->shuffle = r.Byte() & 1;
    }
  }

  void Check() const {
    const RMkelvaroGui::PlayListState& l = gui->playList;
    if (l.count > l.capacity) Fail("more entries than room");
    if (l.active && l.count && l.position >= l.count) Fail("position outside the list");
    for (std::uint32_t i = 0; l.entries && i < l.count; ++i)
      if (l.entries[i] >= GUI_ISO_POOL_SIZE) Fail("entry outside the pool");
    for (std::uint32_t i = 0; gui->shuffle && l.order && i < l.count; ++i)
      if (l.order[i] >= l.count) Fail("order outside the list");
  }
  static void Fail(const char* what) {
    std::fprintf(stderr, "play list: %s\n", what);
    std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return fuzzworld::Initialize<World>(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = fuzzworld::TheWorld<World>();
  Reader r{data, size};
  for (int steps = 0; r.More() && steps < 64; ++steps) {
    w.Step(r);
    w.Check();
  }
  w.gui->StopFiles(1);
  w.gui->ClearIsoPlayList();
  return 0;
}
