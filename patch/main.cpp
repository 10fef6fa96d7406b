// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "patch/d88patch.h"

// D88CUT_MAIN supplies the program's entry point; RunD88Patch does the work.
D88CUT_MAIN(RunD88Patch)
