#!/usr/bin/env bash
# Installs what is missing, builds Quellor (optimized, as scripts/test.sh's second pass builds it) and
# starts it. Offscreen when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/optimized-build.sh
build_program quellor quellor_icons
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec build/release/quellor "$@"
