// Ready-made images of each device family, for the simulator and tests.
#include "testing/ImageBuilder.h"

namespace vorn {

namespace {

// Builds each preset on an erased image of its kind ('-', 'G', 'L', 'H' or 'P'). Common fills that
// image with the same identity texts, clock stamps and general settings. The family's channel
// helpers then add media, sensors and flow constants. The small SensorSetup factories describe
// typical current, resistance, frequency and pulse inputs. Sensor places each one at the record
// number the kind's index table gives for the channel's medium, so each channel's Medium is set
// before its sensors are added.
SensorSetup Pressure() {
  // 4-20 mA over 0..10 kgf/cm2, absolute
  return SensorSetup{'I', 0, 0, 5.0f, 'L', {10.0f / 16, 0, 0, 0, 0}};
}
// The contract value is half of full scale, and the coefficient spreads full scale over the 16 mA
// span, so 0.25 gives 0.125 and 0.015625.
SensorSetup DiffPressure(float fullScale) {
  return SensorSetup{'I', 0, 0, fullScale / 2, 'L', {fullScale / 16, 0, 0, 0, 0}};
}
SensorSetup Thermometer() {
  // Pt100: kelvin from the resistance by a polynomial around R0
  return SensorSetup{'1', 0, 0, 293.15f, 'P', {-100.0f, 0, 0, 2.6f, 273.15f}};
}
// A byte 6 of 10 is the integration time. The contract value is half the flow at the upper
// frequency: 1000 Hz at 0.1 gives 100 and a contract of 50.
SensorSetup FrequencyFlow(float upperHz, float m3hPerHz) {
  return SensorSetup{'F', upperHz, 10, upperHz * m3hPerHz / 2, 'Z', {m3hPerHz, 0, 0, 0, 0}};
}
// 36 is 0.01 m3 per pulse at one pulse a second expressed per hour: 0.01 * 3600.
SensorSetup PulseFlow() {
  // 0.01 m3 per pulse, shortest period 0.1 s, zero cut-off 0.5 m3/h
  return SensorSetup{'P', 0.1f, 0, 100.0f, 'L', {36.0f, 0.5f, 0, 0, 0}};
}

ImageBuilder Common(char kind, std::string_view serial) {
  // Starting erased leaves every byte the presets do not set at 0xFF.
  ImageBuilder b(kind, ImageBuilder::Start::Erased);
  b.DeviceName("Ворн-2")
      .Serial(serial)
      .SetupBy("Иванов И.И.")
      .ProgramVersion("MPrgV5.3")
      .Owner("ООО Теплогазсервис")
      .Object("Котельная N1")
      .ProgramOwner("НПФ Ворн")
      .ProgrammedAt(10, 12, 1, 2023)
      .StartOfOperation(9, 1, 2, 2023)
      .ContractHour(10)
      .Compressibility('G', 0.998f)
      .Output(0, 10.0f, 76)
      .DaylightSaving(false)
      .AlarmLedMode('U')
      .AutoContractValues(true)
      .FlowUnit('M')
      .StdFlowUnit('M')
      .PressureCorrection(true)
      .AveragingTime(24)
      .WinterSummerMode(false);
  // Region C stays as the device leaves it: zeroed, first record 'D'.
  for (size_t i = 0; i < image::kRegionCSize; ++i) b.Byte(image::kRegionC + i, 0);
  // Written after the zeroing loop, so the first Region C byte ends up as 'D'.
  b.Byte(image::kRegionC, 'D');
  return b;
}

// Slots 0 to 2 get pressure, temperature and a 0.25 full-scale differential pressure; slot 3 gets
// a second, 1.0 full-scale sensor or is marked empty.
void OrificeChannel(ImageBuilder& b, int n, uint8_t medium, bool twoDiffSensors) {
  b.Medium(n, medium);
  b.Sensor(n, 0, Pressure());
  b.Sensor(n, 1, Thermometer());
  b.Sensor(n, 2, DiffPressure(0.25f));
  if (twoDiffSensors) {
    b.Sensor(n, 3, DiffPressure(1.0f));
  } else {
    b.NoSensor(n, 3);
  }
  // d = 50 mm, D = 100 mm
  b.Orifice(n, 0.6f, 21.09f * 50 * 50, 0.0625f, 1.6e-5f, 1.2e-5f);
  b.DiffPressureLimits(n, 0.001f, 0.02f, 0.05f);
  b.Cutoff(n, false, 0);
}

// Slot 2 takes the given flow sensor, and the channel gets a lower set point of 0.5 and a cut-off
// penalty of 0.5.
void FlowmeterChannel(ImageBuilder& b, int n, uint8_t medium, const SensorSetup& flow) {
  b.Medium(n, medium);
  b.Sensor(n, 0, Pressure());
  b.Sensor(n, 1, Thermometer());
  b.Sensor(n, 2, flow);
  b.LowerSetPoint(n, 0.5f);
  b.Cutoff(n, true, 0.5f);
}

}  // namespace

ImageBuilder ImageBuilder::GasOrifice(std::string_view serial) {
  ImageBuilder b = Common('-', serial);
  OrificeChannel(b, 1, 'D', false);
  return b;
}

ImageBuilder ImageBuilder::GasFlowmeter(std::string_view serial) {
  ImageBuilder b = Common('-', serial);
  FlowmeterChannel(b, 1, 'V', FrequencyFlow(1000, 0.1f));
  FlowmeterChannel(b, 2, 'V', FrequencyFlow(500, 0.2f));
  b.Medium(3, 'B');
  b.Sensor(3, 0, Pressure());
  // A temperature read through a current input, with 60/16 per mA, 253.15 as the second
  // coefficient and a contract value of 293.15.
  b.Sensor(3, 1, SensorSetup{'I', 0, 0, 293.15f, 'L', {60.0f / 16, 253.15f, 0, 0, 0}});
  b.Sensor(3, 2, PulseFlow());
  b.LowerSetPoint(3, 0.5f);
  return b;
}

ImageBuilder ImageBuilder::AirOrifice(std::string_view serial) {
  ImageBuilder b = Common('-', serial);
  OrificeChannel(b, 1, 'A', true);
  return b;
}

ImageBuilder ImageBuilder::Steam(std::string_view serial) {
  ImageBuilder b = Common('G', serial);
  OrificeChannel(b, 1, 'S', false);
  // Overwrites the area term OrificeChannel has just written with 0.001252 * d² = 3.13.
  b.Orifice(1, 0.6f, 0.001252f * 50 * 50, 0.0625f, 1.6e-5f, 1.2e-5f);
  b.Sensor(1, 4, FrequencyFlow(100, 0.01f));  // condensate
  b.Sensor(1, 5, Thermometer());              // cold water
  FlowmeterChannel(b, 2, 'Q', FrequencyFlow(1000, 0.05f));
  b.Sensor(2, 3, FrequencyFlow(100, 0.01f));  // condensate
  b.SteamOutputParameter(0);
  return b;
}

ImageBuilder ImageBuilder::Liquid(std::string_view serial) {
  ImageBuilder b = Common('L', serial);
  // Here the flow sensor takes slot 0 and the thermometer slot 2, the reverse of the gas channels.
  b.ChannelCount('2').FlowUnit('M').LiquidDensity(998.2f);
  for (int n = 1; n <= 2; ++n) {
    b.Medium(n, 'L');
    b.Sensor(n, 0, FrequencyFlow(1000, 0.05f));
    b.Sensor(n, 1, Pressure());
    b.Sensor(n, 2, Thermometer());
    b.LowerSetPoint(n, 0.2f);
    b.Cutoff(n, false, 0);
  }
  return b;
}

ImageBuilder ImageBuilder::Heat(std::string_view serial) {
  ImageBuilder b = Common('H', serial);
  b.Medium(1, 'H');
  b.Sensor(1, 0, Pressure());  // supply pipe
  b.Sensor(1, 1, Thermometer());
  b.Sensor(1, 2, DiffPressure(0.25f));
  b.NoSensor(1, 3);
  b.Sensor(1, 4, Pressure());  // return pipe
  b.Sensor(1, 5, Thermometer());
  // Slot 6 bypasses the index table and names record 6 directly.
  b.SensorAt(1, 6, 6, DiffPressure(0.25f));
  b.NoSensor(1, 7);
  namespace c = image::channel;
  // Supply and return each get a coefficient of 0.61 and a diameter of 80, plus one shared plate
  // expansion.
  b.ChannelFloat(1, c::kSupplyFlowCoefficient, 0.61f)
      .ChannelFloat(1, c::kSupplyDiameter, 80.0f)
      .ChannelFloat(1, c::kReturnFlowCoefficient, 0.61f)
      .ChannelFloat(1, c::kReturnDiameter, 80.0f)
      .ChannelFloat(1, c::kPlatesExpansion, 1.6e-5f);
  b.DiffPressureLimits(1, 0.001f, 0.02f, 0.05f);
  b.Cutoff(1, false, 0);
  b.Medium(2, 'T');
  // A temperature on a current input, with 100/16 per mA and 223.15 as the second coefficient.
  b.Sensor(2, 0, SensorSetup{'I', 0, 0, 273.15f, 'L', {100.0f / 16, 223.15f, 0, 0, 0}});
  return b;
}

ImageBuilder ImageBuilder::Propane(std::string_view serial) {
  ImageBuilder b = Common('P', serial);
  // TemperatureCorrection writes only if the propane layout has that field.
  b.ChannelCount('2').FlowUnit('L').StdFlowUnit('T').TemperatureCorrection(true);
  FlowmeterChannel(b, 1, 'P', FrequencyFlow(1000, 0.1f));
  FlowmeterChannel(b, 2, 'P', FrequencyFlow(1000, 0.1f));
  return b;
}

}  // namespace vorn
