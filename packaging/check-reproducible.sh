#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release of the current commit twice and compares the two: each build in a
# fresh clone of its own, at different paths, with a different umask (022, 077), time
# zone and locale, and at a different time. The two SHA256SUMS must be the same; where
# they differ, shows how the files differ (with diffoscope when it is installed, else
# their listings and the first differing bytes) and keeps both clones.
# Uncommitted changes are not in the clones: commit first.
#   bash packaging/check-reproducible.sh [WORK_DIR]
# With D88CUT_KEEP_DIST=DIR, the first build's dist/ is kept as DIR when both agree.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: the checkout has uncommitted changes; the clones build commit $commit without them" >&2
fi

work=${1:-$(mktemp -d "${TMPDIR:-/tmp}/d88cut-reproducible.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
first=$work/first/d88cut
second=$work/second-build/clone-of-d88cut
started=$SECONDS

# build CLONE UMASK TZ LOCALE: the release of the commit in a fresh clone at CLONE.
build() {
  local clone=$1 mask=$2 zone=$3 locale=$4
  rm -rf "$clone"
  mkdir -p "$(dirname "$clone")"
  (
    umask "$mask"
    git clone -q --no-checkout "$source" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    cd "$clone"
    echo "check-reproducible: building in $clone (umask $mask, TZ=$zone, LC_ALL=$locale)"
    env TZ="$zone" LC_ALL="$locale" LANG="$locale" bash packaging/release.sh
  )
}
build "$first" 022 UTC C
build "$second" 077 Asia/Tokyo C.UTF-8

if cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
  echo "check-reproducible: both builds of $commit made the same bytes, in $((SECONDS - started)) s:"
  cat "$first/dist/SHA256SUMS"
  if [ -n "${D88CUT_KEEP_DIST:-}" ]; then
    mkdir -p "$(dirname "$D88CUT_KEEP_DIST")"
    cp -R "$first/dist" "$D88CUT_KEEP_DIST"
  fi
  rm -rf "$work"
  exit 0
fi

echo "check-reproducible: the two builds of $commit differ:" >&2
diff -u "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" >&2 || true
# listing FILE: what an archive holds, with modes, owners and times.
listing() {
  case $1 in
    *.deb) dpkg-deb -c "$1" ;;
    *.tar.gz) tar -tvzf "$1" ;;
    *.zip) python3 -c 'import sys, zipfile; [print(e.filename, oct(e.external_attr >> 16), e.date_time, e.file_size, e.CRC) for e in zipfile.ZipFile(sys.argv[1]).infolist()]' "$1" ;;
    *) ;;
  esac
}
for file in $(cd "$first/dist" && ls); do
  if cmp -s "$first/dist/$file" "$second/dist/$file"; then
    continue
  fi
  echo "--- $file" >&2
  if command -v diffoscope >/dev/null; then
    diffoscope "$first/dist/$file" "$second/dist/$file" >&2 || true
  else
    diff -u <(listing "$first/dist/$file") <(listing "$second/dist/$file") >&2 || true
    cmp -l "$first/dist/$file" "$second/dist/$file" 2>&1 | head -n 20 >&2 || true
  fi
done
echo "check-reproducible: both clones are kept in $work" >&2
exit 1
