#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Side by side, in one run: d88cut against the baseline cutter (bench/baseline.cpp,
# one positioned read per file from offsets it knows in advance) on a one-disk, a
# six-disk and a 64-disk benchmark image, with `cat IMAGE > /dev/null` and the
# baseline's bare-system-call variant as references. Prints Markdown tables of wall
# time (median of RUNS interleaved runs), instructions (callgrind), system calls
# (strace -c -f), bytes read from the image (strace), peak resident memory
# (/usr/bin/time), each with its ratio to the baseline, then the growth with the disk
# count and the heap allocations of a whole run.
#
# Then d88put with every file present against `cat IMAGE > NEW` on the six- and 64-disk
# images: wall time, system calls and the heap's peak beside the image's size.
#
# Besides, d88cut's, d88info's and d88put's time and time per MiB on four crafted
# images of long walks, beside the 64-disk image's.
#
#   bench/compare.sh [BUILD_DIR]      (default: build-bench; RUNS=41, LONG_RUNS=5 by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-41}
memory_runs=${MEMORY_RUNS:-9}
long_runs=${LONG_RUNS:-5}

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
command -v strace >/dev/null || missing+=(strace)
[ -x /usr/bin/time ] || missing+=(time)
dpkg -s libbenchmark-dev >/dev/null 2>&1 || missing+=(libbenchmark-dev)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -DD88CUT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j4 --target d88cut d88info d88put d88cut-baseline d88cut-bench-image >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
d88cut=$build/d88cut
baseline=$build/bench/d88cut-baseline

images=(one:1 six:6 sixty-four:64)
for entry in "${images[@]}"; do
  "$build/bench/d88cut-bench-image" "$work/${entry%%:*}.d88" "${entry##*:}"
done

"$build/bench/d88cut-bench-image" "$work/runaway.d88" runaway
"$build/bench/d88cut-bench-image" "$work/long-tracks.d88" long-tracks
"$build/bench/d88cut-bench-image" "$work/chained-tracks.d88" chained-tracks
"$build/bench/d88cut-bench-image" "$work/far-apart-records.d88" far-apart-records
"$build/bench/d88cut-bench-image" "$work/two-long-tracks-disks.d88" two-long-tracks-disks

# The commands of one image, by label; each runs in its own scratch directory with
# standard output and standard error sent to /dev/null.
labels=(d88cut baseline raw cat)
command_of() {  # label image disks
  case $1 in
    d88cut) echo "$d88cut $2" ;;
    baseline) echo "$baseline $2 $3" ;;
    raw) echo "$baseline $2 $3 raw" ;;
    cat) echo "cat $2" ;;
  esac
}

in_dir() {  # dir command...: runs the command there, its output thrown away
  (cd "$1" && exec "${@:2}" >/dev/null 2>&1) || true
}

