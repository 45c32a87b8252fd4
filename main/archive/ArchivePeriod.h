#pragma once
// The three archives a device keeps per channel. The order is that of the
// period tabs and of the download check boxes stored in the settings file,
// so the numeric value is part of that file's byte layout.
#include <optional>

namespace vorn {

enum class ArchivePeriod { Monthly = 0, Daily = 1, Hourly = 2 };

// 'm', 'd', 'h': the letter of a table's file name and of the command line.
char PeriodLetter(ArchivePeriod period);
std::optional<ArchivePeriod> PeriodFromLetter(char letter);

}  // namespace vorn
