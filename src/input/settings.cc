// SPDX-License-Identifier: MIT
#include "input/settings.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "input/digits.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"

namespace input {
namespace {

using base::Status;

constexpr int kEndOfData = -1;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr size_t kTokenLimit = 32;

// Reads the configuration file through a small buffer, with a position that only moves forward.
// The data ends at the end of the file or at the first byte 26.
struct Reader {
  platform::File& file;
  uint8_t buffer[128] = {};
  uint32_t size = 0;
  uint32_t next = 0;
  bool at_eof = false;
  uint16_t error = 0;         // a failed read of the file; the data then ends there
  bool filled = false;        // the buffer has been filled once
  bool starts_bom = false;    // the file starts with a UTF-8 byte-order mark, as some editors save
  std::string token = {};     // the last number read, as it stood (its first 32 bytes)
  bool crossed_line = false;  // the last number read passed over a line end to reach its token
};

constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

int Peek(Reader& r) {
  if (r.next == r.size && !r.at_eof && r.error == 0) {
    r.next = 0;
    r.size = 0;
    r.error = platform::ReadSome(r.file, r.buffer, sizeof r.buffer, &r.size);
    if (r.size == 0) r.at_eof = true;
    if (!r.filled) {
      r.filled = true;
      r.starts_bom = r.size >= sizeof kByteOrderMark &&
                     std::equal(std::begin(kByteOrderMark), std::end(kByteOrderMark), r.buffer);
    }
  }
  if (r.next == r.size) return kEndOfData;
  uint8_t byte = r.buffer[r.next];
  return byte == kCtrlZ ? kEndOfData : byte;
}

void Advance(Reader& r) { ++r.next; }

bool IsLineEnd(int byte) { return byte == kCr || byte == kLf; }

// Converts a whole token: an optional sign, then decimal digits or "$" and hexadecimal digits.
// A decimal magnitude must stay below 2^31 and a hexadecimal value within 32 bits.
bool ConvertNumber(std::string_view token, uint32_t* value) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  const bool hexadecimal = !token.empty() && token[0] == '$';
  if (hexadecimal) token.remove_prefix(1);
  if (!ReadDigits(token, hexadecimal ? 16 : 10, hexadecimal ? 0xFFFFFFFFu : 0x7FFFFFFFu,
                  &magnitude)) {
    return false;
  }
  auto bits = static_cast<uint32_t>(magnitude);
  // The sign negates the 32-bit value; unsigned arithmetic wraps as the 32-bit machine would.
  *value = negative ? 0u - bits : bits;
  return true;
}

// A read that `required` must take a byte: a file that ends before it is refused, since the
// zeros and empty texts it would give lower levels and move the output to the root directory.
uint16_t EndOfData(const Reader& r, bool required) {
  if (r.error != 0) return r.error;
  return required ? platform::kDiskReadError : 0;
}

uint16_t ReadNumber(Reader& r, bool required, int16_t* value) {
  int byte = Peek(r);
  r.crossed_line = false;
  while (byte != kEndOfData && byte <= ' ') {
    r.crossed_line = r.crossed_line || IsLineEnd(byte);
    Advance(r);
    byte = Peek(r);
  }
  if (byte == kEndOfData) {
    *value = 0;
    return EndOfData(r, required);
  }
  std::string& token = r.token;
  token.clear();
  while (byte != kEndOfData && byte > ' ') {
    if (token.size() < kTokenLimit) token += static_cast<char>(byte);
    Advance(r);
    byte = Peek(r);
  }
  if (r.error != 0) return r.error;
  uint32_t converted = 0;
  if (!ConvertNumber(token, &converted)) return platform::kInvalidNumber;
  // The setting takes the low 16 bits, read as a signed number: 65535 gives -1, 65536 gives 0.
  *value = static_cast<int16_t>(converted);
  return 0;
}

uint16_t ReadText(Reader& r, bool required, size_t capacity, std::string* text) {
  text->clear();
  int byte = Peek(r);
  // An empty line is a value (an empty OutputDir means the root); only the end of data is not.
  if (byte == kEndOfData) return EndOfData(r, required);
  while (byte != kEndOfData && !IsLineEnd(byte) && text->size() < capacity) {
    *text += static_cast<char>(byte);
    Advance(r);
    byte = Peek(r);
  }
  return r.error;
}

// A line ends at CR LF, a lone CR or a lone LF: the line ends of DOS, old Macs and POSIX editors.
uint16_t FinishLine(Reader& r) {
  int byte = Peek(r);
  while (byte != kEndOfData && !IsLineEnd(byte)) {
    Advance(r);
    byte = Peek(r);
  }
  if (byte != kEndOfData) {
    Advance(r);
    if (byte == kCr && Peek(r) == kLf) Advance(r);
  }
  return r.error;
}

// Lines 1 to 7 must be there; the closing lines may be missing.
constexpr int kLastRequiredLine = 7;

// A number setting and the name the manual gives it.
struct NumberSetting {
  int16_t* value;
  const char* name;
};

// What the operator reads of a number that is none: the line, the text found and what was
// expected. A line with too few numbers has the rest looked for on the lines after it, so the
// text may stand on one of those.
std::string MalformedNumberWords(int line, const std::string& token, const char* setting,
                                 bool from_a_later_line) {
  const std::string number = std::to_string(line);
  const std::string expected = "a whole number, such as 7, -3 or $1F";
  if (from_a_later_line) {
    return "line " + number + " has too few numbers: " + setting +
           " was looked for on the next line and found \"" + token + "\", not " + expected;
  }
  return "line " + number + " holds \"" + token + "\" where " + setting + " should be: " + expected;
}

// What the operator should know of the value `setting` of `line` that could not be read, `read`
// of its values read before it: the file ends early, it was saved with a byte-order mark, or
// the number is malformed.
std::string CauseAt(const Reader& r, uint16_t error, int line, size_t read, const char* setting) {
  const std::string number = std::to_string(line);
  if (error == platform::kDiskReadError && r.error == 0) {
    if (read == 0) return "the settings end before line " + number;
    return "the settings end before line " + number + " has all its numbers";
  }
  if (error == platform::kInvalidNumber && line == 1 && read == 0 && r.starts_bom) {
    return std::string(kSettingsFileName) +
           " starts with a UTF-8 byte-order mark: save it without one";
  }
  if (error == platform::kInvalidNumber) {
    return MalformedNumberWords(line, r.token, setting, read > 0 && r.crossed_line);
  }
  return "";
}

Status Failed(const Reader& r, uint16_t error, int line, size_t read, const char* setting) {
  return base::FullErrorTest(error, SettingsLineWhere(line), r.file,
                             CauseAt(r, error, line, read, setting));
}

// The reads of one line: `numbers` number reads, or a text read of `capacity` into `text`, then
// the line finish.
Status ReadNumberLine(Reader& r, int line, std::initializer_list<NumberSetting> numbers) {
  size_t read = 0;
  for (const NumberSetting& number : numbers) {
    if (uint16_t err = ReadNumber(r, line <= kLastRequiredLine, number.value); err != 0) {
      return Failed(r, err, line, read, number.name);
    }
    ++read;
  }
  return base::ErrorTest(FinishLine(r), SettingsLineWhere(line), r.file);
}

Status ReadTextLine(Reader& r, int line, size_t capacity, std::string* text) {
  if (uint16_t err = ReadText(r, line <= kLastRequiredLine, capacity, text); err != 0) {
    return Failed(r, err, line, 0, "");
  }
  return base::ErrorTest(FinishLine(r), SettingsLineWhere(line), r.file);
}

// The lines of the file, in their order: each reads its values into the settings. A line's
// location follows from its place here (SettingsLineWhere), so a new line is added here alone.
using LineReader = Status (*)(Reader& r, int line, RunSettings& s);
constexpr LineReader kLines[] = {
    [](Reader& r, int line, RunSettings& s) {
      return ReadNumberLine(r, line, {{&s.expired_level, "ExpiredLevel"}});
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadNumberLine(r, line, {{&s.free_level, "FreeLevel"}, {&s.free_days, "FreeDays"}});
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadNumberLine(r, line, {{&s.warn_days, "WarnDays"}});
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadNumberLine(r, line,
                            {{&s.highlight_colour, "HighlightColour"},
                             {&s.message_colour, "MessageColour"},
                             {&s.text_colour, "TextColour"}});
    },
    [](Reader& r, int line, RunSettings& s) {
      auto& e = s.exempt_levels;
      return ReadNumberLine(r, line,
                            {{&e[0], "the first of the ExemptLevels"},
                             {&e[1], "the second of the ExemptLevels"},
                             {&e[2], "the third of the ExemptLevels"},
                             {&e[3], "the fourth of the ExemptLevels"},
                             {&e[4], "the fifth of the ExemptLevels"}});
    },
    // Line kOutputDirLine, which the closing line names when the directory is missing.
    [](Reader& r, int line, RunSettings& s) {
      return ReadTextLine(r, line, kOutputDirCapacity, &s.output_dir);
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadTextLine(r, line, kReportNameCapacity, &s.report_name);
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadTextLine(r, line, kLineCapacity, &s.clear_on_expiry);
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadTextLine(r, line, kLineCapacity, &s.warning_message);
    },
    [](Reader& r, int line, RunSettings& s) {
      return ReadTextLine(r, line, kLineCapacity, &s.expired_message);
    },
};
constexpr int kLineCount = static_cast<int>(std::size(kLines));
static_assert(kLineCount >= kLastRequiredLine);
// The lines' locations stay below the closing's.
static_assert(kLineCount < static_cast<int>(static_cast<uint32_t>(kSettingsClose) & 0xFFFF));

}  // namespace

