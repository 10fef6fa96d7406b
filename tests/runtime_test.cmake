# SPDX-License-Identifier: MIT
# The tool needs only the C library at run time: no C++ runtime library to load and
# relocate at every start. A function-local static with a dynamic initialiser, an
# exception or a std::string would each bring libstdc++ back.
#   cmake -DBINARY=... -P runtime_test.cmake
find_program(READELF readelf)
if(NOT READELF)
  message("SKIPPED: no readelf (Debian: binutils)")
  return()
endif()
execute_process(COMMAND ${READELF} -d ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${BINARY} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
message("${needed}")
if(dynamic MATCHES "libstdc\\+\\+|libgcc_s")
  message(FATAL_ERROR "${BINARY} needs the C++ runtime")
endif()
