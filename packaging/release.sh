#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a release of d88cut into dist/ and lists what it made:
#   d88cut_VERSION_amd64.deb, d88cut-VERSION-Linux.tar.gz    (packaging/build-deb.sh)
#   d88cut-VERSION-windows-x86_64.zip                          the .exe files, text with CR LF
#   d88cut-VERSION-linux-{x86_64,armhf,aarch64}.tar.gz         statically linked programs
#   d88cut-VERSION.html                                        the page (Emscripten)
#   SHA256SUMS                                                 over all of them
# The same commit gives the same bytes, wherever the checkout lies and whatever the
# time, time zone, locale or umask: times come from the last commit, archives hold
# sorted names with fixed times, owners and modes (packaging/check-reproducible.sh
# builds it twice and compares). Every archive and the Debian package carry the sample
# image, which the native build makes. Then it checks what it made: each archive's
# listing, and the programs unpacked from each archive and from the package, run on the
# sample unpacked with them, natively, under qemu and under Wine; SHA256SUMS is written
# once all is well. Installs nothing; needs what .ci/run installs (bash .ci/run install).
#   bash packaging/release.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The programs of a release, each with its manual page man/PROGRAM.1.
programs=(d88cut d88info d88put d88patch)
# The static Linux builds: the name in the archive's name, and the toolchain file and
# emulator of a cross build ("-" for the native one).
linux_targets=(x86_64 armhf aarch64)
declare -A toolchain=([x86_64]=- [armhf]=arm-linux-gnueabihf [aarch64]=aarch64-linux-gnu)
declare -A emulator=([x86_64]=- [armhf]=qemu-arm [aarch64]=qemu-aarch64)
# What d88cut writes from the sample image.
sample_files=31

