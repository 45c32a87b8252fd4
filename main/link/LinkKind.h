#pragma once
// How the program reaches the device of a transfer.
#include <ostream>

namespace vorn {

enum class LinkKind {
  RS232,   // cable or modem on a local port
  RS232M,  // the modem as the chosen link type; the link runs as RS232
  RS485,   // through the network monitor Tavlo
  RS232L,  // through Tavlo232 (network address 0)
};

// "RS232", "RS232M", "RS485", "RS232L", as the connection window shows them.
constexpr const char* LinkKindText(LinkKind kind) {
  switch (kind) {
    case LinkKind::RS232M:
      return "RS232M";
    case LinkKind::RS485:
      return "RS485";
    case LinkKind::RS232L:
      return "RS232L";
    case LinkKind::RS232:
      break;
  }
  return "RS232";
}

// The kind a link chosen as `chosen` runs under: the modem's is RS232.
constexpr LinkKind OpenedAs(LinkKind chosen) {
  return chosen == LinkKind::RS485 ? LinkKind::RS485 : LinkKind::RS232;
}

// Kinds carried by a network monitor.
constexpr bool IsMonitorKind(LinkKind kind) {
  return kind == LinkKind::RS485 || kind == LinkKind::RS232L;
}

inline std::ostream& operator<<(std::ostream& out, LinkKind kind) {
  return out << LinkKindText(kind);
}

}  // namespace vorn
