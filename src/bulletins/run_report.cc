// SPDX-License-Identifier: MIT
#include "bulletins/run_report.h"

#include <algorithm>

#include "bulletins/ansi.h"

namespace bulletins {
namespace {

// The report's box: 4 spaces in, 72 blocks wide.
constexpr size_t kBoxIndent = 4;
// One less than the blocks in a row, as the box functions take it. The title row's spaces depend
// on it: 27 fixed columns + 23 + 22 = 72.
constexpr size_t kBoxWidth = 71;

constexpr char kRule = '\xC4';

using platform::FileRole;

// The header has no row of its own, since its lines are guarded at kReportCreate as well.
constexpr base::Step kSteps[] = {
    {kReportCreate, "creating {file}", FileRole::kReport, "create"},
    {kReportFreeGrant, "writing a free grant line of {file}", FileRole::kReport, "write"},
    {kReportLapse, "writing a lapse line of {file}", FileRole::kReport, "write"},
    {kReportFooter, "writing the totals of {file}", FileRole::kReport, "write"},
};

}  // namespace

std::span<const base::Step> RunReportSteps() { return kSteps; }

// Pads with dots, then cuts at kMost: a name of 4 characters asks for 19, its own 4 and 15 dots. A
// longer name loses dots first, and its own end only once it exceeds kMost.
DisplayNameText MakeDisplayName(std::string_view name) {
  constexpr size_t kDots = 15;
  DisplayNameText text;
  // An empty name stays at the 15 dots.
  text.size = std::min(name.size() + kDots, DisplayNameText::kMost);
  // Never more than text.size, so the fill below starts inside the text; when the name takes up
  // all of it, the fill has nothing to do.
  const size_t kept = std::min(name.size(), text.size);
  std::copy_n(name.begin(), kept, text.chars.begin());
  std::fill(text.chars.begin() + kept, text.chars.begin() + text.size, '.');
  return text;
}

// The string copies the characters while the temporary that holds them is still alive.
std::string DisplayName(std::string_view name) { return std::string(MakeDisplayName(name).view()); }

// No separator is put in between, so `output_dir` has to bring its own: "NEWS\" and "SUBSLOG" give
// "NEWS\SUBSLOG.CLR".
std::string RunReportName(std::string_view output_dir, std::string_view report_name) {
  std::string name(output_dir);
  name += report_name;
  name += ".CLR";
  return name;
}

base::Status BeginRunReport(platform::Disk& disk, std::string_view output_dir,
                            std::string_view report_name, platform::File* report) {
  // Set before the creation, so that the file already carries its role when the error test below
  // is handed it.
  report->role = platform::FileRole::kReport;
  base::Status s =
      base::ErrorTest(platform::CreateText(disk, RunReportName(output_dir, report_name), report),
                      kReportCreate, *report);
  if (!s.ok()) return s;
  const std::string header[] = {
      "\x03\x10\x0C",
      "",
      BlockTopEdge(kBoxIndent, kBoxWidth),
      BlockFillerRow(kBoxIndent, kBoxWidth),
      BlockTitleRow(kBoxIndent, 23, 22),
      BlockFillerRow(kBoxIndent, kBoxWidth),
      BlockBottomEdge(kBoxIndent, kBoxWidth),
      "",
  };
  // Far smaller than the buffer, the header goes to the disk with the lines after it.
  for (const std::string& line : header) {
    s = base::ErrorTest(platform::Append(*report, {line, kLineEnd}), kReportCreate, *report);
    if (!s.ok()) return s;
  }
  return base::Ok();
}

// The name is written as it comes, so any dots must already be in it. With 30 days the line reads
// "was given a 30 day free subscription."
base::Status ReportFreeGrant(platform::File& report, std::string_view display_name,
                             int16_t free_days) {
  // What surrounds the name and the number is the same on every line: made once, and the line
  // goes to the report in pieces rather than joined first.
  static const std::string lead =
      Sgr("0;37") + std::string(4, kRule) + Sgr("1;37") + std::string(5, kRule) + Sgr("1;36") + " ";
  static const std::string middle = Sgr("0;37") + " was given a " + Sgr("1;36");
  static const std::string tail = Sgr("0;37") + " day free" + " subscription.";
  const std::string days = Decimal(free_days);
  return base::ErrorTest(
      platform::Append(report, {lead, display_name, middle, days, tail, kLineEnd}),
      kReportFreeGrant, report);
}

// The line ends right after the level with no reset, so its colour stays in force until the next
// line opens with a sequence of its own.
base::Status ReportLapse(platform::File& report, std::string_view display_name,
                         int16_t expired_level) {
  static const std::string lead = Sgr("0;31") + std::string(4, kRule) + Sgr("1;31") +
                                  std::string(5, kRule) + " Subscription Expired!" + Sgr("0;36") +
                                  ": ";
  static const std::string middle = Sgr("0;37") + " security was changed to" + Sgr("1;36") + " ";
  const std::string level = Decimal(expired_level);
  return base::ErrorTest(platform::Append(report, {lead, display_name, middle, level, kLineEnd}),
                         kReportLapse, report);
}

// Writes the totals but does not close the report, which stays open for the caller.
base::Status FinishRunReport(platform::File& report, int16_t free_given, int16_t expired_count,
                             int16_t record_count) {
  // The numbers have no minimum width, so the second total moves right as the first gains digits.
  // The two empty strings become bare CR LF lines.
  const std::string footer[] = {
      "",
      "",
      Sgr("1;33") + std::string(5, ' ') + "Total Free Subscriptions given: " + Decimal(free_given) +
          std::string(7, ' ') + "Total Expired Subscriptions: " + Decimal(expired_count),
      Sgr("1;36") + std::string(30, ' ') + "Users Processed: " + Decimal(record_count),
  };
  for (const std::string& line : footer) {
    base::Status s = WriteLine(report, line, kReportFooter);
    // The first failure ends the footer, and the lines after it are not tried.
    if (!s.ok()) return s;
  }
  return base::Ok();
}

}  // namespace bulletins
