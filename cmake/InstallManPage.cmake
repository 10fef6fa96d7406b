# SPDX-License-Identifier: MIT
# install_man_page(PAGE SECTION): installs the manual page PAGE (a path relative to the
# calling directory) into section SECTION of the manual, compressed with gzip where
# gzip is at hand, as Debian packages want it; uncompressed otherwise.
include(GNUInstallDirs)
find_program(D88CUT_GZIP gzip)

function(install_man_page page section)
  get_filename_component(name ${page} NAME)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${page})
  set(destination ${CMAKE_INSTALL_MANDIR}/man${section})
  if(D88CUT_GZIP)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    # -n leaves out the name and time stamp, so the same page gives the same bytes.
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${D88CUT_GZIP} -9 -n -c ${source} > ${compressed}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${name}")
    add_custom_target(man-${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()
