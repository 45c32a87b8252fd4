// A settings image as read from a device, taken apart by the settings object
// of every device kind: identity, channels, sensor records and conversion
// tables.
#include <algorithm>
#include <array>

#include "fuzz/FuzzSupport.h"
#include "main/device/DevImage.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"

using namespace vorn;

namespace {

// Checks table slots 0 to 8 and skips any slot that returns null. Each present table is asked for
// its usable points and for one evaluation at 4.0.
template <class Obj>
void ConversionTables(Obj& o) {
  for (int slot = 0; slot < 9; ++slot) {
    if (const ConversionTableEntry* e = o.ConversionTable(slot)) {
      (void)e->UsablePoints();
      (void)e->Evaluate(4.0);
    }
  }
}

void TakeApart(DevImage& obj, std::span<const uint8_t> image) {
  // A rejected image ends the walk, so the getters below only run on a loaded object.
  if (!obj.LoadImage(image)) return;
  (void)obj.DeviceName();
  (void)obj.SerialNumber();
  (void)obj.SetupBy();
  (void)obj.ProgramVersion();
  (void)obj.Owner();
  (void)obj.Object();
  (void)obj.ProgramOwner();
  (void)obj.ProgrammedAt();
  (void)obj.StartOfOperation();
  (void)obj.StartOfOperationShifted();
  (void)obj.OutputHoldSeconds();
  (void)obj.AllChannelsUnused();
  for (int n = 0; n <= 5; ++n) {
    (void)obj.SelectChannel(n);
    (void)obj.Medium();
    (void)obj.ChannelRecord();
    // Slot -1 is passed too, so the sensor getters also receive a negative index. A null sensor
    // record skips the range, the contract value and the five coefficients.
    for (int slot = -1; slot <= 9; ++slot) {
      (void)obj.SensorDescriptor(slot);
      if (auto rec = obj.SensorRecord(slot)) {
        (void)rec->Range();
        (void)rec->ContractValue();
        for (int i = 0; i < 5; ++i) (void)rec->Coefficient(i);
      }
    }
    // The else-if chain runs only the extras of the first class the object casts to. An object of
    // none of the four classes gets only the common calls.
    if (auto* gas = dynamic_cast<TDevObj*>(&obj)) {
      ConversionTables(*gas);
      (void)gas->HasSecondDiffSensor();
      (void)gas->OutputQuantityText(n);
      (void)gas->FlowUnitText();
      (void)gas->StdFlowUnitText();
      (void)gas->VcTotalValue(n);
    } else if (auto* heat = dynamic_cast<TDevObjHeat*>(&obj)) {
      ConversionTables(*heat);
      (void)heat->HasSecondDiffSensor();
      (void)heat->OutputQuantityText(n);
      for (int slot = 0; slot < 8; ++slot)
        (void)TDevObjHeat::ConnectionText(heat->SensorDescriptor(slot));
    } else if (auto* fluid = dynamic_cast<TDevObjFluid*>(&obj)) {
      ConversionTables(*fluid);
      (void)fluid->OutputQuantityText(n);
    } else if (auto* c3h8 = dynamic_cast<TDevObjC3H8*>(&obj)) {
      (void)c3h8->OutputQuantityText(n);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The image is zero-filled first, so a short input leaves the tail zero; bytes past 4096 are
  // ignored.
  std::array<uint8_t, 4096> image{};
  std::copy_n(data, std::min(size, image.size()), image.begin());
  (void)DeviceKindOfImage(image);
  // Each kind builds its own object from the same image, so every settings class parses every
  // input.
  for (DeviceKind kind : {DeviceKind::Gas, DeviceKind::Heat, DeviceKind::Liquid,
                          DeviceKind::Propane, DeviceKind::Steam}) {
    (void)DeviceIdentity::FromImage(image, kind);
    auto obj = NewSettingsObject(kind);
    TakeApart(*obj, image);
  }
  (void)DeviceIdentity::SerialDigits(image);
  (void)DeviceIdentity::NormalizeSerial(image);
  return 0;
}
