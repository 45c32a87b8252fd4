#pragma once
// One archive table of a device shown as text cells: the header row and one
// row per stored record, with the column set, units and value rules of the
// table family. The main window's grids and the report builder read it.
//
//   ArchiveViewRequest r;
//   r.dataDir = ini.DataDir(); r.serial = current.serial;
//   r.deviceKind = device.Kind(); r.channel = 2;
//   r.period = ArchivePeriod::Hourly;
//   r.info = ArchiveView::ChannelInfo(device.Settings(), 2);
//   ArchiveGrid g = ArchiveView::Build(r);
//   if (!g.message.empty()) dialogs.ShowMessageBox(g.message);
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"
#include "main/archive/TableFamily.h"
#include "main/device/DeviceKind.h"

namespace vorn {

class DevImage;

// What the settings image says about one channel.
struct ArchiveChannelInfo {
  char medium = 0;
  std::string flowUnit = "м3";     // unit of working volume
  std::string stdFlowUnit = "м3";  // unit of standard volume or mass
  // Liquid channels: a pressure sensor ('I', 'J') or a temperature sensor
  // ('1'..'8') is fitted.
  bool liquidPressure = false;
  bool liquidTemperature = false;
};

struct ArchiveViewRequest {
  std::filesystem::path dataDir;
  std::string serial;       // current device record: names the table
  std::string imageSerial;  // settings image: quoted by the no-data message
  DeviceKind deviceKind = DeviceKind::Gas;
  int channel = 1;  // 1..4
  ArchivePeriod period = ArchivePeriod::Monthly;
  ArchiveChannelInfo info;
  bool shortPrefix = false;  // "т." instead of "тыс." before volume units
  // Only records with begin <= DT <= end (days compared).
  bool rangeFilter = false;
  TDateTime begin = 0;
  TDateTime end = 0;
};

enum class ArchiveViewStatus {
  Ok,
  NoFamily,      // the channel keeps no archive: the "-" grid, no message
  NoTable,       // the table could not be opened: the "-" grid and a message
  ForeignTable,  // a column is missing or holds foreign values: what was filled so far
};

struct ArchiveGrid {
  ArchiveViewStatus status = ArchiveViewStatus::Ok;
  std::string message;  // for the message window; empty when there is none
  // Row 0 is the header; every row has widths.size() cells.
  std::vector<std::vector<std::string>> cells;
  std::vector<int> widths;  // pixels; 0 = the grid's default width
  int DataRows() const { return cells.empty() ? 0 : static_cast<int>(cells.size()) - 1; }
  int Columns() const { return static_cast<int>(widths.size()); }
};

// Family of the query a channel is read through, and the number of its
// "no data" message.
struct ViewFamily {
  TableFamily family;
  int errorNumber;
};

// What a streamed view read: the rows of the period handed out, and the
// rows of the table that were decoded into cells (only those of the period).
struct ArchiveStreamStats {
  size_t rows = 0;
  size_t decoded = 0;
};

class ArchiveView {
 public:
  static constexpr const char* kMissing = "*****";
  static constexpr const char* kForeignText =
      "Ошибка35: Несоотвествующая таблица данных. Попробуйте удалить архивы прибора";

  static ArchiveGrid Build(const ArchiveViewRequest& request);
  // The same view row by row, for tables of any size: `head` gets the header
  // row, the widths, the status and the message; `row` is called with the
  // cells of each record in file order (the vector is reused) and stops the
  // read by returning false. Records outside the request's range are never
  // decoded. After a foreign value the failing row keeps the cells before it
  // and the remaining rows of the range come as blank rows, as Build has them.
  static ArchiveStreamStats Stream(const ArchiveViewRequest& request, ArchiveGrid& head,
                                   const std::function<bool(std::vector<std::string>&)>& row);
  // The 2 x 2 grid of "-".
  static ArchiveGrid Dashes();

  // nullopt for media without an archive. A heat meter reads its channels
  // through the heat columns, except liquid channels, which keep liquid
  // tables.
  static std::optional<ViewFamily> FamilyOf(DeviceKind deviceKind, char medium);
  // "(ГАЗ (СУ))" and the others; empty for media without a caption.
  static std::string MediumCaption(char medium);
  // Tab caption after a view: "Канал 2" + medium caption; for a heat meter
  // channel 1 is "Канал 1(ТЕПЛО (СУ))" and the others "Канал n".
  static std::string TabCaption(DeviceKind deviceKind, int channel, char medium);
  // Caption variant of the monitoring windows: a blank and the medium text.
  static std::string MonitorCaption(char medium);
  // Medium, units and liquid sensors of channel 1..4 of an image.
  static ArchiveChannelInfo ChannelInfo(const DevImage& image, int channel);

  // Cell rules, exposed for the report builder.
  static std::string PressureText(TableFamily family, double stored);
  static std::string HeatPressureText(double stored);
  static std::string TemperatureText(TableFamily family, double stored);
  // Volumes, masses and heat; `npit` is the record's NPIT.
  static std::string QuantityText(TableFamily family, double stored, double npit);
  static std::string HoursText(double tenths);
  // NPIT values that mean the whole hour, day or month was without power.
  static bool IsPowerOffPeriod(double npit);
};

}  // namespace vorn
