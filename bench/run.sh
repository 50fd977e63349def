#!/usr/bin/env bash
# Speed and memory of veltrask beside `sox FILE -n stat`, ffmpeg's silencedetect
# filter and `cat FILE`, all measured in the same run on recordings made here.
#
#   bench/run.sh                       builds veltrask (Release) into build/bench
#   VELTRASK=path/to/veltrask bench/run.sh
#
# Settings (environment): VELTRASK (binary to measure; no build when given),
# BUILD_DIR (build directory, default build/bench), REPS (repetitions of each
# command on the two long recordings, default 5; the median is reported),
# FORMAT_REPS (repetitions on the per-format recordings, default 3),
# FORMAT_SECONDS (length of each per-format recording, default 240).
#
# Goals checked:
#   speed:  veltrask wall time <= 0.5 x `sox FILE -n stat` wall time, on the
#           1-hour 16 kHz mono and the 20-minute 44.1 kHz stereo recording;
#   memory: veltrask peak resident memory <= 1.15 x the float sample store
#           (4 bytes per stored sample), for every sample format the reader
#           takes: 8-, 16-, 32-bit integer PCM, 32-bit float, A-law, mu-law,
#           extensible PCM, and an A-law header that claims 16 bits.
# The fixed part of the resident memory (about 1.6 MiB: the static executable
# and its buffers) is weighed against the store, so per-format recordings must
# not be much shorter than the default: 240 s at 44.1 kHz is a 40 MiB store.
# This is a report: it exits 0 whether the goals are met or not.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
reps=${REPS:-5}
format_reps=${FORMAT_REPS:-3}
format_seconds=${FORMAT_SECONDS:-240}
speed_goal=0.5
memory_goal=1.15

# ---------------------------------------------------------------- tools
if [ -n "${VELTRASK:-}" ]; then
  "$repo/scripts/install-deps.sh" bench
  veltrask=$VELTRASK
  [ -x "$veltrask" ] || { echo "bench: VELTRASK=$veltrask is not an executable" >&2; exit 2; }
else
  "$repo/scripts/install-deps.sh" build bench
  build_dir=${BUILD_DIR:-$repo/build/bench}
  echo "Building veltrask (Release) in $build_dir"
  cmake -S "$repo" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVELTRASK_TESTS=OFF >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target veltrask >/dev/null
  veltrask=$build_dir/analysis/veltrask
  [ -x "$veltrask" ] || veltrask=$(find "$build_dir" -type f -name veltrask -perm -u+x | head -n 1)
  if [ -z "$veltrask" ] || [ ! -x "$veltrask" ]; then
    echo "bench: the build made no veltrask executable" >&2
    exit 2
  fi
fi
veltrask=$(cd "$(dirname "$veltrask")" && pwd)/$(basename "$veltrask")
gnu_time=/usr/bin/time

work=$(mktemp -d "${TMPDIR:-/tmp}/veltrask-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- WAVE helpers
# Little-endian unsigned fields of a file (od prints in host order; every
# target of this project is little-endian).
u16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' \n'; }
u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' \n'; }
id4() { dd if="$1" bs=1 skip="$2" count=4 status=none; }

# Prints "<offset of the sample data> <bytes of sample data> <channels> <bits>"
# as the reader sees them: chunks after "fmt " are walked up to "data"; a data
# size of 0, or one past the end, means the rest of the file.
wav_layout() {
  local file=$1 size total pos id chunk
  total=$(stat -c %s "$file")
  size=$(u32 "$file" 16)
  pos=$((20 + size + (size & 1)))
  while :; do
    [ $((pos + 8)) -le "$total" ] || { echo "bench: no data chunk in $file" >&2; return 1; }
    id=$(id4 "$file" "$pos")
    chunk=$(u32 "$file" $((pos + 4)))
    [ "$id" = data ] && break
    pos=$((pos + 8 + chunk + (chunk & 1)))
  done
  local rest=$((total - pos - 8))
  if [ "$chunk" -eq 0 ] || [ "$chunk" -gt "$rest" ]; then chunk=$rest; fi
  echo "$((pos + 8)) $chunk $(u16 "$file" 22) $(u16 "$file" 34)"
}

# Samples in veltrask's store for a file: one mono float per frame.
store_samples() {
  local offset bytes channels bits
  read -r offset bytes channels bits < <(wav_layout "$1")
  echo $(( (bytes / channels) / (bits / 8) ))
}

