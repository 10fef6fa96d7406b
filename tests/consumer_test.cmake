# SPDX-License-Identifier: MIT
# Installs the project into a fresh prefix, then builds tests/consumer against that
# copy alone and runs it on the sample image.
# The consumer asks for the package by the README's own find_package line, which the
# install must answer.
#   cmake -DPROJECT_BINARY_DIR=... -DCONSUMER_SOURCE_DIR=... -DWORK_DIR=... -P consumer_test.cmake
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/run_command.cmake)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../README.md readme_line REGEX "find_package\\(d88image")
file(STRINGS ${CONSUMER_SOURCE_DIR}/CMakeLists.txt consumer_line REGEX "find_package\\(d88image")
string(STRIP "${readme_line}" readme_line)
string(STRIP "${consumer_line}" consumer_line)
if(NOT readme_line OR NOT readme_line STREQUAL consumer_line)
  message(FATAL_ERROR "the consumer's \"${consumer_line}\" is not the README's \"${readme_line}\"")
endif()

set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${prefix})
foreach(installed bin/d88cut bin/d88info bin/d88put bin/d88patch include/d88/d88image.h
    share/man/man1/d88cut.1* share/man/man1/d88info.1* share/man/man1/d88put.1*
    share/man/man1/d88patch.1*)
  file(GLOB present ${prefix}/${installed})
  if(NOT present)
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${build} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS ${build}/CMakeCache.txt found REGEX "^d88image_DIR:")
string(FIND "${found}" "d88image_DIR:PATH=${prefix}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the package was not taken from ${prefix}: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${build})

check_list_disks(${build}/list_disks ${PROJECT_BINARY_DIR}/sample.d88)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "built and ran a consumer of the installed d88image package")
