// Property exchanges: an input written and the module's answer read in one
// call. Answers are scripted by tests or computed by the chip model.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "display_pictures.h"
#include "rua_internal.h"
#include "sim/sim_rua.h"
#include "sim_internal.h"

namespace {

using Key = std::pair<RMuint32, RMuint32>;

// The bytes must match the caller's output size exactly, or the exchange fails even with status
// RM_OK.
struct Answer {
  RMstatus status = RM_OK;
  std::vector<RMuint8> bytes;
};

// Scripted answers by module and property. The lock also covers configured, so only one thread
// loads the environment.
struct Script {
  std::mutex lock;
  std::map<Key, Answer> answers;
  bool configured = false;
};

void PutWords(std::vector<RMuint8>* out, std::initializer_list<RMuint32> words) {
  for (RMuint32 w : words) {
    // Low byte first whatever the host's order: 0x100000 becomes 00 00 10 00.
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<RMuint8>(w >> (8 * i)));
  }
}

// One item of SIM_RUA_EXCHANGE: "module.property=w0:w1:..." or "...=status:n".
void ParseItem(const std::string& item, std::map<Key, Answer>* answers) {
  unsigned long module = 0, property = 0;
  int used = 0;
  // The %n is not counted in sscanf's result, so used tells whether the equals sign was matched.
  // "44.4440" yields two numbers but leaves used at 0, and the item is ignored.
  if (std::sscanf(item.c_str(), "%lu.%lu=%n", &module, &property, &used) < 2 || used == 0) return;
  Answer a;
  std::string rest = item.substr(static_cast<std::size_t>(used));
  if (rest.compare(0, 7, "status:") == 0) {
    a.status = static_cast<RMstatus>(std::strtol(rest.c_str() + 7, nullptr, 0));
  } else {
    std::size_t start = 0;
    // Base 0 lets words be decimal or hexadecimal: "44.4440=0:0x100000" gives two words, eight
    // bytes. The bound includes the end of the text, so a trailing colon adds a word of 0.
    while (start <= rest.size()) {
      std::size_t colon = rest.find(':', start);
      if (colon == std::string::npos) colon = rest.size();
      PutWords(&a.bytes, {static_cast<RMuint32>(std::strtoul(rest.substr(start, colon - start).c_str(), nullptr, 0))});
      start = colon + 1;
    }
  }
  (*answers)[{static_cast<RMuint32>(module), static_cast<RMuint32>(property)}] = std::move(a);
}

// Caller holds the script's lock.
std::map<Key, Answer>& AnswersLocked(Script& s) {
  // Loaded once, on first use. A later change of the environment has no effect.
  if (!s.configured) {
    s.configured = true;
    const char* env = std::getenv("SIM_RUA_EXCHANGE");
    std::string all = env ? env : "";
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t comma = all.find(',', start);
      if (comma == std::string::npos) comma = all.size();
      ParseItem(all.substr(start, comma - start), &s.answers);
      start = comma + 1;
    }
  }
  return s.answers;
}

Script& TheScript() {
  static Script s;
  return s;
}

// Reads a word of the input in host byte order; an input too short to hold it gives 0 and not an
// error. The copy also allows for unaligned input.
RMuint32 Word(const void* p, RMuint32 size, RMuint32 index) {
  RMuint32 v = 0;
  if (p && size >= 4 * (index + 1)) std::memcpy(&v, static_cast<const RMuint8*>(p) + 4 * index, 4);
  return v;
}

// Memory sizes the chip model asks for.
constexpr RMuint32 kDemuxMemory = 0x100000;
constexpr RMuint32 kVideoMemory = 0x200000;
constexpr RMuint32 kVideoSecondMemory = 0x80000;
constexpr RMuint32 kAudioMemory = 0x40000;
constexpr RMuint32 kModule27Memory = 0x8000;
constexpr RMuint32 kDisplayBlock = 3;

