/*
 * Builds Scenario values from a fixed preset table and a ScenarioConfig, and derives per-channel
 * facts from four medium codes. Make finds the preset by name and copies its media. It then
 * applies each config override for serial, contract hour, pressure range, clock and start of
 * operation, answering nullopt with a message at the first bad value. DeviceKind, Family and
 * ActiveChannels read only the media, while Description and ProgramVersion depend on the name.
 */
#include "sim/Scenario.h"

namespace vorn::sim {

namespace {

// media holds one code per channel 1 to 4, with Scenario::kUnused where a channel is absent.
struct Preset {
  const char* name;
  const char* description;
  const char* serial;
  int contractHour;
  uint8_t media[4];
};

// The gas preset puts four media into one device, as the settings image
// allows: natural gas by flowmeter, compressed air by orifice, steam by
// orifice and a liquid.
const Preset kPresets[] = {
    {"gas",
     "natural gas (flowmeter), compressed air (orifice), steam (orifice), liquid",
     "0012345",
     10,
     {'V', 'A', 'S', 'L'}},
    {"heat",
     "heat meter (supply and return pipe), outdoor air temperature",
     "0023456",
     0,
     {'H', 'T', Scenario::kUnused, Scenario::kUnused}},
    {"propane",
     "liquefied propane on two channels",
     "0034567",
     9,
     {'P', 'P', Scenario::kUnused, Scenario::kUnused}},
};

// Linear search by exact name; nullptr for an unknown one.
const Preset* FindPreset(const std::string& name) {
  for (const Preset& p : kPresets) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// An empty string passes, so Make tests emptiness separately.
bool AllDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A null error pointer drops the message; the caller still sees nullopt.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

const std::vector<std::string>& Scenario::Names() {
  // Built once on first use, in the order of kPresets.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Preset& p : kPresets) v.push_back(p.name);
    return v;
  }();
  return names;
}

std::string Scenario::Catalogue() {
  std::string text;
  for (const Preset& p : kPresets) {
    text += "  ";
    text += p.name;
    // Pads each name to ten columns; "gas" is followed by seven spaces.
    text += std::string(10 - std::string(p.name).size(), ' ');
    text += p.description;
    text += "\n            serial ";
    text += p.serial;
    text += ", contract hour ";
    text += std::to_string(p.contractHour);
    text += "\n";
  }
  return text;
}

Scenario Scenario::Fixed(const std::string& name, const std::string& serial,
                         std::string_view clock) {
  ScenarioConfig cfg;
  cfg.name = name;
  cfg.serial = serial;
  // An unparsable clock leaves cfg.clock empty, so Make falls back to local time; value() throws
  // std::bad_optional_access if Make rejects the name or serial.
  cfg.clock = ParseDateTime(clock);
  return Make(cfg).value();
}

std::optional<Scenario> Scenario::Make(const ScenarioConfig& config, std::string* error) {
  const Preset* preset = FindPreset(config.name);
  if (!preset) {
    SetError(error, "unknown scenario \"" + config.name + "\"");
    return std::nullopt;
  }
  Scenario s;
  s.name_ = preset->name;
  s.seed_ = config.seed;
  for (int i = 0; i < 4; ++i) s.media_[i] = preset->media[i];

  std::string serial = config.serial.empty() ? std::string(preset->serial) : config.serial;
  // The handshake carries seven digits.
  if (serial.empty() || serial.size() > 7 || !AllDigits(serial)) {
    SetError(error, "the serial number must be 1 to 7 digits");
    return std::nullopt;
  }
  // Pads to seven digits with leading zeros: "42" becomes "0000042".
  s.serial_ = std::string(7 - serial.size(), '0') + serial;

  // Any negative value selects the preset's hour, so only the upper bound needs a check.
  s.contractHour_ = config.contractHour < 0 ? preset->contractHour : config.contractHour;
  if (s.contractHour_ > 23) {
    SetError(error, "the contract hour must be 0 to 23");
    return std::nullopt;
  }

  // Zero or a negative value keeps the default of 6.
  if (config.pressureRange > 0) s.pressureRange_ = config.pressureRange;
  s.clock_ = config.clock ? *config.clock : LocalNow();
  if (s.clock_.date.year < 2001 || s.clock_.date.year > 2099) {
    SetError(error, "the device clock keeps years 2001 to 2099");
    return std::nullopt;
  }
  if (config.start) {
    s.start_ = *config.start;
  } else {
    // AddMonths returns the first of the month, and day 15 is then set: a clock of 15.03.2026
    // gives a start of 15.02.2025.
    const SimDate back = AddMonths(s.clock_.date, -13);
    s.start_ = SimDate{back.year, back.month, 15};
  }
  if (s.start_.year < 2000) {
    SetError(error, "the start of operation must be in 2000 or later");
    return std::nullopt;
  }
  // The monthly archive has room for 630 months from January of the start year.
  const int months = (s.clock_.date.year - s.start_.year) * 12 + s.clock_.date.month;
  // Example: a start in 2000 with the clock in December 2049 gives 49*12+12 = 600 and is accepted,
  // while January 2050 gives 601 and is rejected.
  if (months > 600) {
    SetError(error, "the start of operation lies too far before the device clock");
    return std::nullopt;
  }
  return s;
}

std::string Scenario::Description() const {
  const Preset* p = FindPreset(name_);
  return p ? p->description : "";
}

uint8_t Scenario::Medium(int channel) const {
  // Channels outside 1 to 4 read as unused, not out of the array.
  if (channel < 1 || channel > 4) return kUnused;
  return media_[channel - 1];
}

char Scenario::DeviceKind() const {
  char kind = '-';
  // The last medium that matches wins: gas V, A, S, L gives 'G' at S, then 'L' at L, so 'L'. Heat
  // gives 'H' and propane 'P'. Media of only V, A, B or D leave '-'.
  for (uint8_t m : media_) {
    switch (m) {
      case 'H':
        kind = 'H';
        break;
      case 'L':
        kind = 'L';
        break;
      case 'P':
        kind = 'P';
        break;
      case 'S':
      case 'Q':
        kind = 'G';
        break;
      default:
        break;
    }
  }
  return kind;
}

RecordFamily Scenario::Family(int channel) const {
  const uint8_t m = Medium(channel);
  // A heat meter keeps the heat record on channel 1 whatever its medium.
  if (DeviceKind() == 'H' && channel == 1) return RecordFamily::Heat;
  switch (m) {
    case 'A':
    case 'D':
      return RecordFamily::GVSU;
    case 'B':
    case 'V':
      return RecordFamily::GVRas;
    case 'L':
      return RecordFamily::Fluid;
    case 'P':
      return RecordFamily::C3H8;
    case 'Q':
    case 'S':
      return RecordFamily::Par;
    default:
      return RecordFamily::None;
  }
}

std::vector<int> Scenario::ActiveChannels() const {
  std::vector<int> v;
  for (int ch = 1; ch <= 4; ++ch) {
    // Channels come out in ascending order: 1 to 4 for gas, 1 and 2 for heat and propane.
    if (Medium(ch) != kUnused) v.push_back(ch);
  }
  return v;
}

std::string Scenario::ProgramVersion() const {
  if (name_ == "heat") return "MPrgH2.07";
  if (name_ == "propane") return "MPrgP3.01";
  // Any other name, including gas, gets this text.
  return "MPrgV5.12";
}

// A prefix test; none of the three texts above starts with "MPrgV6", so it is false for every
// preset.
bool Scenario::SteamRecordV6() const { return ProgramVersion().rfind("MPrgV6", 0) == 0; }

}  // namespace vorn::sim
