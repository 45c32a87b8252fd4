#pragma once
// Where a report, export, graph or bundle may be written. The program
// directory's own data (tables, settings images, totals, the registry, the
// polling list, the templates, the settings and port files) is never a
// target: a slip of the path would replace stored data with a report. Any
// other existing file is replaced only when the caller says so.
//
//   if (auto why = OutputPathProblem(out, programDir, ini, force)) fail(*why);
#include <optional>
#include <string>

#include "main/shell/TIniRecord.h"

namespace vorn {

// The reason `output` must not be written; none when it may be. An
// existing regular file is refused unless `replaceExisting`.
std::optional<std::string> OutputPathProblem(const std::string& output,
                                             const std::string& programDir, const TIniRecord& ini,
                                             bool replaceExisting);

}  // namespace vorn
