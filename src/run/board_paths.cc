// SPDX-License-Identifier: MIT
#include "run/board_paths.h"

#include <string>

#include "bulletins/run_report.h"
#include "input/member_file.h"
#include "input/settings.h"
#include "platform/board_dir.h"
#include "platform/file.h"
#include "platform/process.h"
#include "run/input_stop.h"
#include "run/pass_output.h"

namespace run {
namespace {

// The directory part of a host path: "." for none, "/" for the root.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

}  // namespace

base::Status PrintBoardPaths() {
  platform::RealDisk disk;
  platform::BoardLock board;
  platform::File members;
  platform::File config;
  input::RunSettings settings;
  base::Status status = OpenInputsToRead(disk, &board, &members, &config, &settings);
  if (!status.ok()) return status;

  std::string member_file, settings_file, report;
  if (uint16_t err = platform::HostPath(input::kMemberFileName, false, &member_file); err != 0) {
    return StopForInput(members, kMemberFileStop, err);
  }
  if (uint16_t err = platform::HostPath(input::kSettingsFileName, false, &settings_file);
      err != 0) {
    return StopForInput(config, kSettingsFileStop, err);
  }
  const std::string report_name =
      bulletins::RunReportName(settings.output_dir, settings.report_name);
  if (uint16_t err = platform::HostPath(report_name, true, &report); err != 0) {
    return base::Status::RuntimeError(err, bulletins::kReportCreate, platform::FileRole::kReport,
                                      report_name);
  }
  return WritePassOutput("member_file=" + member_file + "\nsettings_file=" + settings_file +
                             "\noutput_dir=" + DirectoryOf(report) + "\nreport=" + report + "\n",
                         "the paths");
}

}  // namespace run
