// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/arguments.h"

namespace platform {
namespace {

// Takes the arguments from the UTF-16 command line as UTF-8, and brings file names from there to
// the ANSI code page by way of UTF-16. Converted and Wide each call the system twice, for the size
// and then for the text; a size of 0 gives an empty string.
std::string Converted(UINT code_page, const wchar_t* wide, int length) {
  const int size = WideCharToMultiByte(code_page, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(code_page, 0, wide, length, text.data(), size, nullptr, nullptr);
  return text;
}

std::wstring Wide(UINT code_page, std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  std::wstring wide(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
  if (size > 0) MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), size);
  return wide;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  // Should the system not split its own command line, argv is what there is.
  if (words == nullptr || count != argc) {
    // The array belongs to the caller and is freed on both paths.
    if (words != nullptr) LocalFree(words);
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> arguments;
  // A length of -1 converts the terminating null too; c_str() ends the copy before it.
  for (int i = 1; i < count; ++i) arguments.push_back(Converted(CP_UTF8, words[i], -1).c_str());
  LocalFree(words);
  return arguments;
}

std::string FileNameArgument(std::string_view argument) {
  const std::wstring wide = Wide(CP_UTF8, argument);
  return Converted(CP_ACP, wide.data(), static_cast<int>(wide.size()));
}

}  // namespace platform
