#!/bin/bash
# What a start costs in shared libraries, memory and time.
#
# usage: bench/startup_libraries.sh [BUILD_DIR]   (default: build/ beside this folder)
#
# Prints: the libraries the loader pulls in before main (ldd), the shared
# libraries mapped by the terminal player while it plays an MP3 and then a WAV
# (the WAV takes the platform route), its resident memory (VmRSS, Pss) while it
# plays the MP3, and the median wall time of `lyravox-cli decode` on a short MP3
# (exec, load, decode, exit). The player runs on the null sound output with a
# private home, so nothing of the user's is read or written.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bin=$build/lyravox
cli=$build/lyravox-cli
for b in "$bin" "$cli"; do [ -x "$b" ] || { echo "missing $b (build first)" >&2; exit 1; }; done

tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Three seconds of tone: long enough to be still playing when measured.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 -b:a 192k "$tmp/tone.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=550:duration=3" -ac 2 "$tmp/tone.wav"

# Distinct shared objects mapped by a process (our TAK library is named .DLL).
mapped_libraries() {
  awk '$6 ~ /\.so(\.[0-9]+)*$|\.DLL$/ {print $6}' "/proc/$1/maps" | sort -u | wc -l
}

# Starts the terminal player on a file with a fresh home; sets pid.
start_player() {
  local home=$tmp/home-$2
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/run LYRAVOX_AUDIO=null "$bin" "$1" </dev/null >/dev/null 2>&1 &
  pid=$!
  sleep 1.5
}

stop_player() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  pid=
}

echo "ldd $(basename "$bin"): $(ldd "$bin" | wc -l) libraries"
echo "ldd $(basename "$cli"): $(ldd "$cli" | wc -l) libraries"

start_player "$tmp/tone.mp3" mp3
echo "mapped while playing an MP3: $(mapped_libraries "$pid") shared objects"
awk '/^VmRSS/ {printf "VmRSS while playing an MP3: %d kB\n", $2}' "/proc/$pid/status"
awk '/^Pss:/ {printf "Pss while playing an MP3: %d kB\n", $2}' "/proc/$pid/smaps_rollup"
stop_player

start_player "$tmp/tone.wav" wav
echo "mapped while playing a WAV: $(mapped_libraries "$pid") shared objects"
awk '/^VmRSS/ {printf "VmRSS while playing a WAV: %d kB\n", $2}' "/proc/$pid/status"
stop_player

# Median of 21 runs of the whole decode of the MP3 (after one warm-up run).
export HOME=$tmp/home-cli XDG_DATA_HOME=$tmp/home-cli/data
"$cli" decode "$tmp/tone.mp3" >/dev/null
times=()
for _ in $(seq 21); do
  t0=$(date +%s%N)
  "$cli" decode "$tmp/tone.mp3" >/dev/null
  t1=$(date +%s%N)
  times+=($(((t1 - t0) / 1000)))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 11p)
echo "lyravox-cli decode of a 3 s MP3: median $((median / 1000)).$(printf '%03d' $((median % 1000))) ms (21 runs)"
