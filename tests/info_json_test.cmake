# SPDX-License-Identifier: MIT
# d88info --json on every catalogue image, parsed by Python's json module and checked
# against what d88cut does on the same image (tests/info_json_test.py). Prints
# "SKIPPED:" and stops when python3 is missing.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DD88INFO=... -DD88CUT=... -DCORPUS=... -P info_json_test.cmake
cmake_minimum_required(VERSION 3.20)

find_program(PYTHON3 python3)
if(NOT PYTHON3)
  message("SKIPPED: the JSON test needs python3")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CORPUS} ${WORK_DIR}/images ${WORK_DIR}/tool-images)
execute_process(COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/info_json_test.py ${D88INFO} ${D88CUT}
    ${WORK_DIR}/images ${WORK_DIR}/tool-images ${WORK_DIR}/scratch
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "d88info's JSON test failed, as shown above")
endif()
