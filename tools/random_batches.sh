#!/usr/bin/env bash
# The random-batch driver run long: sessions of seeded random batches against the server
# library of the sanitizer build, in chunks of one process each, so that a crash (a
# sanitizer report, a watchdog stop) counts as a finding of its chunk and the run goes
# on. Prints each finding with the seed that reproduces it, and the figures of the run.
#
#   tools/random_batches.sh [--build DIR] [--sessions N] [--seed N] [--calls N] [--jobs N] [--server PATH]
#
# Defaults: build/x64 (configured with -DCASCADE_SANITIZE=ON), 6000 sessions of 40 calls
# from seed 1, chunks of 60 sessions, 2 jobs, the build's own server library. A finding
# names its session; reproduce it with
#   <build>/bin/randombatches --seed S --drawable D --sessions 1 --trace
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/x64"
sessions=6000
seed=1
calls=40
jobs=2
chunk=60
server=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --sessions) sessions=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --calls) calls=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --server) server=(--server "$2"); shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--sessions N] [--seed N] [--calls N] [--jobs N] [--server PATH]" >&2; exit 2 ;;
  esac
done

tool="$build/bin/randombatches"
[ -x "$tool" ] || { echo "no $tool: build the target randombatches first" >&2; exit 2; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
# Every chunk starts at a multiple of 6 sessions, so session k keeps drawable kind k mod 6.
for ((first = 0; first < sessions; first += chunk)); do
  n=$(( sessions - first < chunk ? sessions - first : chunk ))
  echo "$first $n"
done | xargs -P "$jobs" -n 2 sh -c '
  "$0" --seed $(('"$seed"' + $1)) --sessions $2 --calls '"$calls"' '"${server[*]:-}"' \
    > "'"$logs"'/$1.out" 2> "'"$logs"'/$1.err"
  echo $? > "'"$logs"'/$1.rc"' "$tool"

batches=0; calls_run=0; messages=0; draws=0; bytes=0; findings=0; crashes=0; done_sessions=0
for rc in "$logs"/*.rc; do
  first=$(basename "$rc" .rc)
  out="$logs/$first.out"
  grep '^--seed ' "$out" || true
  summary=$(grep '^sessions ' "$out" || true)
  if [ -z "$summary" ]; then
    # The process stopped: one finding, named by the session it stopped in and the first
    # line of the report; the sessions after it in the chunk did not run.
    crashes=$((crashes + 1))
    session=$(grep '^session: ' "$logs/$first.err" | tail -1 | sed 's/^session: //')
    why=$(grep -m1 -E 'ERROR: AddressSanitizer|runtime error|watchdog|SEGV|Aborted' "$logs/$first.err" ||
          echo "exit $(cat "$rc")")
    echo "$session: the process stopped: $why"
    continue
  fi
  read -r _ s _ b _ _ c _ m _ _ d _ _ _ y _ f <<< "$(echo "$summary" | tr -d ',')"
  done_sessions=$((done_sessions + s)); batches=$((batches + b)); calls_run=$((calls_run + c))
  messages=$((messages + m)); draws=$((draws + d)); bytes=$((bytes + y)); findings=$((findings + f))
done
echo "sessions $done_sessions of $sessions in $(( $(date +%s) - start )) s:" \
     "batches $batches, escape calls $calls_run," \
     "messages $messages, 3D draws $draws, board bytes drawn $bytes; findings $findings, stopped processes $crashes"
[ "$findings" -eq 0 ] && [ "$crashes" -eq 0 ]
