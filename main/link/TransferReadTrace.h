#pragma once
// The transfer window's view of the cable link's block reads: the step,
// request and state labels and the event log lines of every block.
//
//   TransferReadTrace trace(link.Trace());
//   link.SetReadObserver(&trace);
#include "common/serial/TransferTrace.h"
#include "main/link/ReadObserver.h"

namespace vorn {

class TransferReadTrace final : public ReadObserver {
 public:
  explicit TransferReadTrace(TransferTrace& trace) : trace_(trace) {}

  void Started(ReadKind kind) override;
  void Attempt(ReadKind kind, int chunk) override;
  void Sending(ReadKind kind, int chunk, int budget) override;
  void ByteMissing(ReadKind kind) override;
  void ReplyChecked(ReadKind kind, uint16_t sent, uint16_t crc, int received) override;
  void Stored(ReadKind kind, int before, int after) override;
  void NextChunk(ReadKind kind, int chunk) override;
  void Failed(ReadKind kind, int chunk) override;

 private:
  TransferTrace& trace_;
};

}  // namespace vorn