# shellcheck disable=SC2059 # the format is the escaped byte pair itself
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# Rewrites a 16-bit PCM file with a WAVE_FORMAT_EXTENSIBLE header (PCM sub-format).
make_extensible() {
  local in=$1 out=$2 offset bytes channels bits rate
  read -r offset bytes channels bits < <(wav_layout "$in")
  rate=$(u32 "$in" 24)
  {
    printf 'RIFF'; le32 $((4 + 8 + 40 + 8 + bytes)); printf 'WAVE'
    printf 'fmt '; le32 40
    le16 65534; le16 "$channels"; le32 "$rate"
    le32 $((rate * channels * bits / 8)); le16 $((channels * bits / 8)); le16 "$bits"
    le16 22; le16 "$bits"; le32 0
    printf '\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71'
    printf 'data'; le32 "$bytes"
    tail -c +"$((offset + 1))" "$in" | head -c "$bytes"
  } >"$out"
}

# An A-law file whose header claims 16 bits per sample (block align 2, bits 16).
make_alaw_claiming_16() {
  cp "$1" "$2"
  { le16 2; le16 16; } | dd of="$2" bs=1 seek=32 conv=notrunc status=none
}

# Speech-like content: a brown-noise floor for the whole length, and bursts of
# pink noise (1.3 s on, 1.9 s off) between 4 s of floor at each end.
synth_speech() {
  local rate=$1 channels=$2 seconds=$3 out=$4
  shift 4
  local loud=$((seconds - 8))
  sox -R -m \
    -v 1 "|sox -R -r $rate -c $channels -n -p synth $seconds brownnoise vol 0.02" \
    -v 1 "|sox -R -r $rate -c $channels -n -p synth $loud pinknoise synth $loud square amod 0.31 0 0 40 vol 0.6 pad 4 4" \
    "$@" "$out" 2>/dev/null
}

# ---------------------------------------------------------------- measuring
# Runs a command once under GNU time; sets run_wall (seconds, from the shell's
# microsecond clock around the run: %e has only 10 ms steps), run_cpu (user +
# system seconds), run_rss (peak resident KiB) and run_minflt (minor faults).
now_us() {
  if [ -n "${EPOCHREALTIME:-}" ]; then echo "${EPOCHREALTIME/./}"; else echo $(($(date +%s%N) / 1000)); fi
}
run_once() {
  local t0 t1 user system
  t0=$(now_us)
  "$gnu_time" -f '%U %S %M %R' -o "$work/time.out" "$@" </dev/null >/dev/null 2>&1 || true
  t1=$(now_us)
  read -r user system run_rss run_minflt < <(tail -n 1 "$work/time.out")
  run_wall=$(awk -v d=$((t1 - t0)) 'BEGIN { printf "%.3f", d / 1e6 }')
  run_cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A wall cpu rss minflt
tools=(veltrask sox ffmpeg cat)
tool_label() {
  case $1 in
    veltrask) echo "veltrask" ;;
    sox) echo "sox -n stat" ;;
    ffmpeg) echo "ffmpeg silencedetect" ;;
    cat) echo "cat > /dev/null" ;;
  esac
}
run_tool() { # tool file
  case $1 in
    veltrask) run_once "$veltrask" --input "$2" ;;
    sox) run_once sox "$2" -n stat ;;
    ffmpeg) run_once ffmpeg -nostats -i "$2" -af silencedetect -f null - ;;
    cat) run_once cat "$2" ;;
  esac
}

# Measures the given tools on one file, interleaving the repetitions so that
# every tool sees the same machine state; the first round is a warm-up.
# Sets wall, rss and minflt [KEY|TOOL] to the medians.
measure_file() {
  local key=$1 file=$2 n=$3
  shift 3
  local tool r
  local -A walls cpus rsss flts
  for tool in "$@"; do walls[$tool]=""; cpus[$tool]=""; rsss[$tool]=""; flts[$tool]=""; done
  for ((r = 0; r <= n; r++)); do
    for tool in "$@"; do
      run_tool "$tool" "$file"
      [ "$r" -eq 0 ] && continue
      walls[$tool]+=" $run_wall"; cpus[$tool]+=" $run_cpu"; rsss[$tool]+=" $run_rss"; flts[$tool]+=" $run_minflt"
    done
  done
  for tool in "$@"; do
    # shellcheck disable=SC2086
    wall[$key|$tool]=$(median ${walls[$tool]})
    # shellcheck disable=SC2086
    cpu[$key|$tool]=$(median ${cpus[$tool]})
    # shellcheck disable=SC2086
    rss[$key|$tool]=$(median ${rsss[$tool]})
    # shellcheck disable=SC2086
    minflt[$key|$tool]=$(median ${flts[$tool]})
  done
}

result_line() { "$veltrask" --input "$1" </dev/null 2>&1 | head -n 1; }

