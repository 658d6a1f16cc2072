// Bit-level I2C slave: follows the line edges and calls the model's byte
// hooks. Data changes on SCL low, is sampled on SCL rising; the slave
// drives its ACK after the eighth falling edge and releases SDA after the
// ninth.
#include <cstdio>
#include <string>

#include "llad_internal.h"
#include "sim/sim_core.h"

namespace llad_sim {

// Plays an I2C slave at two levels. On the wire, SdaChange, SclRise and SclFall drive a state
// machine: START enters Receive, a matched read address leads to Transmit, and a NACK or foreign
// address leads to Ignore until the next START or STOP. ForwardWrite and ForwardRead pass whole
// transfers to the same model hooks without any edges. Both append to one log, from which
// TraceTransfer reports the entries since transferLogStart_.
std::uint8_t I2cSlave::NextReadByte(unsigned index) {
  if (!script.empty()) {
    // Once the script runs out, its last byte repeats: {10, 20} answers 10, 20, 20. OnRead is not
    // asked while a script is set.
    std::uint8_t b = script[scriptPos < script.size() ? scriptPos : script.size() - 1];
    if (scriptPos < script.size()) ++scriptPos;
    return b;
  }
  return OnRead(index);
}

void I2cSlave::Log(const char* text) { log.emplace_back(text); }

void I2cSlave::Log(const char* format, unsigned value) {
  char line[40];
  std::snprintf(line, sizeof line, format, value);
  log.emplace_back(line);
}

bool I2cSlave::ForwardWrite(const std::uint8_t* bytes, std::size_t count) {
  if (absent) return false;
  transferLogStart_ = log.size();
  Log("Start");
  // address_ is in 8-bit form with the read/write bit clear, so 0xc6 is logged as 63.
  Log("Address write: %02X", address_ >> 1);
  Log("ACK");
  OnStart();
  bool ok = true;
  // Stops at the first byte the model refuses; the rest is not delivered, but Stop and OnStop
  // still follow.
  for (std::size_t i = 0; i < count && ok; ++i) {
    Log("Data write: %02X", bytes[i]);
    ok = OnWrite(static_cast<unsigned>(i), bytes[i]);
    Log(ok ? "ACK" : "NACK");
  }
  Log("Stop");
  OnStop();
  TraceTransfer();
  return ok;
}

bool I2cSlave::ForwardRead(std::uint8_t* bytes, std::size_t count) {
  if (absent) return false;
  transferLogStart_ = log.size();
  Log("Start");
  Log("Address read: %02X", address_ >> 1);
  Log("ACK");
  OnStart();
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = NextReadByte(static_cast<unsigned>(i));
    Log("Data read: %02X", bytes[i]);
    // The last byte is logged with NACK, the way a master ends a read.
    Log(i + 1 < count ? "ACK" : "NACK");
  }
  Log("Stop");
  OnStop();
  TraceTransfer();
  return true;
}

void I2cSlave::TraceTransfer() {
  if (!sim_trace_active() || transferLogStart_ >= log.size()) return;
  std::string events;
  for (std::size_t i = transferLogStart_; i < log.size(); ++i) {
    if (!events.empty()) events += ", ";
    events += log[i];
  }
  char escaped[512];
  sim_json_escape(events.c_str(), escaped, sizeof escaped);
  sim_trace("i2c_transfer", "\"address\":%u,\"events\":\"%s\"", address_, escaped);
}

// A byte position begins (after a START or the ninth clock). A stretch
// fault takes SCL at the next falling edge (at once when SCL is low).
void I2cSlave::BeginByte() {
  bits_ = 0;
  shift_ = 0;
  ackPhase_ = false;
  ackClock_ = false;
  // A negative stretchAt disables the fault. Position 0 is let through although active_ is still
  // false, because the address has not been compared yet.
  if (stretchAt >= 0 && static_cast<unsigned>(stretchAt) == position_ && stretchReleases > 0 &&
      (active_ || position_ == 0) && !absent) {
    stretchArmed_ = true;
  }
}

void I2cSlave::MasterReleasedScl() {
  if (!holdScl_) return;
  // The hold outlasts stretchReleases releases and ends on the next: with 2, the third release
  // frees SCL.
  if (++releasesSeen_ > stretchReleases) holdScl_ = false;
}

