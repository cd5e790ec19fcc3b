// SPDX-License-Identifier: MIT
#include "nightly/tool.h"

int main(int argc, char** argv) { return nightly::ToolMain(argc, argv); }
