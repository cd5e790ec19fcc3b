// SPDX-License-Identifier: MIT
#include "run/steps.h"

#include <algorithm>
#include <vector>

#include "bulletins/member_notices.h"
#include "bulletins/run_report.h"
#include "input/member_file.h"
#include "input/settings.h"
#include "run/record_pieces.h"
#include "run/run_sequence.h"
#include "run/status_screen.h"

namespace run {

// Gathers the step rows of the seven rooms into one table, built at the first call and kept for
// the rest of the program, so the spans and row pointers handed out stay good. StepAt searches
// that table for a location, while RoleWords stands apart and puts a file's role into words.
std::span<const base::Step> Steps() {
  static const std::vector<base::Step> steps = [] {
    std::vector<base::Step> all;
    for (std::span<const base::Step> room :
         {ScreenSteps(), SequenceSteps(), input::SettingsSteps(), input::MemberFileSteps(),
          PieceSteps(), bulletins::RunReportSteps(), bulletins::NoticeSteps()}) {
      all.insert(all.end(), room.begin(), room.end());
    }
    // Locations compare as numbers with the unit in the high half, so 0001:0010 comes before
    // 0004:0001 whatever order the rooms were listed in.
    std::sort(all.begin(), all.end(),
              [](const base::Step& a, const base::Step& b) { return a.where < b.where; });
    return all;
  }();
  return steps;
}

const base::Step* StepAt(base::Where where) {
  const std::span<const base::Step> steps = Steps();
  const auto found = std::find_if(steps.begin(), steps.end(),
                                  [where](const base::Step& step) { return step.where == where; });
  return found == steps.end() ? nullptr : &*found;
}

std::string_view RoleWords(platform::FileRole role) {
  using platform::FileRole;
  switch (role) {
    case FileRole::kNone:
      return "the console";
    case FileRole::kMemberFile:
      return "the member file";
    case FileRole::kSettingsFile:
      return "the settings file";
    case FileRole::kReport:
      return "the run report";
    case FileRole::kExpiredNotice:
      return "the expired notice";
    case FileRole::kWarningNotice:
      return "the warning notice";
  }
  // Reached only by a value outside the cases above, which name their roles without a default.
  return "a file";
}

}  // namespace run
