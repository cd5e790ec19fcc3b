// SPDX-License-Identifier: MIT
#include "run/outcome_log.h"

#include <cstdio>
#include <optional>

#include "base/grouped_decimal.h"
#include "input/cp437.h"
#include "input/member_file.h"
#include "input/settings.h"
#include "platform/access_refusal.h"
#include "platform/board_dir.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "rules/calendar.h"
#include "run/steps.h"

namespace run {
namespace {

// Turns the finished RunOutcome into the text a run or preview leaves behind; it returns strings
// and leaves the writing to its callers. Log builds the standard error lines: the ending first,
// worded by Ending from the status, then any double spellings, then a part-record. OutcomeLog and
// PreviewLog are both Log, differing in the quiet flag and the lead words. For a run-time error,
// Ending joins StepWords or the file being closed with RuntimeCause, which may look at the disk to
// find the missing directory.
constexpr char kPrefix[] = "lapsekeeper: ";

using base::Counted;
using base::GroupedDecimal;

// The file a status names, as "the run report NEWS\SUBSLOG.CLR"; the role alone when the
// status has no name, as after a console write that concerned that file.
std::string FileWords(platform::FileRole role, const std::string& name) {
  std::string words(RoleWords(role));
  if (!name.empty()) {
    words += ' ';
    words += PrintableDosText(name);
  }
  return words;
}

// Fills in the first occurrence only and leaves the text alone when there is none, so step words
// without a placeholder pass through unchanged.
void Replace(std::string& text, std::string_view placeholder, const std::string& by) {
  if (size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), by);
  }
}

// The failed step in words, with its file and the record in hand.
std::string StepWords(const RunOutcome& o) {
  const base::Status& s = o.status;
  const base::Step* step = StepAt(s.where);
  if (step == nullptr) return "ending the run";
  // The status knows best which file failed; the step's own role serves only when the status
  // carries kNone.
  const platform::FileRole role = s.role == platform::FileRole::kNone ? step->role : s.role;
  std::string words(step->words);
  // This must come before the {file} replacement, because its words bring in a {file} of their
  // own. The index counts from 0, so record_index 4 reads "record 5 of" the file.
  Replace(words, "{record}", "record " + std::to_string(o.state.record_index + 1) + " of {file}");
  Replace(words, "{file}", FileWords(role, s.file));
  return words;
}

std::string ErrorText(const char* kind, uint16_t error) {
  return std::string(kind) + " " + std::to_string(error) + " (" + platform::DosErrorMeaning(error) +
         ")";
}

std::string WrongClockWords(const platform::DateReading& date) {
  return "refused: the system clock shows " + rules::DateText(date) +
         ", outside 1980-01-01 to 2107-12-31, the dates a member file holds; set the clock and "
         "run again (nothing was written)";
}

