#include "run/outcome_log.h"

#include <cstdio>

#include "input/member_file.h"
#include "input/settings.h"
#include "platform/dos_error.h"
#include "platform/process.h"

namespace run {
namespace {

using base::Where;

constexpr char kPrefix[] = "lapsekeeper: ";

std::string Count(int value, const char* noun) {
  return std::to_string(value) + " " + noun + (value == 1 ? "" : "s");
}

// The names as the run wrote them, made safe to print.
struct Names {
  std::string member_file;
  std::string settings_file;
  std::string report;
  std::string record;  // "record N of the member file LKUSERS.DAT", N the record in hand
  std::string notice;  // OutputDir + the record number, without its extension
};

Names NamesOf(const RunOutcome& o) {
  const int record_number = o.state.record_index + 1;
  Names n;
  n.member_file = std::string("the member file ") + input::kMemberFileName;
  n.settings_file = std::string("the settings file ") + input::kSettingsFileName;
  n.report = "the run report " + PrintableName(o.report_name);
  n.record = "record " + std::to_string(record_number) + " of " + n.member_file;
  n.notice = PrintableName(o.output_dir + std::to_string(record_number));
  return n;
}

// The step a location stands for, in words, with the file or directory it concerned.
std::string StepWords(Where where, const Names& n) {
  // The settings lines have a location each, 0002:0001 to 0002:000A.
  const uint32_t line =
      static_cast<uint32_t>(where) - static_cast<uint32_t>(Where::kSettingsLine1) + 1;
  if (line >= 1 && line <= 10) {
    return "reading line " + std::to_string(line) + " of " + n.settings_file;
  }
  switch (where) {
    case Where::kNone:
      return "ending the run";
    case Where::kClearScreen:
      return "clearing the console";
    case Where::kMemberFileStop:
      return "showing on the console that " + n.member_file + " cannot be opened";
    case Where::kSettingsFileStop:
      return "showing on the console that " + n.settings_file + " cannot be opened";
    case Where::kBanner:
      return "showing the banner on the console";
    case Where::kLabels:
      return "showing the counter labels on the console";
    case Where::kUsersToGo:
      return "showing the records to go on the console";
    case Where::kElapsed:
      return "showing the elapsed time on the console";
    case Where::kSettingsClose:
      return "closing " + n.settings_file;
    case Where::kMemberCount:
      return "taking the length of " + n.member_file;
    case Where::kMemberTooMany:
      return "counting the records of " + n.member_file;
    case Where::kMemberReadSeek:
      return "positioning at " + n.record;
    case Where::kMemberRead:
      return "reading " + n.record;
    case Where::kMemberWriteTell:
      return "finding the position of " + n.record;
    case Where::kMemberWriteSeek:
      return "positioning to write back " + n.record;
    case Where::kMemberWrite:
      return "writing back " + n.record;
    case Where::kFreeGiven:
      return "showing the free grants on the console";
    case Where::kExpiredCount:
      return "showing the lapses on the console";
    case Where::kReportCreate:
      return "creating " + n.report;
    case Where::kReportHeader:
      return "writing the header of " + n.report;
    case Where::kReportFreeGrant:
      return "writing a free grant line of " + n.report;
    case Where::kReportLapse:
      return "writing a lapse line of " + n.report;
    case Where::kReportFooter:
      return "writing the totals of " + n.report;
    case Where::kExpiredClrCreate:
      return "creating the expired notice " + n.notice + ".CLR";
    case Where::kExpiredClrWrite:
      return "writing the expired notice " + n.notice + ".CLR";
    case Where::kExpiredBbsCreate:
      return "creating the expired notice " + n.notice + ".BBS";
    case Where::kExpiredBbsWrite:
      return "writing the expired notice " + n.notice + ".BBS";
    case Where::kWarningClrCreate:
      return "creating the warning notice " + n.notice + ".CLR";
    case Where::kWarningClrWrite:
      return "writing the warning notice " + n.notice + ".CLR";
    case Where::kWarningBbsCreate:
      return "creating the warning notice " + n.notice + ".BBS";
    case Where::kWarningBbsWrite:
      return "writing the warning notice " + n.notice + ".BBS";
    case Where::kPreviewOutput:
      return "writing the preview to standard output";
    case Where::kSettingsLine1:
      break;
  }
  return "an unknown step";
}

// A closing failure is reported at the next error test; name the file whose closing it was.
std::string ClosingWords(const RunOutcome& o, const Names& n) {
  switch (o.status.where) {
    case Where::kElapsed:
      return "closing " + (o.member_file_close_failed ? n.member_file : n.report);
    case Where::kExpiredBbsCreate:
      return "closing the expired notice " + n.notice + ".CLR";
    case Where::kWarningBbsCreate:
      return "closing the warning notice " + n.notice + ".CLR";
    case Where::kMemberWriteTell:
      return "closing the notice " + n.notice + ".BBS";
    default:
      return "closing a file, found while " + StepWords(o.status.where, n);
  }
}

std::string ErrorText(const char* kind, uint16_t error) {
  return std::string(kind) + " " + std::to_string(error) + " (" + platform::DosErrorMeaning(error) +
         ")";
}

std::string DateWords(const platform::DateReading& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned{date.year}, unsigned{date.month},
                unsigned{date.day});
  return text;
}

std::string WrongClockWords(const platform::DateReading& date) {
  return "refused: the system clock shows " + DateWords(date) +
         ", outside 1980-01-01 to 2107-12-31, the dates a member file holds; set the clock and "
         "run again (nothing was written)";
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
  const Names n = NamesOf(o);
  const base::Status& status = o.status;
  switch (status.ending) {
    case base::Ending::kNone:
      return Completed(o);
    case base::Ending::kInputMissing: {
      const std::string& file =
          status.where == Where::kMemberFileStop ? n.member_file : n.settings_file;
      return "stopped: " + ErrorText("error", status.error) + " opening " + file;
    }
    case base::Ending::kInterrupted: {
      const std::string by = status.error == 0
                                 ? std::string("interrupted by Ctrl-Break, ")
                                 : std::string("ended by ") + platform::SignalName(status.error) + ", ";
      return by + Count(o.state.record_index, "record") + " written back";
    }
    case base::Ending::kWrongClock:
      return WrongClockWords(o.today);
    case base::Ending::kRuntimeError:
      return ErrorText("runtime error", status.error) + " " +
             (status.closing ? ClosingWords(o, n) : StepWords(status.where, n));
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

std::string PreviewOutputLog(uint16_t error) {
  return kPrefix + ErrorText("error", error) + " " + StepWords(Where::kPreviewOutput, Names{}) +
         "\n";
}

std::string OutcomeLog(const RunOutcome& outcome) {
  std::string log = kPrefix + Ending(outcome) + "\n";
  if (outcome.counted && outcome.state.part_record_bytes != 0) {
    log += std::string(kPrefix) + input::kMemberFileName + " ends with a part-record of " +
           Count(outcome.state.part_record_bytes, "byte") + ", left as it is\n";
  }
  return log;
}

}  // namespace run
