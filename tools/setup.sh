#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and plays with.
# Quick and silent when nothing is missing; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
  cmake g++ pkg-config ninja-build
  libgtest-dev libbenchmark-dev googletest
  libsparsehash-dev nlohmann-json3-dev
  mono-mcs libmono-2.0-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  xvfb x11-apps xdotool imagemagick
  libopenal-dev libmpg123-dev libvorbis-dev libxmp-dev libopenmpt-dev sox libsox-fmt-mp3
  libbullet-dev libenet-dev libsodium-dev lzma-dev liblzma-dev xz-utils libcurl4-openssl-dev
  zlib1g-dev libpng-dev libjpeg-dev
  libfreetype-dev fonts-dejavu-core
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg
  clang libclang-rt-14-dev clang-format lld
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
