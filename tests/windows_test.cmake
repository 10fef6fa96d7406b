# SPDX-License-Identifier: MIT
# The end-to-end tests against the Windows build: cross-builds d88cut.exe with the
# mingw-w64 toolchain into WORK_DIR, then runs the native end-to-end test program on
# it under Wine, where text lines end in CR LF. Prints "SKIPPED:" and stops when the
# cross compiler or Wine is missing.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DTOOL_TEST=... -DWERROR=ON|OFF -P windows_test.cmake
# With D88CUT_NATIVE_DIR (the native build: d88cut, d88info, sample.d88) and
# D88CUT_HELP_TEST in the environment, it also runs both programs on images with names
# that no ANSI code page holds, and d88cut with standard error on Wine's console.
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
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target d88cut d88info d88put -j4)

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
# run_under_wine(WHAT COMMAND...): runs a test program against the Windows build and
# sets `status`. The build is deterministic and Wine is not: a fault of the build fails
# a second run of the whole program too, while a start-up failure of Wine's does not
# come back, so a failed run is run once more.
function(run_under_wine what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message("The ${what} failed under Wine, as shown above; running them all again.")
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
  endif()
  set(status ${result} PARENT_SCOPE)
endfunction()

run_under_wine("end-to-end tests" ${TOOL_TEST}
  --gtest_filter=-CommandLine.UsageWithoutAProgramNameNamesTheTool)
# The cuts of images past 2 and 4 GiB, by the large-image test program beside the tool
# tests (its cases that run no program are not about the Windows build).
get_filename_component(test_dir ${TOOL_TEST} DIRECTORY)
if(status EQUAL 0 AND EXISTS ${test_dir}/large_offset_test${CMAKE_EXECUTABLE_SUFFIX})
  run_under_wine("large-image tests" ${test_dir}/large_offset_test --gtest_filter=LargeOffsetCut.*)
endif()
# d88put.exe beside d88cut.exe: the round trip, the refusals and the Unicode names.
if(status EQUAL 0 AND EXISTS ${test_dir}/put_test${CMAKE_EXECUTABLE_SUFFIX})
  set(ENV{D88PUT_BINARY} ${WORK_DIR}/d88put.exe)
  run_under_wine("d88put tests" ${test_dir}/put_test)
endif()

# Images whose names no ANSI code page holds: d88cut.exe and d88info.exe must read
# them and do what the native programs do, with CR LF at the ends of text lines; the
# messages stay Shift_JIS into a file.
set(unicode_failures "")
# The bytes of a file as "xx xx ...", lines ending in CR LF where `crlf` is set.
function(read_bytes path crlf result)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  if(crlf)
    string(REPLACE "0a " "0d 0a " hex "${hex}")
  endif()
  set(${result} "${hex}" PARENT_SCOPE)
endfunction()
# Runs one program natively and under Wine on `name`, each in a directory of its own,
# and compares exit status, standard output, standard error and the files written.
function(compare_runs program name)
  set(dir ${WORK_DIR}/unicode)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/native ${dir}/windows)
  file(COPY $ENV{D88CUT_NATIVE_DIR}/sample.d88 DESTINATION ${dir})
  file(RENAME ${dir}/sample.d88 "${dir}/${name}")
  foreach(side native windows)
    if(side STREQUAL "native")
      set(command $ENV{D88CUT_NATIVE_DIR}/${program})
    else()
      set(command ${WINE64} ${WORK_DIR}/${program}.exe)
    endif()
    execute_process(COMMAND ${command} "../${name}" WORKING_DIRECTORY ${dir}/${side}
      RESULT_VARIABLE status_${side} OUTPUT_FILE ${dir}/${side}.out ERROR_FILE ${dir}/${side}.err)
  endforeach()
  set(faults "")
  if(NOT status_native STREQUAL status_windows)
    string(APPEND faults " status ${status_native} != ${status_windows};")
  endif()
  foreach(stream out err)
    read_bytes(${dir}/native.${stream} ON expected)
    read_bytes(${dir}/windows.${stream} OFF got)
    if(NOT expected STREQUAL got)
      string(APPEND faults " standard ${stream} differs;")
    endif()
  endforeach()
  file(GLOB native_files RELATIVE ${dir}/native ${dir}/native/*)
  file(GLOB windows_files RELATIVE ${dir}/windows ${dir}/windows/*)
  if(NOT native_files STREQUAL windows_files)
    string(APPEND faults " files ${native_files} != ${windows_files};")
  else()
    foreach(file ${native_files})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/native/${file} ${dir}/windows/${file}
        RESULT_VARIABLE differ)
      if(differ)
        string(APPEND faults " ${file} differs;")
      endif()
    endforeach()
  endif()
  if(program STREQUAL "d88cut" AND NOT native_files)
    string(APPEND faults " no file written;")
  endif()
  if(faults)
    message("${program}.exe on \"${name}\":${faults}")
    set(unicode_failures "${unicode_failures} ${program}:${name}" PARENT_SCOPE)
  else()
    message("${program}.exe on \"${name}\": as the native ${program}")
  endif()
endfunction()
if(DEFINED ENV{D88CUT_NATIVE_DIR})
  # Wine takes the Unix command line in the character set of LC_CTYPE, which must be
  # UTF-8 and installed: C.UTF-8 always is. Its ANSI code page is then 1252, which
  # holds neither name in full.
  unset(ENV{LC_ALL})
  unset(ENV{LANG})
  set(ENV{LC_CTYPE} C.UTF-8)
  foreach(name "ディスク①.d88" "Ünïcødé 🎮.d88")
    compare_runs(d88cut "${name}")
    compare_runs(d88info "${name}")
  endforeach()

  # --help, --version and images named like them, on d88cut.exe.
  execute_process(COMMAND $ENV{D88CUT_HELP_TEST} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE help_status)
  if(NOT help_status EQUAL 0)
    set(unicode_failures "${unicode_failures} help_test")
  endif()

  # Standard error on a console: Wine gives a program run on a terminal a console of
  # its own, whose text it writes to the terminal as UTF-8, with escape sequences
  # around. Each message that the native d88cut writes on a UTF-8 terminal must stand
  # there. `script` puts the program on a pseudo-terminal; standard output goes away.
  find_program(SCRIPT script)
  if(SCRIPT)
    set(dir ${WORK_DIR}/unicode)
    file(COPY $ENV{D88CUT_NATIVE_DIR}/sample.d88 DESTINATION ${dir})
    set(ENV{LANG} C.UTF-8)
    unset(ENV{LC_CTYPE})
    execute_process(COMMAND ${SCRIPT} -qec "$ENV{D88CUT_NATIVE_DIR}/d88cut sample.d88 >/dev/null" /dev/null
      WORKING_DIRECTORY ${dir} INPUT_FILE /dev/null OUTPUT_VARIABLE native_console)
    execute_process(COMMAND ${SCRIPT} -qec "${WINE64} ${WORK_DIR}/d88cut.exe sample.d88 >/dev/null" /dev/null
      WORKING_DIRECTORY ${dir} INPUT_FILE /dev/null OUTPUT_VARIABLE windows_console)
    string(REPLACE "\r" "" native_console "${native_console}")
    string(REPLACE "\n" ";" native_lines "${native_console}")
    list(REMOVE_ITEM native_lines "")
    list(LENGTH native_lines count)
    set(missing "")
    foreach(line ${native_lines})
      string(FIND "${windows_console}" "${line}" at)
      if(at EQUAL -1)
        set(missing "${missing} [${line}]")
      endif()
    endforeach()
    if(NOT count EQUAL 6 OR missing)
      message("d88cut.exe on Wine's console: ${count} native lines, missing:${missing}")
      set(unicode_failures "${unicode_failures} console")
    else()
      message("d88cut.exe on Wine's console: the six messages as readable text")
    endif()
  else()
    message("No `script` (Debian: bsdutils): d88cut.exe on a console is not tried.")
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
if(unicode_failures)
  message(FATAL_ERROR "under Wine, these differ from the native build:${unicode_failures}")
endif()
