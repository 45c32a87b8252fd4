#pragma once
// Where the main program finds the network monitor's shared data file
// "TavloData.list": the path the running monitor names (mCurrentsDir), or
// "../Tavlo/TavloData.list" when no monitor answers.
#include <string>

namespace vorn {

inline constexpr const char* kTavloDataFallback = "../Tavlo/TavloData.list";

// Asks org.vorn.Tavlo on the session bus (within `timeoutMs`); starts
// nothing.
std::string TavloDataListPath(int timeoutMs = 5000);

}  // namespace vorn
