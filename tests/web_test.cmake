# SPDX-License-Identifier: MIT
# The page d88cut.html end to end: builds it with the README's command in a fresh copy
# of the source tree in WORK_DIR, writes the image catalogue, then drives the page in
# headless Chromium from file:// and compares every file, zip entry, message and report
# it shows with what the native d88cut, d88info and d88put write
# (tests/web_end_to_end.mjs). Prints "SKIPPED:" and stops when Emscripten, Node,
# Chromium or python3 is missing.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DD88CUT=... -DD88INFO=... -DD88PUT=... -DCORPUS=...
#         -DSAMPLE=... -DWERROR=ON|OFF -P web_test.cmake
cmake_minimum_required(VERSION 3.20)

find_program(EMCMAKE emcmake)
find_program(NODE NAMES node nodejs)
find_program(CHROMIUM NAMES chromium chromium-browser PATHS /usr/bin)
if(NOT EMCMAKE OR NOT NODE OR NOT CHROMIUM)
  message("SKIPPED: the page's test needs Emscripten's emcmake (Debian: emscripten), Node "
    "and Chromium (Debian: chromium); found: emcmake '${EMCMAKE}', node '${NODE}', chromium '${CHROMIUM}'")
  return()
endif()

find_program(PYTHON3 python3)
if(NOT PYTHON3)
  message("SKIPPED: the page is built by the README's own command, which python3 reads from it")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

# The page, built by the README's page command as it stands there, in a fresh copy of
# the source tree, and installed by its install command (tests/readme_commands.py). The
# copy gets web/node_modules from the source tree, where the page's build puts them;
# the test script takes playwright-core from there. Warnings are errors by CXXFLAGS,
# as the command sets no flag.
if(WERROR)
  set(ENV{CXXFLAGS} "-Werror")
endif()
run(${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/readme_commands.py page ${SOURCE_DIR} ${WORK_DIR}/readme)
set(page ${WORK_DIR}/readme/clone/build-web/d88cut.html)

file(REMOVE_RECURSE ${WORK_DIR}/images ${WORK_DIR}/forced)
run(${CORPUS} ${WORK_DIR}/images ${WORK_DIR}/forced)

execute_process(COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/web_end_to_end.mjs
    --page ${page} --modules ${SOURCE_DIR}/web/package.json
    --d88cut ${D88CUT} --d88info ${D88INFO} --d88put ${D88PUT} --sample ${SAMPLE}
    --images ${WORK_DIR}/images --forced ${WORK_DIR}/forced --work ${WORK_DIR}/scratch
    --chromium ${CHROMIUM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the page's end-to-end test failed, as shown above")
endif()
