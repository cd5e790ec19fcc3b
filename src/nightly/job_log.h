// SPDX-License-Identifier: MIT
// The job's own lines and its log: each line the job says goes to standard error, which cron
// mails and the journal keeps, and once the log is open to the log as well. The log is
// appended to, in the board directory, never through a link.
#pragma once

#include <string>
#include <string_view>

#include "platform/job_files.h"

namespace nightly {

struct JobLog {
  platform::job::Handle file;  // the log, once opened
  std::string name;
};

// Opens the log `name` in `board` for appending, making it if missing; errno on failure.
int OpenLog(const platform::job::Handle& board, const std::string& name, JobLog* log);

// Appends `text` to the log when it is open; errno on failure.
int AppendToLog(JobLog& log, std::string_view text);

// "lapsekeeper-nightly: LINE" on standard error, and in the log when it is open.
void Say(JobLog& log, std::string_view line);

// Lines as they stand (a step's report, the run's lines) on standard error and in the log.
void Tell(JobLog& log, std::string_view lines);

}  // namespace nightly
