// SPDX-License-Identifier: MIT
#include "bulletins/ansi.h"

namespace bulletins {
namespace {

// Builds the coloured text of the bulletins as plain strings and leaves the file to WriteLine
// alone. Each box row opens with its own colour sequence, and the edges and filler rows are width
// + 1 blocks wide.
constexpr char kLowerHalf = '\xDC';
constexpr char kFull = '\xDB';
constexpr char kUpperHalf = '\xDF';

std::string Spaces(size_t count) { return std::string(count, ' '); }

}  // namespace

std::string Sgr(std::string_view params) {
  std::string sequence = "\x1b[";
  sequence += params;
  sequence += 'm';
  return sequence;
}

std::string SgrColour(int attribute, int16_t colour) {
  // Short enough to stay inside the string itself: no allocation for a sequence.
  std::string sequence = "\x1b[";
  sequence += Decimal(attribute);
  sequence += ';';
  sequence += Decimal(colour);
  sequence += 'm';
  return sequence;
}

std::string Decimal(int32_t value, size_t min_width) {
  std::string digits = std::to_string(value);
  // The sign counts towards the width: at width 2, 5 gets a space and -5 none. The test also keeps
  // the unsigned subtraction from wrapping.
  if (digits.size() < min_width) digits.insert(0, min_width - digits.size(), ' ');
  return digits;
}

std::string BlockTopEdge(size_t indent, size_t width) {
  return Sgr("1;37") + Spaces(indent) + std::string(width, kLowerHalf) + Sgr("0;37") + kLowerHalf;
}

// `width` must be at least 1, or width - 1 wraps. A width of 50 gives 1 + 49 + 1 = 51 blocks.
std::string BlockFillerRow(size_t indent, size_t width) {
  return Sgr("1;37") + Spaces(indent) + kFull + Sgr("0;37") + std::string(width - 1, kFull) +
         Sgr("1;30") + kFull;
}

// The caller's spaces must make up the box width: 27 fixed columns, 23 of them the title, plus 11
// and 13 give 51.
std::string BlockTitleRow(size_t indent, size_t spaces_before, size_t spaces_after) {
  return Sgr("1;37") + Spaces(indent) + kFull + Sgr("0;30;47") + "." + Spaces(spaces_before) +
         std::string(kTitle) + Spaces(spaces_after) + "." + Sgr("1;30") + kFull + Sgr("0");
}

std::string BlockBottomEdge(size_t indent, size_t width) {
  return Sgr("0;37") + Spaces(indent) + kUpperHalf + Sgr("1;30") + std::string(width, kUpperHalf);
}

base::Status WriteLine(platform::File& file, std::string_view line, base::Where where) {
  return base::ErrorTest(platform::Append(file, {line, kLineEnd}), where, file);
}

}  // namespace bulletins
