// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "info/d88info.h"

D88CUT_MAIN(RunD88Info)
