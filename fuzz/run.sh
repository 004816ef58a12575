#!/usr/bin/env bash
# libFuzzer targets for every parser of outside data.
#   fuzz/run.sh --list                 the target names, one a line
#   fuzz/run.sh TARGET SECONDS [ARGS]  builds what TARGET needs and fuzzes it for
#                                      SECONDS (ARGS go to libFuzzer); exits
#                                      non-zero on a finding
#   fuzz/run.sh --build                builds every target
#   fuzz/run.sh --all SECONDS [ARGS]   every target in turn, SECONDS each, then
#                                      a table of executions and coverage
#   fuzz/run.sh --some "T1 T2" SECONDS [ARGS]  those targets, added to the table
# Build folder fuzz/build-clang/: the clang build, seeds/ (made from the test
# fixtures and fuzz/seeds/ on every run), corpus/TARGET (kept between runs)
# and findings/TARGET (crashing inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${LYRAVOX_FUZZ_BUILD:-$here/build-clang}

targets() {
  for f in "$here"/*_fuzzer.cpp; do
    f=${f##*/}
    echo "${f%_fuzzer.cpp}"
  done
}

install_tools() {
  "$root/scripts/deps.sh"
  local missing=() p
  for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {
  [ -f "$build/build.ninja" ] && return 0
  local san="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
}

# copy_seeds DEST [PREFIX_BYTE] FILE...: files up to 128 KB, each optionally
# preceded by the choice byte (octal) that the target reads first.
copy_seeds() {
  local dest=$1 prefix=$2 f name
  shift 2
  for f in "$@"; do
    [ -f "$f" ] || continue
    [ "$(stat -c %s "$f")" -le 131072 ] || continue
    name=$(basename "$(dirname "$f")")_$(basename "$f")
    if [ -n "$prefix" ]; then
      { printf "\\$prefix"; cat "$f"; } > "$dest/$name"
    else
      cp "$f" "$dest/$name"
    fi
  done
}

make_seeds() {
  local target=$1 dest="$build/seeds/$1" fx="$root/tests/fixtures" gen="$build/fixtures"
  rm -rf "$dest"
  mkdir -p "$dest"
  [ -d "$here/seeds/$target" ] && cp "$here/seeds/$target"/* "$dest/"
  case $target in
    tags|tag_fields|tag_write|tta|aac_stream|text_reader|archive)
      "$root/tests/fixtures/make.sh" "$gen" >/dev/null ;;
  esac
  shopt -s nullglob
  case $target in
    tags|tag_fields)
      # choice byte: 0 mp3, 1 ape, 2 flac, 3 ogg, 4 wma, 5 tta (tags: any other
      # name), 6 m4a, 7 opus, 8 wav, 9 aiff, 10 dsf (tag_fields: 11 wv)
      copy_seeds "$dest" 000 "$fx"/tags/*.mp3 "$gen"/tags_*.mp3 "$gen"/tone*.mp3
      copy_seeds "$dest" 001 "$fx"/tags/*.ape "$fx"/audio/*.ape
      copy_seeds "$dest" 002 "$gen"/*.flac
      copy_seeds "$dest" 003 "$gen"/*.ogg
      copy_seeds "$dest" 004 "$fx"/tags/*.wma "$gen"/*.wma
      copy_seeds "$dest" 005 "$fx"/tags/*.tta "$fx"/tags/*.mpc "$fx"/tags/*.tak "$gen"/tags_ape.tta "$gen"/*.aac
      copy_seeds "$dest" 006 "$fx"/tags/*.m4a "$fx"/audio/*.m4a "$gen"/tags*.m4a
      copy_seeds "$dest" 007 "$gen"/tags.opus "$gen"/tags.spx "$gen"/tags.oga
      copy_seeds "$dest" 010 "$fx"/tags/*.wav "$gen"/tags_info.wav
      copy_seeds "$dest" 011 "$gen"/tags.aiff
      copy_seeds "$dest" 012 "$fx"/tags/*.dsf ;;
    tag_write)  # choice byte: 0 mp3, 1 flac, 2 ogg, 3 m4a, 4 ape, 5 wv, 6 mpc
      copy_seeds "$dest" 000 "$gen"/tags_v2.mp3 "$gen"/tags_v1.mp3
      copy_seeds "$dest" 001 "$gen"/tags.flac "$gen"/tags_picture.flac
      copy_seeds "$dest" 002 "$gen"/tags.ogg "$gen"/tags.opus "$gen"/tags.spx
      copy_seeds "$dest" 003 "$gen"/tags.m4a "$gen"/tags_faststart.m4a "$fx"/tags/*.m4a
      copy_seeds "$dest" 004 "$fx"/audio/mono-8k-two-frames.ape
      copy_seeds "$dest" 005 "$gen"/tone880_mono_48k.wv
      copy_seeds "$dest" 006 "$fx"/tags/*.mpc ;;
    lrc) copy_seeds "$dest" "" "$fx"/lyrics/*.lrc ;;
    cue) ;;
    playlist_plain) copy_seeds "$dest" "" "$fx"/lyrics/*.lrc ;;
    playlist_*) copy_seeds "$dest" "" "$fx"/playlists/*."${target#playlist_}" ;;
    rle) copy_seeds "$dest" "" "$root"/resources/skin/*.rle ;;
    psd) ;;
    picture_probe) copy_seeds "$dest" "" "$fx"/gfx/* "$fx"/lyrics/*.jpg ;;
    song_info) ;;
    lrclib_answer) ;;
    aac_stream) copy_seeds "$dest" "" "$fx"/audio/*.aac "$gen"/*.aac ;;
    tta) copy_seeds "$dest" "" "$fx"/audio/*.tta "$fx"/tags/*.tta "$gen"/*.tta ;;
    archive)  # choice byte: 0 zip, 1 rar
      copy_seeds "$dest" 000 "$fx"/lyrics/*.zip "$gen"/*.zip
      copy_seeds "$dest" 001 "$fx"/rar/*.rar ;;
    text_reader)
      copy_seeds "$dest" "" "$fx"/lyrics/*.lrc "$here"/seeds/playlist_*/* "$here"/seeds/cue/* ;;
  esac
}

case "${1:-}" in
  --list) targets; exit 0 ;;
  --build)
    install_tools
    configure
    mapfile -t all < <(targets)
    cmake --build "$build" --target "${all[@]/#/fuzz_}"
    exit 0 ;;
  --all|--some)
    # --all SECONDS [ARGS] | --some "T1 T2 ..." SECONDS [ARGS]: the targets in
    # turn, each until SECONDS or until ARGS (e.g. -runs=10000000) end it.
    # --some appends to the table, so two campaigns on a two-core machine can
    # share it (build first with --build; they do not rebuild).
    if [ "$1" = --all ]; then
      list=$(targets); shift
    else
      list=$2; shift 2
      export LYRAVOX_FUZZ_NO_BUILD=1
    fi
    seconds=${1:?usage: fuzz/run.sh --all SECONDS [ARGS]}
    shift
    mkdir -p "$build/logs"
    summary="$build/logs/summary.txt"
    header=$(printf '%-16s %12s %8s %8s %8s %s' target executions seconds cov ft result)
    if [ "$list" = "$(targets)" ] || [ ! -s "$summary" ]; then echo "$header" > "$summary"; fi
    echo "$header"
    failed=0
    for t in $list; do
      rc=0
      start=$(date +%s)
      "$0" "$t" "$seconds" "$@" > "$build/logs/$t.log" 2>&1 || rc=$?
      took=$(( $(date +%s) - start ))
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log")
      last=$(grep -E '^#[0-9]+' "$build/logs/$t.log" | tail -1)
      cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
      ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
      result=ok
      [ "$rc" -eq 0 ] || { result="FINDING (exit $rc, see logs/$t.log)"; failed=1; }
      line=$(printf '%-16s %12s %8s %8s %8s %s' "$t" "${runs:-?}" "$took" "${cov:-?}" "${ft:-?}" "$result")
      echo "$line"
      flock "$summary" -c "echo '$line' >> '$summary'"
    done
    exit $failed ;;
  ""|-h|--help) sed -n '2,14p' "$0"; exit 2 ;;
esac

target=$1
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS [LIBFUZZER ARGS]}
shift 2
targets | grep -qx "$target" || { echo "run.sh: no target $target (see --list)" >&2; exit 2; }

if [ -z "${LYRAVOX_FUZZ_NO_BUILD:-}" ]; then
  install_tools
  configure
  cmake --build "$build" --target "fuzz_$target"
fi
make_seeds "$target"
corpus="$build/corpus/$target" findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"

# The CLI's temporary files and data folder stay inside the run's own folder.
# A memory file system when there is one: the readers that take a path write
# every input to a file, three times faster there than on a disk's journal.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm/lyravox-fuzz-$(id -u)
else
  export TMPDIR="$build/tmp"
fi
mkdir -p "$TMPDIR"
# The feature modules (TagLib, FFmpeg, ...) are in the wrapped project's build
# folder, which the program looks in only for executables inside it.
export LYRAVOX_MODULE_DIR="$build/lyravox"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
exec "./fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$corpus" "$build/seeds/$target"
