// SPDX-License-Identifier: MIT
#include "run/outcome_log.h"

#include <cstdio>

#include "input/member_file.h"
#include "platform/dos_error.h"
#include "platform/process.h"
#include "rules/calendar.h"
#include "run/steps.h"

namespace run {
namespace {

constexpr char kPrefix[] = "lapsekeeper: ";

std::string Count(int value, const char* noun) {
  return std::to_string(value) + " " + noun + (value == 1 ? "" : "s");
}

// The file a status names, as "the run report NEWS\SUBSLOG.CLR"; the role alone when the
// status has no name, as after a console write that concerned that file.
std::string FileWords(platform::FileRole role, const std::string& name) {
  std::string words(RoleWords(role));
  if (!name.empty()) {
    words += ' ';
    words += PrintableName(name);
  }
  return words;
}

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
  const platform::FileRole role = s.role == platform::FileRole::kNone ? step->role : s.role;
  std::string words(step->words);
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

std::string Cause(const base::Status& s) {
  return s.cause.empty() ? "" : ": " + PrintableName(s.cause);
}

std::string Completed(const RunOutcome& o) {
  char when[64];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{o.today.year},
                unsigned{o.today.month}, unsigned{o.today.day}, unsigned{o.start.hours},
                unsigned{o.start.minutes}, unsigned{o.start.seconds});
  const RunState& s = o.state;
  return std::string(when) + " completed: " + Count(s.record_count, "record") + ", " +
         std::to_string(s.free_given) + " granted, " + std::to_string(s.expired_count) +
         " lapsed, " + std::to_string(s.warned_count) + " warned, " + std::to_string(o.seconds) +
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
      return o.refusal;
    case base::Ending::kInterrupted: {
      const std::string by = s.error == 0
                                 ? std::string("interrupted by Ctrl-Break, ")
                                 : std::string("ended by ") + platform::SignalName(s.error) + ", ";
      return by + Count(o.state.record_index, "record") + " written back";
    }
    case base::Ending::kWrongClock:
      return WrongClockWords(o.today);
    case base::Ending::kOutputFailed:
      break;
    case base::Ending::kRuntimeError:
      return ErrorText("runtime error", s.error) + " " +
             (s.closing ? "closing " + FileWords(s.role, s.file) : StepWords(o)) + Cause(s);
  }
  return "ended";
}

}  // namespace

std::string PrintableName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte <= 0x9F)) c = '?';
  }
  return shown;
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
  if (!quiet || !outcome.status.ok()) log = kPrefix + (lead + Ending(outcome)) + "\n";
  for (const RunOutcome::Spellings& spellings : outcome.spellings) {
    log += kPrefix + SpellingsWords(spellings) + "\n";
  }
  if (outcome.counted && outcome.state.part_record_bytes != 0) {
    log += std::string(kPrefix) + input::kMemberFileName + " ends with a part-record of " +
           Count(outcome.state.part_record_bytes, "byte") + ", left as it is\n";
  }
  return log;
}

}  // namespace

std::string OutcomeLog(const RunOutcome& outcome, bool quiet) { return Log(outcome, quiet, ""); }

std::string PreviewLog(const RunOutcome& outcome) {
  return Log(outcome, true, "a run would end so: ");
}

}  // namespace run