// The chip model's answer; false for an exchange it does not know.
bool ModelAnswer(RMuint32 module, RMuint32 property, const void* input, RMuint32 inputSize, Answer* a) {
  // Only the low byte selects these modules, so 282 (0x11a) is answered like 26. The mixer and
  // display cases below compare the whole number instead.
  const RMuint32 kind = module & 0xffu;
  if (kind == 44 && property == 4440) {
    PutWords(&a->bytes, {0, kDemuxMemory});
  } else if (kind == 26 && property == 4133) {
    const RMuint32 codec = Word(input, inputSize, 0);
    // The third word depends on the codec in the input: 5 and 6 ask for 0x80000 more, others for
    // 0. The answer is always three words, so the output must be 12 bytes.
    PutWords(&a->bytes, {0x4000, 0x1000, codec == 5 || codec == 6 ? kVideoSecondMemory : 0});
  } else if (kind == 26 && property == 4134) {
    PutWords(&a->bytes, {0, 0, kVideoMemory});
  } else if (kind == 28 && property == 4187) {
    PutWords(&a->bytes, {0, kAudioMemory});
  } else if (kind == 27 && property == 4175) {
    PutWords(&a->bytes, {kModule27Memory});
  } else if (module == 12 && property == 6067) {
    PutWords(&a->bytes, {sdk::MixerInputIndex(Word(input, inputSize, 0))});
  } else if (module == kDisplayBlock && sdk::PictureExchange(property, input, inputSize, &a->status, &a->bytes)) {
    return true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Answers from the script first and from the chip model only when nothing is scripted. The output
// buffer is written on success alone.
RMstatus RUAExchangeProperty(struct RUA* pRUA, RMuint32 moduleID, RMuint32 propertyID, const void* input,
                             RMuint32 inputSize, void* output, RMuint32 outputSize) {
  RMstatus status = RM_OK;
  char detail[32];
  std::snprintf(detail, sizeof detail, "%lu.%lu", static_cast<unsigned long>(moduleID),
                static_cast<unsigned long>(propertyID));
  Answer a;
  if (!sdk::ValidRua(pRUA) || (inputSize && !input) || (outputSize && !output)) {
    status = RM_INVALID_PARAMETER;
  } else if (!sdk::FailListEmpty() && sim_should_fail("RUAExchangeProperty", detail)) {
    status = RM_ERROR;
  } else {
    Script& s = TheScript();
    // Held while the model computes its answer too, so nothing called from ModelAnswer may come
    // back into this function or sim_rua_exchange_answer.
    std::lock_guard<std::mutex> lock(s.lock);
    auto& answers = AnswersLocked(s);
    auto it = answers.find({moduleID, propertyID});
    if (it != answers.end()) {
      // Copied, so that the script keeps its answer for the next exchange. A scripted entry also
      // overrides a property the model knows.
      a = it->second;
    } else if (!ModelAnswer(moduleID, propertyID, input, inputSize, &a)) {
      a.status = RM_ERROR;
    }
    status = a.status;
    // Neither truncated nor padded: 44.4440 answers with 8 bytes from the model, so an output of 4
    // or 12 is refused.
    if (status == RM_OK && a.bytes.size() != outputSize) status = RM_INVALID_PARAMETER;
    if (status == RM_OK && outputSize) std::memcpy(output, a.bytes.data(), outputSize);
  }
  // Checked first to avoid building the hex text when no trace is wanted.
  if (sim_trace_active()) {
    const std::string in = sdk::HexBytes(input, inputSize);
    const std::string out = status == RM_OK ? sdk::HexBytes(output, outputSize) : "";
    sim_trace("RUAExchangeProperty",
              "\"module\":%lu,\"property\":%lu,\"size\":%lu,\"value\":\"%s\",\"out_size\":%lu,\"out\":\"%s\","
              "\"status\":\"%s\"",
              static_cast<unsigned long>(moduleID), static_cast<unsigned long>(propertyID),
              static_cast<unsigned long>(inputSize), in.c_str(), static_cast<unsigned long>(outputSize),
              out.c_str(), RMstatusToString(status));
  }
  return status;
}

void sim_rua_exchange_answer(RMuint32 moduleID, RMuint32 propertyID, RMstatus status, const void* output,
                             RMuint32 size) {
  Script& s = TheScript();
  std::lock_guard<std::mutex> lock(s.lock);
  // Loads the environment's answers before changing the map; loaded later, they could overwrite
  // the one set here.
  auto& answers = AnswersLocked(s);
  // No output with status 0 removes the script, and the model answers again. No output with
  // another status scripts a failure, while a non-null output of size 0 scripts an empty answer.
  if (!output && status == 0) {
    answers.erase({moduleID, propertyID});
    return;
  }
  Answer a;
  a.status = status;
  if (output) a.bytes.assign(static_cast<const RMuint8*>(output), static_cast<const RMuint8*>(output) + size);
  answers[{moduleID, propertyID}] = std::move(a);
}

}  // extern "C"
