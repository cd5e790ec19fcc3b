// The lkusers programs under test, and a run of the test variant on the day the lkusers
// end-to-end tests take as today.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace lkusers_e2e {

inline const std::string kTool = LKUSERS_PROGRAM;
inline const std::string kVariant = LKUSERS_VARIANT;

inline testing_support::ProcessResult RunToday(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--date=2026-12-22"};
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunProcess(kVariant, all);
}

}  // namespace lkusers_e2e
