# SPDX-License-Identifier: MIT
# Cross build for big-endian 64-bit s390x Linux with Debian's g++-s390x-linux-gnu:
#   cmake -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake
# gives statically linked programs that qemu-s390x (Debian: qemu-user) runs here.
set(D88CUT_CROSS_TRIPLET s390x-linux-gnu)
set(D88CUT_CROSS_PROCESSOR s390x)
set(D88CUT_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
