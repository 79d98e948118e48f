#!/usr/bin/env bash
# Installs whatever of the project's build and test dependencies is missing (Debian 12, as root).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev qttools5-dev-tools
  libdxflib-dev libcurl4-openssl-dev zlib1g-dev ca-certificates openssl
  xvfb xauth python3 python3-ezdxf fonts-wqy-microhei locales ccache
  qttranslations5-l10n
  librecad # tests have another CAD program draw the drawings the engine saves (dxf2pdf)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
