// SPDX-License-Identifier: MIT
// The run report: an ANSI/CP437 display file listing every free grant and lapse of the run and
// the run's totals, written to OutputDir + ReportName + ".CLR" and replaced on every run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/steps.h"
#include "platform/file.h"

namespace bulletins {

// Where the report's steps fail. Its header goes to the disk with its first lines, so it has no
// step of its own (0005:0002 is not used).
constexpr uint16_t kReportUnit = 0x0005;
constexpr base::Where kReportCreate = base::At(kReportUnit, 0x0001);
constexpr base::Where kReportFreeGrant = base::At(kReportUnit, 0x0003);
constexpr base::Where kReportLapse = base::At(kReportUnit, 0x0004);
constexpr base::Where kReportFooter = base::At(kReportUnit, 0x0005);

// What the steps above do, one row each.
std::span<const base::Step> RunReportSteps();

// The member's name followed by 15 dots, cut to 16 characters (an empty name gives 15 dots).
std::string DisplayName(std::string_view name);

// DisplayName held in place, for the run's one per record: longer than a string holds in itself,
// it would cost the quiet board's every record an allocation. make bench on the quiet board of
// 32,767 records: 1.25 of the floor, against 1.30 with a string per record (1.23 against 1.34
// over last night's notices).
struct DisplayNameText {
  static constexpr size_t kMost = 16;
  std::array<char, kMost> chars{};
  size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};
DisplayNameText MakeDisplayName(std::string_view name);

// The report's file name: `output_dir` + `report_name` + ".CLR", joined as they stand.
std::string RunReportName(std::string_view output_dir, std::string_view report_name);

// Creates the report, replacing any file of its name, and puts its header in its buffer.
base::Status BeginRunReport(platform::Disk& disk, std::string_view output_dir,
                            std::string_view report_name, platform::File* report);

base::Status ReportFreeGrant(platform::File& report, std::string_view display_name,
                             int16_t free_days);
base::Status ReportLapse(platform::File& report, std::string_view display_name,
                         int16_t expired_level);

// Writes the totals; the run sequence closes the report afterwards.
base::Status FinishRunReport(platform::File& report, int16_t free_given, int16_t expired_count,
                             int16_t record_count);

}  // namespace bulletins