# ---------------------------------------------------------------- machine
cpu_model=$(grep -m 1 -E '^(model name|Hardware|Processor)[[:space:]]*:' /proc/cpuinfo 2>/dev/null | sed 's/^[^:]*:[[:space:]]*//' || true)
[ -n "$cpu_model" ] || cpu_model=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
thp_file=/sys/kernel/mm/transparent_hugepage
echo "== Machine"
echo "  CPU:     ${cpu_model:-unknown} ($(nproc) cores available)"
echo "  memory:  $(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "  kernel:  $(uname -srm)"
echo "  THP:     enabled: $(cat $thp_file/enabled 2>/dev/null || echo 'not offered')"
echo "           defrag:  $(cat $thp_file/defrag 2>/dev/null || echo 'not offered')"
echo "  veltrask: $veltrask"
echo "  sox:     $(sox --version 2>&1 | sed 's/^sox:[[:space:]]*//' | head -n 1)"
echo "  ffmpeg:  $(ffmpeg -version 2>/dev/null | head -n 1 | cut -d' ' -f1-3)"
echo "  load:    $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) before the runs"
# A virtual machine that hands free memory back to its host makes every
# fresh allocation fault in host memory again.
page_reporting=/sys/module/page_reporting/parameters
if [ -r "$page_reporting/page_reporting_order" ]; then
  echo "  free page reporting to the host: on (blocks of order $(cat "$page_reporting/page_reporting_order"))"
else
  echo "  free page reporting to the host: not seen"
fi
echo "  wall time: shell microsecond clock around each run; CPU time (user +"
echo "  system), peak RSS and minor page faults: GNU time (%U %S %M %R);"
echo "  medians of $reps runs (long recordings) and $format_reps runs (per-format"
echo "  recordings), after one warm-up run each."

# ---------------------------------------------------------------- recordings
echo
echo "== Making the recordings in $work"
long_keys=(hour16k stereo20m)
declare -A long_file long_label
long_file[hour16k]=$work/hour-16k-mono-16bit.wav
long_label[hour16k]="1 h, 16 kHz mono 16-bit"
long_file[stereo20m]=$work/20min-44k-stereo-16bit.wav
long_label[stereo20m]="20 min, 44.1 kHz stereo 16-bit"
synth_speech 16000 1 3600 "${long_file[hour16k]}" -b 16 -e signed
synth_speech 44100 2 1200 "${long_file[stereo20m]}" -b 16 -e signed

source_file=$work/source-float-stereo.wav
synth_speech 44100 2 "$format_seconds" "$source_file" -e floating-point -b 32
format_keys=(pcm8 pcm16 pcm16s pcm32 pcm32s float float2 alaw mulaw ext16 alaw16)
declare -A format_file format_label
convert() { # key label sox output options...
  local key=$1 label=$2
  shift 2
  format_file[$key]=$work/format-$key.wav
  format_label[$key]=$label
  sox -R "$source_file" -t wavpcm "$@" "${format_file[$key]}" 2>/dev/null
}
convert pcm8 "PCM 8-bit mono" -c 1 -e unsigned -b 8
convert pcm16 "PCM 16-bit mono" -c 1 -e signed -b 16
convert pcm16s "PCM 16-bit stereo" -c 2 -e signed -b 16
convert pcm32 "PCM 32-bit mono" -c 1 -e signed -b 32
convert pcm32s "PCM 32-bit stereo" -c 2 -e signed -b 32
convert float "float 32-bit mono" -c 1 -e floating-point -b 32
convert float2 "float 32-bit stereo" -c 2 -e floating-point -b 32
convert alaw "A-law mono" -c 1 -e a-law -b 8
convert mulaw "mu-law mono" -c 1 -e mu-law -b 8
format_file[ext16]=$work/format-ext16.wav
format_label[ext16]="extensible PCM 16-bit mono"
make_extensible "${format_file[pcm16]}" "${format_file[ext16]}"
format_file[alaw16]=$work/format-alaw16.wav
format_label[alaw16]="A-law, header claims 16 bits"
make_alaw_claiming_16 "${format_file[alaw]}" "${format_file[alaw16]}"
rm -f "$source_file"

file_row() { # label file: its size and veltrask's result line
  printf '  %-32s %7.1f MiB  %s\n' "$1" "$(awk -v b="$(stat -c %s "$2")" 'BEGIN { print b / 1048576 }')" "$(result_line "$2")"
}
for key in "${long_keys[@]}"; do file_row "${long_label[$key]}" "${long_file[$key]}"; done
for key in "${format_keys[@]}"; do file_row "${format_label[$key]}" "${format_file[$key]}"; done

# ---------------------------------------------------------------- runs
reported_before=$(cat "$page_reporting/reported_kib" 2>/dev/null || echo 0)
for key in "${long_keys[@]}"; do
  measure_file "$key" "${long_file[$key]}" "$reps" "${tools[@]}"
  # veltrask alone, run after run: each run gets the memory its predecessor
  # just freed (see the note on free page reporting below).
  measure_file "$key-b2b" "${long_file[$key]}" "$reps" veltrask