std::span<const base::Step> SettingsSteps() {
  // One row for each line, then the closing; the lines' words are made once, from their numbers.
  static const std::array<std::string, kLineCount> line_words = [] {
    std::array<std::string, kLineCount> words;
    for (int line = 1; line <= kLineCount; ++line) {
      words[static_cast<size_t>(line - 1)] = "reading line " + std::to_string(line) + " of {file}";
    }
    return words;
  }();
  static const std::array<base::Step, kLineCount + 1> steps = [] {
    std::array<base::Step, kLineCount + 1> rows;
    for (int line = 1; line <= kLineCount; ++line) {
      rows[static_cast<size_t>(line - 1)] =
          base::Step{SettingsLineWhere(line), line_words[static_cast<size_t>(line - 1)],
                     platform::FileRole::kSettingsFile, "read"};
    }
    rows[kLineCount] =
        base::Step{kSettingsClose, "closing {file}", platform::FileRole::kSettingsFile, "close"};
    return rows;
  }();
  return steps;
}

int SettingsLineAt(base::Where where) {
  for (int line = 1; line <= kLineCount; ++line) {
    if (where == SettingsLineWhere(line)) return line;
  }
  return 0;
}

uint16_t OpenSettingsFile(platform::Disk& disk, platform::File* file) {
  file->role = platform::FileRole::kSettingsFile;
  return platform::OpenRegular(disk, kSettingsFileName, platform::Access::kRead, file);
}

Status LoadSettings(platform::File& file, RunSettings* settings) {
  Reader r{file};
  RunSettings& s = *settings;
  for (int line = 1; line <= kLineCount; ++line) {
    if (Status status = kLines[line - 1](r, line, s); !status.ok()) return status;
  }
  if (Status status = base::ErrorTest(platform::Close(file), kSettingsClose, file); !status.ok()) {
    return status;
  }
  // Blanks at the end of a name's parts are padding, as DOS stores names: "SUBSLOG " names
  // SUBSLOG.CLR.
  s.output_dir = platform::WithoutPadding(s.output_dir);
  s.report_name = platform::WithoutPadding(s.report_name);
  // Every output name is OutputDir followed by a file name, so it must end with a separator;
  // the appended one falls away when the value already fills its capacity.
  if (s.output_dir.empty() || s.output_dir.back() != '\\') s.output_dir += '\\';
  if (s.output_dir.size() > kOutputDirCapacity) s.output_dir.resize(kOutputDirCapacity);
  return base::Ok();
}

}  // namespace input
