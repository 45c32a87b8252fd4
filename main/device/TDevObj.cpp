/*
 * Gas and air settings-image object built on DevImage with the gas field layout. Channel selection
 * goes through the base, and a failure text gets the "Ошибка 10: " prefix; the dialog overload
 * shows that prefixed text. Unit and output-quantity texts are chosen by sensor type code and by
 * the medium of the asked channel. VcTotal keeps four raw bytes per channel 1..4 and decodes them
 * with GetF32 only on read.
 */
#include "main/device/TDevObj.h"

#include <cstring>

#include "common/Bytes.h"

namespace vorn {

TDevObj::TDevObj() : DevImage(image::kGasFields) {}

DeviceResult TDevObj::SelectChannel(int n) {
  DeviceResult r = DevImage::SelectChannel(n);
  // Only failures are prefixed; a successful result passes through unchanged.
  if (!r.Ok()) r.text = "Ошибка 10: " + r.text;
  return r;
}

DeviceResult TDevObj::SelectChannel(int n, UserDialogs& dialogs) {
  // Goes through the one-argument overload, so the message shown already carries the prefix.
  DeviceResult r = SelectChannel(n);
  if (!r.Ok()) dialogs.ShowMessageBox(r.text);
  return r;
}

bool TDevObj::HasSecondDiffSensor() const { return ChannelRecord().HasSecondDiffSensor(); }

std::string TDevObj::SignalUnitText(uint8_t type) {
  switch (type) {
    case '1':
    case '2':
    case '3':
    case '4':
      return "[Ом]";
    case 'A':
    case 'B':
    case 'I':
    case 'J':
      return "[мА]";
    case 'F':
      return "[Гц]";
    case 'P':
      return "[ c]";
    default:
      return {};
  }
}

std::string TDevObj::OutputQuantityText(int channel) const {
  // The medium is read for the asked channel, not the current one. 'P' gives empty here, while the
  // heat object counts it as volume.
  switch (MediumOf(channel)) {
    case 'A':
    case 'B':
    case 'D':
    case 'V':
      return "Qс, м3/ч";
    case 'Q':
    case 'S':
      return "Qм, т/ч";
    default:
      return {};
  }
}

// Any medium not listed, 'L' included, gives nullptr, which callers must handle.
const SensorIndexTable* TDevObj::IndexTableFor(uint8_t medium) const {
  switch (medium) {
    case 'A':
    case 'D':
    case 'S':
      return &SensorIndexTable::G1();
    case 'B':
    case 'P':
    case 'Q':
    case 'V':
      return &SensorIndexTable::G2();
    case 'H':
      return &SensorIndexTable::G3();
    case 'W':
      return &SensorIndexTable::G4();
    default:
      return nullptr;
  }
}

float TDevObj::VcTotalValue(int channel) const {
  // Channels are 1-based: channel 2 reads VcTotal[1].
  if (channel < 1 || channel > 4) return 0;
  return GetF32(VcTotal[channel - 1].data());
}

void TDevObj::SetVcTotal(int channel, const uint8_t* fourBytes) {
  if (channel < 1 || channel > 4) return;
  // The bytes are stored as sent, so an all-0xFF pattern stays as it is.
  std::memcpy(VcTotal[channel - 1].data(), fourBytes, 4);
}

}  // namespace vorn
