/*
 * Drives one host service session against a device function and defines the byte format used to
 * script such devices. RunHostSession wires a fake clock, line, dialogs and window into a
 * DirectLink. Each byte the host writes calls the responder, and any reply is fed back onto the
 * line. EncodeReply writes the length-prefixed format that ScriptedDevice reads back.
 */
#include "fuzz/HostSession.h"

#include <memory>

#include "common/EventPump.h"
#include "common/Host.h"
#include "main/link/CurrentValuesRecord.h"
#include "main/link/DirectLink.h"
#include "main/link/LinkFields.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn::fuzz {

void RunHostSession(const DeviceAnswer& device) {
  FakeClock clock;
  FakeSerialLine line{clock};
  RecordingDialogs dialogs;
  dialogs.defaultAnswer = 2;  // "Нет": give up at the first question
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  DirectLink link{host, fields};
  DirectPortSettings s;
  s.OpenTransport = [&line](std::string*) { return line.Open(); };
  link.SetPortSettings(s);
  line.SetResponder([&](uint8_t written) {
    std::vector<uint8_t> reply = device(written, clock.MonotonicMs());
    // An empty reply feeds nothing, so the host sees no bytes for that write.
    if (!reply.empty()) line.Feed(reply, 1);
  });

  link.BeginTransfer();
  if (!link.OpenLink()) return;
  if (link.EnterServiceMode(DeviceService::kBudgetFlash) == ServiceEntry::Entered) {
    uint8_t rtc[16];
    (void)link.ReadRTC(rtc, 0, sizeof rtc);
    // Two blocks of the settings image: more would repeat the same code.
    std::vector<uint8_t> image(512);
    // Stops at the first failed read or at any abort, leaving the later blocks zero.
    for (int k = 0; k < 2 && host.AbortCode == AbortCode::None; ++k) {
      if (!link.ReadFLASH(image.data() + 256 * k, 0, 0xF000 + 256 * k, 256)) break;
    }
    CurrentValuesRecord values;
    if (host.AbortCode == AbortCode::None) (void)link.RequestCurrentValues(60000, values);
    if (host.AbortCode == AbortCode::None) (void)link.WriteDeviceClock();
    link.FinishServiceMode();
  }
  link.CloseLink();
}

std::vector<uint8_t> EncodeReply(std::span<const uint8_t> reply) {
  std::vector<uint8_t> out;
  size_t n = std::min<size_t>(reply.size(), 0xFFF);
  if (n < 0xF0) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    // Lengths of 0xF0 and above take two bytes: 300 (0x12C) becomes 0xF1 0x2C, which
    // ScriptedDevice reads back as (0x1 << 8) | 0x2C.
    out.push_back(static_cast<uint8_t>(0xF0 | (n >> 8)));
    out.push_back(static_cast<uint8_t>(n & 0xFF));
  }
  out.insert(out.end(), reply.begin(), reply.begin() + static_cast<long>(n));
  return out;
}

DeviceAnswer ScriptedDevice(std::span<const uint8_t> script) {
  // The position is shared, so every copy of the returned function advances the same position. The
  // span does not own its bytes, so the script must outlive the function.
  auto pos = std::make_shared<size_t>(0);
  return [script, pos](uint8_t, int64_t) {
    size_t& p = *pos;
    if (p >= script.size()) return std::vector<uint8_t>();
    size_t n = script[p++];
    if (n >= 0xF0) n = ((n & 0x0F) << 8) | (p < script.size() ? script[p++] : 0);
    // A length that runs past the script's end is cut to the bytes that are left.
    n = std::min(n, script.size() - p);
    std::vector<uint8_t> reply(script.begin() + static_cast<long>(p),
                               script.begin() + static_cast<long>(p + n));
    p += n;
    return reply;
  };
}

}  // namespace vorn::fuzz
