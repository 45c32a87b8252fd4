#pragma once
// The reason of a failed system call in the words of the program's user
// (Russian), for messages that say what could not be read or written.
#include <string>

namespace vorn {

// "нет места на диске", "файловая система только для чтения", ...; the
// system's own text for the rare rest.
std::string SystemErrorText(int err);

}  // namespace vorn
