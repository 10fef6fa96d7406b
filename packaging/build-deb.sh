#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of d88cut, and a .tar.gz of the same files, into
# build-deb/, with Debian's own compiler and linker flags (all hardening on); then
# shows the package's control data and what lintian says of it, where lintian is
# installed. Needs cmake, g++ and dpkg-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The library, its CMake package and its pkg-config file go into Debian's directory
# for the architecture (/usr/lib/x86_64-linux-gnu on amd64), where cross builds look.
cmake -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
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
    runuser -u nobody -- env HOME="$scratch" lintian --pedantic --display-info \
      "$scratch/$(basename "$deb")"
  else
    lintian --pedantic --display-info "$deb"
  fi
fi
