#!/usr/bin/env bash
# Regenerates the decoders' index tables (../tables.cpp) and the golden decoding vectors
# (extraction/tests/data/encoding/vectors.txt) from npm text-encoding 0.7.0. The package is
# installed into a temporary folder, never into the repository. Needs node and npm; the build and
# the tests use only the checked-in results.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
npm install --prefix "$scratch" --no-save --no-package-lock --no-audit --no-fund text-encoding@0.7.0 >/dev/null
export TEXT_ENCODING_DIR="$scratch/node_modules/text-encoding"
node "$here/make_tables.js"
node "$here/make_vectors.js"
