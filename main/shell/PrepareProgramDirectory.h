#pragma once
// First-start layout of a program directory, as an installer would leave it.
#include <string>

#include "main/shell/ProgramDir.h"

namespace vorn {

// Creates the program directory itself, "Data/", "Data/Dev/" and "Report/"
// when missing; existing content is never touched. This is the one place
// where the rest of the installed layout (dBase templates, empty device
// registry) gets created as well once that code exists.
ProgramDirResult PrepareProgramDirectory(const std::string& dir);

}  // namespace vorn
