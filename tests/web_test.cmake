# SPDX-License-Identifier: MIT
# The page d88cut.html end to end: builds it with Emscripten into WORK_DIR, writes the
# image catalogue, then drives the page in headless Chromium from file:// and compares
# every file, zip entry, message and report it shows with what the native d88cut,
# d88info and d88put write (tests/web_end_to_end.mjs). Prints "SKIPPED:" and stops when
# Emscripten, Node or Chromium is missing.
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

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

# The page's build runs npm ci in web/ when its packages are missing; the test script
# takes playwright-core from there.
run(${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build-web -DD88CUT_WERROR=${WERROR})
# The whole tree, as the README's command builds it: the page is what it makes.
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build-web -j4)

file(REMOVE_RECURSE ${WORK_DIR}/images ${WORK_DIR}/forced)
run(${CORPUS} ${WORK_DIR}/images ${WORK_DIR}/forced)

execute_process(COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/web_end_to_end.mjs
    --page ${WORK_DIR}/build-web/d88cut.html --modules ${SOURCE_DIR}/web/package.json
    --d88cut ${D88CUT} --d88info ${D88INFO} --d88put ${D88PUT} --sample ${SAMPLE}
    --images ${WORK_DIR}/images --forced ${WORK_DIR}/forced --work ${WORK_DIR}/scratch
    --chromium ${CHROMIUM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the page's end-to-end test failed, as shown above")
endif()
