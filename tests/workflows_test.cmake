# SPDX-License-Identifier: MIT
# The hosted CI's workflow files, which cannot run here, read by a YAML parser and
# checked by tests/workflows_test.py, and the README's commands against .ci/run and the
# release's programs. Prints "SKIPPED:" when python3 or its yaml module (Debian:
# python3-yaml) is missing.
#   cmake -DSOURCE_DIR=... -P workflows_test.cmake
cmake_minimum_required(VERSION 3.20)

find_program(PYTHON3 python3)
if(PYTHON3)
  execute_process(COMMAND ${PYTHON3} -c "import yaml" RESULT_VARIABLE no_yaml OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT PYTHON3 OR no_yaml)
  message("SKIPPED: the workflow files are read by python3 with its yaml module (Debian: python3-yaml)")
  return()
endif()
set(workflows ${SOURCE_DIR}/.github/workflows)
execute_process(COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/workflows_test.py
    ${workflows}/ci.yml ${workflows}/release.yml
    ${SOURCE_DIR}/README.md ${SOURCE_DIR}/.ci/run ${SOURCE_DIR}/packaging/release.sh RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the workflow files do not do what they should, as shown above")
endif()
