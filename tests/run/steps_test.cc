// SPDX-License-Identifier: MIT
// The table of the steps a run can fail at: every location once, and the manual page's list of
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

// A step as the manual page lists it: its file by role, its record as N.
std::string PageEntry(const base::Step& step) {
  std::string words(step.words);
  if (size_t at = words.find("{record}"); at != std::string::npos) {
    words.replace(at, 8, "record N of {file}");
  }
  if (size_t at = words.find("{file}"); at != std::string::npos) {
    std::string file(run::RoleWords(step.role));
    if (!step.page_name.empty()) {
      file += ' ';
      file += step.page_name;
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
  return Location(step.where) + " " + words;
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

// The page lists each location as a line "*SSSS:OOOO*" and its words indented below it, wrapped
// over as many lines as they need.
TEST(StepsTest, TheManualPageListsTheLocationsOfTheTable) {
  const std::string path = std::string(LAPSEKEEPER_SOURCE_DIR) + "/doc/lapsekeeper.1.scd";
  std::ifstream page(path);
  ASSERT_TRUE(page) << path;
  std::string line;
  while (std::getline(page, line) && line != "# RUN-TIME ERRORS") {
  }
  ASSERT_TRUE(page) << path << " has no RUN-TIME ERRORS section";
  std::string listed;
  bool in_entry = false;
  while (std::getline(page, line) && line.rfind("# ", 0) != 0) {
    if (line.size() == 11 && line.front() == '*' && line.back() == '*' && line[5] == ':') {
      if (in_entry) listed += "\n";
      listed += line.substr(1, 9);
      in_entry = true;
    } else if (in_entry && !line.empty() && line.front() == '\t') {
      listed += ' ';
      listed.append(line, 1);
    } else if (in_entry) {
      listed += "\n";
      in_entry = false;
    }
  }
  if (in_entry) listed += "\n";
  std::string expected;
  for (const base::Step& step : run::Steps()) expected += PageEntry(step) + "\n";
  EXPECT_EQ(listed, expected) << path << ": the list of locations should read:\n" << expected;
}

}  // namespace
