#pragma once
// Messages of unattended commands on stderr. Under systemd, stderr is often
// the journal: systemd then sets JOURNAL_STREAM to its device and inode, and
// a line that starts with "<N>" is stored with syslog priority N, so that
// `journalctl -p err` shows a device that could not be polled.
#include <string>

namespace vorn::cli {

enum class LogPriority { Error = 3, Warning = 4, Info = 6 };

// JOURNAL_STREAM names the stream of `fd` ("device:inode", decimal).
bool IsJournalStream(int fd, const char* journalStream);
// Whether stderr of this process is the journal.
bool StderrIsJournal();

// "<N>" + text on the journal, text alone elsewhere.
std::string JournalLine(LogPriority priority, const std::string& text, bool journal);
// One line on stderr.
void LogLine(LogPriority priority, const std::string& text);

}  // namespace vorn::cli
