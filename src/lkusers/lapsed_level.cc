// SPDX-License-Identifier: MIT
#include "lkusers/lapsed_level.h"

#include "base/status.h"
#include "input/settings.h"
#include "lkusers/messages.h"
#include "lkusers/shown_text.h"
#include "platform/dos_error.h"
#include "platform/file.h"

namespace lkusers {

// Builds the path of the settings file from the member file's own path, opens it and parses it,
// and sorts the outcome into three results. The level is stored only when parsing succeeded, and
// the reason text is filled only for kUnreadable.
LapsedLevel ReadLapsedLevel(std::string_view member_file, int16_t* level, std::string* why) {
  // Both separators, as the member file's own name is found.
  const size_t slash = member_file.find_last_of("/\\");
  // The separator stays in the prefix, so "bbs/USERS" gives "bbs/"; a bare name gives an empty
  // prefix and so the current directory.
  const std::string_view dir =
      slash == std::string_view::npos ? std::string_view() : member_file.substr(0, slash + 1);
  const std::string name = std::string(dir) + input::kSettingsFileName;
  platform::RealDisk disk;
  platform::File file;
  if (uint16_t err = platform::OpenRegular(disk, name, platform::Access::kRead, &file); err != 0) {
    // Only a missing file counts as no settings; any other open error is kUnreadable.
    if (err == platform::kFileNotFound) return LapsedLevel::kNoSettings;
    *why = Shown(name) + ": cannot open: " + DescribeDosError(err);
    return LapsedLevel::kUnreadable;
  }
  input::RunSettings settings;
  if (base::Status status = input::LoadSettings(file, &settings); !status.ok()) {
    const int at = input::SettingsLineAt(status.where);
    // Position 0 means no line is known, so the message then names none.
    const std::string line = at != 0 ? " line " + std::to_string(at) : "";
    *why = Shown(name) + ": cannot read" + line + ": " +
           (status.error == platform::kInvalidNumber ? "not a number a run takes (DOS error 106)"
                                                     : DescribeDosError(status.error));
    return LapsedLevel::kUnreadable;
  }
  *level = settings.expired_level;
  return LapsedLevel::kKnown;
}

}  // namespace lkusers
