/*
 * Mirrors many devices in parallel. Run opens up to `jobs` CentralStore connections. The calling
 * thread, plus one thread per extra connection, then pulls device indexes from a shared counter
 * and sends each device. One mutex guards the counter, the stop flag, lost_ and every callback, so
 * the callbacks never run at the same time.
 */
#include "main/store/StoreSync.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "main/store/CentralStore.h"

namespace vorn {

StoreSync::StoreSync(std::string url, std::filesystem::path dataDir, std::filesystem::path devDir)
    : url_(std::move(url)), dataDir_(std::move(dataDir)), devDir_(std::move(devDir)) {}

bool StoreSync::Run(const std::vector<std::string>& serials, int jobs, const Started& started,
                    const Done& done) {
  error_.clear();
  lost_ = false;
  // Example: 4 jobs for 2 serials gives 2 workers; 0 jobs, or an empty list, gives 1.
  jobs = std::clamp(jobs, 1, std::max<int>(1, static_cast<int>(serials.size())));
  // The first connection applies the schema; the others find it in place.
  std::vector<std::unique_ptr<CentralStore>> stores;
  for (int i = 0; i < jobs; ++i) {
    auto store = std::make_unique<CentralStore>(url_, dataDir_, devDir_);
    if (!store->Open()) {
      // Only a failure of the first connection fails the run; a later failure just leaves fewer
      // workers.
      if (stores.empty()) {
        error_ = store->Error();
        return false;
      }
      break;  // fewer workers than asked: the server's connection limit
    }
    stores.push_back(std::move(store));
  }
  jobs_ = static_cast<int>(stores.size());

  std::mutex mutex;
  size_t next = 0;
  bool stop = false;
  auto work = [&](CentralStore& store) {
    for (;;) {
      size_t index;
      {
        std::lock_guard lock(mutex);
        if (stop || next >= serials.size()) return;
        index = next++;
        if (started) started(index, serials[index]);
      }
      const std::string& serial = serials[index];
      // The callback captures `serial` by reference; that reference points into `serials`, which
      // outlives every send.
      store.Mirror().SetProgress([&](long long rows) {
        std::lock_guard lock(mutex);
        if (progress_) progress_(serial, rows);
      });
      const MirrorResult r = store.Send(serial, MirrorScope{});
      std::lock_guard lock(mutex);
      // A failed send on a broken connection stops all workers from taking new devices. Devices
      // already taken still finish and get their done call.
      if (!r.ok && store.Connection().Broken()) stop = lost_ = true;
      if (done) done(index, serial, r);
    }
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < stores.size(); ++i) threads.emplace_back(work, std::ref(*stores[i]));
  // The first store runs on the calling thread, so a single job creates no thread.
  work(*stores[0]);
  for (std::thread& t : threads) t.join();
  return true;
}

}  // namespace vorn
