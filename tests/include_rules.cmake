# SPDX-License-Identifier: MIT
# Holds the rules of docs/design.md ("The folders and who may include whom"): reads the
# #include lines of every C++ file that git tracks in the product's folders and lists
# each include of a folder, or a header, that the design draws no arrow to, and each
# product file in a folder the table below does not know. Fails when it lists any.
# The tests, the fuzzers and the benchmarks may include anything and are not read.
#   cmake -DSOURCE_DIR=... -P include_rules.cmake
cmake_minimum_required(VERSION 3.20)

# The arrows: a folder of the product, then what its files may include of the product,
# each a folder ("game/") or one header ("tool/output_file.h"). A folder reaches what
# the folders below it reach (tool/ includes d88/'s types through game/'s interfaces),
# so each row lists all of it. "d88cut_version.h" is the version header that CMake
# writes into the build. A new folder gets a row here and its arrows in the design.
set(rooms d88 hash game console tool info put patch web imagegen packaging archive intake record)
set(allowed_d88 d88/)
# The checksums of the known-good lists: the standard headers alone.
set(allowed_hash hash/)
set(allowed_game game/ d88/)
# The names of archives' entries are formed for people here, for d88cut and d88info.
set(allowed_console console/ archive/)
set(allowed_tool tool/ game/ d88/ console/ intake/ archive/ record/ d88cut_version.h)
set(allowed_info info/ hash/ game/ d88/ console/ intake/ archive/ d88cut_version.h)
# d88put writes its new image through the output file, a library of its own that
# stands in tool/; nothing else of the cutter. Its image comes through the intake.
set(allowed_put put/ game/ d88/ console/ tool/output_file.h intake/ archive/ record/ d88cut_version.h)
# d88patch puts its parts back through d88put's core (put_core.h) and reads the folder's
# files as d88put does (directory_file.h); its BPS and patch.txt take hash/'s checksums.
set(allowed_patch patch/ hash/ game/ d88/ console/ put/put_core.h put/directory_file.h put/folder_files.h tool/output_file.h intake/ archive/ record/ d88cut_version.h)
set(allowed_web web/ tool/ info/ put/ game/ archive/ console/ record/)
# The image writer is independent of the reader that the tests check against it.
set(allowed_imagegen imagegen/)
# The stand-in for the character-set converters that the static release builds link.
set(allowed_packaging)
# Archives that hold images: the reader and the standard headers, nothing else.
set(allowed_archive archive/ d88/)
# The folder's record of the files as cut there: its format over the game's plans.
set(allowed_record record/ game/ d88/)
# The intake of an image argument: a plain image, or the images an archive holds.
set(allowed_intake intake/ archive/ d88/)
# The folders whose system includes are the C++ standard headers alone (<cstdint>,
# <algorithm>: no extension, no folder), but for their file layer (a file named
# *_file.cpp, where the platforms' scratch files are made); the others may use their
# platform's headers.
set(standard_only archive intake record hash)

find_package(Git QUIET)
if(NOT GIT_FOUND OR NOT EXISTS ${SOURCE_DIR}/.git)
  message("SKIPPED: the include rules are checked on a git checkout with git installed")
  return()
endif()
execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} ls-files -- "*.cpp" "*.h" "*.hpp" "*.cc" "*.c" "*.inc"
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files failed (${status}): ${error}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")
list(REMOVE_ITEM files "")

set(outside tests fuzz bench)
set(faults "")
set(checked 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" room "${file}")
  if(room IN_LIST outside)
    continue()
  endif()
  if(NOT room IN_LIST rooms OR room STREQUAL file)
    list(APPEND faults "${file}: a product file outside the folders that the design draws")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      list(APPEND faults "${file}: an include that names no header: ${line}")
      continue()
    endif()
    set(delimiter ${CMAKE_MATCH_1})
    set(header ${CMAKE_MATCH_2})
    string(REGEX MATCH "^[^/]+" first "${header}")
    # A header of the product, by its folder, however it is written; a bare quoted
    # name is one of the file's own folder, but for the version header.
    if(header MATCHES "/" AND first IN_LIST rooms)
      set(target ${header})
    elseif(delimiter STREQUAL "\"" AND NOT header STREQUAL "d88cut_version.h")
      set(target ${room}/${header})
    elseif(delimiter STREQUAL "\"")
      set(target ${header})
    else()
      # A system header.
      if(room IN_LIST standard_only AND NOT header MATCHES "^[a-z_]+$" AND NOT file MATCHES "_file\\.cpp$")
        list(APPEND faults "${file}: <${header}> is not a C++ standard header, and ${room}/ includes no other")
      endif()
      continue()
    endif()
    set(drawn FALSE)
    foreach(arrow IN LISTS allowed_${room})
      if(target STREQUAL arrow OR (arrow MATCHES "/$" AND target MATCHES "^${arrow}"))
        set(drawn TRUE)
      endif()
    endforeach()
    if(NOT drawn)
      list(APPEND faults "${file}: includes ${target}, and the design draws no arrow from ${room}/ to it")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n  " faults "${faults}")
  message(FATAL_ERROR "${count} includes break the rules of docs/design.md:\n  ${faults}")
endif()
message(STATUS "the includes of all ${checked} product files follow docs/design.md")
