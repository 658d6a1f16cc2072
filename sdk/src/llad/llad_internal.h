// The simulated chip bus: register file, wired-AND I2C lines and the slave
// framework the models build on. One bus per process, under one mutex.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace llad_sim {

constexpr std::uint32_t kCounterAddress = 0x10048;

// A change of the wire levels (SCL, SDA) at a virtual tick.
struct WireSample {
  std::uint64_t tick;
  bool scl;
  bool sda;
  bool stretching;  // a slave holds SCL low to stretch the clock
};

// The master drove a line high while a slave pulled it low.
struct Contention {
  std::uint64_t tick;
  int line;  // 0 SCL, 1 SDA
  bool stretching;
};

// Bit-level I2C slave: the framework follows START, STOP, address, data,
// ACK and read-back on the line edges; a model answers the byte hooks.
class I2cSlave {
 public:
  explicit I2cSlave(std::uint8_t address) : address_(address & 0xfe) {}
  virtual ~I2cSlave() = default;
  I2cSlave(const I2cSlave&) = delete;
  I2cSlave& operator=(const I2cSlave&) = delete;

  std::uint8_t Address() const { return address_; }

  // Byte hooks of a model. `index` counts the data bytes since the address.
  virtual void OnStart() {}
  virtual bool OnWrite(unsigned index, std::uint8_t byte) = 0;  // true: ACK
  virtual std::uint8_t OnRead(unsigned index) = 0;
  virtual void OnStop() {}
  // Register access for the test controls.
  virtual void SetReg(std::uint16_t, std::uint8_t) {}
  virtual std::uint8_t GetReg(std::uint16_t) { return 0; }

  // Line events from the bus.
  void SclRise(bool sda);
  void SclFall();
  void SdaChange(bool sda, bool sclHigh);
  void MasterReleasedScl();

  bool PullsScl() const { return holdScl_; }
  // A slave changes SDA only after the master lets go of it while the clock
  // is low (its data hold time); a held line or a clash with SCL high pulls
  // at once.
  bool PullsSda(bool masterDrivesHigh, bool sclHigh) const {
    return stuckSda || (driveSda_ && (!masterDrivesHigh || sclHigh));
  }
  bool Stretching() const { return holdScl_; }

  // Faults.
  int nackAt = -1;
  int stretchAt = -1;
  std::uint32_t stretchReleases = 0;
  bool stuckSda = false;
  bool absent = false;
  bool stuckPor = false;

  // Reads answered from a script instead of the model.
  std::vector<std::uint8_t> script;
  std::size_t scriptPos = 0;

  std::vector<std::string> log;

  // A slave behind another chip's gate answers on the wire only while
  // that chip (`gateOwner`, 8-bit address; 0: none) opens it.
  std::uint8_t gateOwner = 0;
  virtual bool GateOpen() const { return false; }
  // A transfer that another chip's I2C master makes to this slave: logged
  // and answered through the byte hooks like one on the wire. False when
  // the slave refused a byte.
  bool ForwardWrite(const std::uint8_t* bytes, std::size_t count);
  bool ForwardRead(std::uint8_t* bytes, std::size_t count);

 protected:
  std::uint8_t NextReadByte(unsigned index);

 private:
  enum class State { Idle, Receive, Transmit, Ignore };
  void BeginByte();
  void ByteReceived();
  void Log(const char* format, unsigned value);
  void Log(const char* text);
  void TraceTransfer();

  std::uint8_t address_;
  State state_ = State::Idle;
  bool addressPhase_ = false;
  bool active_ = false;   // addressed in this transfer
  bool reading_ = false;  // master reads
  bool acked_ = false;
  bool masterAck_ = false;
  bool startPending_ = false;
  bool repeated_ = false;
  unsigned bits_ = 0;       // clock rises of the byte's eight bits
  bool ackPhase_ = false;   // between the eighth falling edge and the ninth
  bool ackClock_ = false;   // the ninth rising edge was seen
  bool stretchArmed_ = false;
  std::uint8_t shift_ = 0;
  std::uint8_t out_ = 0;
  unsigned position_ = 0;  // byte position since the START
  unsigned dataIndex_ = 0;
  bool driveSda_ = false;
  bool holdScl_ = false;
  std::uint32_t releasesSeen_ = 0;
  std::size_t transferLogStart_ = 0;
};

