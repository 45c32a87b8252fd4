/*
 * Creates the program directory's folders in order, then ensures the dBase templates and empty
 * registry; the first failure returns CreateFailed with a user message, otherwise None with the
 * directory.
 */
#include "main/shell/PrepareProgramDirectory.h"

#include <filesystem>
#include <system_error>

#include "main/archive/ArchiveTemplates.h"

namespace vorn {

ProgramDirResult PrepareProgramDirectory(const std::string& dir) {
  namespace fs = std::filesystem;
  // "" creates the directory itself first; create_directories also makes missing parents and
  // leaves existing folders alone.
  for (const char* sub : {"", "Data", "Data/Dev", "Report"}) {
    fs::path p = fs::path(dir) / sub;
    std::error_code ec;
    fs::create_directories(p, ec);
    // Checked as well, so that a path that exists but is not a directory counts as a failure.
    if (ec || !fs::is_directory(p)) {
      std::string reason = ec ? ec.message() : "это не каталог";
      return {ProgramDirError::CreateFailed, dir,
              "Не удалось создать каталог " + p.lexically_normal().string() + ": " + reason};
    }
  }
  // The dBase templates and the empty registry, as an installer would leave them.
  const TemplateStatus templates = EnsureTemplates(fs::path(dir), fs::path(dir) / "Data" / "Dev");
  if (!templates.ok()) return {ProgramDirError::CreateFailed, dir, templates.text};
  return {ProgramDirError::None, dir, {}};
}

}  // namespace vorn
