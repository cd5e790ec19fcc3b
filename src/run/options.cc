// SPDX-License-Identifier: MIT
#include "run/options.h"

#include <string_view>

#include "input/digits.h"
#include "rules/civil_date.h"

namespace run {
namespace {

// Turns the command line into an Options value, or into an error text for the first thing that
// does not fit. ParseOptions walks the words, finds each option in one table by its long or short
// name and passes it with its value to Take, which checks and stores it. Flags that can be judged
// only once the whole line is known gather in Given. After the last word CheckTogether rules on
// the combinations and the action is chosen. The caller's Options is written only on success.
enum class Word {
  kDryRun,
  kHelp,
  kVersion,
  kQuiet,
  kPaths,
  kCsv,
  kDirectory,
  kDate,
  kForecast,
  kMaxLapses,
  kEvents
};

// One row of the table. The long name includes its dashes, as it is compared with the word as
// typed, up to any "=". takes_value tells the parser whether to look for a value or to refuse one.
struct OptionName {
  std::string_view long_name;
  char short_name;  // 0 for none
  Word word;
  bool takes_value;
};

// Names match whole, so "--dry" is unknown. A new row needs a case in Take as well, since Take's
// final return gives false without setting an error text.
constexpr OptionName kOptionNames[] = {
    {"--dry-run", 'n', Word::kDryRun, false},  {"--help", 'h', Word::kHelp, false},
    {"--version", 'V', Word::kVersion, false}, {"--quiet", 'q', Word::kQuiet, false},
    {"--paths", 0, Word::kPaths, false},       {"--directory", 'C', Word::kDirectory, true},
    {"--date", 0, Word::kDate, true},          {"--max-lapses", 0, Word::kMaxLapses, true},
    {"--forecast", 0, Word::kForecast, true},  {"--csv", 0, Word::kCsv, false},
    {"--events", 0, Word::kEvents, false},
};

// Which of the options without a value of their own the command line gave.
struct Given {
  bool dry_run = false;
  bool help = false;
  bool version = false;
  bool paths = false;
  bool csv = false;
};

std::string Quoted(std::string_view word) {
  std::string quoted = "'";
  quoted += word;
  quoted += '\'';
  return quoted;
}

// A short option's letter as its own word: "-n".
std::string ShortWord(char letter) {
  std::string word = "-";
  word += letter;
  return word;
}

}  // namespace

bool ReadDate(std::string_view text, platform::DateReading* date) {
  // The fixed length and hyphens keep the substr calls below within the text: "2024-1-5" has 8
  // characters and stops here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  uint64_t year = 0, month = 0, day = 0;
  if (!input::ReadDigits(text.substr(0, 4), 10, 9999, &year) ||
      !input::ReadDigits(text.substr(5, 2), 10, 99, &month) ||
      !input::ReadDigits(text.substr(8, 2), 10, 99, &day)) {
    return false;
  }
  const rules::CivilDate read{static_cast<int32_t>(year), static_cast<int32_t>(month),
                              static_cast<int32_t>(day)};
  // ReadDigits lets through any two digits, so this is where 2023-02-30 or a month 13 is refused.
  // The bounds on the year also keep the casts below from losing anything.
  if (year < 1980 || year > 2107 || !rules::IsRealDate(read)) return false;
  *date = {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day)};
  return true;
}

namespace {

bool ReadNights(std::string_view text, int16_t* nights) {
  uint64_t n = 0;
  // Zero is refused because forecast_nights at 0 means elsewhere that no forecast was asked for;
  // "--forecast 0" would otherwise count as no option at all.
  if (text.size() > 3 || !input::ReadDigits(text, 10, 366, &n) || n < 1) return false;
  *nights = static_cast<int16_t>(n);
  return true;
}

// Takes one option with its value (when it has one) into `options`.
bool Take(const OptionName& option, std::string_view shown, std::string_view value,
          Options* options, Given* given, std::string* error) {
  // A repeated option overwrites the earlier one, so "--forecast 7 --forecast 14" leaves 14; each
  // value must still be valid by itself.
  switch (option.word) {
    case Word::kDryRun:
      given->dry_run = true;
      return true;
    case Word::kHelp:
      given->help = true;
      return true;
    case Word::kVersion:
      given->version = true;
      return true;
    case Word::kQuiet:
      options->quiet = true;
      return true;
    case Word::kEvents:
      options->events = true;
      return true;
    case Word::kPaths:
      given->paths = true;
      return true;
    case Word::kCsv:
      given->csv = true;
      return true;
    case Word::kDirectory:
      // Reached by "--directory=" and by an empty word after -C, as the parser passes an empty
      // value on.
      if (value.empty()) {
        *error = std::string(shown) + " takes a directory, not an empty word";
        return false;
      }
      options->board_dir = std::string(value);
      return true;
    case Word::kDate:
      if (!ReadDate(value, &options->date)) {
        *error = "--date takes a date as YYYY-MM-DD, from 1980-01-01 to 2107-12-31, not " +
                 Quoted(value);
        return false;
      }
      options->date_given = true;
      return true;
    case Word::kForecast:
      if (!ReadNights(value, &options->forecast_nights)) {
        *error = "--forecast takes a number of nights from 1 to 366, not " + Quoted(value);
        return false;
      }
      return true;
    case Word::kMaxLapses:
      if (!ParseLapseLimit(value, &options->max_lapses)) {
        *error =
            "--max-lapses takes a count of records (such as 50, at most 32767), a share of "
            "them (such as 10%), or a share and a count (such as 10%,10: within either), not " +
            Quoted(value);
        return false;
      }
      return true;
  }
  return false;
}

const OptionName* FindLong(std::string_view name) {
  for (const OptionName& option : kOptionNames) {
    if (option.long_name == name) return &option;
  }
  return nullptr;
}

const OptionName* FindShort(char name) {
  for (const OptionName& option : kOptionNames) {
    // Options without a letter hold 0 and are passed over; they can be given by their long name
    // only.
    if (option.short_name != 0 && option.short_name == name) return &option;
  }
  return nullptr;
}

// The options that make sense only together, or not at all together.
bool CheckTogether(const Options& options, const Given& given, std::string* error) {
  // ReadNights never stores 0, so a value other than 0 means that --forecast was given.
  const bool forecast = options.forecast_nights != 0;
  // Only the first broken rule is reported: "--paths --csv" gets the message about --paths, and
  // --csv is not mentioned.
  if (given.paths && !given.dry_run) {
    *error = "--paths goes with --dry-run: lapsekeeper --dry-run --paths";
  } else if (given.paths && forecast) {
    *error = "--paths and --forecast do not go together";
  } else if (given.csv && !forecast) {
    *error = "--csv goes with --forecast";
  } else if (options.date_given && !given.dry_run && !forecast) {
    *error = "--date goes with --dry-run or --forecast: a run always takes the date from the clock";
  } else if (options.events && (given.dry_run || forecast)) {
    *error = "--events goes with a run: a preview (--dry-run) shows its events already";
  } else if (options.max_lapses.set && forecast) {
    *error = "--max-lapses and --forecast do not go together";
  } else {
    return true;
  }
  return false;
}

}  // namespace

