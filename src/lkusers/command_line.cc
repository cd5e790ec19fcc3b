// SPDX-License-Identifier: MIT
#include "lkusers/command_line.h"

#include "input/member_file.h"
#include "lkusers/shown_text.h"

namespace lkusers {
namespace {

// The word list is held by reference, so it must outlive the reader. `at` is the index of the next
// unread word, shared by the parsing loop and TakeValue: a word taken as a value has been stepped
// past and is not looked at again as an option.
struct Reader {
  const std::vector<std::string_view>& args;
  size_t at = 0;
};

// The value of `option`: the text after its "=", or the next word.
bool TakeValue(Reader& reader, std::string_view option, std::string_view inline_value,
               bool has_inline, std::string* value, std::string* error) {
  // An inline value counts even when it is empty: "--name=" gives an empty value and leaves the
  // next word alone.
  if (has_inline) {
    *value = std::string(inline_value);
    return true;
  }
  // The next word is taken whatever it looks like, so "--end -30" gives the value "-30". Only
  // running out of words is an error here.
  if (reader.at >= reader.args.size()) {
    *error = std::string(option) + " needs a value";
    return false;
  }
  *value = std::string(reader.args[reader.at++]);
  return true;
}

}  // namespace

// Works in two passes: the loop gathers options, values and plain words, then the checks below
// pick the task and refuse combinations it does not take. The first problem found is returned, and
// `*request` may by then be partly filled.
std::string ParseCommandLine(const std::vector<std::string_view>& args, Request* request) {
  *request = Request{};
  Reader reader{args};
  std::vector<std::string> positional;
  bool set = false, renew = false, import = false, help = false, version = false;
  bool add = false, rename = false, history = false;
  bool options_ended = false;
  int options = 0;
  std::string error;
  while (reader.at < args.size()) {
    const std::string_view word = args[reader.at++];
    // A lone "-" and an empty word count as plain words. The test for empty must come before
    // word[0] is read.
    if (options_ended || word == "-" || word.empty() || word[0] != '-') {
      positional.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    std::string_view option = word;
    std::string_view inline_value;
    bool has_inline = false;
    // Only a word starting with "--" is split, and at its first "=", so "--name=a=b" gives the
    // value "a=b".
    if (size_t equals = word.find('=');
        equals != std::string_view::npos && word.rfind("--", 0) == 0) {
      option = word.substr(0, equals);
      inline_value = word.substr(equals + 1);
      has_inline = true;
    }
    const auto value = [&](std::string* into) {
      return TakeValue(reader, option, inline_value, has_inline, into, &error);
    };
    // The optional is set only once a value was read, so an option given with an empty value still
    // differs from one not given.
    const auto optional_value = [&](std::optional<std::string>* into) {
      std::string text;
      if (!value(&text)) return false;
      *into = text;
      return true;
    };
    // Counts each option word, repeats included, but not the values. The checks for --help,
    // --version, --import and --history rely on this to notice anything extra.
    ++options;
    bool flag = false;  // an option that takes no value
    bool ok = true;
    if (option == "--csv") {
      request->csv = true, flag = true;
    } else if (option == "--help") {
      help = true, flag = true;
    } else if (option == "--version") {
      version = true, flag = true;
    } else if (option == "--dry-run") {
      request->dry_run = true, flag = true;
    } else if (option == "--transliterate") {
      request->transliterate = true, flag = true;
    } else if (option == "--clear-block") {
      request->clear_block = true, flag = true;
    } else if (option == "--expiring") {
      ok = optional_value(&request->expiring);
    } else if (option == "--name") {
      ok = optional_value(&request->name_part);
    } else if (option == "--level") {
      ok = optional_value(&request->level);
    } else if (option == "--end") {
      ok = optional_value(&request->end);
    } else if (option == "--set") {
      set = true;
      ok = value(&request->member);
    } else if (option == "--renew") {
      renew = true;
      ok = value(&request->member);
      // With "--renew=12 30" the inline text is the member. Without this reset the second read
      // would take "12" again as the days and leave "30" as a plain word.
      has_inline = false;
      ok = ok && value(&request->days);
    } else if (option == "--history") {
      history = true;
      ok = value(&request->member);
    } else if (option == "--add") {
      add = true;
      ok = value(&request->name);
    } else if (option == "--rename") {
      rename = true;
      ok = value(&request->member);
      has_inline = false;
      ok = ok && value(&request->name);
    } else if (option == "--import") {
      import = true;
      ok = value(&request->csv_file);
      has_inline = false;
      ok = ok && value(&request->new_file);
    } else {
      return "unknown option " + Quoted(word);
    }
    if (!ok) return error;
    // Refuses "--csv=yes", whose text would otherwise be dropped without a word.
    if (flag && has_inline) return std::string(option) + " takes no value";
  }

  // Each flag adds 0 or 1, so a repeated --set counts once and its last value stands. A sum of 0
  // leads to the listing at the end.
  const int tasks = set + renew + add + rename + history + import + help + version;
  if (tasks > 1) {
    return "one of --set, --renew, --add, --rename, --history, --import, --help and --version at "
           "a time";
  }
  const bool listing_options = request->csv || request->expiring || request->name_part;
  const bool change_options = request->end || request->clear_block || request->dry_run;
  if (help || version) {
    if (options != 1 || !positional.empty()) {
      return std::string(help ? "--help" : "--version") + " stands alone";
    }
    request->task = help ? Task::kHelp : Task::kVersion;
    return "";
  }
  if (import) {
    // Its two values are the next two words, whatever they are.
    if (request->csv_file == "--transliterate" || request->new_file == "--transliterate") {
      return "--import takes the CSV file and the new member file next: --import CSV NEWFILE "
             "--transliterate";
    }
    // --import is one option and --transliterate, when given, a second. Any other option, or a
    // repeat, makes the count too high: "--import a b --csv" has 2 where 1 is allowed.
    if (options != 1 + request->transliterate || !positional.empty()) {
      return "--import takes a CSV file and a new member file, and --transliterate, and nothing "
             "else";
    }
    request->task = Task::kImport;
    return "";
  }
  if (positional.size() > 1) return "one member file at a time";
  // Reached only after --help, --version and --import have returned, so those tasks leave `file`
  // empty.
  request->file = positional.empty() ? input::kMemberFileName : positional[0];
  if (add || rename) {
    const char* task = add ? "--add" : "--rename";
    if (listing_options || request->clear_block || (rename && (request->level || request->end))) {
      return std::string(task) + " takes " +
             (add ? "--level, --end, --transliterate and --dry-run"
                  : "--transliterate and --dry-run") +
             ", and a member file";
    }
    request->task = add ? Task::kAdd : Task::kRename;
    return "";
  }
  // --import, --add and --rename have returned by now, so the option has no use in the tasks that
  // remain.
  if (request->transliterate) return "--transliterate is for --import, --add or --rename";
  if (history) {
    if (options != 1) return "--history takes a member and a member file, and nothing else";
    request->task = Task::kHistory;
    return "";
  }
  if (set || renew) {
    if (listing_options) return "--csv, --expiring and --name are for a listing, not a change";
    // --level is let through with --renew, which can set a new level along with the new end date.
    if (renew && (request->end || request->clear_block)) {
      return "--renew takes no --end or --clear-block; use --set";
    }
    if (set && !request->level && !request->end && !request->clear_block) {
      return "--set needs a change: --level, --end or --clear-block";
    }
    request->task = set ? Task::kSet : Task::kRenew;
    return "";
  }
  // --level is missing from these options because in a listing it is a filter, not a change.
  if (change_options) {
    return "--end, --clear-block and --dry-run are for a change: --set, --renew, --add or --rename";
  }
  request->task = Task::kList;
  return "";
}

}  // namespace lkusers
