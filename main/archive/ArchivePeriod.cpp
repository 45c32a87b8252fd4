/*
 * Maps each archive period to its lower-case letter and back; a letter that names no period gives
 * an empty result.
 */
#include "main/archive/ArchivePeriod.h"

namespace vorn {

char PeriodLetter(ArchivePeriod period) {
  switch (period) {
    case ArchivePeriod::Monthly:
      return 'm';
    case ArchivePeriod::Daily:
      return 'd';
    case ArchivePeriod::Hourly:
      return 'h';
  }
  // Reached only for a value outside the three enumerators.
  return 'h';
}

std::optional<ArchivePeriod> PeriodFromLetter(char letter) {
  switch (letter) {
    case 'm':
      return ArchivePeriod::Monthly;
    case 'd':
      return ArchivePeriod::Daily;
    case 'h':
      return ArchivePeriod::Hourly;
    default:
      return std::nullopt;
  }
}

}  // namespace vorn
