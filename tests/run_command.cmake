# SPDX-License-Identifier: MIT
# run(COMMAND ...): runs a command from a test script and fails the script, with the
# command's output, when it does not succeed.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
endfunction()

# check_list_disks(PROGRAM SAMPLE): runs the example consumer tests/consumer/list_disks
# on the sample image and fails the script unless it lists the six sample disks.
function(check_list_disks program sample)
  execute_process(COMMAND ${program} ${sample} RESULT_VARIABLE status OUTPUT_VARIABLE listed)
  set(expected "")
  foreach(i 0 1 2 3 4 5)
    math(EXPR kind "${i} + 1")
    string(APPEND expected "${i} SAMPLE DISK ${kind}\n")
  endforeach()
  if(NOT status EQUAL 0 OR NOT listed STREQUAL expected)
    message(FATAL_ERROR "list_disks gave status ${status} and\n${listed}\nnot\n${expected}")
  endif()
endfunction()
