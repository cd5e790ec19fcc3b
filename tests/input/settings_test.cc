// SPDX-License-Identifier: MIT
// The configuration reader: number, text and line-finish reads over real files in a temporary
// board, the end of data, the OutputDir normalisation and the failures with their locations.
#include "input/settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file.h"
#include "support/board.h"
#include "support/faulty_syscalls.h"

namespace input {
namespace {

using testing_support::Bytes;
using testing_support::ConfigText;

// The standard configuration with an output directory that lacks its closing backslash, as most
// cases vary it.
std::vector<std::string> ExampleLines() {
  std::vector<std::string> lines = testing_support::StandardConfigLines();
  lines[5] = "C:\\BOARD\\NEWS";
  return lines;
}

// What loading ExampleLines() gives.
RunSettings ExampleSettings() {
  RunSettings settings = testing_support::StandardSettings();
  settings.output_dir = "C:\\BOARD\\NEWS\\";
  return settings;
}

// Lines joined with `end` after each, for files whose line ends are not CR LF.
Bytes Joined(const std::vector<std::string>& lines, const std::string& end) {
  Bytes text;
  for (const auto& line : lines) text += line + end;
  return text;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char byte : text) {
    auto c = static_cast<unsigned char>(byte);
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// All eleven settings on one line, so a mismatch shows every field at once.
std::string Describe(const RunSettings& s) {
  std::ostringstream out;
  out << s.expired_level << " | " << s.free_level << ' ' << s.free_days << " | " << s.warn_days
      << " | " << s.highlight_colour << ' ' << s.message_colour << ' ' << s.text_colour << " |";
  for (int16_t level : s.exempt_levels) out << ' ' << level;
  out << " | [" << Escaped(s.output_dir) << "] [" << Escaped(s.report_name) << "] ["
      << Escaped(s.clear_on_expiry) << "] [" << Escaped(s.warning_message) << "] ["
      << Escaped(s.expired_message) << "]";
  return out.str();
}

struct Loaded {
  base::Status status;
  RunSettings settings;
  bool closed = false;
};

// Writes `config` as LKEEP.CFG in the current board and loads it as the run does.
Loaded Load(const Bytes& config) {
  platform::RealDisk disk;
  testing_support::WriteFile(kSettingsFileName, config);
  platform::File file;
  Loaded loaded;
  EXPECT_EQ(platform::OpenExisting(disk, kSettingsFileName, platform::Access::kRead, &file), 0);
  loaded.status = LoadSettings(file, &loaded.settings);
  loaded.closed = file.fd < 0;
  return loaded;
}

base::Where Line(int line) {
  return static_cast<base::Where>(static_cast<uint32_t>(input::SettingsLineWhere(1)) +
                                  static_cast<uint32_t>(line - 1));
}

class SettingsTest : public ::testing::Test {
 protected:
  void TearDown() override { testing_support::DisarmFaults(); }

  testing_support::TempBoard board_;
};

TEST_F(SettingsTest, WorkedExampleLoadsAndClosesTheFile) {
  Loaded loaded = Load(ConfigText(ExampleLines()));
  ASSERT_TRUE(loaded.status.ok()) << loaded.status.error;
  EXPECT_EQ(Describe(loaded.settings), Describe(ExampleSettings()));
  EXPECT_TRUE(loaded.closed);
}

struct TokenCase {
  std::string token;
  int16_t value;  // when it converts
  uint16_t error;
};

// Each token stands alone on line 1; the rest of the file is the example, which must still be
// read as usual after a token that converts.
std::vector<TokenCase> TokenCases() {
  return {
      {"+5", 5, 0},
      {"-3", -3, 0},
      {"007", 7, 0},
      {"+007", 7, 0},
      {"$1F", 31, 0},
      {"$ff", 255, 0},
      {"-$10", -16, 0},
      {"32767", 32767, 0},
      {"32768", -32768, 0},
      {"-32768", -32768, 0},
      {"65535", -1, 0},
      {"$FFFF", -1, 0},
      {"-1", -1, 0},
      {"65536", 0, 0},
      {"-65536", 0, 0},
      {"65546", 10, 0},
      {"2147483647", -1, 0},
      {"$FFFFFFFF", -1, 0},
      {"$0000000000012345", 0x2345, 0},  // leading zeros do not count against the eight digits
      // Only the first 32 bytes of a token are converted; the rest of it is passed over.
      {std::string(30, '0') + "12345", 12, 0},
      {std::string(31, '0') + "7abc$", 7, 0},
      {std::string(31, '0') + "x", 0, 106},
      {"12abc", 0, 106},
      {"-", 0, 106},
      {"+", 0, 106},
      {"$", 0, 106},
      {"-$", 0, 106},
      {"$G", 0, 106},
      {"--5", 0, 106},
      {"1$F", 0, 106},
      {"10,20", 0, 106},
      {"2147483648", 0, 106},
      {"-2147483648", 0, 106},
      {"99999999999", 0, 106},
      {"$100000000", 0, 106},
      // Bytes 128 to 255 belong to a token: they are not separators.
      {"5\xFF"
       "3",
       0, 106},
      {"\x80", 0, 106},
      {"10\xB0", 0, 106},
  };
}

TEST_F(SettingsTest, NumberTokensConvertOrFailWith106OnTheirLine) {
  for (const TokenCase& c : TokenCases()) {
    SCOPED_TRACE(Escaped(c.token));
    std::vector<std::string> lines = ExampleLines();
    lines[0] = c.token;
    Loaded loaded = Load(ConfigText(lines));
    if (c.error == 0) {
      ASSERT_TRUE(loaded.status.ok()) << loaded.status.error;
      RunSettings expected = ExampleSettings();
      expected.expired_level = c.value;
      EXPECT_EQ(Describe(loaded.settings), Describe(expected));
    } else {
      EXPECT_EQ(loaded.status.ending, base::Ending::kRuntimeError);
      EXPECT_EQ(loaded.status.error, c.error);
      EXPECT_EQ(loaded.status.where, Line(1));
    }
  }
}

std::vector<std::string> WithLine(int line, const std::string& content) {
  std::vector<std::string> lines = ExampleLines();
  lines[static_cast<size_t>(line - 1)] = content;
  return lines;
}

struct FileCase {
  const char* name;
  Bytes config;
  RunSettings expected;
};

std::vector<FileCase> FileCases() {
  const RunSettings example = ExampleSettings();
  std::vector<FileCase> cases;
  cases.push_back({"CR-only line ends", Joined(ExampleLines(), "\r"), example});
  cases.push_back({"LF-only line ends", Joined(ExampleLines(), "\n"), example});
  {
    // Each kind of line end in turn, with a lone CR and a lone LF next to a CR LF.
    const std::vector<std::string> lines = ExampleLines();
    const char* ends[] = {"\r\n", "\n", "\r", "\r\n", "\r", "\n", "\n", "\r\n", "\r", "\n"};
    Bytes config;
    for (size_t i = 0; i < lines.size(); ++i) config += lines[i] + ends[i];
    cases.push_back({"mixed line ends", config, example});
  }
  {
    // Seven lines: the closing lines may be missing.
    std::vector<std::string> lines = ExampleLines();
    lines.resize(7);
    RunSettings s = example;
    s.clear_on_expiry = "";
    s.warning_message = "";
    s.expired_message = "";
    cases.push_back({"seven lines", ConfigText(lines), s});
    Bytes unended = ConfigText(lines);
    unended.resize(unended.size() - 2);
    cases.push_back({"seven lines, the last without its line end", unended, s});
  }
  {
    Bytes config = ConfigText(ExampleLines());
    config.insert(config.find("access."), "\x1A");
    RunSettings s = example;
    s.warning_message = "Renew now to keep your ";
    s.expired_message = "";
    cases.push_back({"byte 26 inside line 9", config, s});
  }
  {
    // Number reads pass over empty lines; a text read does not.
    std::vector<std::string> lines = ExampleLines();
    lines.insert(lines.begin() + 4, "");
    lines.insert(lines.begin() + 1, "");
    lines.insert(lines.begin(), "");
    cases.push_back({"empty lines among the numbers", ConfigText(lines), example});
  }
  {
    std::vector<std::string> lines = ExampleLines();
    lines.insert(lines.begin() + 5, "");
    RunSettings s = example;
    s.output_dir = "\\";
    s.report_name = "C:\\BOARD\\NEW";
    s.clear_on_expiry = "SUBSLOG";
    s.warning_message = "TRUE";
    s.expired_message = "Renew now to keep your access.";
    cases.push_back({"an extra empty line before line 6", ConfigText(lines), s});
  }
  {
    std::vector<std::string> lines = ExampleLines();
    lines[0] = "  10 ; the lapsed level";
    lines[1] = "\t20\t30 days";
    lines[3] = "33 36 37 40 41";
    lines.push_back("$$$ lines after the tenth are never read");
    cases.push_back({"blanks, remarks and extra numbers", ConfigText(lines), example});
  }
  {
    // A line short of numbers takes the rest from the next lines.
    std::vector<std::string> lines = ExampleLines();
    lines[4] = "100 200 255";
    lines.insert(lines.begin() + 5, "99 90");
    RunSettings s = example;
    s.exempt_levels = {100, 200, 255, 99, 90};
    cases.push_back({"line 5 continued on the next line", ConfigText(lines), s});
  }
  {
    RunSettings s = example;
    const std::string line = "C:\\BOARD\\" + std::string(36, 'N');
    s.output_dir = line.substr(0, 40);
    cases.push_back({"line 6 of 45 characters", ConfigText(WithLine(6, line)), s});
  }
  {
    const std::string line = "C:\\BOARD\\" + std::string(30, 'N');
    RunSettings s = example;
    s.output_dir = line + "\\";
    cases.push_back(
        {"line 6 of 39 characters gains its backslash", ConfigText(WithLine(6, line)), s});
  }
  {
    RunSettings s = example;
    s.output_dir = "C:\\BOARD\\";
    cases.push_back({"line 6 ending with a backslash", ConfigText(WithLine(6, "C:\\BOARD\\")), s});
  }
  {
    RunSettings s = example;
    s.output_dir = "C:/BOARD/\\";
    cases.push_back({"line 6 ending with a slash", ConfigText(WithLine(6, "C:/BOARD/")), s});
  }
  {
    RunSettings s = example;
    s.output_dir = "\\";
    cases.push_back({"line 6 empty", ConfigText(WithLine(6, "")), s});
  }
  {
    RunSettings s = example;
    s.report_name = "SUBSCRIPTION";
    cases.push_back(
        {"line 7 of 20 characters", ConfigText(WithLine(7, "SUBSCRIPTIONLOG12345")), s});
  }
  {
    // Blanks at the end of a name's parts are padding; blanks inside stay, and so do the other
    // texts' blanks.
    RunSettings s = example;
    s.output_dir = "C:\\MY BOARD\\NEWS\\";
    s.report_name = "SUBS LOG";
    std::vector<std::string> lines = WithLine(6, "C:\\MY BOARD \\NEWS  ");
    lines[6] = "SUBS LOG  ";
    cases.push_back({"blanks at the end of the names' parts", ConfigText(lines), s});
  }
  {
    std::string long_line(85, 'm');
    RunSettings s = example;
    s.expired_message = std::string(79, 'm');
    cases.push_back({"line 10 of 85 characters", ConfigText(WithLine(10, long_line)), s});
  }
  {
    RunSettings s = example;
    s.clear_on_expiry = "TRUE ";
    cases.push_back({"a blank after TRUE", ConfigText(WithLine(8, "TRUE ")), s});
  }
  {
    RunSettings s = example;
    s.clear_on_expiry = "\tTRUE";
    cases.push_back({"a tab before TRUE", ConfigText(WithLine(8, "\tTRUE")), s});
  }
  {
    const std::string text = "\xB0\xB1\xB2 Renew \x81\xFF";
    RunSettings s = example;
    s.warning_message = text;
    cases.push_back({"bytes above 127 in a text", ConfigText(WithLine(9, text)), s});
  }
  {
    // A lone LF inside a text ends its line: the rest is the next line's value.
    RunSettings s = example;
    s.warning_message =
        "Renew \x81"
        "ber";
    s.expired_message = "all \xFF";
    cases.push_back({"a lone LF in a text",
                     ConfigText(WithLine(9,
                                         "Renew \x81"
                                         "ber\nall \xFF")),
                     s});
  }
  return cases;
}

TEST_F(SettingsTest, FileLayouts) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    Loaded loaded = Load(c.config);
    ASSERT_TRUE(loaded.status.ok()) << loaded.status.error;
    EXPECT_EQ(Describe(loaded.settings), Describe(c.expected));
    EXPECT_TRUE(loaded.closed);
  }
}

struct MalformedCase {
  const char* name;
  Bytes config;
  int line;
  const char* cause;  // the text found and what was expected
};

TEST_F(SettingsTest, MalformedNumbersFailWith106AtTheirLine) {
  std::vector<std::string> short_line_5 = WithLine(5, "100 200 255");
  const MalformedCase cases[] = {
      // The fourth and fifth exempt levels are looked for on line 6, which holds a directory.
      {"line 5 of three numbers, then a directory", ConfigText(short_line_5), 5,
       "line 5 has too few numbers: the fourth of the ExemptLevels was looked for on the next "
       "line and found \"C:\\BOARD\\NEWS\", not a whole number, such as 7, -3 or $1F"},
      {"a word between the numbers of line 2", ConfigText(WithLine(2, "10 days 20")), 2,
       "line 2 holds \"days\" where FreeDays should be: a whole number, such as 7, -3 or $1F"},
      {"numbers glued with a comma on line 4", ConfigText(WithLine(4, "33,36 37")), 4,
       "line 4 holds \"33,36\" where HighlightColour should be: a whole number, such as 7, -3 "
       "or $1F"},
      {"letters after the digits of line 3", ConfigText(WithLine(3, "ten")), 3,
       "line 3 holds \"ten\" where WarnDays should be: a whole number, such as 7, -3 or $1F"},
      {"a bad exempt level", ConfigText(WithLine(5, "255 250 100 99 $9G")), 5,
       "line 5 holds \"$9G\" where the fifth of the ExemptLevels should be: a whole number, "
       "such as 7, -3 or $1F"},
      {"a token cut at its first 32 bytes", ConfigText(WithLine(1, std::string(40, 'x'))), 1,
       "line 1 holds \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" where ExpiredLevel should be: a whole "
       "number, such as 7, -3 or $1F"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = Load(c.config);
    EXPECT_EQ(loaded.status.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(loaded.status.error, platform::kInvalidNumber);
    EXPECT_EQ(loaded.status.where, Line(c.line));
    EXPECT_EQ(loaded.status.cause, c.cause);
  }
  // A word after the listed numbers is a remark, not a number.
  EXPECT_TRUE(Load(ConfigText(WithLine(2, "10 20 days"))).status.ok());
}

struct EarlyEndCase {
  const char* name;
  Bytes config;
  int line;  // the line whose read meets the end of data
};

// Cut `whole` just before the first byte of line `line`.
Bytes CutBeforeLine(const Bytes& whole, int line) {
  size_t at = 0;
  for (int i = 1; i < line; ++i) at = whole.find('\n', at) + 1;
  return whole.substr(0, at);
}

TEST_F(SettingsTest, DataEndingBeforeAValueOfLines1To7FailsWith100AtThatLine) {
  const Bytes example = ConfigText(ExampleLines());
  std::vector<EarlyEndCase> cases = {
      {"empty file", "", 1},
      {"only empty lines", "\r\n\n\r", 1},
      {"byte 26 first", "\x1A" + example, 1},
      // The first number of line 2 is read; the second meets the end of data.
      {"line 2 cut after its first number", CutBeforeLine(example, 2) + "20 ", 2},
      // Line 3's value is taken; only line 4 finds the end.
      {"byte 26 right after the digits of line 3",
       CutBeforeLine(example, 3) + "7\x1A" + example.substr(CutBeforeLine(example, 4).size()), 4},
      {"byte 26 at the start of line 3", CutBeforeLine(example, 3) + "\x1A\r\n", 3},
      {"line 5 without its line end",
       CutBeforeLine(example, 6).substr(0, CutBeforeLine(example, 6).size() - 2), 6},
      {"line 6 empty, then the end", CutBeforeLine(example, 6) + "\r\n", 7},
  };
  for (int line = 1; line <= 7; ++line) {
    cases.push_back({"cut before a line", CutBeforeLine(example, line), line});
  }
  for (const EarlyEndCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.line));
    Loaded loaded = Load(c.config);
    EXPECT_EQ(loaded.status.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(loaded.status.error, platform::kDiskReadError);
    EXPECT_EQ(loaded.status.where, Line(c.line));
  }
}

// The first byte of each read of lines 1 to 7 in `whole`, the text of `lines` each ended with CR
// LF, with its line: a number read begins at its token, a text read at its line.
std::vector<std::pair<size_t, int>> ReadStarts(const std::vector<std::string>& lines) {
  const int numbers[] = {1, 2, 1, 3, 5};
  std::vector<std::pair<size_t, int>> starts;
  size_t line_start = 0;
  for (int line = 1; line <= 7; ++line) {
    const std::string& text = lines[static_cast<size_t>(line - 1)];
    if (line <= 5) {
      size_t at = 0;
      for (int n = 0; n < numbers[line - 1]; ++n) {
        at = text.find_first_not_of(" \t", at);
        starts.emplace_back(line_start + at, line);
        at = text.find_first_of(" \t", at);
      }
    } else {
      starts.emplace_back(line_start, line);
    }
    line_start += text.size() + 2;
  }
  return starts;
}

bool IsPrefix(const std::string& part, const std::string& whole) {
  return whole.compare(0, part.size(), part) == 0;
}

// Every prefix of a configuration fails with 100 at the first line whose read it does not
// reach, or, when `may_fail`, with 106 on one of the number lines, or loads; what loads is a
// cut-down form of the whole.
void LoadEveryPrefix(const std::vector<std::string>& lines, const RunSettings& full,
                     bool may_fail) {
  const Bytes whole = ConfigText(lines);
  const std::vector<std::pair<size_t, int>> starts = ReadStarts(lines);
  for (size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    Loaded loaded = Load(whole.substr(0, length));
    int unread_line = 0;
    for (const auto& [start, line] : starts) {
      if (start >= length) {
        unread_line = line;
        break;
      }
    }
    if (!loaded.status.ok() && loaded.status.error == platform::kInvalidNumber) {
      EXPECT_TRUE(may_fail);
      uint32_t where = static_cast<uint32_t>(loaded.status.where);
      EXPECT_GE(where, static_cast<uint32_t>(Line(1)));
      EXPECT_LE(where, static_cast<uint32_t>(Line(5)));
      continue;
    }
    if (unread_line != 0) {
      EXPECT_EQ(loaded.status.error, platform::kDiskReadError);
      EXPECT_EQ(loaded.status.where, Line(unread_line));
      continue;
    }
    ASSERT_TRUE(loaded.status.ok()) << loaded.status.error;
    const RunSettings& s = loaded.settings;
    ASSERT_FALSE(s.output_dir.empty());
    EXPECT_EQ(s.output_dir.back(), '\\');
    EXPECT_TRUE(IsPrefix(s.output_dir.substr(0, s.output_dir.size() - 1), full.output_dir));
    EXPECT_TRUE(IsPrefix(s.report_name, full.report_name));
    EXPECT_TRUE(IsPrefix(s.clear_on_expiry, full.clear_on_expiry));
    EXPECT_TRUE(IsPrefix(s.warning_message, full.warning_message));
    EXPECT_TRUE(IsPrefix(s.expired_message, full.expired_message));
    EXPECT_TRUE(loaded.closed);
  }
}

TEST_F(SettingsTest, EveryCutOfTheWorkedExampleLoadsOrEndsTooSoon) {
  // No number of the example can be cut into a malformed one.
  LoadEveryPrefix(ExampleLines(), ExampleSettings(), false);
}

TEST_F(SettingsTest, EveryCutOfSignedAndHexNumbersLoadsOrFailsCleanly) {
  std::vector<std::string> lines = ExampleLines();
  lines[0] = "-10";
  lines[1] = "$14 +30";
  lines[4] = "$FF -250 +100 $63 $5a";
  const Bytes whole = ConfigText(lines);
  LoadEveryPrefix(lines, ExampleSettings(), true);
  // A cut right after the "$" of line 2 leaves a token without digits.
  Loaded loaded = Load(whole.substr(0, whole.find('$') + 1));
  EXPECT_EQ(loaded.status.error, platform::kInvalidNumber);
  EXPECT_EQ(loaded.status.where, Line(2));
}

struct SystemFaultCase {
  const char* name;
  testing_support::Fault fault;
  uint16_t error;
  base::Where where;
};

TEST_F(SettingsTest, FileSystemFailuresCarryTheSystemError) {
  using testing_support::Call;
  // The example is 136 bytes, read 128 at a time: the second read is made inside line 10.
  const SystemFaultCase cases[] = {
      {"first read", {.call = Call::kRead, .nth = 1, .error = EIO}, platform::kReadFault, Line(1)},
      {"second read",
       {.call = Call::kRead, .nth = 2, .error = EIO},
       platform::kReadFault,
       Line(10)},
      {"close",
       {.call = Call::kClose, .nth = 1, .error = EIO},
       platform::kWriteFault,
       input::kSettingsClose},
  };
  for (const SystemFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ArmFault(c.fault);
    Loaded loaded = Load(ConfigText(ExampleLines()));
    testing_support::DisarmFaults();
    EXPECT_EQ(loaded.status.ending, base::Ending::kRuntimeError);
    EXPECT_EQ(loaded.status.error, c.error);
    EXPECT_EQ(loaded.status.where, c.where);
  }
}

TEST_F(SettingsTest, ShortReadsAreReadOn) {
  testing_support::ArmFault({.call = testing_support::Call::kRead, .nth = 1, .short_by = 100});
  Loaded loaded = Load(ConfigText(ExampleLines()));
  ASSERT_TRUE(loaded.status.ok()) << loaded.status.error;
  EXPECT_EQ(Describe(loaded.settings), Describe(ExampleSettings()));
}

}  // namespace
}  // namespace input
