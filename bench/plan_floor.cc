// SPDX-License-Identifier: MIT
// Reads what a run of the program wrote on a board and sets down, for the floor, the file work
// it did: the bytes of the report's header and footer, and for each record the bytes its events
// added to the report and the sizes of its two notices. Run in the board directory after the
// program; writes the plan to standard output.
// Usage: plan_floor RECORDS > PLAN
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plan.h"

namespace {

uint32_t SizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<uint32_t>(info.st_size) : 0;
}

// The record number of an event line: the "M" and five digits that start every member's name.
int RecordOf(const std::string& line) {
  for (size_t at = line.find('M'); at != std::string::npos; at = line.find('M', at + 1)) {
    if (at + 6 > line.size()) break;
    bool digits = true;
    for (size_t k = at + 1; k < at + 6; ++k) digits = digits && line[k] >= '0' && line[k] <= '9';
    if (digits) return std::atoi(line.substr(at + 1, 5).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int records = std::atoi(argv[1]);
  bench::Plan plan;
  plan.records.resize(static_cast<size_t>(records));
  std::ifstream in("NEWS/SUBSLOG.CLR", std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool events_begun = false;
  uint32_t after_events = 0;
  for (size_t start = 0; start < report.size();) {
    size_t end = report.find("\r\n", start);
    end = end == std::string::npos ? report.size() : end + 2;
    const std::string line = report.substr(start, end - start);
    const int record = RecordOf(line);
    if (record > 0 && record <= records) {
      events_begun = true;
      plan.footer_bytes += after_events;
      after_events = 0;
      plan.records[static_cast<size_t>(record - 1)].report_bytes +=
          static_cast<uint16_t>(line.size());
    } else if (events_begun) {
      after_events += static_cast<uint32_t>(line.size());
    } else {
      plan.header_bytes += static_cast<uint32_t>(line.size());
    }
    start = end;
  }
  plan.footer_bytes += after_events;
  if (!events_begun) {
    // No event: the header is the eight lines before the first empty footer line.
    plan.footer_bytes = 0;
    size_t cut = 0;
    for (int lines = 0; lines < 8 && cut < report.size(); ++lines)
      cut = report.find("\r\n", cut) + 2;
    plan.header_bytes = static_cast<uint32_t>(cut);
    plan.footer_bytes = static_cast<uint32_t>(report.size() - cut);
  }
  for (int i = 0; i < records; ++i) {
    const std::string base = "NEWS/" + std::to_string(i + 1);
    plan.records[static_cast<size_t>(i)].clr_bytes = static_cast<uint16_t>(SizeOf(base + ".CLR"));
    plan.records[static_cast<size_t>(i)].bbs_bytes = static_cast<uint16_t>(SizeOf(base + ".BBS"));
  }
  const std::string bytes = bench::Encode(plan);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return 0;
}
