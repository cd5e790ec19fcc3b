// SPDX-License-Identifier: MIT
// A step a run can fail at, as a room's table of steps gives it: the location, what the step does
// in words and the file it works on. Each room lists the steps it makes beside them; the run
// gathers the tables into the one the closing log line, lapsekeeper(1)'s list of locations and the
// fault tests are made from, so a location is listed only where a step can fail.
#pragma once

#include <cstdint>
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
  // How lapsekeeper(1) names the file, where the role alone does not tell which it is.
  std::string_view page_name = "";
};

}  // namespace base