// Brings its own ": " or is empty, so callers can append it without asking whether there is a
// cause.
std::string Cause(const base::Status& s) {
  return s.cause.empty() ? "" : ": " + PrintableDosText(s.cause);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// For an output file `name` whose directory is missing: the first directory on its way that is
// not there, and what to do. "" when every one of them is there (one is a file, or came back).
std::string MissingDirectoryWords(const std::string& name) {
  // Tests each leading part that ends at a separator, shortest first: for NEWS\OUT\A.CLR that is
  // NEWS, then NEWS\OUT, and never the file itself. Starting at 1 keeps a leading separator from
  // yielding an empty directory name, and a doubled separator is tested once.
  for (size_t at = 1; at < name.size(); ++at) {
    if (!IsSeparator(name[at]) || IsSeparator(name[at - 1])) continue;
    const std::string directory = name.substr(0, at);
    std::string host_path;
    if (platform::HostPath(directory, false, &host_path) == 0) continue;
    std::string words = "there is no directory " + PrintableDosText(directory);
    if (!IsSeparator(name[0])) words += " in " + PrintableName(platform::WorkingDirectory());
    return words + "; make it, or mend line " + std::to_string(input::kOutputDirLine) + " of " +
           input::kSettingsFileName + ", which names it";
  }
  return "";
}

// The cause of a run-time error: what the status knows, or for an output file whose directory
// is missing, which one and what to do. A refusal mended in the settings is told the line.
std::string RuntimeCause(const base::Status& s) {
  const bool output = s.role == platform::FileRole::kReport ||
                      s.role == platform::FileRole::kExpiredNotice ||
                      s.role == platform::FileRole::kWarningNotice;
  // The disk is searched only when the status has no cause of its own and the path was not found
  // before closing; if the search finds nothing missing, the ordinary cause below is used.
  if (s.cause.empty() && output && !s.closing && s.error == platform::kPathNotFound) {
    const std::string words = MissingDirectoryWords(s.file);
    if (!words.empty()) return ": " + words;
  }
  std::string cause = Cause(s);
  const std::string_view mend = platform::kMendInTheSettings;
  if (const size_t at = cause.find(mend); output && at != std::string::npos) {
    cause.insert(at + mend.size(), " (line " + std::to_string(input::kOutputDirLine) + " of " +
                                       input::kSettingsFileName + ")");
  }
  return cause;
}

// The member file's name no longer leads to the file the run wrote, or that could not be told.
std::string ReplacedWords(const base::Status& s) {
  const std::string file = FileWords(s.role, s.file);
  // An error here means the question itself failed, so the words stay doubtful; zero means the
  // file is known to be replaced.
  if (s.error != 0) {
    return "failed: " + ErrorText("error", s.error) + " asking whether " + file +
           " is still the file this run wrote: its changes may not be in it; look before running "
           "again";
  }
  return "failed: " + file +
         " was replaced during the run (another file renamed over it, or it was moved or "
         "removed), so this run's changes are not in it and the report and notices tell of "
         "changes it does not hold; run again to make them on the file there now";
}

std::string Completed(const RunOutcome& o) {
  char when[64];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{o.today.year},
                unsigned{o.today.month}, unsigned{o.today.day}, unsigned{o.start.hours},
                unsigned{o.start.minutes}, unsigned{o.start.seconds});
  const RunState& s = o.state;
  return std::string(when) + " completed: " + Counted(s.record_count, "record") + ", " +
         GroupedDecimal(s.free_given) + " granted, " + GroupedDecimal(s.expired_count) +
         " lapsed, " + GroupedDecimal(s.warned_count) + " warned, " + GroupedDecimal(o.seconds) +
         " s";
}

std::string Ending(const RunOutcome& o) {
  const base::Status& s = o.status;
  switch (s.ending) {
    case base::Ending::kNone:
      return Completed(o);
    case base::Ending::kInputMissing: {
      std::string line =
          "stopped: " + ErrorText("error", s.error) + " opening " + FileWords(s.role, s.file);
      if (!o.working_directory.empty()) line += " in " + PrintableName(o.working_directory);
      return line + Cause(s);
    }
    case base::Ending::kRefused:
      // The guard's refusal is the run's; a member file's is its own.
      return o.refusal.empty() ? PrintableDosText(s.cause) : o.refusal;
    case base::Ending::kInterrupted: {
      // For this ending the error field holds a signal number, with 0 standing for Ctrl-Break.
      const std::string by = s.error == 0
                                 ? std::string("interrupted by Ctrl-Break, ")
                                 : std::string("ended by ") + platform::SignalName(s.error) + ", ";
      // The zero-based index of the record in hand is also the number of records before it: at
      // index 12, twelve are written back.
      return by + Counted(o.state.record_index, "record") + " written back";
    }
    case base::Ending::kWrongClock:
      return WrongClockWords(o.today);
    // Leaves the switch for the bare "ended" below; Preview and WritePassOutput report a failed
    // standard output through PreviewOutputLog instead.
    case base::Ending::kOutputFailed:
      break;
    case base::Ending::kMemberFileReplaced:
      return ReplacedWords(s);
    case base::Ending::kJobFailed:
      return s.cause;
    case base::Ending::kRuntimeError:
      return ErrorText("runtime error", s.error) + " " +
             (s.closing ? "closing " + FileWords(s.role, s.file) : StepWords(o)) + RuntimeCause(s);
  }
  return "ended";
}

}  // namespace

