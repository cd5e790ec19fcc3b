// SPDX-License-Identifier: MIT
#include "nightly/job_log.h"

#include "platform/process.h"

namespace nightly {

int OpenLog(const platform::job::Handle& board, const std::string& name, JobLog* log) {
  log->name = name;
  return platform::job::OpenAppend(board, name, &log->file);
}

int AppendToLog(JobLog& log, std::string_view text) {
  if (!log.file.open() || text.empty()) return 0;
  return platform::job::Append(log.file, text);
}

void Say(JobLog& log, std::string_view line) {
  std::string text = "lapsekeeper-nightly: ";
  text += line;
  text += '\n';
  Tell(log, text);
}

void Tell(JobLog& log, std::string_view lines) {
  if (lines.empty()) return;
  platform::WriteStandardError(lines);
  // A log that cannot take the line loses it; the line has reached standard error.
  AppendToLog(log, lines);
}

}  // namespace nightly
