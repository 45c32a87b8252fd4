#pragma once
// The two link tests of the connection window. Test 1 asks the device for
// its serial through the service handshake; test 2 asks for the current
// values and reports the medium temperature. Both show their result in the
// message window; test 2 also writes its progress on its button.
//
//   LinkCheck check(route, directLink);
//   check.Test1();
//   check.Test2([&](const std::string& caption) { button->setText(...); });
#include <functional>
#include <string>

#include "main/link/DirectLink.h"

namespace vorn {

class LinkCheck {
 public:
  static constexpr const char* kNoLink = "Нет связи с прибором";
  static constexpr const char* kIdleCaption = "Тест 2";
  // Longest wait for the first byte of the current values, and the moments
  // (whole seconds) the request is sent again.
  static constexpr int kWaitLimitMs = 20000;
  static constexpr int kStepMs = 20;
  static constexpr int kResendEverySeconds = 5;
  static constexpr int kLastResendSeconds = 15;
  static constexpr uint16_t kByteTimeoutTicks = 10;

  enum class Result { Serial, NoLink, BadData, Temperature, NoMedium };

  // Test 1 opens and handshakes through `service` (the cable or a
  // monitor); the serial is the cable port's.
  LinkCheck(DeviceService& service, DirectLink& link) : service_(service), link_(link) {}
  explicit LinkCheck(DirectLink& link) : LinkCheck(link, link) {}

  // "Тест связи 1": the serial of the handshake, or "Нет связи с прибором".
  Result Test1();
  // "Тест связи 2" on the cable link; `caption` receives the button texts.
  Result Test2(const std::function<void(const std::string&)>& caption);

  // "Номер прибора по SYS " + serial, at most 31 characters.
  static std::string SerialText(const std::string& serial);
  // "Связь с прибором установлена. Температура среды:" + °C with 2 decimals.
  static std::string TemperatureText(float kelvin);

 private:
  DeviceService& service_;
  DirectLink& link_;
};

}  // namespace vorn
