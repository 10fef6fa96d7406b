# SPDX-License-Identifier: MIT
# What the Linux cross builds share; a toolchain file sets D88CUT_CROSS_TRIPLET (the
# Debian cross compiler's prefix), D88CUT_CROSS_PROCESSOR and D88CUT_CROSS_QEMU, then
# includes this file. The programs are linked statically, so that qemu's user mode
# runs them on this machine without the target's libraries, and the build's tests run
# under that qemu (CMAKE_CROSSCOMPILING_EMULATOR) where it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${D88CUT_CROSS_PROCESSOR})

find_program(CMAKE_CXX_COMPILER ${D88CUT_CROSS_TRIPLET}-g++)
find_program(CMAKE_C_COMPILER ${D88CUT_CROSS_TRIPLET}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${D88CUT_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(D88CUT_CROSS_EMULATOR ${D88CUT_CROSS_QEMU})
if(D88CUT_CROSS_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${D88CUT_CROSS_EMULATOR})
endif()
