/*
 * Hooks itself into the line as its responder and handles each byte the host writes, one byte at a
 * time. A trailing "SYS" starts a handshake, and the byte that follows the answer is taken as a
 * budget. A bare 'n' between frames asks for current values. Every other byte must arrive in a
 * pair with its complement, and the pairs build a frame. Complete frames are recorded in Frames
 * and answered from Rtc, from FlashByte or with a write acknowledgement. The public fault counters
 * each apply to one reply and count down to zero.
 */
#pragma once
// Test double of a Ворн-2 on a FakeSerialLine: answers the handshake, clock and
// flash reads, block writes and the current-values request, with knobs for
// silence, wrong checksums, replies that stop early and slow lines.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "main/link/DeviceCrc.h"
#include "testing/FakeSerialLine.h"

namespace vorn {

class FakeVornDevice {
 public:
  // The responder captures this, so the object must keep its address for as long as the line can
  // deliver bytes.
  explicit FakeVornDevice(FakeSerialLine& line) : line_(line) {
    line.SetResponder([this](uint8_t b) { OnByte(b); });
    // Each clock byte is i*3+1 cut to a byte, e.g. Rtc[2] = 7 and Rtc[100] = 45, so reads at
    // different addresses return different data.
    for (int i = 0; i < 256; ++i) Rtc[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 3 + 1);
  }

  // Flash contents are computed, not stored; e.g. sector 1 at address 256 gives 7 + 3328 + 1 =
  // 3336, kept as 8.
  static uint8_t FlashByte(int sector, int addr) {
    return static_cast<uint8_t>(sector * 7 + addr * 13 + (addr >> 8));
  }

  // Behaviour.
  int SilentSys = 0;  // handshakes left unanswered
  std::vector<uint8_t> Ident = {'V', 0x82, 0xAE, 'R', 'N', '-', '2'};
  std::string SerialChars = "0012345";
  int64_t ReplyDelayMs = 5;
  int64_t ByteGapMs = 0;
  int SilentReplies = 0;    // reads left unanswered
  int CorruptCrc = 0;       // replies sent with a wrong checksum
  int TruncateReplies = 0;  // replies that stop after TruncateAt bytes
  size_t TruncateAt = 10;
  bool ZeroFlash = false;
  bool AnswerWrite = true;
  uint8_t WriteAnswer = 'K';
  bool AnswerValues = false;
  int64_t ValuesDelayMs = 0;
  size_t ValuesBytes = 48;
  uint8_t ValuesMark = 0xC9;
  uint8_t Rtc[256];

  // What the host asked.
  int SysCount = 0;
  int ValueRequests = 0;
  // Holds the byte sent right after each answered handshake.
  std::vector<uint8_t> Budgets;
  // Holds each completed read or write frame in arrival order, keeping only the second byte of
  // each pair.
  std::vector<std::vector<uint8_t>> Frames;
  std::vector<uint8_t> LastWrite;

  int FlashRequests() const { return Count(0x46); }
  int ClockRequests() const { return Count(0x52); }

 private:
  // Only frames starting with 1 are counted, so write frames never show up as flash or clock
  // requests.
  int Count(uint8_t op) const {
    int n = 0;
    for (const auto& f : Frames) {
      if (f.size() >= 2 && f[0] == 1 && f[1] == op) ++n;
    }
    return n;
  }

  void OnByte(uint8_t b) {
    if (awaitingBudget_) {
      awaitingBudget_ = false;
      Budgets.push_back(b);
      return;
    }
    raw_ += static_cast<char>(b);
    // Keeps only the last three bytes, so "SYS" is spotted whatever traffic came before it.
    if (raw_.size() > 3) raw_.erase(0, raw_.size() - 3);
    if (raw_ == "SYS") {
      raw_.clear();
      frame_.clear();
      havePending_ = false;
      Handshake();
      return;
    }
    // Taken only between frames; later requests are counted, but only the first gets an answer.
    if (AnswerValues && b == 'n' && !havePending_ && frame_.empty()) {
      ++ValueRequests;
      if (ValueRequests == 1) Values();
      return;
    }
    // The second byte is stored when the pending first byte is its complement. Otherwise it
    // becomes the new first byte, so a stray byte shifts the pairing instead of ending it.
    if (havePending_ && pending_ == static_cast<uint8_t>(b ^ 0xFF)) {
      havePending_ = false;
      frame_.push_back(b);
      FrameByte();
    } else {
      pending_ = b;
      havePending_ = true;
    }
  }

