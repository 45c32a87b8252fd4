/*
 * Runs a per-byte state machine. Feed first applies the gap timeouts, then watches a three-byte
 * window for "SYS", and otherwise passes the byte by state to IdleByte, FrameByte or the budget
 * step. FrameByte decodes frames pair by pair into frame_, checks the command once two bytes are
 * in, and hands the frame to Execute when ExpectedLength is reached. Read replies go through
 * AppendChecked, which appends the checksum low byte first, and then through Answer, which applies
 * the silent and cut faults. Write answers bypass both, and the fault counts in faults_ are spent
 * as they are used.
 */
#include "sim/DeviceProtocol.h"

#include <algorithm>
#include <cstdio>

#include "main/link/DeviceCrc.h"

namespace vorn::sim {

namespace {

constexpr uint8_t kReadCommand = 0x01;
constexpr uint8_t kWriteCommand = 0x02;
constexpr uint8_t kClockArea = 'R';
constexpr uint8_t kFlashArea = 'F';

// A count byte of 0 stands for 256, so one request covers 1 to 256 bytes.
int CountOf(uint8_t b) { return b == 0 ? 256 : b; }

}  // namespace

DeviceProtocol::DeviceProtocol(SimDevice& device, ProtocolFaults faults)
    : device_(device), faults_(faults) {}

// Discard and AwaitBudget are left as they are; callers that want Discard set it after this call.
void DeviceProtocol::ResetFrame() {
  frame_.clear();
  havePairHead_ = false;
  if (state_ == State::Frame) state_ = State::Idle;
}

void DeviceProtocol::Feed(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
  // A gap longer than kFrameGapMs drops a half frame, and the byte that follows is handled from
  // Idle.
  if (state_ == State::Frame && monoMs - lastByteMs_ > kFrameGapMs) ResetFrame();
  // Discard ends on a gap of kResyncGapMs or more, so a byte 200 ms after the last one starts
  // fresh.
  if (state_ == State::Discard && monoMs - lastByteMs_ >= kResyncGapMs) state_ = State::Idle;
  // Every byte updates the timer, discarded ones included, so a steady stream of remains keeps
  // Discard going.
  lastByteMs_ = monoMs;

  // "SYS" is recognised in any state: paired bytes can never form it, and a
  // host that starts over must always get through.
  window_[0] = window_[1];
  window_[1] = window_[2];
  window_[2] = byte;
  if (window_[0] == 'S' && window_[1] == 'Y' && window_[2] == 'S') {
    // Clearing the newest window byte makes "SYSYS" answer once rather than twice.
    window_[2] = 0;
    ResetFrame();
    // A swallowed handshake leaves requestsLeft_ unchanged and does not wait for a budget byte.
    if (faults_.silentHandshakes > 0) {
      --faults_.silentHandshakes;
      ++counters_.silentHandshakes;
      state_ = State::Idle;
      return;
    }
    Handshake(reply);
    return;
  }

  switch (state_) {
    case State::AwaitBudget:
      // The host may accept k + 1 requests after a budget of k.
      requestsLeft_ = byte + 1;
      if (keepLog_) log_.budgets.push_back(byte);
      state_ = State::Idle;
      return;
    case State::Idle:
      IdleByte(byte, monoMs, reply);
      return;
    case State::Frame:
      FrameByte(byte, monoMs, reply);
      return;
    case State::Discard:
      return;
  }
}

void DeviceProtocol::IdleByte(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
  // 'n' is served from Idle without a session and does not use up the budget.
  if (byte == 'n') {
    const auto record = device_.NextCurrentValues(monoMs);
    std::vector<uint8_t> full(record.begin(), record.end());
    // Only the first byte is replaced, and the rest of the record stays the device's own.
    if (faults_.valuesMark >= 0) full[0] = static_cast<uint8_t>(faults_.valuesMark);
    Answer(full, reply);
    ++counters_.currentValues;
    lastRequest_ = "current values";
    return;
  }
  // Only 0xFE and 0xFD, the complements of the two commands, open a frame; other idle bytes are
  // ignored.
  if (byte == static_cast<uint8_t>(kReadCommand ^ 0xFF) ||
      byte == static_cast<uint8_t>(kWriteCommand ^ 0xFF)) {
    state_ = State::Frame;
    frame_.clear();
    havePairHead_ = true;
    pairHead_ = byte;
  }
}

void DeviceProtocol::Handshake(std::vector<uint8_t>& reply) {
  ++counters_.handshakes;
  // Answering a handshake ends any running session until the budget byte arrives.
  requestsLeft_ = 0;
  reply.push_back('S');
  const std::string id = SimDevice::Identification();
  reply.insert(reply.end(), id.begin(), id.end());
  reply.push_back(0x00);
  const std::string& serial = device_.GetScenario().Serial();
  reply.insert(reply.end(), serial.begin(), serial.end());
  reply.push_back(0x00);
  state_ = State::AwaitBudget;
  lastRequest_ = "handshake";
}

void DeviceProtocol::FrameByte(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
  // The first byte of each pair is held as the complement of the byte that follows.
  if (!havePairHead_) {
    havePairHead_ = true;
    pairHead_ = byte;
    return;
  }
  havePairHead_ = false;
  // E.g. a head of 0xFE must be followed by 0x01.
  if (static_cast<uint8_t>(pairHead_ ^ 0xFF) != byte) {
    // A broken pair ends the frame; its rest must not pass for a new one.
    ++counters_.badFrames;
    ResetFrame();
    state_ = State::Discard;
    return;
  }
  frame_.push_back(byte);
  // A read needs area 'R' or 'F', while a write passes here with any area and is refused only in
  // Execute.
  if (frame_.size() == 2) {
    const bool known =
        (frame_[0] == kReadCommand && (frame_[1] == kClockArea || frame_[1] == kFlashArea)) ||
        frame_[0] == kWriteCommand;
    if (!known) {
      ++counters_.badFrames;
      ResetFrame();
      state_ = State::Discard;
      return;
    }
  }
  const size_t expected = ExpectedLength();
  if (expected != 0 && frame_.size() == expected) {
    // The frame is logged before Execute, so a frame refused for lack of a session is logged too.
    if (keepLog_) log_.frames.push_back(frame_);
    Execute(monoMs, reply);
    ResetFrame();
  }
}

size_t DeviceProtocol::ExpectedLength() const {
  if (frame_.size() < 2) return 0;
  // A clock read is 4 bytes: command, area, address and count. A flash read is 6: command, area, a
  // two-byte address, sector and count.
  if (frame_[0] == kReadCommand) return frame_[1] == kClockArea ? 4 : 6;
  if (frame_.size() < 4) return 0;
  // A write's length is known only once its fourth byte, the count, has arrived; e.g. count 10
  // gives 14.
  return 4 + static_cast<size_t>(CountOf(frame_[3]));
}

void DeviceProtocol::AppendChecked(const uint8_t* data, int count, std::vector<uint8_t>& reply) {
  uint16_t crc = DeviceCrcOf(data, static_cast<size_t>(count));
  ++checkedReplies_;
  // With corruptCrcEvery 2, the 2nd, 4th and later checked replies are spoilt; clock and flash
  // reads share the count.
  bool spoil = faults_.corruptCrcEvery > 0 && checkedReplies_ % faults_.corruptCrcEvery == 0;
  // corruptCrcFirst comes on top of the periodic fault and is used up at one per reply.
  if (faults_.corruptCrcFirst > 0) {
    --faults_.corruptCrcFirst;
    spoil = true;
  }
  if (spoil) {
    // XOR with a nonzero constant always changes the checksum.
    crc ^= 0x5AA5;
    ++counters_.corruptedReplies;
  }
  std::vector<uint8_t> full(data, data + count);
  // The checksum goes out low byte first.
  full.push_back(static_cast<uint8_t>(crc & 0xFF));
  full.push_back(static_cast<uint8_t>(crc >> 8));
  Answer(full, reply);
}

void DeviceProtocol::Answer(const std::vector<uint8_t>& full, std::vector<uint8_t>& reply) {
  if (faults_.silentReplies > 0) {
    --faults_.silentReplies;
    ++counters_.silentReplies;
    return;
  }
  size_t count = full.size();
  if (faults_.cutReplies > 0) {
    --faults_.cutReplies;
    ++counters_.cutReplies;
    // A negative cutAfter is treated as 0, and a cutAfter past the length leaves the reply whole;
    // either way the cut spends one count.
    count = std::min(count, static_cast<size_t>(std::max(faults_.cutAfter, 0)));
  }
  reply.insert(reply.end(), full.begin(), full.begin() + static_cast<long>(count));
}

void DeviceProtocol::Execute(int64_t monoMs, std::vector<uint8_t>& reply) {
  // Frames outside a session, or after the budget is spent, get no reply at all.
  if (requestsLeft_ <= 0) {
    ++counters_.outsideSession;
    return;
  }
  --requestsLeft_;
  char text[64];
  if (frame_[0] == kReadCommand && frame_[1] == kClockArea) {
    const int address = frame_[2];
    const int count = CountOf(frame_[3]);
    uint8_t data[256];
    device_.ReadClock(address, count, monoMs, data);
    AppendChecked(data, count, reply);
    ++counters_.clockReads;
    std::snprintf(text, sizeof text, "clock read %d bytes at %d", count, address);
  } else if (frame_[0] == kReadCommand) {
    // The flash address is two bytes, low byte first. Only the low three bits of the sector byte
    // count, so 9 selects sector 1.
    const int address = frame_[2] | (frame_[3] << 8);
    const int sector = frame_[4] & 7;
    const int count = CountOf(frame_[5]);
    uint8_t data[256];
    device_.ReadFlash(sector, address, count, monoMs, data);
    // Zeroing comes before the checksum, so the reply carries the checksum of the zeros.
    if (faults_.zeroFlash) std::fill(data, data + count, 0);
    AppendChecked(data, count, reply);
    ++counters_.flashReads;
    std::snprintf(text, sizeof text, "flash read %d bytes, sector %d, address 0x%04X", count,
                  sector, address);
  } else {
    const uint8_t area = frame_[1];
    const int address = frame_[2];
    const int count = CountOf(frame_[3]);
    bool ok = false;
    // Only the clock area is writable; any other area leaves ok false and is answered 'N'.
    if (area == kClockArea) {
      ok = device_.WriteClock(address, frame_.data() + 4, count, monoMs);
      ++counters_.clockWrites;
    }
    // The write has already been carried out, so these faults change only the answer; a silent
    // write is counted under silentReplies.
    if (faults_.silentWrites) {
      ++counters_.silentReplies;
    } else if (faults_.writeReply >= 0) {
      reply.push_back(static_cast<uint8_t>(faults_.writeReply));
    } else {
      reply.push_back(ok ? 'K' : 'N');
    }
    std::snprintf(text, sizeof text, "write %d bytes to area '%c' at %d: %s", count, area, address,
                  ok ? "accepted" : "refused");
  }
  lastRequest_ = text;
}

}  // namespace vorn::sim
