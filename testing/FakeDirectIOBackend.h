#pragma once
// Test support: a DirectIOBackend that records its calls and answers from
// settable results; flash byte i of a read is (sector + address + i) & 0xFF.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "netmon/core/DirectIOBackend.h"

namespace vorn {

class FakeDirectIOBackend : public DirectIOBackend {
 public:
  struct Call {
    std::string what;
    int32_t a = 0, b = 0, c = 0;
  };

  uint16_t InvokeSysMode(int32_t slaveAddress) override {
    Record({"invoke", slaveAddress});
    return Next(invokeScript, invokeResult);
  }
  uint16_t ReadFlash(int32_t sector, int32_t address, int32_t count,
                     std::vector<uint8_t>& out) override {
    Record({"flash", sector, address, count});
    const uint16_t r = Next(readScript, readResult);
    if (r == 0) {
      out.resize(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) out[size_t(i)] = uint8_t(sector + address + i);
    }
    return r;
  }
  uint16_t ReadRtc(int32_t address, int32_t count, std::vector<uint8_t>& out) override {
    Record({"rtc", address, count});
    const uint16_t r = Next(readScript, readResult);
    if (r == 0) out.assign(static_cast<size_t>(count), uint8_t(0x40 + address));
    return r;
  }
  void FinishSysMode() override { Record({"finish"}); }
  void CallRefused(bool releases) override { Record({"refused", releases ? 1 : 0}); }
  // Called on the service's thread; ask it there.
  void WatchClients(std::function<bool()> f) override { anyClient = std::move(f); }
  std::function<bool()> anyClient;
  int32_t EnumDevices(std::vector<std::string>& devices) override {
    Record({"enum"});
    std::lock_guard<std::mutex> l(m_);
    devices = deviceStrings;
    return enumResult;
  }
  std::string CurrentsDir() override {
    std::lock_guard<std::mutex> l(m_);
    return currentsDir;
  }
  void ClientGone() override {
    Record({"gone"});
    cv_.notify_all();
  }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> l(m_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> l(m_);
    calls_.clear();
  }
  int Count(const std::string& what) {
    std::lock_guard<std::mutex> l(m_);
    int n = 0;
    for (const Call& c : calls_) n += c.what == what;
    return n;
  }
  // True once ClientGone was called `n` times, within a generous bound.
  bool WaitGone(int n) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(20), [&] {
      int k = 0;
      for (const Call& c : calls_) k += c.what == "gone";
      return k >= n;
    });
  }

  // Set by the test between calls. A script's results come first, then
  // the plain result.
  std::deque<uint16_t> invokeScript;
  std::deque<uint16_t> readScript;
  uint16_t invokeResult = 0;
  uint16_t readResult = 0;
  int32_t enumResult = 0;
  std::vector<std::string> deviceStrings;
  std::string currentsDir = "/srv/tavlo/TavloData.list";

 private:
  uint16_t Next(std::deque<uint16_t>& script, uint16_t plain) {
    std::lock_guard<std::mutex> l(m_);
    if (script.empty()) return plain;
    const uint16_t r = script.front();
    script.pop_front();
    return r;
  }
  void Record(Call c) {
    std::lock_guard<std::mutex> l(m_);
    calls_.push_back(std::move(c));
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Call> calls_;
};

}  // namespace vorn
