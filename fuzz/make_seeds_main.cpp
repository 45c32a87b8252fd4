// vorn_fuzz_seeds OUT: writes a seed corpus for every fuzz target under
// OUT/<target>/, made by the simulator: program directories after whole
// downloads of each scenario (tables, registry, settings record, device
// files), raw archive and parameter-change records, and the replies of a
// simulated device to one host session.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/EventPump.h"
#include "common/modbus/ModbusFrame.h"
#include "fuzz/HostSession.h"
#include "main/archive/ArchivePeriod.h"
#include "main/session/DeviceSession.h"
#include "main/session/ProgramStart.h"
#include "netmon/core/DeviceList.h"
#include "netmon/core/ZeltoOptions.h"
#include "sim/ArchiveLayout.h"
#include "sim/DeviceProtocol.h"
#include "sim/Scenario.h"
#include "sim/SimDevice.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace fs = std::filesystem;
using namespace vorn;

namespace {

fs::path out;
int written = 0;

void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(out / target);
  std::ofstream f(out / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ++written;
}

std::vector<uint8_t> FileBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

sim::Scenario ScenarioNamed(const std::string& name) {
  return sim::Scenario::Fixed(name,
                              name == "gas"    ? "12345"
                              : name == "heat" ? "23456"
                                               : "34567",
                              "15.03.2026 12:20:00");
}

// A whole download of the scenario into a fresh program directory; its files
// become seeds of the table, settings-record and device-file targets.
void DownloadSeeds(const std::string& name) {
  TempDir dir{"vorn_seeds_"};
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
  sim::SimLine line{clock, ScenarioNamed(name)};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  TIniRecord ini;
  LinkFields fields;
  CurrentDevice current;
  DeviceSession session{host, ini, fields, current, dir.path.string()};
  StartProgram(dir.path.string(), ini);
  DirectPortSettings s;
  s.OpenTransport = [&line](std::string*) { return line.Open(); };
  session.Link().SetPortSettings(s);
  DownloadOptions o = session.OptionsFromSettings();
  o.depth = 2;
  o.readParamArchive = true;
  o.kinds.fill(true);
  RegisterRequest request;
  session.Download(o, request);

  for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
    if (!e.is_regular_file()) continue;
    const std::string file = e.path().filename().string();
    const std::string ext = e.path().extension().string();
    const std::string seed = name + "_" + file;
    if (ext == ".dbf" || ext == ".DBF") Seed("dbf", seed, FileBytes(e.path()));
    if (ext == ".ini") Seed("ini", seed, FileBytes(e.path()));
    if (ext == ".usd") {
      Seed("device_files", seed, FileBytes(e.path()));
      Seed("settings_image", seed, FileBytes(e.path()));
    }
    if (ext == ".vc") Seed("device_files", seed, FileBytes(e.path()));
  }
}

// Archive records of the scenario's channels straight from the simulated
// memory, each behind the selector byte of its family.
void RecordSeeds(const std::string& name) {
  const sim::Scenario scenario = ScenarioNamed(name);
  sim::SimDevice device(scenario, 0);
  const sim::FlashMemory& flash = device.Flash(0);
  sim::SimDate day = scenario.ClockStart().date;
  day.day = day.day > 1 ? day.day - 1 : 1;
  for (int ch : scenario.ActiveChannels()) {
    const int family = static_cast<int>(scenario.Family(ch)) - 1;
    if (family < 0) continue;
    struct Spot {
      ArchivePeriod kind;
      sim::FlashSpot at;
    };
    // In the order of the archive_record target's selector.
    const Spot spots[] = {
        {ArchivePeriod::Hourly, sim::ArchiveLayout::Hourly(ch, day, 5, scenario.ContractHour())},
        {ArchivePeriod::Daily, sim::ArchiveLayout::Daily(ch, day)},
        {ArchivePeriod::Monthly, sim::ArchiveLayout::Monthly(ch, scenario.Start(), day.year,
                                                             day.month == 1 ? 1 : day.month - 1)},
    };
    for (int kindIndex = 0; kindIndex < 3; ++kindIndex) {
      const Spot& sp = spots[kindIndex];
      std::vector<uint8_t> seed = {static_cast<uint8_t>(family + 6 * kindIndex), 0x10, 0x26};
      seed.resize(3 + 26 * 9);
      flash.Read(sp.at.sector, sp.at.address, 26, seed.data() + 3);
      Seed("archive_record", name + "_ch" + std::to_string(ch) + "_" + PeriodLetter(sp.kind), seed);
    }
  }

  // Parameter changes behind the settings image that names their sensors.
  std::vector<uint8_t> seed = {0x00, 0x10};
  std::vector<uint8_t> image(4096);
  flash.Read(sim::ArchiveLayout::kSettingsSector, sim::ArchiveLayout::kSettingsAddress, 4096,
             image.data());
  seed.insert(seed.end(), image.begin(), image.end());
  const sim::SimDateTime now = scenario.ClockStart();
  for (const auto& rec : device.Generator().ParameterChanges(now)) {
    seed.insert(seed.end(), rec.begin(), rec.end());
  }
  seed.insert(seed.end(), 16, 0xFF);
  Seed("param_record", name, seed);
}

