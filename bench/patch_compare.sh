#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Side by side, in one run, on the 64-disk benchmark image with three edited files (OP1,
# CHR1A, MUS100): d88patch PATCH IMAGE NEW against d88put IMAGE NEW with the same edits
# in the folder, and d88patch --make PATCH ORIGINAL EDITED against d88cut ORIGINAL plus
# d88cut EDITED; wall time (median of RUNS interleaved rounds), instructions
# (callgrind), system calls (strace -c -f). Then the patch's size beside a BPS of the
# whole image with the same edits (SourceRead and TargetRead runs, as d88patch's own
# parts are made), plus 2 KiB.
#   bench/patch_compare.sh [BUILD_DIR]      (default: build-bench; RUNS=21 by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-21}

cmake -S "$root" -B "$build" -DD88CUT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target d88cut d88put d88patch d88cut-bench-image >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/d88cut-bench-image" "$work/original.d88" 64

# The edits, made in a cut folder and put into a copy: EDITED.
mkdir "$work/folder"
(cd "$work/folder" && "$build/d88cut" ../original.d88 >/dev/null 2>&1)
edit() {  # name offset text
  printf '%s' "$3" | dd of="$work/folder/$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
edit OP1 100 XYZ
edit CHR1A 10 HELLO
edit MUS100 0 Q
(cd "$work/folder" && "$build/d88put" ../original.d88 ../edited.d88 >/dev/null 2>&1)
(cd "$work" && "$build/d88patch" --make patch.zip original.d88 edited.d88 >/dev/null)

# Each command by label, run in its folder; the edits stay in the folder, and every
# command writes a new file beside the image, never over it.
dir_of() {
  case $1 in
    put) echo "$work/folder" ;;
    *) echo "$work" ;;
  esac
}
command_of() {
  case $1 in
    patch) echo "$build/d88patch patch.zip original.d88 new-patch.d88" ;;
    put) echo "$build/d88put ../original.d88 ../new-put.d88" ;;
    make) echo "$build/d88patch --make again.zip original.d88 edited.d88" ;;
    cut-original) echo "$build/d88cut ../original.d88" ;;
    cut-edited) echo "$build/d88cut ../edited.d88" ;;
  esac
}
labels=(patch put make cut-original cut-edited)
mkdir -p "$work/cut"
run() {  # label
  local dir
  dir=$(dir_of "$1")
  case $1 in
    cut-*) rm -rf "$work/cut" && mkdir "$work/cut" && dir=$work/cut ;;
  esac
  (cd "$dir" && exec $(command_of "$1") >/dev/null 2>&1) || true
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -A wall instr calls
for label in "${labels[@]}"; do : >"$work/wall-$label"; done
for ((i = 0; i <= runs; i++)); do
  for label in "${labels[@]}"; do
    t0=$EPOCHREALTIME
    run "$label"
    t1=$EPOCHREALTIME
    [ $i -gt 0 ] && echo "$t0 $t1" | awk '{printf "%.1f\n", ($2 - $1) * 1e6}' >>"$work/wall-$label"
  done
done
cmp "$work/new-patch.d88" "$work/new-put.d88" || { echo "patch_compare.sh: d88patch and d88put made different images" >&2; exit 1; }
for label in "${labels[@]}"; do
  wall[$label]=$(median <"$work/wall-$label")
  dir=$(dir_of "$label")
  case $label in cut-*) rm -rf "$work/cut" && mkdir "$work/cut" && dir=$work/cut ;; esac
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/cg.log" \
    $(command_of "$label") >/dev/null 2>&1) || true
  instr[$label]=$(awk '/Collected :/ {print $NF}' "$work/cg.log")
  case $label in cut-*) rm -rf "$work/cut" && mkdir "$work/cut" ;; esac
  (cd "$dir" && strace -f -c -o "$work/calls.txt" $(command_of "$label") >/dev/null 2>&1) || true
  calls[$label]=$(awk '$NF == "total" {print $4}' "$work/calls.txt")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "### d88patch on the 64-disk image ($(stat -c %s "$work/original.d88") bytes), $runs rounds"
echo
echo "| command | wall µs | instructions | syscalls |"
echo "|---|---|---|---|"
for label in "${labels[@]}"; do
  echo "| \`$(command_of "$label" | sed "s|$build/||")\` | ${wall[$label]} | ${instr[$label]} | ${calls[$label]} |"
done
echo
cuts_wall=$(awk -v a="${wall[cut-original]}" -v b="${wall[cut-edited]}" 'BEGIN {print a + b}')
cuts_instr=$(awk -v a="${instr[cut-original]}" -v b="${instr[cut-edited]}" 'BEGIN {print a + b}')
echo "| budget | figure | ratio | at most |"
echo "|---|---|---|---|"
echo "| apply ÷ d88put | wall | $(ratio "${wall[patch]}" "${wall[put]}") | 1.5 |"
echo "| apply ÷ d88put | instructions | $(ratio "${instr[patch]}" "${instr[put]}") | 1.5 |"
echo "| --make ÷ (d88cut ORIGINAL + d88cut EDITED) | wall | $(ratio "${wall[make]}" "$cuts_wall") | 2 |"
echo "| --make ÷ (d88cut ORIGINAL + d88cut EDITED) | instructions | $(ratio "${instr[make]}" "$cuts_instr") | 2 |"

# A BPS of the whole image with the same edits, made as d88patch makes its parts.
whole=$(python3 - "$work/original.d88" "$work/edited.d88" <<'PY'
import sys, zlib
source = open(sys.argv[1], 'rb').read()
target = open(sys.argv[2], 'rb').read()
def number(n):
    out = bytearray()
    while True:
        x = n & 0x7f
        n >>= 7
        if n == 0:
            out.append(0x80 | x)
            return out
        out.append(x)
        n -= 1
patch = bytearray(b'BPS1') + number(len(source)) + number(len(target)) + number(0)
i = 0
while i < len(target):
    same = i < len(source) and source[i] == target[i]
    j = i + 1
    while j < len(target) and (j < len(source) and source[j] == target[j]) == same:
        j += 1
    patch += number(((j - i - 1) << 2) | (0 if same else 1))
    if not same:
        patch += target[i:j]
    i = j
patch += zlib.crc32(source).to_bytes(4, 'little') + zlib.crc32(target).to_bytes(4, 'little')
patch += zlib.crc32(patch).to_bytes(4, 'little')
print(len(patch))
PY
)
size=$(stat -c %s "$work/patch.zip")
echo
echo "| patch | bytes |"
echo "|---|---|"
echo "| the patch of the files (zip, patch.txt, 3 parts) | $size |"
echo "| a BPS of the whole image | $whole |"
echo "| budget: 1.2 × the whole image's BPS + 2048 | $(awk -v w="$whole" 'BEGIN {printf "%d", 1.2 * w + 2048}') |"
