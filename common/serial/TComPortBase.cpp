/*
 * Holds the transport and mirrors DTR, RTS and the line settings on the port, reporting each
 * call's outcome in Status. SetParams and SetLines set Status to failed first and clear it only
 * when every step has succeeded. BaseStatus assembles the status word from the transport's queues,
 * its consumed error bits and its modem lines.
 */
#include "common/serial/TComPortBase.h"

#include <vector>

namespace vorn {

TComPortBase::TComPortBase(std::unique_ptr<ByteTransport> transport)
    : transport_(std::move(transport)) {
  Status = transport_ ? kStatusOk : kStatusFailed;
}

TComPortBase::~TComPortBase() = default;

void TComPortBase::SetParams(uint16_t divisor, uint8_t dataBits, uint8_t parity,
                             uint32_t stopBits) {
  // Every early return below leaves the failed code. A zero divisor would divide by zero.
  Status = kStatusFailed;
  if (divisor == 0 || !transport_) return;
  // Starting from the stored settings lets unknown parity or stop selectors keep their previous
  // values. For example, parity 7 after odd stays odd.
  LineSettings s = settings_;
  s.baud = 115200 / divisor;
  s.dataBits = dataBits;
  // The selector's own numbering, not the driver's.
  if (parity == 0) s.parity = 'N';
  if (parity == 1) s.parity = 'E';
  if (parity == 2) s.parity = 'O';
  if (stopBits == 0 || stopBits == 1) s.stopBits = 1;
  if (stopBits == 2) s.stopBits = 2;
  if (!transport_->ApplySettings(s)) return;
  // The settings are stored only after the transport accepted them.
  settings_ = s;
  const int queued = transport_->InputQueued();
  if (queued < 0) return;
  // Automatic line control is off, so both lines drop until SetLines.
  transport_->SetDtr(false);
  transport_->SetRts(false);
  DtrOn = false;
  RtsOn = false;
  Status = kStatusOk;
  if (queued > 0) {
    // The buffer is ten bytes larger than the queued count. Read never blocks, so this drops only
    // what is already queued.
    std::vector<uint8_t> scratch(static_cast<size_t>(queued) + 10);
    if (transport_->Read(scratch.data(), static_cast<int>(scratch.size())) < 0) {
      Status = kStatusFailed;
    }
  }
}

void TComPortBase::SetLines(uint16_t mask) {
  Status = kStatusFailed;
  const bool dtr = (mask & kDtrOn) != 0;
  const bool rts = (mask & kRtsOn) != 0;
  // A line already in the requested state is not touched. If DTR changes and RTS then fails, DtrOn
  // stays updated while Status stays failed.
  if (dtr != DtrOn) {
    if (!transport_ || !transport_->SetDtr(dtr)) return;
    DtrOn = dtr;
  }
  if (rts != RtsOn) {
    if (!transport_ || !transport_->SetRts(rts)) return;
    RtsOn = rts;
  }
  Status = kStatusOk;
}

uint16_t TComPortBase::BaseStatus() {
  uint16_t s = 0;
  if (DtrOn) s |= kDtrOn;
  if (RtsOn) s |= kRtsOn;
  if (!transport_) return s;
  if (transport_->InputQueued() > 0) s |= kInputWaiting;
  // TakeLineErrors consumes the bits, so each error shows in only one status word.
  s |= transport_->TakeLineErrors() & kErrorBits;
  if (transport_->OutputQueued() == 0) s |= kOutputEmpty;
  // The holding flag is always set while a transport exists.
  s |= kNotHolding;
  const ModemLines lines = transport_->GetModemLines();
  // Unreadable lines mark the port failed as a side effect of reading the status. The CTS and DSR
  // bits still come from the returned lines.
  if (lines.failed) Status = kStatusFailed;
  if (lines.cts) s |= kCts;
  if (lines.dsr) s |= kDsr;
  return s;
}

uint16_t TComPortBase::GetStatus() { return BaseStatus(); }

uint16_t TComPortBase::CarrierDetect() {
  if (!transport_) return 0;
  const ModemLines lines = transport_->GetModemLines();
  if (lines.failed) Status = kStatusFailed;
  return lines.carrier ? kCarrier : 0;
}

}  // namespace vorn