// The replies of a simulated device to the host's session, in the
// device-replies target's format.
void ReplySeeds(const std::string& name) {
  sim::SimDevice device(ScenarioNamed(name), 0);
  sim::DeviceProtocol protocol(device);
  std::vector<uint8_t> script;
  fuzz::RunHostSession([&](uint8_t written, int64_t monoMs) {
    std::vector<uint8_t> reply;
    protocol.Feed(written, monoMs, reply);
    auto encoded = fuzz::EncodeReply(reply);
    script.insert(script.end(), encoded.begin(), encoded.end());
    return reply;
  });
  Seed("device_replies", name, script);
}

// The network monitor's files as it writes them, and Modbus frames with a
// current-values ring. The first byte picks what the target parses.
void NetmonSeeds() {
  TempDir dir{"vorn_seeds_"};
  const std::string d = dir.path.string();
  netmon::DeviceEntry a;
  a.Address = 5;
  a.TypeName = "Ворн-2";
  a.Number = "123";
  a.Owner = "ООО Теплогазсервис";
  a.Media = {'D', 'D', 'S', 'D'};
  netmon::DeviceEntry b = a;
  b.Address = 247;
  b.Polled = false;
  b.Timeout = 1200;
  netmon::SaveDeviceList(d, {a, b});
  std::vector<uint8_t> list{0};
  for (uint8_t x : FileBytes(dir.path / "TavloDevices.list")) list.push_back(x);
  Seed("netmon_files", "devices", list);
  netmon::WriteOption(d, netmon::kSlotPort, 2);
  netmon::WriteOption(d, netmon::kSlotBaud, 76800);
  netmon::WriteOption(d, netmon::kSlotPeriod, 5);
  std::vector<uint8_t> options{1};
  for (uint8_t x : FileBytes(dir.path / "Zelto.top")) options.push_back(x);
  Seed("netmon_files", "options", options);
  std::vector<uint8_t> data{2};
  data.resize(1 + 2 * 57 + 20, 0xC9);
  Seed("netmon_files", "data", data);

  // Expected length byte, control block (export on, "V118"), a ring with a
  // marked record, then a register read reply.
  std::vector<uint8_t> frames{131};
  const uint8_t control[] = {0xFF, 0xFF, 0, 0, 0x70, 0, 0x70, 0, 'V', '1', '1', '8'};
  frames.insert(frames.end(), std::begin(control), std::end(control));
  std::vector<uint8_t> ring(128, 0);
  const uint8_t head[] = {'M', 'R', 'K', 0xC9, 43};
  std::copy(std::begin(head), std::end(head), ring.begin() + 10);
  const uint8_t marker[] = {'M', 'R', 'K', 0};
  std::copy(std::begin(marker), std::end(marker), ring.begin() + 61);
  frames.insert(frames.end(), ring.begin(), ring.end());
  std::vector<uint8_t> reply{7, 3, 128};
  reply.insert(reply.end(), ring.begin(), ring.end());
  for (uint8_t x : modbus::WithCrc(reply)) frames.push_back(x);
  Seed("modbus_frames", "ring", frames);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vorn_fuzz_seeds OUT\n");
    return 2;
  }
  out = argv[1];
  for (const std::string name : {"gas", "heat", "propane"}) {
    DownloadSeeds(name);
    RecordSeeds(name);
    ReplySeeds(name);
  }
  const std::map<std::string, std::string> ports = {
      {"plain", "COM5=/dev/ttyUSB0\nCOM7=tcp://10.0.0.5:4001\n"},
      {"crlf", "5\0COM1=/dev/ttyS0\r\n; comment\r\nCOM256=/dev/pts/3\r\nCOMx=\r\n"},
  };
  NetmonSeeds();
  for (const auto& [n, text] : ports)
    Seed("ports", n, std::vector<uint8_t>(text.begin(), text.end()));
  std::printf("%d seeds in %s\n", written, out.c_str());
  return written > 0 ? 0 : 1;
}
