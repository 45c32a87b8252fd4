/*
 * Opens the central PostgreSQL connection and checks its schema. It passes device sends and row
 * counts on to DeviceMirror and records each send's outcome in the local pending mark.
 */
#include "main/store/CentralStore.h"

#include "main/store/StorePending.h"
#include "main/store/StoreSchema.h"
#include "main/store/StoreUrl.h"

namespace vorn {

// mirror_ holds a reference to conn_ and uses the two paths, all of which are declared, and so
// built, before it.
CentralStore::CentralStore(std::string url, std::filesystem::path dataDir,
                           std::filesystem::path devDir)
    : url_(std::move(url)),
      dataDir_(std::move(dataDir)),
      devDir_(std::move(devDir)),
      mirror_(conn_, dataDir_, devDir_) {}

bool CentralStore::Open() {
  error_.clear();
  if (!IsStoreUrl(url_)) {
    error_ = "адрес не postgresql://: " + RedactStoreUrl(url_);
    return false;
  }
  if (!conn_.Connect(StoreConnInfo(url_))) {
    error_ = conn_.LastError();
    return false;
  }
  const SchemaStatus st = StoreSchema::Ensure(conn_);
  if (!st.ok) {
    error_ = st.text;
    // A connection whose schema is unusable is closed rather than left open.
    conn_.Close();
    return false;
  }
  return true;
}

MirrorResult CentralStore::Send(const std::string& serial, const MirrorScope& scope) {
  MirrorResult r = mirror_.Send(serial, scope);
  if (r.ok) {
    // Success clears the device's pending mark. A failure stores its error so the device can be
    // sent later.
    ClearStorePending(dataDir_, serial);
  } else {
    MarkStorePending(dataDir_, serial, r.error);
  }
  return r;
}

bool CentralStore::ServerRows(const std::string& serial, DeviceRowCounts& counts) {
  if (mirror_.ServerRows(serial, counts)) return true;
  error_ = conn_.LastError();
  return false;
}

}  // namespace vorn
