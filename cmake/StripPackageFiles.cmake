# SPDX-License-Identifier: MIT
# Run by CPack on its staging tree, before it packs it: strips the programs and the
# static libraries the way Debian's own packages are stripped, leaving no debugging
# data and no compiler comments behind.
if(NOT CPACK_D88CUT_STRIP)
  return()
endif()
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(programs ${files})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
set(libraries ${files})
list(FILTER libraries INCLUDE REGEX "\\.a$")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_D88CUT_STRIP} --remove-section=.comment
    --remove-section=.note ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(library IN LISTS libraries)
  execute_process(COMMAND ${CPACK_D88CUT_STRIP} --strip-debug --remove-section=.comment
    --remove-section=.note --enable-deterministic-archives ${library} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
