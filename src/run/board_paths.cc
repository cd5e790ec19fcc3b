// SPDX-License-Identifier: MIT
#include "run/board_paths.h"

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
  // Either separator ends the directory part, so the last of the two kinds counts.
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // For "/RUN.TXT" a cut at position 0 would leave an empty name, so the separator itself is kept.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

}  // namespace

base::Status FindBoardPaths(BoardPaths* paths) {
  // The settings alone: the member file is only named, never opened, so that the paths are
  // found also while a run or lkusers holds the board.
  platform::RealDisk disk;
  platform::File config;
  input::RunSettings settings;
  if (uint16_t err = input::OpenSettingsFile(disk, &config); err != 0) {
    return base::Status::InputMissing(err, kSettingsFileStop, config);
  }
  if (base::Status loaded = input::LoadSettings(config, &settings); !loaded.ok()) return loaded;

  BoardPaths found;
  if (uint16_t err = platform::HostPath(input::kMemberFileName, false, &found.member_file);
      err != 0) {
    platform::File members(platform::FileRole::kMemberFile);
    members.name = input::kMemberFileName;
    return base::Status::InputMissing(err, kMemberFileStop, members);
  }
  if (uint16_t err = platform::HostPath(input::kSettingsFileName, false, &found.settings_file);
      err != 0) {
    return base::Status::InputMissing(err, kSettingsFileStop, config);
  }
  const std::string report_name =
      bulletins::RunReportName(settings.output_dir, settings.report_name);
  if (uint16_t err = platform::HostPath(report_name, true, &found.report); err != 0) {
    return base::Status::RuntimeError(err, bulletins::kReportCreate, platform::FileRole::kReport,
                                      report_name);
  }
  found.output_dir = DirectoryOf(found.report);
  *paths = std::move(found);
  return base::Ok();
}

std::string BoardPathsText(const BoardPaths& paths) {
  return "member_file=" + paths.member_file + "\nsettings_file=" + paths.settings_file +
         "\noutput_dir=" + paths.output_dir + "\nreport=" + paths.report + "\n";
}

base::Status PrintBoardPaths() {
  // The inputs open as a preview opens them, under the board's shared lock: it stops as one does.
  {
    platform::RealDisk disk;
    platform::BoardLock board;
    platform::File members;
    platform::File config;
    input::RunSettings settings;
    if (base::Status opened = OpenInputsToRead(disk, &board, &members, &config, &settings);
        !opened.ok()) {
      return opened;
    }
  }
  BoardPaths paths;
  if (base::Status status = FindBoardPaths(&paths); !status.ok()) {
    // An input gone since it was opened stops as a preview's does.
    if (status.ending == base::Ending::kInputMissing) {
      const auto stop = StopLines(status.file);
      platform::WriteStandardError(stop[0] + "\n" + stop[1] + "\n");
    }
    return status;
  }
  return WritePassOutput(BoardPathsText(paths), "the paths");
}

}  // namespace run
