/*
 * Writes log lines to stderr. A syslog priority prefix is added only when stderr is the stream
 * that JOURNAL_STREAM names.
 */
#include "cli/JournalLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorn::cli {

bool IsJournalStream(int fd, const char* journalStream) {
  if (!journalStream || !*journalStream) return false;
  unsigned long long dev = 0, ino = 0;
  char tail = 0;
  // Exactly two conversions means nothing follows the inode: "5:7x" also fills tail and gives 3,
  // and "5" alone gives 1.
  if (std::sscanf(journalStream, "%llu:%llu%c", &dev, &ino, &tail) != 2) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == dev &&
         static_cast<unsigned long long>(st.st_ino) == ino;
}

bool StderrIsJournal() {
  // This is checked once per process, so later changes to stderr or the environment are not seen.
  static const bool journal = IsJournalStream(STDERR_FILENO, std::getenv("JOURNAL_STREAM"));
  return journal;
}

std::string JournalLine(LogPriority priority, const std::string& text, bool journal) {
  if (!journal) return text;
  return "<" + std::to_string(static_cast<int>(priority)) + ">" + text;
}

void LogLine(LogPriority priority, const std::string& text) {
  const std::string line = JournalLine(priority, text, StderrIsJournal()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace vorn::cli
