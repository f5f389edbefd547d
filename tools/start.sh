#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts Quillbar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/build.sh
program=${QB_BUILD_DIR:-build}/runtime/program/quillbar
if [ ! -x "$program" ]; then
  echo "Quillbar is not part of this build yet." >&2
  exit 1
fi
exec "$program" "$@"
