/*
 * Stores what the transfer code writes into plain public members. SetText keeps the latest text
 * per label plus a full history, then calls onText. Lines live in one vector per TransferList,
 * indexed by the enum value. ClearList empties a list and counts the clear.
 */
#include "testing/RecordingTransferView.h"

#include <algorithm>

namespace vorn {

void RecordingTransferView::SetText(TransferLabel label, const std::string& text) {
  texts[label] = text;
  textHistory.emplace_back(label, text);
  // The hook runs after both the map and the history are updated, so it sees the new text.
  if (onText) onText(label, text);
}

std::string RecordingTransferView::Text(TransferLabel label) const {
  const auto it = texts.find(label);
  return it == texts.end() ? std::string{} : it->second;
}

void RecordingTransferView::AddLine(TransferList list, const std::string& line) {
  // Index turns the enum into an array position.
  lists[Index(list)].push_back(line);
}

void RecordingTransferView::ClearList(TransferList list) {
  lists[Index(list)].clear();
  ++clearCount[Index(list)];
}

void RecordingTransferView::SetProgress(int percent) {
  progress = percent;
  progressHistory.push_back(percent);
}

std::vector<std::string> RecordingTransferView::TextsOf(TransferLabel label) const {
  std::vector<std::string> out;
  for (const auto& [l, text] : textHistory) {
    if (l == label) out.push_back(text);
  }
  return out;
}

bool RecordingTransferView::HasLine(TransferList list, std::string_view part) const {
  const auto& lines = lists[Index(list)];
  // Matches a substring anywhere in a line, not a whole line.
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

}  // namespace vorn
