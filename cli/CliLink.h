#pragma once
// What the device commands of vorn2ctl share: a console host (messages and
// the progress line on stderr) and a cable link on the port given by --port.
#include <memory>
#include <string>

#include "cli/CliCommand.h"
#include "common/ConsoleDialogs.h"
#include "common/ConsoleTransferView.h"
#include "common/Host.h"
#include "main/link/DeviceLink.h"

namespace vorn::cli {

class CliLink {
 public:
  // Takes --port, --timeout and --verbose from ctx.args.
  explicit CliLink(CliContext& ctx);
  ~CliLink();

  // Usage problems found in the options; empty when fine.
  const std::string& OptionError() const { return optionError_; }
  // Opens the port and starts a transfer; prints the reason and returns false
  // when the port is not usable.
  bool Open();
  DeviceLink& Link() { return link_; }
  Host& GetHost() { return host_; }
  // Ends the progress line and closes the link.
  void Close();

 private:
  ConsoleDialogs dialogs_;
  ConsoleTransferView view_;
  NullEventPump pump_;
  Host host_;
  LinkFields fields_;
  DeviceLink link_;
  std::string port_;
  std::string optionError_;
  bool closed_ = false;
};

}  // namespace vorn::cli