# Each run of a cutter starts in an empty folder, as a first cut does: no files of an
# earlier run to compare, no record of its cut.
fresh() {  # dir
  rm -rf "$1" && mkdir -p "$1"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# The baseline must do exactly the job that d88cut does: same files, same lines.
for entry in "${images[@]}"; do
  name=${entry%%:*} disks=${entry##*:} image=$work/$name.d88
  for label in d88cut baseline raw; do
    fresh "$work/check-$label"
    (cd "$work/check-$label" && $(command_of $label "$image" "$disks") >"../$label.out" 2>"../$label.err")
  done
  for label in baseline raw; do
    # d88cut's record of its cut, .d88base, is no file of the game.
    if ! diff -r -x .d88base "$work/check-d88cut" "$work/check-$label" >/dev/null ||
       ! cmp -s "$work/d88cut.out" "$work/$label.out" || ! cmp -s "$work/d88cut.err" "$work/$label.err"; then
      echo "compare.sh: the $label cutter does not do d88cut's job on $name.d88" >&2
      exit 1
    fi
  done
done

declare -A wall wallRatio instr calls bytes rss

measure_image() {  # name disks
  local name=$1 disks=$2 image=$work/$1.d88 label cmd t0 t1 i
  for label in "${labels[@]}"; do
    mkdir -p "$work/run-$name-$label"
    : >"$work/wall-$name-$label"
  done
  # Wall time: the commands in turn, round after round, so that drift of the shared
  # machine's speed falls on all of them alike. One warm-up round first.
  for ((i = 0; i <= runs; i++)); do
    for label in "${labels[@]}"; do
      cmd=$(command_of $label "$image" "$disks")
      fresh "$work/run-$name-$label"
      t0=$EPOCHREALTIME
      in_dir "$work/run-$name-$label" $cmd
      t1=$EPOCHREALTIME
      [ $i -gt 0 ] && echo "$t0 $t1" | awk '{printf "%.1f\n", ($2 - $1) * 1e6}' >>"$work/wall-$name-$label"
    done
  done
  for label in "${labels[@]}"; do
    cmd=$(command_of $label "$image" "$disks")
    local dir=$work/run-$name-$label
    wall[$name,$label]=$(median <"$work/wall-$name-$label")
    # The ratio of each round's pair, whose median shrugs off the rounds that the
    # machine slowed down.
    wallRatio[$name,$label]=$(paste "$work/wall-$name-$label" "$work/wall-$name-baseline" |
      awk '{printf "%.4f\n", $1 / $2}' | median)

    fresh "$dir"
    in_dir "$dir" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/cg.log" $cmd
    instr[$name,$label]=$(awk '/Collected :/ {print $NF}' "$work/cg.log")

    fresh "$dir"
    in_dir "$dir" strace -f -c -o "$work/calls.txt" $cmd
    calls[$name,$label]=$(awk '$NF == "total" {print $4}' "$work/calls.txt")

    fresh "$dir"
    in_dir "$dir" strace -f -s 0 -e trace=openat,open,close,read,pread64,readv,preadv -o "$work/reads.txt" $cmd
    bytes[$name,$label]=$(awk -v image="\"$image\"" '
      { sub(/^[0-9]+ +/, "") }
      /^open/ && index($0, image) { split($0, r, "= "); fd = r[2] + 0; next }
      /^close\(/ { split($0, a, /[(),]/); if (a[2] + 0 == fd) fd = -1; next }
      /^(read|pread64|readv|preadv)\(/ {
        split($0, a, /[(,]/)
        if (fd >= 0 && a[2] + 0 == fd) { n = split($0, r, "= "); if (r[n] + 0 > 0) sum += r[n] }
      }
      BEGIN { fd = -1; sum = 0 } END { print sum }' "$work/reads.txt")

    : >"$work/rss"
    for ((i = 0; i < memory_runs; i++)); do
      fresh "$dir"
      in_dir "$dir" /usr/bin/time -f %M -o "$work/rss-one" $cmd
      cat "$work/rss-one" >>"$work/rss"
    done
    rss[$name,$label]=$(median <"$work/rss")
  done
}

for entry in "${images[@]}"; do
  measure_image "${entry%%:*}" "${entry##*:}"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

describe() {
  case $1 in
    d88cut) echo "d88cut" ;;
    baseline) echo "baseline" ;;
    raw) echo "baseline, bare system calls" ;;
    cat) echo "cat IMAGE > /dev/null" ;;
  esac
}

echo "Ratios to the baseline cutter, measured side by side in one run ($runs interleaved runs for wall time, $memory_runs for memory)."
echo
for entry in "${images[@]}"; do
  name=${entry%%:*} disks=${entry##*:}
  echo "### $name.d88: $disks disk(s), $(stat -c %s "$work/$name.d88") bytes"
  echo
  echo "| command | wall µs | ×base | instructions | ×base | syscalls | ×base | bytes read | ×base | peak RSS KiB | −base KiB |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for label in "${labels[@]}"; do
    printf '| %s | %.0f | %s | %s | %s | %s | %s | %s | %s | %s | %+d |\n' "$(describe $label)" \
      "${wall[$name,$label]}" "$(printf %.2f "${wallRatio[$name,$label]}")" \
      "${instr[$name,$label]}" "$(ratio "${instr[$name,$label]}" "${instr[$name,baseline]}")" \
      "${calls[$name,$label]}" "$(ratio "${calls[$name,$label]}" "${calls[$name,baseline]}")" \
      "${bytes[$name,$label]}" "$(ratio "${bytes[$name,$label]}" "${bytes[$name,baseline]}")" \
      "${rss[$name,$label]}" "$((${rss[$name,$label]} - ${rss[$name,baseline]}))"
  done
  echo
done

echo "### Growth with the disk count"
echo
echo "The 64-disk image over the one-disk image (64 or less is linear), and what each disk"
echo "beyond the sixth costs over what each of disks 2 to 6 costs, start-up taken out"
echo "(about 1 is linear):"
echo
echo "| command | figure | 64-disk ÷ one-disk | (64 − 6) / 58 ÷ (6 − 1) / 5 |"
echo "|---|---|---:|---:|"
for label in d88cut baseline; do
  for figure in wall instr calls bytes rss; do
    declare -n table=$figure
    printf '| %s | %s | %s | %s |\n' "$label" "$figure" \
      "$(ratio "${table[sixty-four,$label]}" "${table[one,$label]}")" \
      "$(awk -v a="${table[sixty-four,$label]}" -v b="${table[six,$label]}" -v c="${table[one,$label]}" \
         -v f=$figure 'BEGIN { if (f != "rss" && b > c) printf "%.2f", ((a - b) / 58) / ((b - c) / 5); else print "-" }')"
    unset -n table
  done
done
echo

echo "### Long walks: against the 64-disk image"
echo
echo "Crafted images whose lookups walk far, beside the 64-disk image, each of 64 disks"
echo "from two disk headers (the second's size brings the directory back to the first):"
echo "runaway.d88 (one run of empty records with the counts 65535, 1, 1, ... to the end"
echo "of the file), long-tracks.d88 (a map disk whose seven tracks are 65,535 records"
echo "long, its sectors at their ends), chained-tracks.d88 (two map disks whose 14 tracks"
echo "start at 14 different records of one chain of 65,550 records) and"
echo "far-apart-records.d88 (the same two disks in one chain of 252 records 32,753 bytes"
echo "apart), and two-long-tracks-disks.d88 (two long-tracks disks, 14 long tracks"
echo "between them, more than the index holds). d88put puts back what d88cut cut from"
echo "each. Wall time is the median of"
echo "$long_runs runs; the ratios are to the 64-disk image's time and time per MiB, each"
echo "at most 10."
echo
echo "| command | image | MiB | wall ms | ÷ 64-disk | ms per MiB | ÷ 64-disk | syscalls |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
for program in d88cut d88info d88put; do
  declare -A perMiB=() wallOf=()
  for name in sixty-four runaway long-tracks chained-tracks far-apart-records two-long-tracks-disks; do
    image=$work/$name.d88 dir=$work/long-$program-$name
    mkdir -p "$dir"
    cmd=("$build/$program" "$image")
    if [ $program = d88put ]; then
      in_dir "$dir" "$d88cut" "$image"
      cmd+=(new.d88)
    fi
    : >"$work/wall-long"
    for ((i = 0; i <= long_runs; i++)); do
      t0=$EPOCHREALTIME
      in_dir "$dir" "${cmd[@]}"
      t1=$EPOCHREALTIME
      [ $i -gt 0 ] && echo "$t0 $t1" | awk '{printf "%.3f\n", ($2 - $1) * 1e3}' >>"$work/wall-long"
    done
    ms=$(median <"$work/wall-long")
    wallOf[$name]=$ms
    mib=$(awk -v b="$(stat -c %s "$image")" 'BEGIN { printf "%.2f", b / 1048576 }')
    perMiB[$name]=$(awk -v t="$ms" -v m="$mib" 'BEGIN { printf "%.3f", t / m }')
    in_dir "$dir" strace -f -c -o "$work/calls.txt" "${cmd[@]}"
    printf '| %s | %s | %s | %.1f | %s | %s | %s | %s |\n' "$program" "$name.d88" "$mib" "$ms" \
      "$(ratio "$ms" "${wallOf[sixty-four]}")" "${perMiB[$name]}" \
      "$(ratio "${perMiB[$name]}" "${perMiB[sixty-four]}")" \
      "$(awk '$NF == "total" {print $4}' "$work/calls.txt")"
  done
  unset perMiB wallOf
done
echo

echo "### Heap allocations on the six-disk image (valgrind)"
echo
for label in d88cut baseline; do
  in_dir "$work/run-six-$label" valgrind --tool=memcheck --log-file="$work/heap.log" \
    --xtree-memory=full --xtree-memory-file="$work/heap.kcg" $(command_of $label "$work/six.d88" 6)
  echo "- $label: $(sed -n 's/.*total heap usage: //p' "$work/heap.log")"
  # Blocks allocated, by the C library entry point that the program called: fopen
  # (the stream object), the first read or write of a buffered stream (its buffer),
  # and the C++ runtime's start-up (_dl_init).
  callgrind_annotate --inclusive=yes --show=totBk "$work/heap.kcg" 2>/dev/null |
    awk '$1 != "0" && /:(__fopen_internal|fwrite|fread|fseek|printf|fputs|fprintf|_dl_init)$/ {
      fn = $NF; sub(/.*:/, "", fn); printf "  - %s blocks in %s\n", $1, fn }'
done

echo "### d88put against cat IMAGE > NEW"
echo
echo "Every file that d88cut cuts present and unchanged, so that each is read and compared"
echo "and the whole image written; wall time is the median of $runs interleaved runs."
echo
echo "| image | bytes | d88put wall µs | cat wall µs | ×cat | d88put syscalls | cat syscalls | heap peak bytes |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for name in six sixty-four; do
  image=$work/$name.d88 dir=$work/put-$name
  mkdir -p "$dir"
  (cd "$dir" && "$d88cut" "$image" >/dev/null 2>&1) || true
  : >"$work/wall-put"
  : >"$work/wall-cat"
  for ((i = 0; i <= runs; i++)); do
    t0=$EPOCHREALTIME
    (cd "$dir" && "$build/d88put" "$image" new.d88 >/dev/null 2>&1)
    t1=$EPOCHREALTIME
    (cd "$dir" && cat "$image" >new.d88)
    t2=$EPOCHREALTIME
    if [ $i -gt 0 ]; then
      echo "$t0 $t1" | awk '{printf "%.1f\n", ($2 - $1) * 1e6}' >>"$work/wall-put"
      echo "$t1 $t2" | awk '{printf "%.1f\n", ($2 - $1) * 1e6}' >>"$work/wall-cat"
    fi
  done
  put=$(median <"$work/wall-put")
  cat=$(median <"$work/wall-cat")
  (cd "$dir" && strace -f -c -o "$work/put-calls.txt" "$build/d88put" "$image" new.d88 >/dev/null 2>&1)
  (cd "$dir" && strace -f -c -o "$work/cat-calls.txt" sh -c 'exec cat "$0" >new.d88' "$image")
  (cd "$dir" && valgrind --tool=massif --pages-as-heap=no --massif-out-file="$work/massif.out" \
    "$build/d88put" "$image" new.d88 >/dev/null 2>&1)
  peak=$(awk -F= '/^mem_heap_B=/ { if ($2 > max) max = $2 } END { print max + 0 }' "$work/massif.out")
  printf '| %s | %s | %.0f | %.0f | %s | %s | %s | %s |\n' "$name.d88" "$(stat -c %s "$image")" \
    "$put" "$cat" "$(ratio "$put" "$cat")" \
    "$(awk '$NF == "total" {print $4}' "$work/put-calls.txt")" \
    "$(awk '$NF == "total" {print $4}' "$work/cat-calls.txt")" "$peak"
done
echo
