// SPDX-License-Identifier: MIT
// The steps a run can fail at, one row each: the location, what the step does in words and the
// file it works on. The closing log line, the README's table of locations and the fault tests'
// expectations are all made from this one table, so a location is listed only where a step can
// fail.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/status.h"
#include "platform/file.h"

namespace base {

// A set of file roles, one bit each.
using Roles = uint8_t;
constexpr Roles RoleBit(platform::FileRole role) {
  return static_cast<Roles>(1u << static_cast<unsigned>(role));
}

struct Step {
  Where where;
  // What the step does: "{file}" stands for the file, as "the run report NEWS\SUBSLOG.CLR", and
  // "{record}" for the record in hand, as "record 12 of the member file LKUSERS.DAT".
  std::string_view words;
  platform::FileRole role;  // the file it works on; kNone for the console
  // The kind of call whose failure fails it: "create", "read", "write", "seek", "size", "close",
  // "console" (a console write), or "" when it asks nothing of the system.
  std::string_view call;
  // The files whose closing, not tested when it is made, this step is the next error test of.
  Roles closings = 0;
  // How the README names the file, where the role alone does not tell which it is.
  std::string_view readme_name = "";
};

// Every step, in the order of their locations.
std::span<const Step> Steps();

// The row of `where`, or nullptr for a location no step has.
const Step* StepAt(Where where);

// The file role in words: "the member file", "the run report", "the expired notice".
std::string_view RoleWords(platform::FileRole role);

}  // namespace base
