#pragma once
// The central database as the programs use it: connect to "store.url",
// bring its schema up to date, send devices, count their rows.
//
//   CentralStore store(url, dataDir, devDir);
//   if (!store.Open()) report(store.Error());
//   MirrorResult r = store.Send(serial, MirrorScope{});
#include <filesystem>
#include <string>

#include "main/store/DeviceMirror.h"
#include "main/store/PgConnection.h"

namespace vorn {

class CentralStore {
 public:
  CentralStore(std::string url, std::filesystem::path dataDir, std::filesystem::path devDir);

  // Connects and applies the schema the server lacks; false with Error().
  bool Open();
  const std::string& Error() const { return error_; }
  const std::string& Url() const { return url_; }

  // One device in one transaction; the pending mark follows the outcome.
  MirrorResult Send(const std::string& serial, const MirrorScope& scope);
  bool ServerRows(const std::string& serial, DeviceRowCounts& counts);
  DeviceMirror& Mirror() { return mirror_; }
  PgConnection& Connection() { return conn_; }

 private:
  std::string url_;
  std::filesystem::path dataDir_, devDir_;
  PgConnection conn_;
  DeviceMirror mirror_;
  std::string error_;
};

}  // namespace vorn
