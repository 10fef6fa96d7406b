# SPDX-License-Identifier: MIT
# Settings for a build whose programs and packages are the same bytes wherever and
# whenever it runs, included after the project line:
#   cmake -B build -DCMAKE_PROJECT_INCLUDE=.../cmake/Reproducible.cmake
# The source and build folders are named in the objects as "." and "build" (for
# __FILE__ and debugging data), a Windows program carries no link time, and folders
# made by the install get the same modes whatever the umask. Time stamps come from
# SOURCE_DATE_EPOCH, which the packaging scripts set from the last commit.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-Wl,--no-insert-timestamp)
endif()
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
