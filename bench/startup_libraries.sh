#!/bin/bash
# What a start costs in shared libraries, memory and time.
#
# usage: bench/startup_libraries.sh [BUILD_DIR]   (default: build/ beside this folder)
#
# Prints: the libraries the loader pulls in before main (ldd), the shared
# libraries mapped by the terminal player while it plays an MP3 and then a WAV
# (the WAV takes the platform route), its resident memory (VmRSS, Pss) while it
# plays each, and the median wall and CPU time of `lyravox-cli decode` on a
# short MP3 (exec, load, decode, exit). The player runs on the null sound output with a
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

# Median of 21 runs of the whole decode of the MP3 (after one warm-up run):
# wall time, and the CPU time the run used (steadier on a busy machine).
export HOME=$tmp/home-cli XDG_DATA_HOME=$tmp/home-cli/data
python3 - "$cli" "$tmp/tone.mp3" <<'PY'
import resource, statistics, subprocess, sys, time
cmd = [sys.argv[1], "decode", sys.argv[2]]
subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
walls, cpus = [], []
for _ in range(21):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
    walls.append(time.perf_counter() - t0)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
print("lyravox-cli decode of a 3 s MP3: median %.1f ms wall, %.1f ms CPU (21 runs)"
      % (statistics.median(walls) * 1000, statistics.median(cpus) * 1000))
PY
