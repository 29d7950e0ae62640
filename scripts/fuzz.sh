#!/usr/bin/env bash
# Runs the libFuzzer targets (fuzz/) from their seed corpora and kept findings.
#   scripts/fuzz.sh --ci                 every target for a short fixed number of executions
#                                        (fewer for the slower targets that run vqnote)
#   scripts/fuzz.sh [--runs N] [TARGET]  every target (or the named ones) for N executions
#                                        each (default 1000000), all at once
#   scripts/fuzz.sh --time S [TARGET]    the same for S seconds each
# New inputs go to build-fuzz/corpus/<target> (not kept); an input that breaks a target is
# written to build-fuzz/artifacts/<target>/ and the script fails. Such an input, once fixed,
# belongs in fuzz/findings/<target>/, where the normal test suite replays it.
# Ends with one line per target: executions and libFuzzer's coverage ("cov:", edges reached).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
seconds=0
parallel=1
corpus=build-fuzz/corpus
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    # The same work every time: seeds and findings only, not what earlier runs added.
    --ci) runs=20000; parallel=0; corpus=$(mktemp -d); trap 'rm -rf "$corpus"' EXIT ;;
    --runs) runs="$2"; shift ;;
    # A campaign of a chosen length: every target runs that many seconds, whatever its speed.
    --time) runs=-1; seconds="$2"; shift ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ ${#targets[@]} -eq 0 ] &&
  targets=(vqd vqd_module dxf note_records save_reload edit_reload dxf_import json_import cli
           serve)

# The targets that run vqnote itself take milliseconds an input: CI gives them fewer.
runsOf() {
  case "$1" in
    json_import | cli) [ "$corpus" = build-fuzz/corpus ] && echo "$runs" || echo 300 ;;
    serve) [ "$corpus" = build-fuzz/corpus ] && echo "$runs" || echo 2000 ;;
    edit_reload | dxf_import) [ "$corpus" = build-fuzz/corpus ] && echo "$runs" || echo 5000 ;;
    *) echo "$runs" ;;
  esac
}

scripts/setup.sh --fuzz >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local t=$1
  rm -rf "build-fuzz/artifacts/$t"
  mkdir -p "$corpus/$t" "build-fuzz/artifacts/$t"
  # A fixed seed: the same executions every time for the same corpus.
  # Absolute paths: the targets that run vqnote work in a folder of their own.
  # A target without kept findings has no findings folder (git keeps no empty folder).
  local inputs=("$(realpath "$corpus/$t")" "$PWD/fuzz/corpus/$t")
  [ -d "fuzz/findings/$t" ] && inputs+=("$PWD/fuzz/findings/$t")
  "build-fuzz/bin/fuzz_$t" -runs="$(runsOf "$t")" -max_total_time="$seconds" -seed=1 \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$PWD/build-fuzz/artifacts/$t/" -print_final_stats=1 \
    "${inputs[@]}" >"build-fuzz/fuzz-$t.log" 2>&1
}

pids=()
failed=0
for t in "${targets[@]}"; do
  if [ $parallel -eq 1 ]; then
    run "$t" & pids+=($!)
  else
    run "$t" || failed=1
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done

for t in "${targets[@]}"; do
  log="build-fuzz/fuzz-$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -oE '^#[0-9]+.*cov: [0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+' || true)
  broke=$(ls "build-fuzz/artifacts/$t" 2>/dev/null | head -1)
  printf '%-13s executions %-9s %-10s %s\n' "$t" "${execs:-?}" "${cov:-cov: ?}" \
    "${broke:+BROKEN: build-fuzz/artifacts/$t/$broke (see $log)}"
done
exit $failed
