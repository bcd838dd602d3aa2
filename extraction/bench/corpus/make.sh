#!/usr/bin/env bash
# Builds the benchmark corpus on demand (never committed) from documentation that Debian ships:
# the HTML manuals of debian-handbook, debian-reference-en and python3.11-doc, the
# reStructuredText of docutils-doc, the AsciiDoc of git-doc and the .bib files of
# texlive-bibtex-extra, converted by pandoc and LibreOffice into the office formats.
#
#   extraction/bench/corpus/make.sh [OUT]     (default build/zembra-corpus)
#   ZEMBRA_CORPUS_LIMIT=N                      documents per source (default 40)
#
# Needs the packages of tools/setup/fixture-tools.txt (LibreOffice and the documentation).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="${1:-$root/build/zembra-corpus}"
limit="${ZEMBRA_CORPUS_LIMIT:-40}"
mkdir -p "$out"/{html,md,rst,adoc,bib,txt,docx,odt,rtf,epub,doc,pptx,odp,ppt,xlsx,ods,xls,csv}

pick() { find "$@" -type f 2>/dev/null | sort | head -n "$limit"; }

# Sources as they are.
n=0
for f in $(pick /usr/share/doc/debian-handbook/html /usr/share/doc/debian-reference-en -name '*.html') \
         $(pick /usr/share/doc/python3.11-doc/html/library -name '*.html'); do
  n=$((n + 1)); cp "$f" "$out/html/$n-$(basename "$f")"
done
for f in $(pick /usr/share/doc/docutils-doc -name '*.txt' -o -name '*.rst'); do cp "$f" "$out/rst/$(basename "${f%.*}").rst"; done
for f in $(pick /usr/share/doc/git-doc -name '*.adoc' -o -name '*.txt'); do cp "$f" "$out/adoc/$(basename "${f%.*}").adoc"; done
for f in $(pick /usr/share/texlive/texmf-dist/bibtex/bib -name '*.bib'); do cp "$f" "$out/bib/"; done

# Conversions by pandoc: Markdown, plain text, DOCX, ODT, RTF and EPUB from the HTML manuals.
for f in "$out"/html/*.html; do
  base="$(basename "${f%.html}")"
  for target in md:gfm txt:plain docx:docx odt:odt rtf:rtf epub:epub; do
    ext="${target%%:*}"; fmt="${target#*:}"
    [ -s "$out/$ext/$base.$ext" ] || pandoc -f html -t "$fmt" -s -o "$out/$ext/$base.$ext" "$f" 2>/dev/null || true
  done
done

# Conversions by LibreOffice: the binary and presentation formats, and spreadsheets from CSV.
if command -v soffice >/dev/null; then
  soffice --headless --convert-to doc --outdir "$out/doc" "$out"/docx/*.docx >/dev/null 2>&1 || true
  soffice --headless --convert-to pptx --outdir "$out/pptx" "$out"/odt/*.odt >/dev/null 2>&1 || true
  soffice --headless --convert-to odp --outdir "$out/odp" "$out"/pptx/*.pptx >/dev/null 2>&1 || true
  soffice --headless --convert-to ppt --outdir "$out/ppt" "$out"/pptx/*.pptx >/dev/null 2>&1 || true
  # Tables from the manuals' HTML as CSV, then spreadsheets.
  python3 - "$out" <<'PY'
import csv, html.parser, os, sys
out = sys.argv[1]
class Tables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.rows = []; self.row = None; self.cell = None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.row = []
        elif tag in ("td", "th") and self.row is not None: self.cell = []
    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row.append(" ".join("".join(self.cell).split())); self.cell = None
        elif tag == "tr" and self.row:
            self.rows.append(self.row); self.row = None
    def handle_data(self, data):
        if self.cell is not None: self.cell.append(data)
for name in sorted(os.listdir(os.path.join(out, "html"))):
    parser = Tables()
    with open(os.path.join(out, "html", name), encoding="utf-8", errors="replace") as f:
        parser.feed(f.read())
    if len(parser.rows) >= 3:
        with open(os.path.join(out, "csv", name.rsplit(".", 1)[0] + ".csv"), "w", newline="") as f:
            csv.writer(f).writerows(parser.rows)
PY
  for ext in xlsx ods xls; do
    soffice --headless --convert-to "$ext" --outdir "$out/$ext" "$out"/csv/*.csv >/dev/null 2>&1 || true
  done
fi
for d in "$out"/*/; do printf '%-6s %4d files\n' "$(basename "$d")" "$(find "$d" -type f | wc -l)"; done
