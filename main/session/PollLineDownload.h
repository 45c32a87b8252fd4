#pragma once
// One entry's download on a line of a polling run over several lines, as
// every front end runs it: the entry's number (modem) or address (network
// monitor), a port that cannot be used counted against the line and not the
// device, and a download that outlives `limitSeconds` abandoned with its
// call dropped so the line is free for its next entry.
#include "main/session/DeviceSession.h"
#include "main/session/DownloadDeadline.h"
#include "main/session/PollingLines.h"

namespace vorn {

struct PollLineDownload {
  LineOutcome outcome;
  bool abandoned = false;  // stopped at the time limit
};

// `deadline` is the session host's event pump; `limitSeconds` 0: no limit.
PollLineDownload DownloadOnLine(DeviceSession& session, DownloadDeadline& deadline,
                                RegisterRequest& request, const PollTarget& target,
                                const DownloadOptions& options, int limitSeconds);

}  // namespace vorn
