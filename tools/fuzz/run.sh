#!/usr/bin/env bash
# Builds the fuzz targets of the decoders of untrusted input (card content, strict JSON, the
# extraction library, the documents area) with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each one briefly from its committed seed corpus
# (<folder>/fuzz/corpus/<target>). Any crash, sanitizer report, leak, timeout, slow unit or
# out-of-memory is a finding and fails the script; the reproducer is kept in
# build/fuzz/artifacts/<target>/.
#
#   VARNEL_FUZZ_SECONDS   seconds per target (default 20)
#   VARNEL_FUZZ_ONLY      run only the targets whose name contains this text
#   VARNEL_FUZZ_BUILD     build folder (default build/fuzz)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VARNEL_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${VARNEL_FUZZ_SECONDS:-20}"
# <folder>:<target>, as in study/content/fuzz/CMakeLists.txt.
targets=(study/content:question_definition study/content:rich_document study/content:mathml
         study/content:image_decoder app/foundation:strict_json)

mkdir -p "$(dirname "$build")"
CC=clang CXX=clang++ cmake -S "$root/study/content/fuzz" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  exit 1
}
cmake --build "$build" -j "$(nproc)" -- -k 0

# The extraction library's decoders, from its own project.
zembra_build="${build}-zembra"
CC=clang CXX=clang++ cmake -S "$root/extraction" -B "$zembra_build" -G Ninja -DZEMBRA_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$zembra_build.configure.log" 2>&1 || {
  cat "$zembra_build.configure.log"
  exit 1
}
cmake --build "$zembra_build" -j "$(nproc)" -- -k 0

# The documents area's decoders: documents/<folder>/fuzz/<name>_fuzz.cpp, seeds in
# documents/<folder>/fuzz/corpus/<name>/.
documents_build="${build}-documents"
CC=clang CXX=clang++ cmake -S "$root/documents/fuzz" -B "$documents_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$documents_build.configure.log" 2>&1 || {
  cat "$documents_build.configure.log"
  exit 1
}
cmake --build "$documents_build" -j "$(nproc)" -- -k 0

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
# run_target NAME PROGRAM CORPUS
run_target() {
  local target="$1" program="$2" corpus="$3"
  case "$target" in *"${VARNEL_FUZZ_ONLY:-}"*) ;; *) return 0 ;; esac
  # New inputs go to a scratch corpus; the committed seeds are only read.
  local scratch artifacts log
  scratch="$(mktemp -d)"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$artifacts"
  log="$build/$target.log"
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
      -artifact_prefix="$artifacts" -print_final_stats=1 "$scratch" "$corpus" \
      >"$log" 2>&1 && ! grep -q "Slowest unit" "$log"; then
    echo "fuzz $target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no findings"
  else
    echo "fuzz $target: FINDING (log $log, reproducer in $artifacts)"
    tail -n 60 "$log"
    status=1
  fi
  rm -rf "$scratch"
}
for entry in "${targets[@]}"; do
  folder="${entry%%:*}"
  target="${entry#*:}"
  run_target "$target" "$build/${target}_fuzz" "$root/$folder/fuzz/corpus/$target"
done
# A target whose program is missing is a failure, not a silent skip.
for source in "$root"/extraction/fuzz/*_fuzz.cpp; do
  [ -e "$source" ] || continue
  name="$(basename "$source" .cpp)"
  if [ ! -x "$zembra_build/fuzz/zembra_$name" ]; then
    echo "fuzz zembra_${name%_fuzz}: program not built (expected $zembra_build/fuzz/zembra_$name)"
    status=1
  fi
done
for program in "$zembra_build"/fuzz/zembra_*_fuzz; do
  [ -x "$program" ] || continue
  name="$(basename "$program")"
  name="${name#zembra_}"
  name="${name%_fuzz}"
  mkdir -p "$root/extraction/fuzz/corpus/$name"
  run_target "zembra_$name" "$program" "$root/extraction/fuzz/corpus/$name"
done
for source in "$root"/documents/*/fuzz/*_fuzz.cpp; do
  [ -e "$source" ] || continue
  folder="$(dirname "$(dirname "$source")")"
  name="$(basename "$source" _fuzz.cpp)"
  run_target "$name" "$documents_build/${name}_fuzz" "$folder/fuzz/corpus/$name"
done
exit "$status"
