// SPDX-License-Identifier: MIT
// The table of the steps a run can fail at: every location once, and the README's table of
// locations the one the program uses.
#include "run/steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using platform::FileRole;

std::string Location(base::Where where) {
  const auto value = static_cast<uint32_t>(where);
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", value >> 16, value & 0xFFFF);
  return text;
}

// A step as the README's table gives it: its file by role, its record as N.
std::string ReadmeRow(const base::Step& step) {
  std::string words(step.words);
  if (size_t at = words.find("{record}"); at != std::string::npos) {
    words.replace(at, 8, "record N of {file}");
  }
  if (size_t at = words.find("{file}"); at != std::string::npos) {
    std::string file(run::RoleWords(step.role));
    if (!step.readme_name.empty()) {
      file += ' ';
      file += step.readme_name;
    }
    words.replace(at, 6, file);
  }
  std::string closings;
  for (FileRole role : {FileRole::kMemberFile, FileRole::kSettingsFile, FileRole::kReport,
                        FileRole::kExpiredNotice, FileRole::kWarningNotice}) {
    if ((step.closings & base::RoleBit(role)) == 0) continue;
    closings += closings.empty() ? "" : " or ";
    closings += run::RoleWords(role);
  }
  if (!closings.empty()) {
    words += "; also where a failure closing ";
    words += closings;
    words += " is reported";
  }
  std::string row = "| ";
  row += Location(step.where);
  row += " | ";
  row += words;
  row += " |";
  return row;
}

TEST(StepsTest, EveryLocationHasOneStepAndEveryStepIsFound) {
  std::set<uint32_t> seen;
  for (const base::Step& step : run::Steps()) {
    EXPECT_TRUE(seen.insert(static_cast<uint32_t>(step.where)).second) << Location(step.where);
    EXPECT_EQ(run::StepAt(step.where), &step) << Location(step.where);
    EXPECT_FALSE(step.words.empty()) << Location(step.where);
  }
  EXPECT_EQ(run::StepAt(base::Where::kNone), nullptr);
  EXPECT_EQ(run::StepAt(static_cast<base::Where>(0x0005'0002)), nullptr)
      << "the report's header has no write of its own";
}

TEST(StepsTest, TheReadmeListsTheLocationsOfTheTable) {
  std::ifstream readme(std::string(LAPSEKEEPER_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "README.md";
  std::string line;
  while (std::getline(readme, line) && line != "| Location | Step |") {
  }
  ASSERT_TRUE(std::getline(readme, line)) << "the README has no table of locations";
  std::string listed;
  while (std::getline(readme, line) && line.rfind("| ", 0) == 0) listed += line + "\n";
  std::string expected;
  for (const base::Step& step : run::Steps()) expected += ReadmeRow(step) + "\n";
  EXPECT_EQ(listed, expected) << "the README's table of locations should read:\n" << expected;
}

}  // namespace
