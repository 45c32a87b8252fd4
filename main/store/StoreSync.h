#pragma once
// Sends many devices to the central database over several connections at
// once: each worker takes the next device, so the server's and this
// program's work overlap and a large sync uses more than one processor.
// Every device is still one transaction of its own.
//
//   StoreSync sync(url, dataDir, devDir);
//   if (!sync.Run(serials, 2, started, done)) report(sync.Error());
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "main/store/DeviceMirror.h"

namespace vorn {

class StoreSync {
 public:
  StoreSync(std::string url, std::filesystem::path dataDir, std::filesystem::path devDir);

  // Called under one lock, from the worker sending the device.
  using Started = std::function<void(size_t index, const std::string& serial)>;
  using Progress = std::function<void(const std::string& serial, long long rows)>;
  using Done = std::function<void(size_t index, const std::string& serial, const MirrorResult&)>;
  void SetProgress(Progress fn) { progress_ = std::move(fn); }

  // False with Error() when no connection could be opened; otherwise true,
  // and every device handed out got its Done. After a connection broke no
  // further device is started (ServerLost() then tells).
  bool Run(const std::vector<std::string>& serials, int jobs, const Started& started,
           const Done& done);
  const std::string& Error() const { return error_; }
  bool ServerLost() const { return lost_; }
  // Workers the last Run used.
  int Jobs() const { return jobs_; }

 private:
  std::string url_;
  std::filesystem::path dataDir_, devDir_;
  Progress progress_;
  std::string error_;
  bool lost_ = false;
  int jobs_ = 0;
};

}  // namespace vorn
