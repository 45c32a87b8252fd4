#pragma once
// Test double of the transfer window: keeps what the link and acquisition
// code wrote, without any window.
//
//   RecordingTransferView view;
//   RunDownload(..., view);
//   EXPECT_EQ(view.Text(TransferLabel::StepText), "Архив");
//   EXPECT_EQ(view.progress, 100);
//   EXPECT_TRUE(view.HasLine(TransferList::EventLog, "Чист"));
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/TransferView.h"

namespace vorn {

class RecordingTransferView final : public TransferView {
 public:
  // Current text per label (a label never set reads "").
  std::map<TransferLabel, std::string> texts;
  // Every SetText in order.
  std::vector<std::pair<TransferLabel, std::string>> textHistory;
  bool errorLabelVisible = false;
  // Lines per list as they stand (ClearList empties one), indexed by
  // TransferList; List() is the convenient accessor.
  std::array<std::vector<std::string>, 3> lists;
  std::array<int, 3> clearCount{};
  int progress = 0;
  std::vector<int> progressHistory;  // every SetProgress in order
  // Called after every SetText: a test acts at a given step (pulls the
  // cable when a step begins).
  std::function<void(TransferLabel, const std::string&)> onText;

  void SetText(TransferLabel label, const std::string& text) override;
  std::string Text(TransferLabel label) const override;
  void SetErrorLabelVisible(bool visible) override { errorLabelVisible = visible; }
  void AddLine(TransferList list, const std::string& line) override;
  void ClearList(TransferList list) override;
  void SetProgress(int percent) override;

  std::vector<std::string>& List(TransferList list) { return lists[Index(list)]; }
  const std::vector<std::string>& List(TransferList list) const { return lists[Index(list)]; }
  // Every text a label was given, in order (repeats included).
  std::vector<std::string> TextsOf(TransferLabel label) const;
  // True when a line of the list contains `part`.
  bool HasLine(TransferList list, std::string_view part) const;
  // The percent text the window would show ("37%").
  std::string PercentText() const { return std::to_string(progress) + "%"; }

 private:
  static size_t Index(TransferList list) { return static_cast<size_t>(list); }
};

}  // namespace vorn
