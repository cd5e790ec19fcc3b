// SPDX-License-Identifier: MIT
#include "nightly/shell_words.h"

#include <cstdio>

#include "platform/access_refusal.h"

namespace nightly {

std::string ShellQuoted(std::string_view word) { return platform::ShellWord(std::string(word)); }

std::string ShellLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += ShellQuoted(word);
  }
  return line;
}

std::string UnitInstance(std::string_view path) {
  // Without its leading and trailing slashes, and with runs of slashes as one.
  std::string parts;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/' && (parts.empty() || parts.back() == '/')) continue;
    parts += path[i];
  }
  while (!parts.empty() && parts.back() == '/') parts.pop_back();
  if (parts.empty()) return "-";
  std::string name;
  for (size_t i = 0; i < parts.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(parts[i]);
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == ':' || c == '_' || (c == '.' && i != 0);
    if (c == '/') {
      name += '-';
    } else if (kept) {
      name += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      name += escaped;
    }
  }
  return name;
}

}  // namespace nightly
