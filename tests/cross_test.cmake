# SPDX-License-Identifier: MIT
# The tests against a Linux cross build, run under qemu's user mode. Builds d88cut,
# d88info and the reader's unit tests for PLATFORM into WORK_DIR, runs the unit tests
# there under qemu, then the native end-to-end test programs against the cross-built
# programs. Prints "SKIPPED:" and stops when the cross compiler, qemu or GoogleTest's
# sources (for the unit tests) are missing.
#   cmake -DPLATFORM=armhf|aarch64|s390x -DSOURCE_DIR=... -DWORK_DIR=... -DWERROR=ON|OFF
#         -DTOOL_TEST=... -DINFO_TEST=... -DROBUSTNESS_TEST=... -DLARGE_OFFSET_TEST=... -DPUT_TEST=...
#         [-DGTEST_SOURCE_DIR=/usr/src/googletest] -P cross_test.cmake
cmake_minimum_required(VERSION 3.20)

if(PLATFORM STREQUAL "armhf")
  set(triplet arm-linux-gnueabihf)
  set(qemu qemu-arm)
  set(debian_compiler g++-arm-linux-gnueabihf)
elseif(PLATFORM STREQUAL "aarch64")
  set(triplet aarch64-linux-gnu)
  set(qemu qemu-aarch64)
  set(debian_compiler g++-aarch64-linux-gnu)
elseif(PLATFORM STREQUAL "s390x")
  set(triplet s390x-linux-gnu)
  set(qemu qemu-s390x)
  set(debian_compiler g++-s390x-linux-gnu)
else()
  message(FATAL_ERROR "PLATFORM must be armhf, aarch64 or s390x, not \"${PLATFORM}\"")
endif()
if(NOT GTEST_SOURCE_DIR)
  set(GTEST_SOURCE_DIR /usr/src/googletest)
endif()

find_program(CROSS_CXX ${triplet}-g++)
find_program(QEMU ${qemu})
if(NOT CROSS_CXX OR NOT QEMU OR NOT EXISTS ${GTEST_SOURCE_DIR}/googletest/CMakeLists.txt)
  message("SKIPPED: the ${PLATFORM} tests need the cross compiler ${triplet}-g++ "
    "(Debian: ${debian_compiler}), ${qemu} (Debian: qemu-user) and GoogleTest's sources "
    "in ${GTEST_SOURCE_DIR} (Debian: googletest)")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)
string(TIMESTAMP started "%s")

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} --toolchain ${SOURCE_DIR}/cmake/${triplet}.cmake
    -DCMAKE_BUILD_TYPE=Release -DD88CUT_WERROR=${WERROR} -DD88CUT_GTEST_SOURCE_DIR=${GTEST_SOURCE_DIR})
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target cross_test_programs -j4)
string(TIMESTAMP built "%s")

# The reader's unit tests, which the cross build's ctest runs under qemu.
get_filename_component(cmake_bin ${CMAKE_COMMAND} DIRECTORY)
set(failed "")
execute_process(COMMAND ${cmake_bin}/ctest --test-dir ${WORK_DIR} --output-on-failure
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  list(APPEND failed "the reader's unit tests")
endif()

# The end-to-end tests, each run of a cross-built program under qemu. info_test runs its
# programs itself, without a runner: it is given scripts that start them under qemu.
set(bin ${WORK_DIR}/qemu-bin)
file(MAKE_DIRECTORY ${bin})
foreach(program d88cut d88info)
  file(WRITE ${bin}/${program} "#!/bin/sh\nexec '${QEMU}' '${WORK_DIR}/${program}' \"$@\"\n")
  file(CHMOD ${bin}/${program} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
function(end_to_end program)
  execute_process(COMMAND ${program} ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    get_filename_component(name ${program} NAME)
    set(failed ${failed} ${name} PARENT_SCOPE)
  endif()
endfunction()
unset(ENV{D88CUT_TEXT_CRLF})
set(ENV{D88CUT_BINARY} ${WORK_DIR}/d88cut)
set(ENV{D88CUT_RUNNER} ${QEMU})
# The one tool test that calls the tool's entry point in-process is not about the
# binary; the large-image tests that run no program ran in the cross build.
end_to_end(${TOOL_TEST} --gtest_filter=-CommandLine.UsageWithoutAProgramNameNamesTheTool)
end_to_end(${ROBUSTNESS_TEST})
end_to_end(${LARGE_OFFSET_TEST} --gtest_filter=LargeOffsetCut.*)
set(ENV{D88PUT_BINARY} ${WORK_DIR}/d88put)
end_to_end(${PUT_TEST})
set(ENV{D88CUT_BINARY} ${bin}/d88cut)
set(ENV{D88INFO_BINARY} ${bin}/d88info)
# Static glibc finds no character-set converters to load: d88info shows disk names
# escaped only.
set(ENV{D88INFO_NO_NAME_DECODER} 1)
unset(ENV{D88CUT_RUNNER})
end_to_end(${INFO_TEST})
string(TIMESTAMP finished "%s")

math(EXPR build_time "${built} - ${started}")
math(EXPR test_time "${finished} - ${built}")
message("${PLATFORM}: built in ${build_time} s, tests run in ${test_time} s")
if(failed)
  string(REPLACE ";" ", " failed "${failed}")
  message(FATAL_ERROR "failed on the ${PLATFORM} build under ${qemu}: ${failed}")
endif()
