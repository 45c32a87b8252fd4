#pragma once
// What the line benchmarks share: a transfer window nobody looks at, the
// process's CPU and monotonic clocks, and a port to the simulator that counts
// the bytes on the line.
#include <string>

#include "common/TransferView.h"
#include "main/link/DirectLink.h"
#include "tests/CountingTransport.h"

namespace vorn::e2e {

// The link's own cost, not a recorder's.
class QuietTransferView final : public TransferView {
 public:
  void SetText(TransferLabel label, const std::string& text) override;
  std::string Text(TransferLabel label) const override;
  void SetErrorLabelVisible(bool) override {}
  void AddLine(TransferList, const std::string&) override {}
  void ClearList(TransferList) override {}
  void SetProgress(int) override {}

 private:
  std::string bufferState_;  // the handshake's flush watches it
};

double CpuSeconds();
double MonoSeconds();

// Settings of a direct port on `link` whose bytes are added to `counts`.
DirectPortSettings CountingPort(const std::string& link, ByteCounts& counts);

}  // namespace vorn::e2e
