#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan, and spends a total time
# budget on them.
#
#   scripts/fuzz.sh [options] [total-seconds]     (default 600 seconds in all)
#
#   --merge            afterwards, add the inputs that reach new edges to each target's seed
#                      folder (fuzz/.../corpus), so they are kept in the tree
#   --targets REGEX    only the targets whose name matches (e.g. 'envelope|upreg')
#   --runs N           stop each target after N inputs instead of at its share of the time
#   --no-build         use the targets as they are built
#
# Exit status 1, with no target run, when the build fails or a chosen target is not built;
# also 1 when a target crashed.
#
# A target may keep libFuzzer flags of its own in "libfuzzer.flags" beside its source (one or
# more per line, "#" starts a comment), e.g. the longest input worth trying.
#
# The budget is shared out evenly; time a target leaves unused (it crashed, or reached its
# runs) goes to the targets after it. Each target keeps its working corpus in
# $FUZZ_BUILD/corpus/<target> and starts from it again on the next run, together with its
# seeds. Crashing inputs are kept in $FUZZ_BUILD/crashes/<target>/. The summary table at the
# end shows, per target: inputs run, inputs per second, coverage (edges) and crashes, and the
# machine's load, since other work on the machine slows the targets down.
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

merge=0
build_first=1
pattern=.
runs=
budget=600
while [ $# -gt 0 ]; do
  case "$1" in
    --merge) merge=1 ;;
    --no-build) build_first=0 ;;
    --targets) pattern=$2; shift ;;
    --runs) runs=$2; shift ;;
    -h|--help) sed -n '2,/^[^#]/{/^#/p}' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) budget=$1 ;;
  esac
  shift
done
case "$budget" in ''|*[!0-9]*) echo "the time budget is whole seconds" >&2; exit 2 ;; esac

build=${FUZZ_BUILD:-build-fuzz}
if [ "$build_first" = 1 ]; then
  scripts/setup.sh
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWB_FUZZ=ON -DWB_SANITIZE=ON -DWB_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
  # -k 0 shows every error of the build at once; any of them stops the run, since a target
  # left out (or an old binary of it) would otherwise pass unnoticed.
  if ! cmake --build "$build" --parallel "$(nproc)" -- -k 0; then
    echo "fuzz.sh: the build in $build failed (errors above); no target was run" >&2
    exit 1
  fi
fi

# Every chosen fuzz target of the build must be there, also with --no-build.
missing=$({ ninja -C "$build" -t targets all 2>/dev/null || true; } |
  sed -n 's|^\(fuzz/[^:]*/fuzz_[A-Za-z0-9_]*\): .*|\1|p' |
  while read -r t; do
    name=$(basename "$t")
    if echo "$name" | grep -Eq -- "$pattern" && [ ! -x "$build/$t" ]; then echo "$name"; fi
  done | paste -sd' ')
if [ -n "$missing" ]; then
  echo "fuzz.sh: fuzz targets not built in $build: $missing" >&2
  exit 1
fi

mapfile -t targets < <(find "$build/fuzz" -type f -executable -name 'fuzz_*' | sort |
  while read -r t; do basename "$t" | grep -Eq -- "$pattern" && echo "$t"; done)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets match '$pattern' in $build/fuzz" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp}

# The seeds live beside the target's source: $build/fuzz/a/b/fuzz_x <- fuzz/a/b/corpus.
seeds_of() {
  local seeds
  seeds="$(dirname "${1#"$build"/}")/corpus"
  [ -d "$seeds" ] && echo "$seeds"
  return 0
}

# The target's own flags from the file beside its source, if there is one.
flags_of() {
  local file
  file="$(dirname "${1#"$build"/}")/libfuzzer.flags"
  [ -f "$file" ] && sed 's/#.*//' "$file" | xargs -r printf '%s\n'
  return 0
}

# A value from a libFuzzer log: the final statistics, or the last status line's field.
stat_of() { grep -o "^stat::$2: *[0-9]*" "$1" | grep -o '[0-9]*$' | tail -1; }
last_field() { grep -o "$2: [0-9]*" "$1" | tail -1 | grep -o '[0-9]*$'; }

logs="$build/fuzz-logs"
mkdir -p "$logs"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date +%s)
rows=()
left=${#targets[@]}
for target in "${targets[@]}"; do
  name=$(basename "$target")
  spent=$(( $(date +%s) - started ))
  share=$(( (budget - spent) / left ))
  [ "$share" -lt 1 ] && share=1
  left=$((left - 1))
  corpus="$build/corpus/$name"
  crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  seeds=$(seeds_of "$target")
  mapfile -t flags < <(flags_of "$target")
  log="$logs/$name.log"
  before=$(find "$crashes" -type f | wc -l)
  echo "== $name (${share} s${runs:+, at most $runs inputs})"
  t0=$(date +%s.%N)
  set +e
  "$target" -max_total_time="$share" ${runs:+-runs="$runs"} -print_final_stats=1 \
    -artifact_prefix="$crashes/" "${flags[@]}" "$corpus" ${seeds:+"$seeds"} >"$log" 2>&1
  status=$?
  set -e
  t1=$(date +%s.%N)
  executed=$(stat_of "$log" number_of_executed_units)
  executed=${executed:-0}
  rate=$(awk -v n="$executed" -v a="$t0" -v b="$t1" 'BEGIN { d = b - a; printf "%d", (d > 0 ? n / d : 0) }')
  coverage=$(last_field "$log" cov)
  found=$(( $(find "$crashes" -type f | wc -l) - before ))
  [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found="exit $status"
  if [ "$found" != 0 ]; then
    echo "   crash: see $log and $crashes"
  fi
  if [ "$merge" = 1 ] && [ -n "$seeds" ]; then
    # Only inputs that reach edges the seeds do not are copied in; without -use_counters=0 every
    # new hit count of a known edge would bring its own input into the tree.
    "$target" -merge=1 -use_counters=0 "$seeds" "$corpus" >>"$logs/$name.merge.log" 2>&1 ||
      echo "   merge into $seeds failed: see $logs/$name.merge.log"
  fi
  rows+=("$name|$executed|$rate|${coverage:-?}|$found")
done

echo
echo "load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
printf '%-28s %14s %10s %9s %8s\n' target inputs inputs/s coverage crashes
failed=0
for row in "${rows[@]}"; do
  IFS='|' read -r name executed rate coverage found <<<"$row"
  printf '%-28s %14s %10s %9s %8s\n' "$name" "$executed" "$rate" "$coverage" "$found"
  [ "$found" != 0 ] && failed=1
done
exit "$failed"