version=$(sed -n 's/^project(d88cut VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ -z "$version" ]; then
  echo "release.sh: no version in the project line of CMakeLists.txt" >&2
  exit 1
fi
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# Sorting, dates and the tools' messages as on every other machine.
export LC_ALL=C TZ=UTC
jobs=$(nproc)

work=build-release
dist=dist
rm -rf "$dist" "$work/stage" "$work/check"
mkdir -p "$dist" "$work/stage" "$work/check"
started=$SECONDS

# step NAME COMMAND...: runs COMMAND with its output in $work/NAME.log, shown when it fails.
step() {
  local name=$1
  shift
  echo "release: $name"
  if ! "$@" >"$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    echo "release.sh: $name failed; the whole output is in $work/$name.log" >&2
    exit 1
  fi
}
fail() {
  echo "release.sh: $*" >&2
  exit 1
}

# build DIR TARGETS CMAKE-ARGUMENTS...: a Release build of TARGETS (comma-separated) in
# $work/DIR, with the settings that make its output the same bytes every time.
build() {
  local dir=$work/$1 targets=$2
  shift 2
  "${configure[@]}" -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_PROJECT_INCLUDE="$root/cmake/Reproducible.cmake" "$@"
  cmake --build "$dir" -j"$jobs" --target ${targets//,/ }
}
configure=(cmake)
program_targets=$(IFS=,; echo "${programs[*]}")

# The Debian package and its .tar.gz, as packaging/build-deb.sh makes them.
step deb bash packaging/build-deb.sh
arch=$(dpkg --print-architecture)
cp build-deb/"d88cut_${version}_${arch}.deb" build-deb/"d88cut-${version}-Linux.tar.gz" "$dist/"

# The statically linked Linux programs, stripped, that load no character-set converters;
# the native build also makes the sample image and the catalogue of damaged images.
for target in "${linux_targets[@]}"; do
  args=(-DCMAKE_EXE_LINKER_FLAGS="-static -s"
    -DCMAKE_PROJECT_d88cut_INCLUDE="$root/cmake/StaticNoConverters.cmake")
  targets=$program_targets
  if [ "${toolchain[$target]}" = - ]; then
    targets+=,sample-image,d88cut-corpus
  else
    args+=(--toolchain "$root/cmake/${toolchain[$target]}.cmake")
  fi
  step "linux-$target" build "linux-$target" "$targets" "${args[@]}"
done
step windows build windows "$program_targets" --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_EXE_LINKER_FLAGS="-static -s"
configure=(emcmake cmake)
step web build web d88cut-page
configure=(cmake)
sample=$root/$work/linux-x86_64/sample.d88

# A file or folder put into a staged tree, with its mode set whatever the umask.
stage_dir() { install -d -m 755 "$@"; }
stage_file() { install -m 644 "$@"; }
stage_program() { install -m 755 "$@"; }
# Text with CR LF at the ends of its lines, for Windows.
crlf() { sed 's/\r*$/\r/' "$1"; }

# The Linux archives: the programs in bin/, their compressed pages in share/man/man1/ and
# the sample image in share/d88cut/, as in an installed prefix, with the README and the
# licence at the top.
for target in "${linux_targets[@]}"; do
  top=d88cut-$version-linux-$target
  stage=$work/stage/$top
  stage_dir "$stage" "$stage/bin" "$stage/share" "$stage/share/d88cut" "$stage/share/man" \
    "$stage/share/man/man1"
  stage_file README.md LICENSE "$stage/"
  stage_file "$sample" "$stage/share/d88cut/"
  for program in "${programs[@]}"; do
    stage_program "$work/linux-$target/$program" "$stage/bin/"
    gzip -9 -n -c "man/$program.1" >"$stage/share/man/man1/$program.1.gz"
    chmod 644 "$stage/share/man/man1/$program.1.gz"
  done
  tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u+rw,go=rX -C "$work/stage" -cf - "$top" | gzip -9 -n >"$dist/$top.tar.gz"
done

# The Windows zip: the programs and the sample image side by side, the README and the
# licence as text files with CR LF, and the manual pages set as plain UTF-8 text.
top=d88cut-$version-windows-x86_64
stage=$work/stage/$top
stage_dir "$stage"
for program in "${programs[@]}"; do
  stage_program "$work/windows/$program.exe" "$stage/"
  groff -man -Tutf8 -P-cbou -rLL=78n -rHY=0 "man/$program.1" >"$work/$program.txt"
  crlf "$work/$program.txt" >"$stage/$program-manual.txt"
done
crlf README.md >"$stage/README.txt"
crlf LICENSE >"$stage/LICENSE.txt"
chmod 644 "$stage"/*.txt
stage_file "$sample" "$stage/"
# Written by Python's zipfile: the names sorted, each entry with the commit's time (as
# the zip's local time, which is UTC here) and the mode of the staged tree's rules.
python3 - "$work/stage" "$top" "$dist/$top.zip" <<'EOF'
import os, sys, time, zipfile
base, top, output = sys.argv[1:]
when = time.gmtime(max(int(os.environ['SOURCE_DATE_EPOCH']), 315532800))[:6]
names = []
for folder, dirs, files in os.walk(os.path.join(base, top)):
    rel = os.path.relpath(folder, base)
    names.append(rel + '/')
    names += [os.path.join(rel, f) for f in files]
with zipfile.ZipFile(output, 'w') as archive:
    for name in sorted(names):
        entry = zipfile.ZipInfo(name, when)
        entry.create_system = 3
        if name.endswith('/'):
            entry.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(entry, b'')
            continue
        mode = 0o755 if name.endswith('.exe') else 0o644
        entry.external_attr = (0o100000 | mode) << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(base, name), 'rb') as f:
            archive.writestr(entry, f.read(), compresslevel=9)
EOF

cp "$work/web/d88cut.html" "$dist/d88cut-$version.html"

# The checks. Each archive's listing: names, modes and owners as the rules above say.
# linux_listing TOP, windows_listing TOP: the lines "MODE [OWNER] NAME" that the
# archive of folder TOP must show.
linux_listing() {
  local top=$1
  {
    for dir in "" bin/ share/ share/d88cut/ share/man/ share/man/man1/; do echo "drwxr-xr-x 0/0 $top/$dir"; done
    echo "-rw-r--r-- 0/0 $top/LICENSE"
    echo "-rw-r--r-- 0/0 $top/README.md"
    echo "-rw-r--r-- 0/0 $top/share/d88cut/sample.d88"
    for program in "${programs[@]}"; do
      echo "-rwxr-xr-x 0/0 $top/bin/$program"
      echo "-rw-r--r-- 0/0 $top/share/man/man1/$program.1.gz"
    done
  } | sort -k3
}
windows_listing() {
  local top=$1
  {
    echo "drwxr-xr-x $top/"
    echo "-rw-r--r-- $top/LICENSE.txt"
    echo "-rw-r--r-- $top/README.txt"
    echo "-rw-r--r-- $top/sample.d88"
    for program in "${programs[@]}"; do
      echo "-rwxr-xr-x $top/$program.exe"
      echo "-rw-r--r-- $top/$program-manual.txt"
    done
  } | sort -k2
}
check_listing() {
  local archive=$1 expected=$2 actual=$3
  if ! diff -u "$expected" "$actual" >"$work/check/listing.diff"; then
    cat "$work/check/listing.diff" >&2
    fail "$archive does not hold what it should (expected, then found)"
  fi
}
for target in "${linux_targets[@]}"; do
  top=d88cut-$version-linux-$target
  linux_listing "$top" >"$work/check/expected"
  tar -tvzf "$dist/$top.tar.gz" | awk '{print $1, $2, $6}' >"$work/check/actual"
  check_listing "$top.tar.gz" "$work/check/expected" "$work/check/actual"
done
top=d88cut-$version-windows-x86_64
windows_listing "$top" >"$work/check/expected"
python3 - "$dist/$top.zip" >"$work/check/actual" <<'EOF'
import stat, sys, zipfile
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    print(stat.filemode(entry.external_attr >> 16), entry.filename)
EOF
check_listing "$top.zip" "$work/check/expected" "$work/check/actual"
# The Debian package and its .tar.gz: owned by root, nothing writable but by its owner.
dpkg-deb -c "$dist/d88cut_${version}_${arch}.deb" >"$work/check/deb"
tar -tvzf "$dist/d88cut-${version}-Linux.tar.gz" >"$work/check/tgz"
for package in deb tgz; do
  if awk '$2 != "root/root" || $1 ~ /^.....w/ || $1 ~ /^........w/ || ($1 ~ /^d/ && $1 != "drwxr-xr-x")' \
      "$work/check/$package" | grep .; then
    fail "the Debian package's $package holds the entries above, not owned by root or with a wrong mode"
  fi
done

# No program and no page names the folder it was built in.
for program in "${programs[@]}"; do
  for file in "$work"/linux-*/"$program" "$work/windows/$program.exe"; do
    if grep -qF "$root" "$file"; then
      fail "$file holds the build's path $root"
    fi
  done
done
if grep -qF "$root" "$dist/d88cut-$version.html"; then
  fail "the page holds the build's path $root"
fi

# try_sample NAME FOLDER PROGRAMS EXT SAMPLE [RUNNER...]: the programs unpacked from an
# archive, PROGRAMS/d88cutEXT and so on, run (after RUNNER, if any) in FOLDER/cut on the
# sample unpacked with them, SAMPLE, which must be the sample the build made: d88cut
# must succeed and write the same files as the first archive tried (the native static
# d88cut), d88info must report the image, d88put must put the files cut back into
# a copy that is the sample's bytes again, and d88patch must carry an edit of OP1 from
# a patch that it made.
try_sample() {
  local name=$1 dir=$2 prefix=$3 ext=$4 image=$5
  shift 5
  [ -f "$image" ] || fail "$name: the archive holds no sample image $image"
  cmp "$sample" "$image" || fail "$name: the sample in the archive is not the one the build made"
  mkdir -p "$dir/cut"
  (cd "$dir/cut" && "$@" "$prefix/d88cut$ext" "$image" >../stdout 2>../stderr) ||
    fail "$name: d88cut failed on the sample: $(cat "$dir/stderr")"
  local count
  # The folder's record of the cut, .d88base, is no file of the game.
  count=$(find "$dir/cut" -type f ! -name .d88base | wc -l)
  [ "$count" -eq "$sample_files" ] || fail "$name: d88cut wrote $count files, not $sample_files"
  if [ -d "$work/check/reference" ]; then
    diff -r "$work/check/reference" "$dir/cut" >&2 || fail "$name: d88cut wrote other files than the native build"
  else
    cp -r "$dir/cut" "$work/check/reference"
  fi
  "$@" "$prefix/d88info$ext" "$image" >"$dir/d88info.sample" || fail "$name: d88info failed on the sample"
  [ -s "$dir/d88info.sample" ] || fail "$name: d88info reported nothing of the sample"
  (cd "$dir/cut" && "$@" "$prefix/d88put$ext" "$image" ../put-back.d88 >../put.stdout 2>../put.stderr) ||
    fail "$name: d88put failed on the files cut from the sample: $(cat "$dir/put.stderr")"
  cmp "$image" "$dir/put-back.d88" || fail "$name: d88put made another image of the unchanged files"
  # A translator's patch of one edited file, made from the sample and the edited copy,
  # applied to the sample, gives the edited copy.
  printf 'PATCHED' | dd of="$dir/cut/OP1" bs=1 seek=16 conv=notrunc 2>/dev/null
  (cd "$dir/cut" && "$@" "$prefix/d88put$ext" "$image" ../edited.d88 >/dev/null 2>&1) ||
    fail "$name: d88put failed on the edited OP1"
  (cd "$dir" && "$@" "$prefix/d88patch$ext" --make patch.zip "$image" edited.d88 >patch.stdout 2>patch.stderr) ||
    fail "$name: d88patch --make failed: $(cat "$dir/patch.stderr")"
  (cd "$dir" && "$@" "$prefix/d88patch$ext" patch.zip "$image" patched.d88 >patch.stdout 2>patch.stderr) ||
    fail "$name: d88patch failed on the sample: $(cat "$dir/patch.stderr")"
  cmp "$dir/edited.d88" "$dir/patched.d88" || fail "$name: d88patch made another image than the edited one"
  echo "release: $name: d88cut cut the $sample_files files of the sample inside it, d88put put them back, d88patch patched it"
}
unpack() {
  mkdir -p "$work/check/$1"
  tar -xzf "$dist/$2" -C "$work/check/$1"
}

# d88info on an image whose disk name is Shift_JIS, from the catalogue, beside the sample.
step catalogue "$work/linux-x86_64/imagegen/d88cut-corpus" "$work/check/images" "$work/check/forced"
named=$root/$work/check/images/shift-jis-name
[ -f "$named" ] || fail "the catalogue of damaged images holds no $named"
for target in "${linux_targets[@]}"; do
  top=d88cut-$version-linux-$target
  unpack "$target" "$top.tar.gz"
  unpacked=$root/$work/check/$target/$top
  bin=$unpacked/bin
  runner=()
  [ "${emulator[$target]}" = - ] || runner=("${emulator[$target]}")
  for program in "${programs[@]}"; do
    if readelf -lW "$bin/$program" | grep -q INTERP; then
      fail "linux-$target: $program is linked dynamically"
    fi
  done
  try_sample "linux-$target" "$work/check/$target" "$bin" "" "$unpacked/share/d88cut/sample.d88" "${runner[@]}"
  # From the unpacked folder, as the README says, so that each report names the same path.
  for image in share/d88cut/sample.d88 "$named"; do
    (cd "$unpacked" && "${runner[@]}" bin/d88info "$image") || fail "linux-$target: d88info failed on $image"
  done >"$work/check/$target/d88info.out"
  if grep 'name: ".*\\x.*" (' "$work/check/$target/d88info.out"; then
    fail "linux-$target: d88info decoded the disk name above with a converter of the system's"
  fi
  if [ -f "$work/check/x86_64/d88info.out" ]; then
    cmp "$work/check/x86_64/d88info.out" "$work/check/$target/d88info.out" ||
      fail "linux-$target: d88info reports the images otherwise than on x86_64"
  fi
done

# The Debian package, unpacked (not installed): its programs, linked to the system's
# libraries, on the sample under usr/share/d88cut/; and its .tar.gz holds the same sample.
mkdir -p "$work/check/deb-unpacked"
dpkg-deb -x "$dist/d88cut_${version}_${arch}.deb" "$work/check/deb-unpacked/root"
try_sample deb "$work/check/deb-unpacked" "$root/$work/check/deb-unpacked/root/usr/bin" "" \
  "$root/$work/check/deb-unpacked/root/usr/share/d88cut/sample.d88"
unpack tgz-unpacked "d88cut-${version}-Linux.tar.gz"
tgz_sample=$(find "$work/check/tgz-unpacked" -path '*/share/d88cut/sample.d88')
[ -n "$tgz_sample" ] && cmp "$sample" "$tgz_sample" ||
  fail "d88cut-${version}-Linux.tar.gz holds no share/d88cut/sample.d88, or another one"

# The Windows programs under Wine, in a prefix of their own with one persistent server.
top=d88cut-$version-windows-x86_64
mkdir -p "$work/check/windows"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$dist/$top.zip" "$work/check/windows"
wine=$(PATH=$PATH:/usr/lib/wine command -v wine64 || command -v wine) || fail "no Wine (Debian: wine64)"
wineserver=$(PATH=$PATH:/usr/lib/wine command -v wineserver || true)
export WINEPREFIX=$root/$work/check/wineprefix WINEDEBUG=-all DISPLAY=
step wineboot "$wine" wineboot.exe --init
if [ -n "$wineserver" ]; then
  "$wineserver" -w
  "$wineserver" -p >/dev/null 2>&1 || true
fi
# A program that fails under Wine runs once more: Wine now and then fails to start one,
# which a second run does not repeat; a fault of the program's fails both.
wine_run() { "$wine" "$@" || "$wine" "$@"; }
exe=$root/$work/check/windows/$top
try_sample windows "$work/check/windows" "$exe" .exe "$exe/sample.d88" wine_run
wine_run "$exe/d88info.exe" "$named" >"$work/check/windows/d88info.out" ||
  fail "windows: d88info.exe failed on $named"
if [ -n "$wineserver" ]; then
  "$wineserver" -k || true
  "$wineserver" -w || true
fi
rm -rf "$WINEPREFIX"

# The checksums, over bare file names.
(cd "$dist" && sha256sum -- *) >"$work/SHA256SUMS"
mv "$work/SHA256SUMS" "$dist/SHA256SUMS"

echo "release: d88cut $version (commit time $SOURCE_DATE_EPOCH) in $dist/, in $((SECONDS - started)) s:"
(cd "$dist" && for file in *; do printf '  %10s  %s\n' "$(stat -c %s "$file")" "$file"; done)
