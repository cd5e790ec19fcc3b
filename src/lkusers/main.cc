// SPDX-License-Identifier: MIT
#include "lkusers/tool.h"

// Passes the arguments to ToolMain and exits with its status.
int main(int argc, char** argv) { return lkusers::ToolMain(argc, argv); }
