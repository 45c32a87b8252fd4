/*
 * Builds a device's settings history. It picks the dated copies that cover a period and reads each
 * image. For each neighbouring pair it records the described changes, the count of raw bytes that
 * differ, and the intervention log lines between the two copy times. BuildSettingsHistory returns
 * at the first failure (bad serial, no copies, an unreadable copy) with code and text set, and
 * SettingsHistoryLines renders either outcome as text.
 */
#include "main/evidence/SettingsHistoryDiff.h"

#include "main/reports/InterventionHistory.h"

namespace vorn {

std::vector<SettingsSnapshot> SnapshotsOfPeriod(const std::filesystem::path& devDir,
                                                const std::string& serial, TDateTime from,
                                                TDateTime to) {
  std::vector<SettingsSnapshot> all = ListSnapshots(devDir, serial);
  std::vector<SettingsSnapshot> out;
  // Bounds are whole days: begin is midnight of from's day, end is midnight after to's day; 0
  // leaves that side open.
  const TDateTime begin = from > 0 ? DateOf(from) : 0;
  const TDateTime end = to > 0 ? DateOf(to) + 1 : 0;
  const SettingsSnapshot* inForce = nullptr;
  // Relies on ListSnapshots returning oldest first: copies before begin only update inForce, so it
  // ends as the latest copy before the period.
  for (const SettingsSnapshot& s : all) {
    if (begin > 0 && s.taken < begin) {
      inForce = &s;
      continue;
    }
    // Sorted input, so the first copy at or after end finishes the scan.
    if (end > 0 && s.taken >= end) break;
    // The copy in force goes in once, ahead of the first copy inside the period. Example: copies
    // on the 1st, 10th and 20th with period 5..15 give {1st, 10th}, and the 20th breaks the loop.
    if (inForce) {
      out.push_back(*inForce);
      inForce = nullptr;
    }
    out.push_back(s);
  }
  // A period without a change still shows the image in force during it.
  if (out.empty() && inForce) out.push_back(*inForce);
  return out;
}

SettingsHistory BuildSettingsHistory(const SettingsHistoryRequest& r) {
  SettingsHistory h;
  if (!IsValidSerial(r.serial)) {
    h.code = SettingsHistoryError::BadSerial;
    h.text = "Неверный серийный номер прибора: " + r.serial;
    return h;
  }
  // Canonical form so "04242" and "4242" find the same files.
  const std::string serial = CanonicalSerial(r.serial);
  h.copies = SnapshotsOfPeriod(r.devDir, serial, r.from, r.to);
  if (h.copies.empty()) {
    h.code = SettingsHistoryError::NoCopies;
    h.text = "Нет сохраненных настроек прибора " + serial + " за выбранный период";
    return h;
  }
  // Every image is read before any comparison, so one unreadable copy fails the whole history and
  // no partial steps are returned.
  std::vector<SettingsImage> images(h.copies.size());
  for (size_t i = 0; i < h.copies.size(); ++i) {
    const DeviceFileStatus st = ReadUsd(h.copies[i].path, images[i]);
    if (!st.ok()) {
      h.code = SettingsHistoryError::Unreadable;
      h.text = st.text.empty() ? "Не удалось прочитать " + h.copies[i].path.string() : st.text;
      return h;
    }
  }
  const auto paramTable = ParamTablePath(DeviceTableDir(r.dataDir, serial), serial);
  // n copies give n-1 steps; a single copy gives none.
  for (size_t i = 1; i < h.copies.size(); ++i) {
    SettingsHistoryStep step;
    step.before = h.copies[i - 1];
    step.after = h.copies[i];
    step.changes = DiffSettingsImages(images[i - 1], images[i]);
    // Counts every differing raw byte, including bytes the description never shows.
    for (size_t b = 0; b < images[i].size(); ++b) {
      step.bytesChanged += images[i - 1][b] != images[i][b];
    }
    // The log comes from the later image, limited to the span between the two copies; obj must
    // outlive Build because hr.image points into it.
    auto obj = MakeSettingsObject(images[i]);
    HistoryRequest hr;
    hr.mode = HistoryMode::Text;
    hr.paramTable = paramTable;
    hr.image = obj.get();
    hr.begin = step.before.taken;
    hr.end = step.after.taken;
    step.interventions = InterventionHistory::Build(hr).lines;
    h.steps.push_back(std::move(step));
  }
  return h;
}

std::vector<std::string> SettingsHistoryLines(const SettingsHistory& h) {
  std::vector<std::string> out;
  if (h.code != SettingsHistoryError::None) {
    out.push_back(h.text);
    return out;
  }
  // No error and no steps means exactly one copy, since the NoCopies check ensured the list is not
  // empty, so front() is valid.
  if (h.steps.empty()) {
    out.push_back("Настройки прибора за период не менялись (копия от " +
                  FormatDateTime(h.copies.front().taken) + ")");
    return out;
  }
  for (const SettingsHistoryStep& s : h.steps) {
    out.push_back("Изменение настроек между " + FormatDateTime(s.before.taken) + " и " +
                  FormatDateTime(s.after.taken) + " (" + s.before.path.filename().string() + " → " +
                  s.after.path.filename().string() + "):");
    // Bytes the description does not show (a channel it calls idle, say)
    // still count: the copies stay for an expert to compare.
    if (s.changes.empty()) {
      out.push_back("  отличий в описании настроек нет; образы различаются в " +
                    std::to_string(s.bytesChanged) + " байтах");
    }
    for (const SettingsChange& c : s.changes) out.push_back("  " + FormatSettingsChange(c));
    out.push_back("  Журнал вмешательств с " + FormatDate(s.before.taken) + " по " +
                  FormatDate(s.after.taken) + ":");
    if (s.interventions.empty()) out.push_back("    записей нет");
    for (const std::string& l : s.interventions) out.push_back("    " + l);
    out.push_back("");
  }
  return out;
}

}  // namespace vorn
