#!/usr/bin/env bash
# Checks zembra_similarity on small pairs: markup characters, case and NFC do not count, word
# order does.
set -euo pipefail
tool="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
check() {
  printf '%s' "$1" >"$scratch/a"
  printf '%s' "$2" >"$scratch/b"
  got="$("$tool" "$scratch/a" "$scratch/b")"
  if [ "$got" != "$3" ]; then
    echo "similarity of [$1] and [$2]: expected $3, got $got"
    exit 1
  fi
}
check 'The quick brown fox' '# The **quick** fox jumps' 0.7500
check 'Café au lait' "$(printf 'CAFE\xcc\x81 au [lait]')" 1.0000
check 'one two three' 'three two one' 0.3333
check '' '' 1.0000
check 'word' '' 0.0000
echo ok
