#pragma once
// Starts a program detached from the launcher, which ends right after.
// Tests put a recording fake in its place.
#include <string>

#include "launcher/LaunchRules.h"

namespace vorn {

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // False with the reason in *error when the program did not start.
  virtual bool StartDetached(const TLaunchCommand& command, std::string* error) = 0;
};

class QtProcessStarter final : public ProcessStarter {
 public:
  bool StartDetached(const TLaunchCommand& command, std::string* error) override;
};

}  // namespace vorn
