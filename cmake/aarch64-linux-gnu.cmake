# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
# gives statically linked programs that qemu-aarch64 (Debian: qemu-user) runs here.
set(D88CUT_CROSS_TRIPLET aarch64-linux-gnu)
set(D88CUT_CROSS_PROCESSOR aarch64)
set(D88CUT_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
