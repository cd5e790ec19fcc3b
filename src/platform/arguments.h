// SPDX-License-Identifier: MIT
// The words of the command line as text. A POSIX program gets them as the terminal typed them,
// UTF-8 on any current system; a Windows program's argv holds them in the ANSI code page, which
// loses every character it lacks, so there they come from the wide command line instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's arguments after its name, as UTF-8: on POSIX as `argv` gives them, on Windows
// from the command line the system keeps in UTF-16.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// An argument from ProgramArguments that names a file, as the file services take a name: as it
// stands on POSIX, in the ANSI code page (as argv would have held it) on Windows.
std::string FileNameArgument(std::string_view argument);

}  // namespace platform
