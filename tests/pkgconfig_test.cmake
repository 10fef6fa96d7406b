# SPDX-License-Identifier: MIT
# Installs the project into a fresh prefix, then builds tests/consumer with make and
# the flags that pkg-config gives for that copy alone, and runs it on the sample image.
# Prints "SKIPPED:" and stops where pkg-config or make is missing.
#   cmake -DPROJECT_BINARY_DIR=... -DCONSUMER_SOURCE_DIR=... -DWORK_DIR=... -DLIBDIR=lib
#         -P pkgconfig_test.cmake
cmake_minimum_required(VERSION 3.20)

find_program(PKG_CONFIG NAMES pkg-config pkgconf)
find_program(MAKE NAMES make gmake)
if(NOT PKG_CONFIG OR NOT MAKE)
  message("SKIPPED: the pkg-config consumer needs pkg-config (Debian: pkgconf) and make")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${build})

run(${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/${LIBDIR}/pkgconfig/d88image.pc)
  message(FATAL_ERROR "not installed: ${LIBDIR}/pkgconfig/d88image.pc")
endif()

# Only the fresh prefix's .pc files, and none of the machine's.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig)
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs d88image RESULT_VARIABLE status
  OUTPUT_VARIABLE flags ERROR_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
string(FIND "${flags}" "-I${prefix}/" include_at)
string(FIND "${flags}" "-L${prefix}/" library_at)
if(NOT status EQUAL 0 OR include_at EQUAL -1 OR library_at EQUAL -1 OR NOT flags MATCHES "-ld88image")
  message(FATAL_ERROR "pkg-config gave status ${status} and \"${flags}\", not the flags of ${prefix}")
endif()

# make's own CXXFLAGS are cleared: the consumer gets pkg-config's flags alone.
run(${MAKE} -C ${build} -f ${CONSUMER_SOURCE_DIR}/Makefile SRCDIR=${CONSUMER_SOURCE_DIR}
    PKG_CONFIG=${PKG_CONFIG} CXXFLAGS=)

check_list_disks(${build}/list_disks ${PROJECT_BINARY_DIR}/sample.d88)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "built and ran a make-based consumer of the installed d88image with pkg-config's flags")