  // A silenced handshake is still counted but leaves awaitingBudget_ unset. The answer is 'S',
  // Ident, 0, SerialChars, 0, which is 17 bytes with the defaults.
  void Handshake() {
    ++SysCount;
    if (SilentSys > 0) {
      --SilentSys;
      return;
    }
    std::vector<uint8_t> a;
    a.reserve(17);
    a.push_back('S');
    for (uint8_t c : Ident) a.push_back(c);
    a.push_back(0);
    for (char c : SerialChars) a.push_back(static_cast<uint8_t>(c));
    a.push_back(0);
    line_.Feed(a, ReplyDelayMs);
    awaitingBudget_ = true;
  }

  void FrameByte() {
    const auto& f = frame_;
    // Clock read [1, 'R', start, count], where count 0 means 256; addresses wrap, so start 0xFE
    // with count 3 returns Rtc[0xFE], Rtc[0xFF], Rtc[0].
    if (f[0] == 0x01 && f.size() == 4 && f.size() >= 2 && f[1] == 'R') {
      const int n = f[3] == 0 ? 256 : f[3];
      std::vector<uint8_t> d;
      for (int i = 0; i < n; ++i) d.push_back(Rtc[(f[2] + i) & 0xFF]);
      Done(d);
    } else if (f[0] == 0x01 && f.size() == 6 && f[1] == 'F') {
      const int n = f[5] == 0 ? 256 : f[5];
      const int addr = f[2] | (f[3] << 8);
      std::vector<uint8_t> d;
      for (int i = 0; i < n; ++i) d.push_back(ZeroFlash ? 0 : FlashByte(f[4], addr + i));
      Done(d);
    } else if (f[0] == 0x02 && f.size() >= 4) {
      const size_t n = f[3] == 0 ? 256 : f[3];
      if (f.size() == 4 + n) {
        LastWrite.assign(f.begin() + 4, f.end());
        Frames.push_back(frame_);
        frame_.clear();
        if (AnswerWrite) line_.Feed({WriteAnswer}, ReplyDelayMs);
      }
    } else if (f[0] != 0x01 && f[0] != 0x02) {
      frame_.clear();
    }
  }

  // Records the frame before deciding whether to answer, so silenced reads still count in
  // FlashRequests and ClockRequests.
  void Done(const std::vector<uint8_t>& data) {
    Frames.push_back(frame_);
    frame_.clear();
    if (SilentReplies > 0) {
      --SilentReplies;
      return;
    }
    uint16_t crc = DeviceCrcOf(data.data(), data.size());
    std::vector<uint8_t> reply = data;
    if (CorruptCrc > 0) {
      --CorruptCrc;
      crc ^= 0x1234;
    }
    // The checksum follows the data, low byte first.
    reply.push_back(static_cast<uint8_t>(crc & 0xFF));
    reply.push_back(static_cast<uint8_t>(crc >> 8));
    if (TruncateReplies > 0) {
      --TruncateReplies;
      // The cut applies to the data and checksum together.
      reply.resize(TruncateAt);
    }
    line_.Feed(reply, ReplyDelayMs, ByteGapMs);
  }

  // Builds a 48-byte reply with the mark at 0, 0x20 at 4 and the bits of 5.25 at 7..10, least
  // significant byte first.
  void Values() {
    std::vector<uint8_t> r(48, 0);
    r[0] = ValuesMark;
    r[4] = 0x20;  // channel index 2
    const float p = 5.25f;
    uint32_t bits;
    static_assert(sizeof bits == sizeof p);
    std::memcpy(&bits, &p, 4);
    for (int i = 0; i < 4; ++i)
      r[static_cast<size_t>(7 + i)] = static_cast<uint8_t>(bits >> (8 * i));
    // A ValuesBytes below 11 cuts off part of the float; one above 48 pads the reply with zeros.
    r.resize(ValuesBytes);
    line_.Feed(r, ValuesDelayMs);
  }

  FakeSerialLine& line_;
  std::string raw_;
  bool awaitingBudget_ = false;
  bool havePending_ = false;
  uint8_t pending_ = 0;
  std::vector<uint8_t> frame_;
};

}  // namespace vorn
