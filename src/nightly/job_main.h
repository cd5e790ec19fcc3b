// SPDX-License-Identifier: MIT
// lapsekeeper-nightly, the nightly job of one board: its command line, and the night or the
// put-back it asks for.
#pragma once

namespace nightly {

int JobMain(int argc, char** argv);

}  // namespace nightly
