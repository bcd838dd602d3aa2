#!/usr/bin/env bash
# Fails when an #include crosses the layers of the code base (docs/architecture.md, "Layers"):
#
#   app/foundation/           includes only app/foundation/
#   library/                  includes app/foundation/ and library/
#   study/, documents/, ai/,  include their own area, library/ and app/foundation/; never app/
#   knowledge/, authoring/,
#   sync/
#   extraction/               includes nothing of the application's areas and never climbs out
#                             of its folder; it has its own include root ("zembra/..."), and its
#                             adapter/ (which needs the application) is exempt
#   app/settings/             never includes app/commands/
#   app/shell/                is the only code that includes GTK, WebKitGTK or libsoup headers,
#                             and the only code that includes app/shell/
#
# Outside extraction/, a quoted include is a path from the repository root; one that climbs with
# "../" is refused, since it could hide a crossing. Usage: check_layers.sh <repository root>
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

# Crossings that another change removes, listed in tools/checks/layer_pending.txt as
# "<file> <included path>" lines; each must still occur, so that none outlives its reason.
pending=()
if [[ -f tools/checks/layer_pending.txt ]]; then
  while IFS= read -r entry; do
    [[ -z "$entry" || "$entry" == \#* ]] || pending+=("$entry")
  done <tools/checks/layer_pending.txt
fi

domain_areas="study documents ai knowledge authoring sync"
application_roots='^(app|library|study|documents|ai|knowledge|authoring|sync)/'

# The folder of `path` relative to `dir`, with "." and ".." resolved; empty when it climbs above
# the repository root.
resolve() {
  local dir="$1" path="$2" part
  local -a parts=()
  IFS='/' read -r -a pieces <<<"$dir/$path"
  for part in "${pieces[@]}"; do
    case "$part" in
      '' | .) ;;
      ..)
        [[ ${#parts[@]} -gt 0 ]] || { echo ""; return; }
        unset 'parts[${#parts[@]}-1]'
        ;;
      *) parts+=("$part") ;;
    esac
  done
  local IFS=/
  echo "${parts[*]}"
}
include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
toolkit_headers='^(gtk|gdk|gdk-pixbuf|webkit|webkit2|webkitgtk-[^/]*|jsc|JavaScriptCore|libsoup|libsoup-[^/]*)/'

# Sets `reason` to why `file` may not include `path` (quoted when `quoted` is 1); empty when it may.
refusal() {
  local file="$1" path="$2" quoted="$3"
  reason=""
  if [[ "$path" =~ $toolkit_headers && "$file" != app/shell/* ]]; then
    reason="only app/shell/ includes GTK, WebKitGTK or libsoup headers"
    return
  fi
  if [[ "$file" == extraction/* && "$file" != extraction/adapter/* ]]; then
    if [[ "$path" =~ $application_roots ]]; then
      reason="extraction/ includes nothing of the application"
    elif [[ "$quoted" == 1 && "$path" == *../* &&
            "$(resolve "$(dirname "$file")" "$path")" != extraction/* ]]; then
      reason="extraction/ includes nothing outside its folder"
    fi
    return
  fi
  # An angle include is checked only when it names one of the application's areas.
  [[ "$quoted" == 1 || "$path" =~ $application_roots ]] || return 0
  if [[ "$quoted" == 1 && "$path" == *../* ]]; then
    reason="a quoted include names a path from the repository root"
    return
  fi
  if [[ "$path" == app/shell/* && "$file" != app/shell/* ]]; then
    reason="only app/shell/ includes app/shell/"
    return
  fi
  local area="${file%%/*}"
  case "$file" in
    app/foundation/*)
      [[ "$path" == app/foundation/* ]] || reason="the foundation includes nothing above it"
      ;;
    library/*)
      [[ "$path" == app/foundation/* || "$path" == library/* ]] ||
        reason="library/ includes only the foundation and itself"
      ;;
    extraction/*)
      ;;
    app/settings/*)
      [[ "$path" != app/commands/* ]] || reason="app/settings/ never includes app/commands/"
      ;;
    *)
      if [[ " $domain_areas " == *" $area "* ]]; then
        [[ "$path" == "$area"/* || "$path" == library/* || "$path" == app/foundation/* ]] ||
          reason="$area/ includes only itself, library/ and the foundation"
      fi
      ;;
  esac
}

failures=0
declare -A pending_seen=()
while IFS= read -r -d '' file; do
  file="${file#./}"
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ "$line" =~ $include_line ]] || continue
    quoted=0
    [[ "${BASH_REMATCH[1]}" == '"' ]] && quoted=1
    path="${BASH_REMATCH[2]}"
    refusal "$file" "$path" "$quoted"
    [[ -n "$reason" ]] || continue
    key="$file $path"
    is_pending=0
    for entry in "${pending[@]+"${pending[@]}"}"; do
      [[ "$entry" == "$key" ]] && is_pending=1
    done
    if [[ "$is_pending" == 1 ]]; then
      pending_seen["$key"]=1
      continue
    fi
    echo "$file:$line_number: includes \"$path\": $reason"
    failures=$((failures + 1))
  done <"$file"
done < <(find app library study documents ai knowledge authoring sync extraction \
  \( -name node_modules -o -path app/web \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.ipp' \) \
  -print0 2>/dev/null)

for entry in "${pending[@]+"${pending[@]}"}"; do
  if [[ -z "${pending_seen[$entry]:-}" ]]; then
    echo "tools/checks/layer_pending.txt: \"$entry\" no longer occurs; remove it"
    failures=$((failures + 1))
  fi
done

if [[ "$failures" -gt 0 ]]; then
  echo "$failures layer violation(s)"
  exit 1
fi
echo "no include crosses the layers"
