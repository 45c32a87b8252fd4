/*
 * Implements the traced single-byte exchange on top of TComPortBase. SendByte and ReceiveByte each
 * log the byte to the transfer trace and let window messages through. ReceiveByte first runs
 * WaitForData, a pre-wait of 0.5 s or 4 s taken in slices of at most 100 ms, then polls for up to
 * the given number of 55 ms ticks. Line errors read during the pre-wait are kept in preWaitErrors_
 * and folded into the next receive's Status, because reading the status consumes them.
 */
#include "common/serial/TComPort.h"

#include <algorithm>

#include "common/serial/PortNames.h"

namespace vorn {

namespace {
// The pre-wait lets pending window messages through this often, so a
// four-second wait does not freeze the window.
constexpr int64_t kPumpSliceMs = 100;

// Both directions use this "Out: (n)" text, with the byte in decimal.
std::string ByteLine(uint8_t b) { return "Out: (" + std::to_string(b) + ")"; }
}  // namespace

TComPort::TComPort(std::unique_ptr<ByteTransport> transport, Clock& clock, EventPump* pump,
                   TransferTrace* trace)
    : TComPortBase(std::move(transport)), clock_(clock), pump_(pump), trace_(trace) {
  // Divisor 12 gives 115200 / 12 = 9600 baud, with 8 data bits, no parity and one stop bit.
  if (IsOpen()) SetParams(12, 8, 0, 1);
}

std::unique_ptr<TComPort> TComPort::OpenNumber(int comNumber, const std::string& programDir,
                                               Clock& clock, EventPump* pump, TransferTrace* trace,
                                               std::string* error) {
  return OpenName(ResolveComPort(comNumber, programDir), clock, pump, trace, error);
}

std::unique_ptr<TComPort> TComPort::OpenName(const std::string& name, Clock& clock, EventPump* pump,
                                             TransferTrace* trace, std::string* error) {
  // A failed open passes a null transport, so the caller still gets a port, with Status 0x100.
  return std::make_unique<TComPort>(OpenPortTransport(name, error), clock, pump, trace);
}

void TComPort::ProcessMessages() {
  if (pump_) pump_->ProcessMessages();
}

void TComPort::SendByte(uint8_t b) {
  if (trace_) {
    trace_->AddLine(TransferList::Out, ByteLine(b));
    // A new outgoing byte clears the incoming list of the previous exchange.
    trace_->Clear(TransferList::In);
  }
  ProcessMessages();
  // Buffer[0] keeps the byte even if sending fails; ReceiveByte returns it after a timeout.
  Buffer[0] = b;
  if (!transport_) {
    Status = kStatusFailed;
    return;
  }
  // Bounded: a line that never drains fails the port instead of hanging.
  if (!transport_->WaitOutputDrained(kDrainLimitMs)) {
    Status = kStatusFailed;
    return;
  }
  Status = kStatusOk;
  transport_->Write(&b, 1);
}

bool TComPort::WaitForData() {
  // LongWait stretches the pre-wait from 500 ms to 4000 ms.
  const int64_t limit = LongWait ? kLongPreWaitMs : kPreWaitMs;
  const int64_t start = clock_.MonotonicMs();
  for (;;) {
    const int64_t elapsed = clock_.MonotonicMs() - start;
    const uint16_t st = GetStatus();
    preWaitErrors_ |= st & kErrorBits;  // reported by the receive that follows
    if (st & kInputWaiting) {
      // The 5 ms round in which the byte was seen, as the trace counts time.
      const int64_t round = (elapsed + 4) / 5 + 1;
      if (trace_) {
        if (LongWait) trace_->AddLine(TransferList::EventLog, "Begin data");
        if (round > 1)
          trace_->AddLine(TransferList::EventLog, "Data In " + std::to_string(round * 5));
        // The event log is cleared once it passes 30 lines.
        if (trace_->Count(TransferList::EventLog) > 30) trace_->Clear(TransferList::EventLog);
      }
      ProcessMessages();
      return true;
    }
    if (elapsed >= limit) break;
    // Slices of at most 100 ms let messages through during the wait.
    const int64_t slice = std::min(limit - elapsed, kPumpSliceMs);
    if (transport_) {
      transport_->WaitInput(slice);
    } else {
      clock_.SleepMs(slice);
    }
    // Messages are skipped after the last slice; the exit path below processes them once.
    if (!(clock_.MonotonicMs() - start >= limit)) ProcessMessages();
  }
  if (trace_) {
    trace_->AddLine(TransferList::EventLog, "Data No ");
    trace_->SetText(TransferLabel::BufferState, "Чист");
  }
  ProcessMessages();
  if (trace_ && trace_->Count(TransferList::EventLog) > 30) trace_->Clear(TransferList::EventLog);
  return false;
}

uint8_t TComPort::ReceiveByte(uint16_t timeoutTicks) {
  WaitForData();
  // Example: 10 ticks allow 550 ms after the pre-wait.
  const int64_t limit = static_cast<int64_t>(timeoutTicks) * kTickMs;
  const int64_t start = clock_.MonotonicMs();
  uint16_t st = 0;
  // Errors seen in the pre-wait were already taken from the transport. They are carried over here
  // and cleared for the next call.
  uint16_t errors = preWaitErrors_;
  preWaitErrors_ = 0;
  for (;;) {
    st = GetStatus();
    errors |= st & kErrorBits;
    if (st & kInputWaiting) break;
    const int64_t elapsed = clock_.MonotonicMs() - start;
    if (elapsed > limit) break;
    if (transport_) {
      // Waiting one millisecond past the limit makes the next pass see elapsed > limit and stop.
      transport_->WaitInput(limit - elapsed + 1);
    } else {
      clock_.SleepMs(limit - elapsed + 1);
    }
  }
  uint16_t result = static_cast<uint16_t>(st | errors);
  if (!(st & kInputWaiting)) {
    result |= kStatusTimeout;
  } else if (transport_->Read(Buffer, 1) != 1) {
    result |= kStatusTimeout;
  }
  // On timeout, Buffer[0] still holds the byte last sent or received.
  const uint8_t b = Buffer[0];
  // The timeout bit 0x10 lies inside kErrorBits, so the mask keeps it along with any line errors.
  // Input, line and modem bits are dropped.
  Status = result & kErrorBits;
  if (trace_) {
    trace_->AddLine(TransferList::In, ByteLine(b));
    // The incoming list is cleared once it passes 20 lines.
    if (trace_->Count(TransferList::In) > 20) trace_->Clear(TransferList::In);
    trace_->Clear(TransferList::Out);
  }
  ProcessMessages();
  return b;
}

}  // namespace vorn
