# The end-to-end tests against the Windows build: cross-builds d88cut.exe with the
# mingw-w64 toolchain into WORK_DIR, then runs the native end-to-end test program on
# it under Wine, where text lines end in CR LF. Prints "SKIPPED:" and stops when the
# cross compiler or Wine is missing.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DTOOL_TEST=... -DWERROR=ON|OFF -P windows_test.cmake
cmake_minimum_required(VERSION 3.20)

find_program(MINGW_CXX x86_64-w64-mingw32-g++)
# Debian's wine64 package keeps its loader out of PATH.
find_program(WINE64 NAMES wine64 wine PATHS /usr/lib/wine)
find_program(WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)
if(NOT MINGW_CXX OR NOT WINE64)
  message("SKIPPED: the Windows tests need the cross compiler x86_64-w64-mingw32-g++ "
    "(Debian: g++-mingw-w64-x86-64) and Wine's wine64 (Debian: wine64)")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}
    --toolchain ${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake -DD88CUT_WERROR=${WERROR})
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target d88cut -j4)

# A Wine prefix of the test's own, made before the first test so that its set-up
# messages stay out of the tool's output; no display.
set(ENV{WINEPREFIX} ${WORK_DIR}/wineprefix)
set(ENV{WINEDEBUG} -all)
set(ENV{DISPLAY} "")
run(${WINE64} wineboot.exe --init)
# Wine's server shuts its own background processes down a few seconds after the last
# program ends, and a program started while that happens can die without a word. One
# persistent server, started once the boot's server has gone, serves every run.
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -w TIMEOUT 120)
  # To files, not pipes: the server goes on in the background and would hold a pipe
  # open. It refuses to start while another server of the prefix still runs.
  execute_process(COMMAND ${WINESERVER} -p RESULT_VARIABLE server_status
    OUTPUT_FILE ${WORK_DIR}/wineserver.log ERROR_FILE ${WORK_DIR}/wineserver.log)
  if(NOT server_status EQUAL 0)
    message("No persistent Wine server (${WINESERVER} -p: ${server_status}); each run starts one as needed.")
  endif()
endif()

set(ENV{D88CUT_BINARY} ${WORK_DIR}/d88cut.exe)
set(ENV{D88CUT_RUNNER} ${WINE64})
set(ENV{D88CUT_TEXT_CRLF} 1)
# The one test that calls the tool's entry point in-process is not about the binary.
set(test_command ${TOOL_TEST} --gtest_filter=-CommandLine.UsageWithoutAProgramNameNamesTheTool)
execute_process(COMMAND ${test_command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
# The build is deterministic and Wine is not: a fault of the build fails a second run
# of the whole suite too, while a start-up failure of Wine's does not come back.
if(NOT status EQUAL 0)
  message("The end-to-end tests failed under Wine, as shown above; running them all again.")
  execute_process(COMMAND ${test_command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
endif()
# The cuts of images past 2 and 4 GiB, by the large-image test program beside the tool
# tests (its cases that run no program are not about the Windows build).
get_filename_component(test_dir ${TOOL_TEST} DIRECTORY)
if(status EQUAL 0 AND EXISTS ${test_dir}/large_offset_test${CMAKE_EXECUTABLE_SUFFIX})
  set(large_command ${test_dir}/large_offset_test --gtest_filter=LargeOffsetCut.*)
  execute_process(COMMAND ${large_command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message("The large-image tests failed under Wine, as shown above; running them again.")
    execute_process(COMMAND ${large_command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
  endif()
endif()
# Ends this prefix's Wine server and drops the prefix: it holds some 700 MB of
# Windows libraries.
if(WINESERVER)
  execute_process(COMMAND ${WINESERVER} -k)
  execute_process(COMMAND ${WINESERVER} -w)
endif()
file(REMOVE_RECURSE $ENV{WINEPREFIX})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the end-to-end tests failed on d88cut.exe under Wine")
endif()
