// SPDX-License-Identifier: MIT
// Fuzz target: any bytes as the configuration file. Loading never crashes, and loading the same
// bytes twice gives the same settings or the same error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "input/settings.h"
#include "own_directory.h"
#include "platform/file.h"

namespace {

std::string Describe(const base::Status& status, const input::RunSettings& s) {
  std::string text = std::to_string(static_cast<int>(status.ending)) + " " +
                     std::to_string(status.error) + " " +
                     std::to_string(static_cast<uint32_t>(status.where));
  for (int16_t n : {s.expired_level, s.free_level, s.free_days, s.warn_days, s.highlight_colour,
                    s.message_colour, s.text_colour}) {
    text += " " + std::to_string(n);
  }
  for (int16_t n : s.exempt_levels) text += " " + std::to_string(n);
  for (const std::string* t : {&s.output_dir, &s.report_name, &s.clear_on_expiry,
                               &s.warning_message, &s.expired_message}) {
    text += "|" + *t;
  }
  return text;
}

std::string LoadOnce(const uint8_t* data, size_t size) {
  FILE* out = std::fopen(input::kSettingsFileName, "wb");
  if (out == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
  platform::RealDisk disk;
  platform::File file;
  if (platform::OpenExisting(disk, input::kSettingsFileName, platform::Access::kRead, &file) != 0) {
    std::abort();
  }
  input::RunSettings settings;
  base::Status status = input::LoadSettings(file, &settings);
  if (status.ok()) {
    // Cut at their capacities, and the directory ends with a backslash unless cut.
    if (settings.output_dir.size() > input::kOutputDirCapacity ||
        settings.report_name.size() > input::kReportNameCapacity ||
        settings.clear_on_expiry.size() > input::kLineCapacity ||
        settings.warning_message.size() > input::kLineCapacity ||
        settings.expired_message.size() > input::kLineCapacity || settings.output_dir.empty()) {
      std::abort();
    }
    if (settings.output_dir.back() != '\\' &&
        settings.output_dir.size() != input::kOutputDirCapacity) {
      std::abort();
    }
  } else if (status.ending != base::Ending::kRuntimeError) {
    std::abort();
  } else if (status.error == 100) {
    // A file that ends too soon is refused at the line it ends on, one of lines 1 to 7.
    const int line = input::SettingsLineAt(status.where);
    if (line < 1 || line > 7) std::abort();
  } else if (status.error != 106) {
    std::abort();
  }
  return Describe(status, settings);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterOwnDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (LoadOnce(data, size) != LoadOnce(data, size)) std::abort();
  return 0;
}
