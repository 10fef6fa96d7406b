#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of d88cut, and a .tar.gz of the same files, into
# build-deb/, with Debian's own compiler and linker flags (all hardening on); then
# shows the package's control data and what lintian says of it, where lintian is
# installed. Needs cmake, g++ and dpkg-dev. The same commit gives the same package:
# its times are the last commit's (SOURCE_DATE_EPOCH), and the build's folder is named
# nowhere in it.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CPack makes the package's folders with the modes that the umask gives: the umask of
# dpkg-buildpackage, whatever the caller's.
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git rev-parse --git-dir >/dev/null 2>&1; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
# The library, its CMake package and its pkg-config file go into Debian's directory
# for the architecture (/usr/lib/x86_64-linux-gnu on amd64), where cross builds look.
cmake -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_PROJECT_INCLUDE="$PWD/cmake/Reproducible.cmake" \
  -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build build-deb -j4
(cd build-deb && cpack -G "DEB;TGZ")

version=$(sed -n 's/^project(d88cut VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build-deb/d88cut_${version}_$(dpkg --print-architecture).deb
dpkg-deb --info "$deb"
if command -v lintian >/dev/null; then
  if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null; then
    # Lintian warns when run as root: as root, it checks a copy as the user nobody,
    # in a scratch directory of that user's, which is removed afterwards.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp "$deb" "$scratch/"
    chown -R nobody "$scratch"
    # From inside that directory: nobody may not enter the one the script runs in.
    (cd "$scratch" && runuser -u nobody -- env HOME="$scratch" lintian --pedantic --display-info \
      "$scratch/$(basename "$deb")")
  else
    lintian --pedantic --display-info "$deb"
  fi
fi
