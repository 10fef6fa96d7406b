# SPDX-License-Identifier: MIT
# For the statically linked Linux programs of a release, included after the project
# line (cmake -DCMAKE_PROJECT_d88cut_INCLUDE=.../cmake/StaticNoConverters.cmake): every
# program takes iconv_open from packaging/no-converters.cpp, which opens no converter,
# instead of the C library's, which would load the system's converter modules into a
# program built against another version of the C library.
add_library(d88cut_no_converters STATIC ${PROJECT_SOURCE_DIR}/packaging/no-converters.cpp)
link_libraries(d88cut_no_converters)
add_link_options(-Wl,--wrap=iconv_open)
