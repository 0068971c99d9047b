#!/usr/bin/env bash
# Start-up of the program as a clinic computer sees it every morning: from the start of the
# process to the first screen that takes input (the login screen, after the stored pairing was
# read from the secret store; the portal is asked about it after that paint), against a minimal
# Qt Widgets window's first paint. Both run on one Xvfb display inside one private D-Bus session
# with an unlocked gnome-keyring; runs alternate, and the medians of wall time and peak memory are
# printed with their ratios. A second reference, the floor that also reads the secret store and
# draws a few lines of text (startup_reference), shows how much of that any such program pays.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [PROGRAM]     (defaults: build/release, 15, the build's)
#
# PROGRAM times another build of the program with the same portal, floor and profile, for a
# before-and-after comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
runs=${2:-15}

program=$(realpath "${3:-$build/src/nolvari-zadeduduro}")
baseline=$build/bench/startup_baseline
reference=$build/bench/startup_reference
pair=$build/bench/startup_pair
portal=$build/tools/demo-portal/nolvari-demo-portal
for exe in "$program" "$baseline" "$reference" "$pair" "$portal"; do
  [ -x "$exe" ] || { echo "missing $exe (build the release preset first)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/config" "$work/data" "$work/runtime" "$work/cache"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export XDG_CACHE_HOME=$work/cache

# The portal on a free port, with a database of its own.
"$portal" --port 0 --db "$work/portal.db" >"$work/portal.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do
  grep -q "berjalan di" "$work/portal.log" 2>/dev/null && break
  sleep 0.05
done
url=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/portal.log" | head -n1)
[ -n "$url" ] || { cat "$work/portal.log" >&2; exit 1; }

# One X display for every run.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb

export NOLVARI_BENCH_URL=$url NOLVARI_BENCH_WORK=$work NOLVARI_BENCH_RUNS=$runs
export NOLVARI_BENCH_PROGRAM=$program NOLVARI_BENCH_BASELINE=$baseline NOLVARI_BENCH_PAIR=$pair
export NOLVARI_BENCH_REFERENCE=$reference
dbus-run-session -- bash -c '
  set -euo pipefail
  printf "%s" "nolvari-bench-keyring" | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  NOLVARI_INTEGRATION_PASSWORD=demo-integrasi "$NOLVARI_BENCH_PAIR" "$NOLVARI_BENCH_URL" NVR0001
  # One unmeasured start of each fills the caches a second start would find filled too.
  "$NOLVARI_BENCH_PROGRAM" --exit-when-ready >/dev/null 2>&1
  "$NOLVARI_BENCH_BASELINE" >/dev/null 2>&1
  "$NOLVARI_BENCH_REFERENCE" >/dev/null 2>&1
  # Wall time from the shell clock (microseconds; time(1) rounds to 10 ms), peak memory from time(1).
  measure() {
    local out=$1; shift
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$NOLVARI_BENCH_WORK/rss" "$@" >/dev/null 2>&1
    local end=$EPOCHREALTIME
    echo "$(awk -v a="$start" -v b="$end" "BEGIN { printf \"%.4f\", b - a }") $(cat "$NOLVARI_BENCH_WORK/rss")" >>"$out"
  }
  for i in $(seq 1 "$NOLVARI_BENCH_RUNS"); do
    measure "$NOLVARI_BENCH_WORK/program.times" "$NOLVARI_BENCH_PROGRAM" --exit-when-ready
    measure "$NOLVARI_BENCH_WORK/baseline.times" "$NOLVARI_BENCH_BASELINE"
    measure "$NOLVARI_BENCH_WORK/reference.times" "$NOLVARI_BENCH_REFERENCE"
  done
'

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v c="$2" '{ print $c }' "$work/$1.times" | median; }
pair_ratio() { paste -d' ' "$work/$1.times" "$work/$2.times" | awk '{ if ($3 > 0) print $1 / $3 }' | median; }
p_wall=$(column_median program 1)
b_wall=$(column_median baseline 1)
r_wall=$(column_median reference 1)
p_mem=$(column_median program 2)
b_mem=$(column_median baseline 2)
r_mem=$(column_median reference 2)
mem_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf 'runs: %s each, alternating; portal %s\n' "$runs" "$url"
printf 'program to login screen: wall median %.3f s, peak memory median %d KiB\n' "$p_wall" "$p_mem"
printf 'minimal window, first paint: wall median %.3f s, peak memory median %d KiB\n' "$b_wall" "$b_mem"
printf 'window + secret store read + text: wall median %.3f s, peak memory median %d KiB\n' "$r_wall" "$r_mem"
printf 'ratio wall (median of pairs): program %.2f, window + store + text %.2f (program against it %.2f)\n' \
  "$(pair_ratio program baseline)" "$(pair_ratio reference baseline)" "$(pair_ratio program reference)"
printf 'ratio peak memory (medians): program %s, window + store + text %s (program against it %s)\n' \
  "$(mem_ratio "$p_mem" "$b_mem")" "$(mem_ratio "$r_mem" "$b_mem")" "$(mem_ratio "$p_mem" "$r_mem")"
