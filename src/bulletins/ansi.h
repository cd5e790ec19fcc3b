// SPDX-License-Identifier: MIT
// The pieces both bulletin files are built from: ANSI SGR sequences, decimal numbers, the shaded
// block-character box and the CR LF line writer. Text is CP437 and passes through untranslated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/file.h"

namespace bulletins {

// ESC "[" `params` "m": the select-graphic-rendition sequence.
std::string Sgr(std::string_view params);

// SGR `attribute`;`colour` with a colour taken from a setting, written as its number.
std::string SgrColour(int attribute, int16_t colour);

// `value` in decimal, no leading zeros, "-" in front when negative; spaces in front up to
// `min_width`.
std::string Decimal(int32_t value, size_t min_width = 0);

// The shaded box of the .CLR files: bright white top edge and left column, dark grey right
// column and bottom edge, light grey inside. `indent` spaces stand before each row; `width` is
// the count of blocks in a row less one (the top edge's bright run, the bottom edge's dark run).
std::string BlockTopEdge(size_t indent, size_t width);
std::string BlockFillerRow(size_t indent, size_t width);
// The title row: black on white between a dot at each end, ending with the only reset of a box.
std::string BlockTitleRow(size_t indent, size_t spaces_before, size_t spaces_after);
std::string BlockBottomEdge(size_t indent, size_t width);

// The title that the status screen shows in its banner and every bulletin in its box. It is
// output, not the program's version: boards show these bytes, so it stays as it is.
constexpr std::string_view kTitle = "Lapsekeeper Version 1.2";

// The end of every line of a bulletin file.
constexpr std::string_view kLineEnd = "\r\n";

// Writes `line` and CR LF to the text file in one write, guarded at `where`.
base::Status WriteLine(platform::File& file, std::string_view line, base::Where where);

}  // namespace bulletins
