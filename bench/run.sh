#!/usr/bin/env bash
# Runs every benchmark that the build made (build/bench/*/*), after generating the
# audio fixtures some of them read.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build
tests/fixtures/make.sh build/fixtures
for b in $(find build/bench -maxdepth 2 -type f -executable -name '*bench*' | sort); do
  echo "== $b"
  "$b" "$@"
done
