#!/bin/sh
# Runs one fuzzer from ctest: usage run_fuzzer.sh BINARY NAME RUNS MAX_LEN SEEDS OUTDIR [DICT]
#
# Without FUZZ_SECONDS: the short run of `make test`, which replays the seeds
# and then tries RUNS inputs from a fixed seed in a fresh work corpus.
# With FUZZ_SECONDS: a long run for that many seconds that keeps its corpus
# in OUTDIR/corpus/NAME between runs.
# Either way the seeds are only read, crash inputs land in OUTDIR/artifacts,
# and libFuzzer's closing "Done N runs in S second(s)" goes to OUTDIR/NAME.runs.
# DICT, when the file is there, is the fuzzer's dictionary of tokens.
set -eu
binary=$1 name=$2 runs=$3 max_len=$4 seeds=$5 out=$6 dict=${7:-}
mkdir -p "$out/artifacts"
log="$out/$name.log"
if [ -n "${FUZZ_SECONDS:-}" ]; then
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  set -- -max_total_time="$FUZZ_SECONDS"
else
  corpus="$out/work/$name"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  set -- -seed=1 -runs="$runs" -max_total_time=60
fi
[ -n "$dict" ] && [ -f "$dict" ] && set -- "$@" -dict="$dict"
status=0
"$binary" "$@" -max_len="$max_len" -artifact_prefix="$out/artifacts/$name-" \
  "$corpus" "$seeds" >"$log" 2>&1 || status=$?
grep -a '^Done ' "$log" | tail -n 1 >"$out/$name.runs" || true
[ "$status" -eq 0 ] || cat "$log"
exit "$status"
