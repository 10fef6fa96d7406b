# SPDX-License-Identifier: MIT
# d88cut_program(TARGET SOURCE LIBRARY PAGE): one of the project's commands, its main()
# in SOURCE and everything else in LIBRARY. It lands in the top of the build tree, takes
# its command line as UTF-16 on Windows (wmain), and is installed with its manual page
# PAGE (relative to the calling directory), except in the web build, where it is a
# part of the page.
include(GNUInstallDirs)
include(InstallManPage)

function(d88cut_program target source library page)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${library} d88cut_rules)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  if(WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -municode)
  endif()
  if(NOT EMSCRIPTEN)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install_man_page(${page} 1)
  endif()
endfunction()
