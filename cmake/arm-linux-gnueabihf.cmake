# SPDX-License-Identifier: MIT
# Cross build for 32-bit ARM Linux (hard float) with Debian's g++-arm-linux-gnueabihf:
#   cmake -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake
# gives statically linked programs that qemu-arm (Debian: qemu-user) runs here.
set(D88CUT_CROSS_TRIPLET arm-linux-gnueabihf)
set(D88CUT_CROSS_PROCESSOR arm)
set(D88CUT_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
