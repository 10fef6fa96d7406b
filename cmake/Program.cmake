# SPDX-License-Identifier: MIT
# d88cut_program(TARGET SOURCE LIBRARY PAGE): one of the project's commands, its main()
# in SOURCE and everything else in LIBRARY. It lands in the top of the build tree, takes
# its command line as UTF-16 on Windows (wmain), and is installed with its manual page
# PAGE (relative to the calling directory). The web build makes none: there the three
# programs are parts of the page (web/), and a command line of its own in WebAssembly
# would be of no use, nor fit the memory that Emscripten gives a program by default.
include(GNUInstallDirs)
include(InstallManPage)

function(d88cut_program target source library page)
  if(EMSCRIPTEN)
    return()
  endif()
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE ${library} d88cut_rules)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  if(WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -municode)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install_man_page(${page} 1)
endfunction()