// What the RF world holds.
struct RfChannel {
  std::uint32_t hz;
  int kind;
  std::int32_t level;
  std::int32_t snr;
};

class RfWorld {
 public:
  void Clear() { channels.clear(); tunedHz = 0; }
  // The channel nearest to `hz` within `window` Hz, or null.
  const RfChannel* Near(std::uint32_t hz, std::uint32_t window) const;
  // The channel of `kind` nearest the frequency a PLL is tuned to, within
  // `window` Hz; null while nothing is tuned.
  const RfChannel* AtTuned(std::uint32_t window, int kind) const;
  std::vector<RfChannel> channels;
  std::uint32_t tunedHz = 0;
};

// The chip's free-running 27 MHz counter as the bus's virtual time: each
// read of the counter register moves it on by `step` ticks. The line waits
// read it dozens of times a bit, so where 64-bit atomics are lock-free a
// read takes no lock: relaxed loads and stores (two threads reading at
// once may move it on by one step only, as they would a shared clock).
// Elsewhere it is read under the bus lock.
class VirtualCounter {
  template <typename T>
  struct Same {
    using type = T;
  };

 public:
  static constexpr bool kLockFree = std::atomic<std::uint64_t>::is_always_lock_free;

  std::uint64_t Now() const { return Load(ticks_); }
  // A register read: base + ticks, then ticks + step.
  std::uint32_t Read() {
    const std::uint64_t t = Load(ticks_);
    Store(ticks_, t + Load(step_));
    Store(reads_, Load(reads_) + 1u);
    return Load(base_) + static_cast<std::uint32_t>(t);
  }
  void Reset() {
    Store(ticks_, 0);
    Store(base_, 0);
    Store(step_, kDefaultStep);
    Store(reads_, 0);
  }
  void Set(std::uint32_t value) { Store(base_, value - static_cast<std::uint32_t>(Now())); }
  void SetStep(std::uint32_t ticksPerRead) { Store(step_, ticksPerRead); }
  std::uint32_t Reads() const { return Load(reads_); }

 private:
  static constexpr std::uint32_t kDefaultStep = 9;
  template <typename T>
  using Cell = std::conditional_t<kLockFree, std::atomic<T>, T>;
  template <typename T>
  static T Load(const std::atomic<T>& v) {
    return v.load(std::memory_order_relaxed);
  }
  template <typename T>
  static T Load(const T& v) {
    return v;
  }
  template <typename T>
  static void Store(std::atomic<T>& v, typename Same<T>::type x) {
    v.store(x, std::memory_order_relaxed);
  }
  template <typename T>
  static void Store(T& v, typename Same<T>::type x) {
    v = x;
  }

  Cell<std::uint64_t> ticks_{0};
  Cell<std::uint32_t> base_{0};  // register = base + ticks
  Cell<std::uint32_t> step_{kDefaultStep};
  Cell<std::uint32_t> reads_{0};
};

// The bus's lock. Recursive, since the controls call into the bus while
// holding it, and cheap when nobody else holds it, since the bit-banged
// bus takes it for every register access: one compare-and-swap to take,
// one store to give back. A waiter spins briefly, then yields.
class BusMutex {
 public:
  void lock() {
    const unsigned long self = static_cast<unsigned long>(pthread_self());
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    unsigned long none = 0;
    for (unsigned spins = 0;
         !owner_.compare_exchange_weak(none, self, std::memory_order_acquire, std::memory_order_relaxed);
         ++spins) {
      none = 0;
      if (spins >= kSpins) sched_yield();
    }
    depth_ = 1;
  }
  void unlock() {
    if (--depth_ == 0) owner_.store(0, std::memory_order_release);
  }

