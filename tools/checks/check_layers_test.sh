#!/usr/bin/env bash
# Plants one include in a scratch tree per case and runs the layer check on it: every crossing
# must be reported (with its file and line) and fail the check, and every allowed include must pass.
set -euo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_layers.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# file | include line | expected: "pass", or the text the failure names
cases=(
  'app/foundation/x.hpp|#include "app/foundation/json.hpp"|pass'
  'app/foundation/x.hpp|#include "library/database/sqlite.hpp"|the foundation includes nothing above it'
  'app/foundation/tasks/x.cpp|#include "app/commands/app_context.hpp"|the foundation includes nothing above it'
  'library/database/x.cpp|#include "app/foundation/error.hpp"|pass'
  'library/database/x.cpp|#include "app/platform/runtime.hpp"|library/ includes only the foundation and itself'
  'library/x.cpp|#include "study/content/text.hpp"|library/ includes only the foundation and itself'
  'study/content/x.cpp|#include "library/database/database.hpp"|pass'
  'study/content/tests/x_test.cpp|#include "app/commands/router.hpp"|study/ includes only itself, library/ and the foundation'
  'documents/x.cpp|#include "app/platform/app_paths.hpp"|documents/ includes only itself, library/ and the foundation'
  'ai/x.cpp|#include "study/content/text.hpp"|ai/ includes only itself, library/ and the foundation'
  'sync/x.cpp|  #  include "app/startup/startup.hpp"|sync/ includes only itself, library/ and the foundation'
  'extraction/zembra/zip/x.cpp|#include "zembra/core/error.hpp"|pass'
  'extraction/bench/x.cpp|#include "../tests/zip_writer.hpp"|pass'
  'extraction/zembra/zip/x.cpp|#include "app/foundation/json.hpp"|extraction/ includes nothing of the application'
  'extraction/tests/x.cpp|#include <library/database/sqlite.hpp>|extraction/ includes nothing of the application'
  'extraction/zembra/x.cpp|#include "../../app/foundation/json.hpp"|extraction/ includes nothing outside its folder'
  'extraction/zembra/x.cpp|#include <gtk/gtk.h>|only app/shell/ includes GTK, WebKitGTK or libsoup headers'
  'extraction/adapter/x.cpp|#include "app/foundation/json.hpp"|pass'
  'app/settings/x.cpp|#include "app/platform/app_paths.hpp"|pass'
  'app/settings/x.cpp|#include "app/commands/codec.hpp"|app/settings/ never includes app/commands/'
  'app/shell/gtk/x.cpp|#include <gtk/gtk.h>|pass'
  'app/shell/gtk/x.cpp|#include <webkit2/webkit2.h>|pass'
  'app/platform/x.cpp|#include <gtk/gtk.h>|only app/shell/ includes GTK, WebKitGTK or libsoup headers'
  'app/commands/x.cpp|#include <webkit2/webkit2.h>|only app/shell/ includes GTK, WebKitGTK or libsoup headers'
  'study/x.cpp|#include <libsoup/soup.h>|only app/shell/ includes GTK, WebKitGTK or libsoup headers'
  'app/platform/x.cpp|#include <libsecret/secret.h>|pass'
  'library/x.cpp|#include <sqlite3.h>|pass'
  'library/x.cpp|#include <app/commands/router.hpp>|library/ includes only the foundation and itself'
  'app/startup/x.cpp|#include "app/shell/bridge/bridge.hpp"|only app/shell/ includes app/shell/'
  'app/startup/x.cpp|#include "../commands/router.hpp"|a quoted include names a path from the repository root'
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  rm -rf "${scratch:?}"/*
  mkdir -p "$scratch/$(dirname "$file")"
  printf '// A planted file.\n#pragma once\n%s\n' "$include" >"$scratch/$file"
  status=0
  output="$(bash "$check" "$scratch" 2>&1)" || status=$?
  if [[ "$expected" == pass ]]; then
    if [[ "$status" != 0 ]]; then
      echo "FAIL: $file with '$include' was refused:"
      echo "$output"
      failures=$((failures + 1))
    fi
  elif [[ "$status" == 0 || "$output" != *"$file:3: includes "*"$expected"* ]]; then
    echo "FAIL: $file with '$include' was not reported as '$expected' (exit $status):"
    echo "$output"
    failures=$((failures + 1))
  fi
done

# A pending crossing is accepted while it occurs, and reported once it is gone.
rm -rf "${scratch:?}"/*
mkdir -p "$scratch/tools/checks" "$scratch/app/settings"
echo 'app/settings/x.cpp app/commands/codec.hpp' >"$scratch/tools/checks/layer_pending.txt"
printf '#include "app/commands/codec.hpp"\n' >"$scratch/app/settings/x.cpp"
if ! output="$(bash "$check" "$scratch" 2>&1)"; then
  echo "FAIL: a listed pending crossing was refused:"
  echo "$output"
  failures=$((failures + 1))
fi
printf '#include "app/platform/app_paths.hpp"\n' >"$scratch/app/settings/x.cpp"
if output="$(bash "$check" "$scratch" 2>&1)" || [[ "$output" != *"no longer occurs"* ]]; then
  echo "FAIL: a pending crossing that no longer occurs was not reported:"
  echo "$output"
  failures=$((failures + 1))
fi

if [[ "$failures" -gt 0 ]]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "${#cases[@]} planted includes and the pending list behave as expected"
