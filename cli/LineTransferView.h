#pragma once
// The transfer window of one line of a polling run over several lines: it
// keeps what the transfer shows (the dialler reads its labels back) but
// prints only the error label, and with `verbose` the event log, each line
// headed by the line's name so that lines running side by side stay apart.
#include <cstdio>
#include <map>
#include <string>

#include "common/TransferView.h"

namespace vorn {

class LineTransferView final : public TransferView {
 public:
  LineTransferView(std::string lineName, bool verbose, FILE* out = stderr);

  void SetText(TransferLabel label, const std::string& text) override;
  std::string Text(TransferLabel label) const override;
  void SetErrorLabelVisible(bool visible) override;
  void AddLine(TransferList list, const std::string& line) override;
  void ClearList(TransferList) override {}
  void SetProgress(int) override {}

 private:
  void Print(const std::string& text);

  std::string name_;
  bool verbose_;
  FILE* out_;
  std::map<TransferLabel, std::string> labels_;
  bool errorShown_ = false;
};

}  // namespace vorn