void I2cSlave::SdaChange(bool sda, bool sclHigh) {
  // With SCL low an SDA edge is ordinary data, not START or STOP.
  if (!sclHigh) return;
  if (!sda) {  // START or repeated START
    // Ignore counts as busy too, so a slave that dropped out still listens to the address after a
    // repeated START.
    bool repeated = state_ != State::Idle;
    if (!repeated) {
      position_ = 0;
      active_ = false;
      transferLogStart_ = log.size();
      // "Start" is logged only once the address matches, which keeps traffic for other devices out
      // of this log.
      startPending_ = true;
    } else if (active_) {
      Log("Start repeat");
    }
    repeated_ = repeated;
    state_ = State::Receive;
    addressPhase_ = true;
    driveSda_ = false;
    BeginByte();
    return;
  }
  // STOP
  if (state_ != State::Idle && active_) {
    Log("Stop");
    OnStop();
    TraceTransfer();
  }
  state_ = State::Idle;
  active_ = false;
  startPending_ = false;
  stretchArmed_ = false;
  driveSda_ = false;
  holdScl_ = false;
}

void I2cSlave::SclRise(bool sda) {
  if (state_ == State::Receive || state_ == State::Transmit) {
    if (!ackPhase_) {
      if (bits_ < 8) {
        shift_ = static_cast<std::uint8_t>((shift_ << 1) | (sda ? 1 : 0));
        ++bits_;
      }
    } else {
      // Notes that the ninth clock has risen; SclFall does not end the acknowledge slot before
      // that.
      ackClock_ = true;
      if (state_ == State::Transmit) {
        masterAck_ = !sda;
        Log(masterAck_ ? "ACK" : "NACK");
      }
    }
  }
}

void I2cSlave::ByteReceived() {
  bool ack = false;
  if (addressPhase_) {
    // The mask drops the read/write bit, so 0xc7 matches 0xc6. A slave behind a gate must also
    // find that gate open.
    bool match = !absent && (shift_ & 0xfe) == address_ && (gateOwner == 0 || GateOpenAt(gateOwner));
    if (match) {
      if (startPending_) Log("Start");
      startPending_ = false;
      // A repeated START to the same device continues the transfer, so OnStart is not called
      // again.
      if (!active_) OnStart();
      active_ = true;
      reading_ = (shift_ & 1) != 0;
      dataIndex_ = 0;
      Log(reading_ ? "Address read: %02X" : "Address write: %02X", shift_ >> 1);
      ack = true;
    } else if (active_ && repeated_) {
      active_ = false;  // restarted towards another device
    }
  } else if (active_) {
    Log("Data write: %02X", shift_);
    ack = OnWrite(dataIndex_++, shift_);
  }
  // Applied after OnWrite, so the model has already taken the byte that the master sees refused.
  if (nackAt >= 0 && static_cast<unsigned>(nackAt) == position_) ack = false;
  if (active_) Log(ack ? "ACK" : "NACK");
  acked_ = ack;
  driveSda_ = ack;
  ackPhase_ = true;
}

void I2cSlave::SclFall() {
  if (state_ == State::Receive) {
    if (!ackPhase_) {
      if (bits_ == 8) ByteReceived();
    } else if (ackClock_) {
      driveSda_ = false;
      ++position_;
      // Saved before the flag is cleared, as the turn to Transmit below is made only after an
      // address byte.
      bool wasAddress = addressPhase_;
      addressPhase_ = false;
      if (!acked_ || !active_) {
        state_ = State::Ignore;
      } else {
        BeginByte();
        if (wasAddress && reading_) {
          state_ = State::Transmit;
          out_ = NextReadByte(dataIndex_);
          // The top bit must be on the line before the next rise. The slave pulls SDA low for a 0
          // and lets it go for a 1.
          driveSda_ = (out_ & 0x80) == 0;
        }
      }
    }
  } else if (state_ == State::Transmit) {
    if (!ackPhase_) {
      if (bits_ == 8) {
        Log("Data read: %02X", out_);
        driveSda_ = false;  // the master acknowledges
        ackPhase_ = true;
      } else if (bits_ > 0) {
        // bits_ counts the bits already clocked out: after one clock, bit 6 comes next.
        driveSda_ = ((out_ >> (7 - bits_)) & 1) == 0;
      }
    } else if (ackClock_) {
      ++position_;
      ++dataIndex_;
      // Leaves without fetching another byte, so a script does not advance past what the master
      // read.
      if (!masterAck_) {
        state_ = State::Ignore;
        driveSda_ = false;
      } else {
        BeginByte();
        out_ = NextReadByte(dataIndex_);
        driveSda_ = (out_ & 0x80) == 0;
      }
    }
  }
  // Checked last, so a stretch armed by BeginByte above takes hold in this same low phase.
  if (stretchArmed_) {
    stretchArmed_ = false;
    holdScl_ = true;
    releasesSeen_ = 0;
  }
}

}  // namespace llad_sim