const char kUsageHint[] = "(lapsekeeper --help shows the usage)";

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  // Both are filled here and judged at the end, so the order of the options does not matter to the
  // rules on combining them.
  Options read;
  Given given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A bare "--" is too short for this branch and ends below as an unknown option; a lone "-" is
    // an unexpected argument.
    if (arg.size() > 2 && arg.substr(0, 2) == "--") {
      const size_t equals = arg.find('=');
      // Without an equals sign `equals` is npos, and substr then takes the whole word.
      const std::string_view name = arg.substr(0, equals);
      const OptionName* option = FindLong(name);
      if (option == nullptr) {
        *error = "unknown option " + Quoted(arg);
        return false;
      }
      std::string_view value;
      // The sign itself is tested, not an empty value: "--paths=" is refused for having a value,
      // and "--date=" goes to Take with an empty one instead of using the next word.
      if (equals != std::string_view::npos) {
        if (!option->takes_value) {
          *error = std::string(name) + " takes no value, as in " + Quoted(arg);
          return false;
        }
        value = arg.substr(equals + 1);
      } else if (option->takes_value) {
        if (i + 1 == argc) {
          *error = std::string(name) + " needs a value after it";
          return false;
        }
        // The next word is the value whatever it looks like, so "--date --csv" tries "--csv" as a
        // date and fails. The increment keeps the loop from reading it again as an option.
        value = argv[++i];
      }
      if (!Take(*option, name, value, &read, &given, error)) return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // Short options, several to a word (-nq); -C takes the rest of its word or the next one.
      for (size_t at = 1; at < arg.size(); ++at) {
        const OptionName* option = FindShort(arg[at]);
        if (option == nullptr) {
          *error = arg.size() == 2
                       ? "unknown option " + Quoted(arg)
                       : "unknown option " + Quoted(ShortWord(arg[at])) + " in " + Quoted(arg);
          return false;
        }
        const std::string shown = ShortWord(arg[at]);
        if (!option->takes_value) {
          if (!Take(*option, shown, {}, &read, &given, error)) return false;
          continue;
        }
        // In "-nC/board" the n is taken first and "/board" is the value of C. An equals sign has
        // no meaning here: "-C=x" names the directory "=x".
        std::string_view value = arg.substr(at + 1);
        if (value.empty()) {
          if (i + 1 == argc) {
            *error = shown + " needs a value after it";
            return false;
          }
          value = argv[++i];
        }
        if (!Take(*option, shown, value, &read, &given, error)) return false;
        // The rest of the word was the value, or was empty; going on would read a directory's
        // letters as options.
        break;
      }
    } else {
      *error = "unexpected argument " + Quoted(arg) + ": lapsekeeper takes options only";
      return false;
    }
  }

  // Help wins over version, and both skip CheckTogether, so "--help --csv" still shows the help.
  // An unknown option or a bad value has already failed above.
  if (given.help) {
    read.action = Action::kHelp;
  } else if (given.version) {
    read.action = Action::kVersion;
  } else {
    if (!CheckTogether(read, given, error)) return false;
    read.csv = given.csv;
    // --forecast with --dry-run passes the check and is a forecast. --paths is tested before
    // --dry-run because it is allowed only beside it and would otherwise end as a preview. With
    // none of them the action keeps its default.
    if (read.forecast_nights != 0) {
      read.action = Action::kForecast;
    } else if (given.paths) {
      read.action = Action::kPaths;
    } else if (given.dry_run) {
      read.action = Action::kPreview;
    }
  }
  *options = read;
  return true;
}

}  // namespace run
