/*
 * Adapts the intervention history to the settings report hooks: each hook call asks the source
 * afresh, builds a HistoryRequest, passes any messages to the callback and returns the lines.
 */
#include "main/reports/SettingsHistory.h"

#include "main/reports/InterventionHistory.h"

namespace vorn {

SettingsReportHooks SettingsHistoryHooks(std::function<SettingsHistorySource()> source,
                                         std::function<void(const std::string&)> message) {
  auto build = [source, message](HistoryMode mode, int channel) {
    const SettingsHistorySource s = source();
    HistoryRequest h;
    h.mode = mode;
    h.channel = channel;
    h.image = s.image;
    h.paramTable = s.paramTable;
    h.startText = s.startText;
    // The contract-values block uses channel 0, so it carries no volume total or date.
    if (channel >= 1 && channel <= 4) {
      h.vcTotal = s.vcTotal[static_cast<size_t>(channel - 1)];
      h.volumeDate = s.volumeDate;
    }
    HistoryResult r = InterventionHistory::Build(h);
    if (message) {
      for (const std::string& m : r.messages) message(m);
    }
    return std::move(r.lines);
  };
  SettingsReportHooks hooks;
  hooks.contractValues = [build] { return build(HistoryMode::ContractValues, 0); };
  hooks.channelMode = [build](int channel) { return build(HistoryMode::Channel, channel); };
  return hooks;
}

}  // namespace vorn
