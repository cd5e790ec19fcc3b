// SPDX-License-Identifier: MIT
// The arguments of lkusers, read into what it is asked to do. Options may come in any order and
// take their values as the next word or after "="; "--" ends the options. Values are kept as
// given: whether one is acceptable is the task's to say.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkusers {

enum class Task { kList, kImport, kSet, kRenew, kAdd, kRename, kHistory, kHelp, kVersion };

struct Request {
  Task task = Task::kList;
  std::string file;  // the member file; LKUSERS.DAT unless given
  // Listing.
  bool csv = false;
  std::optional<std::string> expiring;
  std::optional<std::string> name_part;
  // Listing (a filter), and --set, --renew and --add (the new level).
  std::optional<std::string> level;
  // --import.
  std::string csv_file;
  std::string new_file;
  // --set, --renew, --rename and --history.
  std::string member;
  std::optional<std::string> end;  // --set and --add
  bool clear_block = false;
  std::string days;
  bool dry_run = false;
  // --add and --rename: the new name; with --import too, names code page 437 cannot hold written
  // as their nearest spelling in it.
  std::string name;
  bool transliterate = false;
};

// Fills `*request` from `args` (the words after the program's name); returns "" or what is
// wrong with them.
std::string ParseCommandLine(const std::vector<std::string_view>& args, Request* request);

}  // namespace lkusers