 private:
  static constexpr unsigned kSpins = 64;
  std::atomic<unsigned long> owner_{0};  // pthread_self() of the holder, 0: free
  unsigned depth_ = 0;                   // the holder's nesting
};
using BusLock = std::lock_guard<BusMutex>;

struct Bus {
  BusMutex mutex;

  // Handles.
  std::vector<void*> lladOpen;
  std::vector<void*> gbusOpen;
  std::atomic<void*> lastGbus{nullptr};  // the open handle checked last (one compare per access)
  std::uint32_t badHandle = 0;
  std::uint32_t unknownAccess = 0;

  // GPIO block 0 and the two small banks.
  std::uint32_t direction = 0;  // bit p: pin p is an output
  std::uint32_t level = 0;      // bit p: latched output level
  std::uint32_t bank[2][2] = {{0, 0}, {0, 0}};  // [bank][direction, data]

  VirtualCounter counter;

  // I2C.
  int sclPin = 0;
  int sdaPin = 1;
  bool scl = true;
  bool sda = true;
  bool sclContention = false;
  bool sdaContention = false;
  std::vector<std::unique_ptr<I2cSlave>> slaves;
  std::vector<WireSample> wire;
  std::vector<Contention> contentions;
  RfWorld rf;

  I2cSlave* Find(std::uint8_t address);
  bool Add(std::unique_ptr<I2cSlave> slave);
  void Reset();
  // Registers.
  std::uint32_t Read(std::uint32_t address);
  void Write(std::uint32_t address, std::uint32_t value);
  // Lets the slaves follow the wire after a change of the master's pins.
  void Settle();
  bool Stretching() const;
};

Bus& TheBus();

// Models.
std::unique_ptr<I2cSlave> MakeRegisterFile(std::uint8_t address, int subaddressBits, bool pointerCommand);
std::unique_ptr<I2cSlave> MakePll(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf);
// The same PLL with another step rule: the step, in millihertz, that a
// control byte selects.
using PllStepFn = std::uint64_t (*)(std::uint8_t control);
std::unique_ptr<I2cSlave> MakePllWithSteps(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf, PllStepFn step);
std::unique_ptr<I2cSlave> MakeTda9885(std::uint8_t address, RfWorld& rf);
// A PLL whose step comes from control bits `shift`..`shift`+1 through `steps`.
std::unique_ptr<I2cSlave> MakePllStepped(std::uint8_t address, std::uint32_t ifHz, RfWorld& rf,
                                         const std::uint32_t steps[4], int shift);
// Demodulators of the tuner kits (model_nxt2004.cpp, model_fm2050.cpp,
// model_au8524.cpp).
std::unique_ptr<I2cSlave> MakeNxt2004(std::uint8_t address, RfWorld& rf);
std::unique_ptr<I2cSlave> MakeFm2050(std::uint8_t address, RfWorld& rf);
std::unique_ptr<I2cSlave> MakeAu8524(std::uint8_t address, RfWorld& rf);
// Whether the gate of the chip at `owner` is open.
bool GateOpenAt(std::uint8_t owner);

// PLL state for the controls (null when `slave` is no PLL).
struct PllState {
  std::uint8_t last[5] = {0, 0, 0, 0, 0};
  std::size_t lastCount = 0;
  std::uint32_t writes = 0;
};
PllState* AsPll(I2cSlave* slave);

// Checker over the wire trace; answers the violations as "<µs>: <rule>".
std::vector<std::string> CheckWire(const std::vector<WireSample>& wire,
                                   const std::vector<Contention>& contentions);
bool WriteVcd(const std::vector<WireSample>& wire, const char* path);

}  // namespace llad_sim