std::string PrintableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  const bool utf8 = platform::TextShownAsUtf8();
  for (size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (utf8 && byte >= 0x80) {
      const size_t start = at;
      // A character kept whole; a C1 control or a byte that starts no character is "?".
      if (const std::optional<char32_t> c = input::NextUtf8(name, &at); c && *c > 0x9F) {
        // Relies on NextUtf8 having moved `at` past the character, so the whole sequence is
        // copied. The C1 control C2 85 is decoded too, but comes out as a single "?".
        shown.append(name.substr(start, at - start));
      } else {
        shown += '?';
        // Steps over just the one bad byte, wherever NextUtf8 left `at`, so the loop moves on and
        // a good character right after it is still read.
        if (!c) at = start + 1;
      }
      continue;
    }
    // In UTF-8 mode only bytes below 0x80 get here; otherwise bytes from 0xA0 up are kept as they
    // are.
    shown += byte < 0x20 || (byte >= 0x7F && byte <= 0x9F) ? '?' : static_cast<char>(byte);
    ++at;
  }
  return shown;
}

std::string PrintableDosText(std::string_view text) {
  if (!platform::TextShownAsUtf8()) return PrintableName(text);
  std::string shown;
  shown.reserve(text.size());
  // Code page 437 has one byte to a character, so each byte is converted alone: 0x8E becomes "Ä".
  // Control bytes are caught first because NameForTerminal would draw them as glyphs.
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '?';
    } else {
      shown += input::NameForTerminal(text.substr(at, 1));
    }
  }
  return shown;
}

std::string RuntimeErrorReport(const base::Status& status) {
  char text[64];
  // The high 16 bits are the segment and the low 16 the offset: error 3 at 0x12340056 gives
  // "Runtime error 003 at 1234:0056."
  const auto where = static_cast<uint32_t>(status.where);
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n",
                static_cast<unsigned>(status.error), static_cast<unsigned>(where >> 16),
                static_cast<unsigned>(where & 0xFFFF));
  return text;
}

std::string WrongClockLog(const platform::DateReading& date) {
  return kPrefix + WrongClockWords(date) + "\n";
}

std::string PreviewOutputLog(uint16_t error, std::string_view what) {
  return kPrefix + ErrorText("error", error) + " writing " + std::string(what) +
         " to standard output\n";
}

namespace {

// "LKUSERS.DAT and lkusers.dat are both in the board directory ...": which spelling was used.
std::string SpellingsWords(const RunOutcome::Spellings& spellings) {
  std::string names = PrintableName(spellings.used);
  for (size_t i = 0; i < spellings.others.size(); ++i) {
    // "and" goes before the last name only: one other gives "A and B are both", two give "A, B and
    // C are all".
    names += i + 1 == spellings.others.size() ? " and " : ", ";
    names += PrintableName(spellings.others[i]);
  }
  return names + (spellings.others.size() == 1 ? " are both" : " are all") +
         " in the board directory, one name to DOS; the run used " + PrintableName(spellings.used) +
         ": keep one of them";
}

}  // namespace

namespace {

std::string Log(const RunOutcome& outcome, bool quiet, const char* lead) {
  std::string log;
  // Quiet drops this line only for a run that went well; the lines below are written regardless.
  // The inner parentheses matter: kPrefix + lead would add two pointers and not compile.
  if (!quiet || !outcome.status.ok()) log = kPrefix + (lead + Ending(outcome)) + "\n";
  for (const RunOutcome::Spellings& spellings : outcome.spellings) {
    log += kPrefix + SpellingsWords(spellings) + "\n";
  }
  // The part-record size is used only once the outcome says the records were counted.
  if (outcome.counted && outcome.state.part_record_bytes != 0) {
    log += std::string(kPrefix) + input::kMemberFileName + " ends with a part-record of " +
           Counted(outcome.state.part_record_bytes, "byte") + ", left as it is\n";
  }
  return log;
}

}  // namespace

std::string OutcomeLog(const RunOutcome& outcome, bool quiet) { return Log(outcome, quiet, ""); }

std::string PreviewLog(const RunOutcome& outcome) {
  // Quiet is fixed to true, so a preview that went well gets no ending line; the lead follows the
  // prefix otherwise.
  return Log(outcome, true, "a run would end so: ");
}

}  // namespace run
