#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: on this machine,
# for 32-bit ARM under qemu-user, under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded libFuzzer run over hostile input.
#
# Usage: scripts/test.sh [host] [arm] [san] [fuzz]   (no stage named: all four)
# VELTRASK_BUILD_ROOT moves the build directories (default: build).
# FUZZ_SECONDS sets the length of the fuzzer run (default: 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build cross fuzz
jobs=$(nproc)
root=${VELTRASK_BUILD_ROOT:-build}
fuzz_seconds=${FUZZ_SECONDS:-60}
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(host arm san fuzz)

# Configures, builds and tests one build directory; the arguments after the
# directory go to cmake.
build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

stage_host() {
  echo "== host build"
  build_and_test "$root/host" -DCMAKE_BUILD_TYPE=Release -DVELTRASK_TESTS=ON
  file "$root/host/analysis/veltrask" | grep -q 'statically linked' || { echo "host veltrask is not static"; exit 1; }
}

stage_arm() {
  echo "== ARM build (arm-linux-gnueabihf, tests under qemu-arm)"
  build_and_test "$root/arm" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
  file "$root/arm/analysis/veltrask" | grep -q 'ARM.*statically linked' || { echo "ARM veltrask is not a static ARM executable"; exit 1; }
}

# Any sanitizer report ends the process with a failure; the end-to-end tests
# run the sanitized executable, so its reports fail them too.
sanitizer_env() {
  export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:strict_string_checks=1:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

stage_san() {
  echo "== sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer)"
  (sanitizer_env && build_and_test "$root/san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DVELTRASK_TESTS=ON)
}

stage_fuzz() {
  echo "== fuzzer build (clang, libFuzzer) and a ${fuzz_seconds} s run"
  cmake -S . -B "$root/fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRASK_FUZZ=ON -DVELTRASK_TESTS=OFF -DVELTRASK_STATIC=OFF >/dev/null
  cmake --build "$root/fuzz" -j "$jobs" --target fuzz_analysis fuzz_seeds
  local dir="$root/fuzz/fuzz"
  # New inputs go to corpus/ (kept between local runs), findings to findings/.
  mkdir -p "$dir/corpus" "$dir/findings"
  # A crash, a leak, a sanitizer report, an input slower than 1 s or one
  # that needs more than 2 GiB ends the run with a non-zero status. ASan's
  # periodic return of free memory to the system can stall one input past the
  # 1 s limit on a busy machine; for a run this short the memory can stay.
  if ! (sanitizer_env && export ASAN_OPTIONS=$ASAN_OPTIONS:allocator_release_to_os_interval_ms=-1 &&
        "$dir/fuzz_analysis" -max_total_time="$fuzz_seconds" -timeout=1 -rss_limit_mb=2048 \
          -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" "$dir/seeds" 2>"$dir/fuzz.log"); then
    tail -n 60 "$dir/fuzz.log"
    echo "fuzzer finding, input kept in $dir/findings/"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$dir/fuzz.log" || true
}

for stage in "${stages[@]}"; do
  case "$stage" in
    host | arm | san | fuzz) start=$SECONDS; "stage_$stage"; echo "== $stage: $((SECONDS - start)) s" ;;
    *) echo "test.sh: unknown stage '$stage'" >&2; exit 2 ;;
  esac
done
