#!/usr/bin/env bash
# Fails when a file of the extraction library (the adapter excepted) includes a header of the
# application's areas: the library must build and work on its own.
set -euo pipefail
root="$1"
hits=$(grep -rnE '^\s*#\s*include\s*[<"](app|library|study|documents|ai|knowledge|authoring|sync)/' \
  --include='*.hpp' --include='*.cpp' --include='*.h' --include='*.c' \
  "$root" --exclude-dir=adapter --exclude-dir=node_modules || true)
if [ -n "$hits" ]; then
  echo "The extraction library includes application headers:"
  echo "$hits"
  exit 1
fi
echo "no application header is included"
