// SPDX-License-Identifier: MIT
#include "platform/dos_name.h"

namespace platform {
namespace {

// Strips padding in one pass: the name is cut at each separator, AppendPart trims each part onto
// the output, and the separator follows as spelled.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void DropTrailingBlanks(std::string& text, size_t from) {
  while (text.size() > from && text.back() == ' ') text.pop_back();
}

// Appends the part `part` to `out`, its base and its extension each without trailing blanks.
void AppendPart(std::string_view part, std::string& out) {
  if (part == "." || part == "..") {
    out += part;
    return;
  }
  const size_t start = out.size();
  // The first dot ends the base, so "A .B .C" gives "A.B .C": the blank before the second dot is
  // inside the extension.
  const size_t dot = part.find('.');
  out += part.substr(0, dot);
  DropTrailingBlanks(out, start);
  if (dot == std::string_view::npos) return;
  out += '.';
  const size_t extension = out.size();
  out += part.substr(dot + 1);
  DropTrailingBlanks(out, extension);
}

}  // namespace

std::string WithoutPadding(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  size_t start = 0;
  // Runs one step past the end so that the last part, which no separator closes, is appended too.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    AppendPart(name.substr(start, i - start), out);
    if (i < name.size()) out += name[i];
    start = i + 1;
  }
  return out;
}

}  // namespace platform
