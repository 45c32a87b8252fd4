/*
 * Maps each table family to its display name, and maps a channel's medium letter to a table family
 * in two ways: the family of the records the channel produces, and the family of the template its
 * tables are copied from. The two mappings differ in two places. Propane 'P' records as C3H8 but
 * copies the GVRas columns. A heat device accepts only 'H' and 'L'.
 */
#include "main/archive/TableFamily.h"

namespace vorn {

std::string_view TableFamilyName(TableFamily family) {
  switch (family) {
    case TableFamily::GVRas:
      return "GVRas";
    case TableFamily::C3H8:
      return "C3H8";
    case TableFamily::GVSU:
      return "GVSU";
    case TableFamily::Par:
      return "Par";
    case TableFamily::Heat:
      return "Heat";
    case TableFamily::Fluid:
      return "Fluid";
  }
  // Reached only for a value outside the named enumerators.
  return "";
}

std::optional<TableFamily> RecordFamilyOfMedium(char medium) {
  switch (medium) {
    case 'A':
    case 'D':
      return TableFamily::GVSU;
    case 'B':
    case 'V':
      return TableFamily::GVRas;
    case 'L':
      return TableFamily::Fluid;
    case 'P':
      return TableFamily::C3H8;
    case 'Q':
    case 'S':
      return TableFamily::Par;
    default:
      return std::nullopt;
  }
}

std::optional<TableFamily> TemplateFamilyOfMedium(DeviceKind deviceKind, char medium) {
  if (deviceKind == DeviceKind::Heat) {
    if (medium == 'H') return TableFamily::Heat;
    if (medium == 'L') return TableFamily::Fluid;
    return std::nullopt;
  }
  switch (medium) {
    case 'A':
    case 'D':
      return TableFamily::GVSU;
    case 'B':
    case 'P':
    case 'V':
      return TableFamily::GVRas;
    case 'L':
      return TableFamily::Fluid;
    case 'Q':
    case 'S':
      return TableFamily::Par;
    default:
      return std::nullopt;
  }
}

}  // namespace vorn
