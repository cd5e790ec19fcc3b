#include <signal.h>

#include "platform/process.h"
#include "platform/write_all.h"

namespace platform {

void PrepareProcess() { signal(SIGPIPE, SIG_IGN); }

void WriteStandardOutput(std::string_view text) { WriteAll(1, text.data(), text.size()); }
void WriteStandardError(std::string_view text) { WriteAll(2, text.data(), text.size()); }

}  // namespace platform
