/*
 * Fills an ImageBuilder with the settings a scenario's device holds and returns the built image.
 * BuildScenarioImage creates the builder for the scenario's DeviceKind and writes the shared
 * identity block first. It then hands the builder to one of three device fillers by scenario name,
 * and any name other than heat or propane gets the gas layout. Small helpers return a SensorSetup
 * for each recurring sensor type, each with its own type letter, contract value and five
 * conversion coefficients.
 */
#include "sim/ScenarioImage.h"

#include "main/device/ImageLayout.h"
#include "testing/ImageBuilder.h"

namespace vorn::sim {

namespace {

// The contract value is half the upper limit, with coefficients running from 0 to that limit:
// PressureSensor(10) gets 5.
SensorSetup PressureSensor(float upper) {
  SensorSetup s;
  s.type = 'I';
  s.contractValue = upper / 2;
  s.conversionKind = 'L';
  s.coefficients = {0, upper, 0, 0, 0};
  return s;
}

// Same as a pressure sensor but with a quarter of the limit as contract value: 0.4 gives 0.1.
SensorSetup DiffPressureSensor(float upper) {
  SensorSetup s = PressureSensor(upper);
  s.contractValue = upper / 4;
  return s;
}

// Resistance thermometer, Pt100 polynomial to kelvin.
SensorSetup Thermometer() {
  SensorSetup s;
  s.type = '1';
  s.contractValue = 293.15f;
  s.conversionKind = 'P';
  s.coefficients = {26.9f, 2.3632f, 0.00098f, 0, 0};
  return s;
}

// Current-loop temperature transmitter, kelvin.
SensorSetup TemperatureTransmitter(float lower, float upper) {
  SensorSetup s;
  s.type = 'I';
  s.contractValue = (lower + upper) / 2;
  s.conversionKind = 'L';
  s.coefficients = {lower, upper, 0, 0, 0};
  return s;
}

// The contract value is a third of the upper flow: 400 gives about 133.3.
SensorSetup Flowmeter(float upperFlow) {
  SensorSetup s;
  s.type = 'F';
  s.range = 1000;
  s.byte6 = 10;  // integration time
  s.contractValue = upperFlow / 3;
  s.conversionKind = 'L';
  s.coefficients = {0, upperFlow, 0, 0, 0};
  return s;
}

void Identity(ImageBuilder& b, const Scenario& s) {
  // Programmed three days before the start of operation: a start of 15.02.2025 gives 12.02.2025.
  const SimDate programmed = AddDays(s.Start(), -3);
  b.DeviceName("Ворн-2")
      .Serial(s.Serial())
      .SetupBy("ООО Метрика-Сервис")
      .ProgramVersion(s.ProgramVersion())
      .Owner("АО Горэнерго")
      .Object("Котельная 3")
      .ProgramOwner("НПО Ворн")
      .ProgrammedAt(14, programmed.day, programmed.month, programmed.year)
      .StartOfOperation(0, s.Start().day, s.Start().month, s.Start().year)
      .ContractHour(s.ContractHour())
      .Output(0, 0.5f, 76)
      .DaylightSaving(false)
      .AlarmLedMode('U')
      .AutoContractValues(false)
      .AveragingTime(24)
      .WinterSummerMode(false);
}

// Natural gas by flowmeter, compressed air by orifice, steam by orifice and a
// liquid: the record numbers are those the gas and steam layouts expect for
// these channels; the liquid channel follows the liquid layout.
void GasDevice(ImageBuilder& b, const Scenario& s) {
  b.Compressibility('G', 0.9981f).LiquidDensity(998.2f);
  b.FlowUnit('M').StdFlowUnit('M').PressureCorrection(false).ChannelCount('4');

  // The medium letters here match the gas preset's media V, A, S and L, so Scenario::Medium and
  // the image name the same medium on every channel.
  b.Medium(1, 'V').Cutoff(1, false, 0).LowerSetPoint(1, 2.0f);
  b.SensorAt(1, 0, 1, PressureSensor(10)).SensorAt(1, 1, 0, Thermometer());
  b.SensorAt(1, 2, 2, Flowmeter(400));
  // Channel 1 keeps sensors only in slots 0 to 2.
  for (int slot : {3, 4, 5}) b.NoSensor(1, slot);

  b.Medium(2, 'A').Cutoff(2, true, 0.004f);
  b.Orifice(2, 0.6062f, 0.0031416f, 0.1296f, 1.6e-5f, 1.2e-5f);
  b.DiffPressureLimits(2, 0.001f, 0.02f, 0.05f);
  b.SensorAt(2, 0, 5, PressureSensor(10)).SensorAt(2, 1, 4, Thermometer());
  b.SensorAt(2, 2, 6, DiffPressureSensor(0.063f)).SensorAt(2, 3, 7, DiffPressureSensor(0.4f));
  // Channel 2 carries four sensors in slots 0 to 3, two of them differential pressure with
  // different limits.
  for (int slot : {4, 5}) b.NoSensor(2, slot);

  b.Medium(3, 'S').Cutoff(3, false, 0);
  b.Orifice(3, 0.6110f, 0.0019635f, 0.0625f, 1.6e-5f, 1.2e-5f);
  b.DiffPressureLimits(3, 0.001f, 0.02f, 0.05f);
  b.SensorAt(3, 0, 9, PressureSensor(16)).SensorAt(3, 1, 8, TemperatureTransmitter(273, 773));
  b.SensorAt(3, 2, 10, DiffPressureSensor(0.4f)).NoSensor(3, 3);
  // Channel 3 leaves slots 3 and 5 empty, so its sensors sit in slots 0, 1, 2 and 4.
  b.SensorAt(3, 4, 6, Flowmeter(10)).NoSensor(3, 5);

  b.Medium(4, 'L').Cutoff(4, false, 0).LowerSetPoint(4, 0.5f);
  b.Sensor(4, 0, Flowmeter(80));
  // The only gas sensor that depends on the scenario: its limit comes from PressureRange, 6 unless
  // the config gave a positive value.
  b.Sensor(4, 1, PressureSensor(static_cast<float>(s.PressureRange())));
  b.Sensor(4, 2, TemperatureTransmitter(233, 373));
}

// Channel 1 carries supply sensors in slots 0 to 2 and return sensors from slot 4, with slots 3
// and 7 empty.
void HeatDevice(ImageBuilder& b) {
  namespace c = image::channel;
  b.PressureCorrection(false);
  b.Medium(1, 'H').Cutoff(1, false, 0);
  b.ChannelFloat(1, c::kSupplyFlowCoefficient, 0.6102f).ChannelFloat(1, c::kSupplyDiameter, 62.5f);
  b.ChannelFloat(1, c::kReturnFlowCoefficient, 0.6098f).ChannelFloat(1, c::kReturnDiameter, 62.5f);
  b.ChannelFloat(1, c::kPlatesExpansion, 0.0016f);
  b.Sensor(1, 0, PressureSensor(16));
  b.Sensor(1, 1, Thermometer());
  b.Sensor(1, 2, DiffPressureSensor(0.25f));
  b.NoSensor(1, 3);
  b.Sensor(1, 4, PressureSensor(16));
  b.Sensor(1, 5, Thermometer());
  b.SensorAt(1, 6, 6, DiffPressureSensor(0.25f)).NoSensor(1, 7);
  // Outdoor air temperature on channel 2.
  b.Medium(2, 'T');
  b.Sensor(2, 0, TemperatureTransmitter(223, 323));
}

void PropaneDevice(ImageBuilder& b) {
  // Two channels, matching the propane preset's media P and P.
  b.ChannelCount('2').FlowUnit('M').StdFlowUnit('K');
  b.PressureCorrection(false).TemperatureCorrection(true);
  for (int ch : {1, 2}) {
    b.Medium(ch, 'P').Cutoff(ch, false, 0).LowerSetPoint(ch, 0.05f);
    b.Sensor(ch, 0, PressureSensor(25));
    b.Sensor(ch, 1, Thermometer());
    b.Sensor(ch, 2, Flowmeter(4));
    b.NoSensor(ch, 3);
  }
}

}  // namespace

DevImage::Image BuildScenarioImage(const Scenario& scenario) {
  ImageBuilder b(scenario.DeviceKind());
  Identity(b, scenario);
  // The builder's kind is already fixed from DeviceKind, so only the channel settings differ by
  // name here.
  if (scenario.Name() == "heat") {
    HeatDevice(b);
  } else if (scenario.Name() == "propane") {
    PropaneDevice(b);
  } else {
    GasDevice(b, scenario);
  }
  return b.Build();
}

}  // namespace vorn::sim
