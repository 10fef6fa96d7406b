// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "tool/d88cut.h"

D88CUT_MAIN(RunD88Cut)
