#!/usr/bin/env bash
# Installs every Debian package that building and testing LyraVox needs.
# Does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libtag1-dev
  libpixman-1-dev
  # decoders and tags
  libmpg123-dev libfaad-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libflac-dev libwavpack-dev libmpcdec-dev libvorbis-dev libfluidsynth-dev timgm6mb-soundfont
  # archives, XML, HTTP, hashes, JSON, Chinese conversion
  libminizip-dev zlib1g-dev libarchive-dev libunarr-dev libpugixml-dev libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev
  libopencc-dev libopencc-data
  # windows, keys, sound
  qt6-base-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xfixes0-dev libpulse-dev libasound2-dev fonts-wqy-microhei
  # test tools: encoders for fixtures, archives, a private sound server, a virtual display
  lame flac vorbis-tools wavpack musepack-tools ffmpeg zip pulseaudio xvfb xauth xdotool imagemagick xcompmgr id3v2
  # a window manager for the random-input run (menus, focus and stacking as on a desktop)
  openbox
  x11-utils x11-xkb-utils
  # a private session bus and the programs that drive and watch the media controls
  dbus-daemon dbus-session-bus-common dbus-bin playerctl
  # Qt's own texts in Chinese; the desktops the window tests run on
  qt6-translations-l10n openbox xcompmgr tint2 wmctrl x11-apps weston xwayland
  # the manual pages, the Debian package and its checks
  python3 go-md2man dpkg-dev desktop-file-utils appstream lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps.sh: installing ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
