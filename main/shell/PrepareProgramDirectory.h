#pragma once
// First-start layout of a program directory, as an installer would leave it.
#include <string>

#include "main/shell/ProgramDir.h"

namespace vorn {

// Creates the program directory itself, "Data/", "Data/Dev/", "Report/",
// the dBase templates in "sourse/" and the empty registry
// "Data/Dev/Vorn2dev.dbf" when missing; existing content is never touched.
ProgramDirResult PrepareProgramDirectory(const std::string& dir);

}  // namespace vorn
