# SPDX-License-Identifier: MIT
# Lists every source file that git tracks (C++, CMake, shell, JavaScript, CSS and HTML
# sources, Makefiles, manual pages, .in templates and the CI script) whose first line,
# or the line after a "#!" line or a doctype, is not the licence tag in the file's own
# comment syntax: "// SPDX-License-Identifier: MIT", "# ...", "/* ... */", "<!-- ... -->"
# or ".\" ...".
# Fails when it lists any.
#   cmake -DSOURCE_DIR=... -P licence_headers.cmake
cmake_minimum_required(VERSION 3.20)

find_package(Git QUIET)
if(NOT GIT_FOUND OR NOT EXISTS ${SOURCE_DIR}/.git)
  message("SKIPPED: the licence tags are checked on a git checkout with git installed")
  return()
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} ls-files -- "*.cpp" "*.h" "*.cmake"
    "*CMakeLists.txt" "*.sh" "*.mjs" "*.js" "*.in" "*.css" "*.html" "*Makefile" "*.1" ".ci/run"
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files failed (${status}): ${error}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
list(REMOVE_ITEM files "")

set(untagged "")
foreach(file IN LISTS files)
  # The first line, or the second behind a "#!" line.
  file(READ ${SOURCE_DIR}/${file} head LIMIT 512)
  string(REGEX REPLACE "^(#!|<!DOCTYPE)[^\n]*\n" "" head "${head}")
  string(REGEX MATCH "^[^\n]*" tag "${head}")
  if(NOT tag MATCHES "^((//|#) SPDX-License-Identifier: MIT|/\\* SPDX-License-Identifier: MIT \\*/|<!-- SPDX-License-Identifier: MIT -->|\\.\\\\\" SPDX-License-Identifier: MIT)$")
    list(APPEND untagged ${file})
  endif()
endforeach()

if(untagged)
  list(LENGTH untagged count)
  string(REPLACE ";" "\n  " untagged "${untagged}")
  message(FATAL_ERROR "${count} source files lack the licence tag:\n  ${untagged}")
endif()
list(LENGTH files count)
message(STATUS "all ${count} source files carry the licence tag")
