// SPDX-License-Identifier: MIT
#include "console/console.h"
#include "put/d88put.h"

D88CUT_MAIN(RunD88Put)