done
for key in "${format_keys[@]}"; do
  measure_file "$key" "${format_file[$key]}" "$format_reps" veltrask
done
reported_after=$(cat "$page_reporting/reported_kib" 2>/dev/null || echo 0)

# ---------------------------------------------------------------- report
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 999) }'; }
met=0
missed=0
verdict() { # ratio goal: sets verdict_text and counts the goal
  if awk -v r="$1" -v g="$2" 'BEGIN { exit !(r <= g) }'; then
    met=$((met + 1)); verdict_text="met"
  else
    missed=$((missed + 1)); verdict_text="NOT MET"
  fi
}

echo
echo "== Long recordings (medians: wall time, CPU time, peak resident memory, minor page faults)"
printf '  %-32s %-22s %9s %8s %10s %9s\n' recording command "wall s" "CPU s" "peak MiB" "faults"
for key in "${long_keys[@]}"; do
  for tool in "${tools[@]}"; do
    printf '  %-32s %-22s %9s %8s %10s %9s\n' "${long_label[$key]}" "$(tool_label "$tool")" \
      "${wall[$key|$tool]}" "${cpu[$key|$tool]}" "$(mib "${rss[$key|$tool]}")" "${minflt[$key|$tool]}"
  done
  printf '  %-32s %-22s %9s %8s %10s %9s\n' "${long_label[$key]}" "veltrask, back to back" \
    "${wall[$key-b2b|veltrask]}" "${cpu[$key-b2b|veltrask]}" "$(mib "${rss[$key-b2b|veltrask]}")" "${minflt[$key-b2b|veltrask]}"
done

echo
echo "== Speed goal: veltrask wall time / sox stat wall time <= $speed_goal"
for key in "${long_keys[@]}"; do
  speed=$(ratio "${wall[$key|veltrask]}" "${wall[$key|sox]}")
  verdict "$speed" "$speed_goal"
  printf '  %-32s %8s s / %8s s = %6s  %s\n' "${long_label[$key]}" "${wall[$key|veltrask]}" "${wall[$key|sox]}" "$speed" "$verdict_text"
done

for key in "${long_keys[@]}"; do
  printf '  %-32s %8s s / %8s s = %6s  (back to back, not counted)\n' "${long_label[$key]}" "${wall[$key-b2b|veltrask]}" \
    "${wall[$key|sox]}" "$(ratio "${wall[$key-b2b|veltrask]}" "${wall[$key|sox]}")"
done
if [ "${reported_after:-0}" -gt "${reported_before:-0}" ]; then
  echo "  Note: this virtual machine handed $(mib $((reported_after - reported_before))) MiB of free memory back to"
  echo "  its host during the runs. A run whose sample store lands on such memory also"
  echo "  pays the host's faults on first touch: the interleaved runs, which count for"
  echo "  the goal. A run started right after another reuses memory the host still"
  echo "  backs, as every run does on a machine without a hypervisor: the back-to-back"
  echo "  runs. Their difference is the price of that first touch, not of veltrask's work."
fi

echo
echo "== Memory goal: veltrask peak RSS / (4 bytes x stored samples) <= $memory_goal"
printf '  %-32s %10s %9s %9s %7s %7s %7s\n' recording samples "store MiB" "peak MiB" ratio faults "wall s"
memory_row() { # key label file
  local samples store ratio
  samples=$(store_samples "$3")
  store=$(awk -v s="$samples" 'BEGIN { printf "%.1f", s * 4 / 1048576 }')
  ratio=$(awk -v k="${rss[$1|veltrask]}" -v s="$samples" 'BEGIN { printf "%.3f", (s > 0 ? k * 1024 / (4 * s) : 999) }')
  verdict "$ratio" "$memory_goal"
  printf '  %-32s %10s %9s %9s %7s %7s %7s  %s\n' "$2" "$samples" "$store" "$(mib "${rss[$1|veltrask]}")" "$ratio" \
    "${minflt[$1|veltrask]}" "${wall[$1|veltrask]}" "$verdict_text"
}
for key in "${long_keys[@]}"; do memory_row "$key" "${long_label[$key]}" "${long_file[$key]}"; done
for key in "${format_keys[@]}"; do memory_row "$key" "${format_label[$key]}" "${format_file[$key]}"; done

echo
echo "  load after the runs: $(cut -d' ' -f1-3 /proc/loadavg); wall times of a machine"
echo "  busy with other work are not the tool's own: compare the CPU times then."
if [ "$missed" -eq 0 ]; then
  echo "== All $met goals met."
else
  echo "== $missed of $((met + missed)) goals NOT met (see the lines marked NOT MET)."
fi
exit 0
