#include <array>

#include "zembra/core/mime/mime.hpp"

namespace zembra::core::mime {
namespace {

using namespace std::string_view_literals;
constexpr std::array<std::string_view, 1> kExt1 = {"txt"sv};
constexpr std::array<std::string_view, 2> kExt2 = {"adoc"sv, "asciidoc"sv};
constexpr std::array<std::string_view, 1> kAlias2 = {"text/x-asciidoc"sv};
constexpr std::array<std::string_view, 1> kExt3 = {"vtt"sv};
constexpr std::array<std::string_view, 2> kExt4 = {"md"sv, "markdown"sv};
constexpr std::array<std::string_view, 1> kAlias4 = {"text/x-markdown"sv};
constexpr std::array<std::string_view, 1> kExt5 = {"commonmark"sv};
constexpr std::array<std::string_view, 1> kExt10 = {"qmd"sv};
constexpr std::array<std::string_view, 1> kAlias10 = {"application/x-quarto"sv};
constexpr std::array<std::string_view, 1> kExt11 = {"rmd"sv};
constexpr std::array<std::string_view, 1> kExt12 = {"mdx"sv};
constexpr std::array<std::string_view, 1> kAlias12 = {"text/x-mdx"sv};
constexpr std::array<std::string_view, 1> kExt13 = {"djot"sv};
constexpr std::array<std::string_view, 1> kAlias13 = {"text/djot"sv};
constexpr std::array<std::string_view, 1> kExt14 = {"doctags"sv};
constexpr std::array<std::string_view, 1> kAlias14 = {"application/vnd.docling.doctags"sv};
constexpr std::array<std::string_view, 1> kExt15 = {"pdf"sv};
constexpr std::array<std::string_view, 2> kExt16 = {"html"sv, "htm"sv};
constexpr std::array<std::string_view, 1> kAlias16 = {"application/xhtml+xml"sv};
constexpr std::array<std::string_view, 1> kExt17 = {"docx"sv};
constexpr std::array<std::string_view, 1> kAlias17 = {"application/docx"sv};
constexpr std::array<std::string_view, 1> kExt18 = {"docm"sv};
constexpr std::array<std::string_view, 1> kExt19 = {"dotx"sv};
constexpr std::array<std::string_view, 1> kExt20 = {"dotm"sv};
constexpr std::array<std::string_view, 2> kExt21 = {"doc"sv, "dot"sv};
constexpr std::array<std::string_view, 1> kExt22 = {"odt"sv};
constexpr std::array<std::string_view, 1> kExt23 = {"odp"sv};
constexpr std::array<std::string_view, 1> kExt24 = {"pptx"sv};
constexpr std::array<std::string_view, 1> kExt25 = {"ppsx"sv};
constexpr std::array<std::string_view, 1> kExt26 = {"pptm"sv};
constexpr std::array<std::string_view, 1> kExt27 = {"potx"sv};
constexpr std::array<std::string_view, 1> kExt28 = {"potm"sv};
constexpr std::array<std::string_view, 2> kExt29 = {"ppt"sv, "pot"sv};
constexpr std::array<std::string_view, 1> kExt30 = {"xlsx"sv};
constexpr std::array<std::string_view, 1> kExt31 = {"xltx"sv};
constexpr std::array<std::string_view, 2> kExt32 = {"xls"sv, "xlt"sv};
constexpr std::array<std::string_view, 1> kExt33 = {"xlsm"sv};
constexpr std::array<std::string_view, 1> kExt34 = {"xlsb"sv};
constexpr std::array<std::string_view, 1> kExt35 = {"xlam"sv};
constexpr std::array<std::string_view, 1> kExt36 = {"xla"sv};
constexpr std::array<std::string_view, 1> kExt37 = {"ods"sv};
constexpr std::array<std::string_view, 1> kExt38 = {"dbf"sv};
constexpr std::array<std::string_view, 1> kAlias38 = {"application/dbase"sv};
constexpr std::array<std::string_view, 1> kExt39 = {"hwp"sv};
constexpr std::array<std::string_view, 1> kExt40 = {"hwpx"sv};
constexpr std::array<std::string_view, 4> kExt41 = {"wpd"sv, "wp"sv, "wp5"sv, "wp6"sv};
constexpr std::array<std::string_view, 1> kAlias41 = {"application/wordperfect"sv};
constexpr std::array<std::string_view, 1> kExt42 = {"bmp"sv};
constexpr std::array<std::string_view, 2> kAlias42 = {"image/x-bmp"sv, "image/x-ms-bmp"sv};
constexpr std::array<std::string_view, 1> kExt43 = {"gif"sv};
constexpr std::array<std::string_view, 2> kExt44 = {"jpg"sv, "jpeg"sv};
constexpr std::array<std::string_view, 2> kAlias44 = {"image/pjpeg"sv, "image/jpg"sv};
constexpr std::array<std::string_view, 1> kExt45 = {"png"sv};
constexpr std::array<std::string_view, 2> kExt46 = {"tiff"sv, "tif"sv};
constexpr std::array<std::string_view, 1> kAlias46 = {"image/x-tiff"sv};
constexpr std::array<std::string_view, 1> kExt47 = {"webp"sv};
constexpr std::array<std::string_view, 3> kExt48 = {"jp2"sv, "j2k"sv, "j2c"sv};
constexpr std::array<std::string_view, 1> kExt49 = {"jpx"sv};
constexpr std::array<std::string_view, 1> kExt50 = {"jpm"sv};
constexpr std::array<std::string_view, 1> kExt51 = {"mj2"sv};
constexpr std::array<std::string_view, 2> kExt52 = {"jbig2"sv, "jb2"sv};
constexpr std::array<std::string_view, 2> kExt53 = {"heic"sv, "heics"sv};
constexpr std::array<std::string_view, 1> kAlias53 = {"image/heic-sequence"sv};
constexpr std::array<std::string_view, 1> kExt54 = {"heif"sv};
constexpr std::array<std::string_view, 1> kAlias54 = {"image/heif-sequence"sv};
constexpr std::array<std::string_view, 1> kExt55 = {"avif"sv};
constexpr std::array<std::string_view, 1> kExt56 = {"avcs"sv};
constexpr std::array<std::string_view, 1> kExt57 = {"pnm"sv};
constexpr std::array<std::string_view, 1> kExt58 = {"pbm"sv};
constexpr std::array<std::string_view, 1> kExt59 = {"pgm"sv};
constexpr std::array<std::string_view, 1> kExt60 = {"ppm"sv};
constexpr std::array<std::string_view, 1> kExt61 = {"csv"sv};
constexpr std::array<std::string_view, 1> kExt62 = {"tsv"sv};
constexpr std::array<std::string_view, 1> kExt63 = {"json"sv};
constexpr std::array<std::string_view, 1> kAlias63 = {"text/json"sv};
constexpr std::array<std::string_view, 2> kExt65 = {"jsonl"sv, "ndjson"sv};
constexpr std::array<std::string_view, 2> kAlias65 = {"application/jsonl"sv, "application/x-jsonlines"sv};
constexpr std::array<std::string_view, 2> kExt66 = {"yaml"sv, "yml"sv};
constexpr std::array<std::string_view, 3> kAlias66 = {"text/yaml"sv, "text/x-yaml"sv, "application/yaml"sv};
constexpr std::array<std::string_view, 1> kExt67 = {"toml"sv};
constexpr std::array<std::string_view, 1> kAlias67 = {"text/toml"sv};
constexpr std::array<std::string_view, 1> kExt68 = {"xml"sv};
constexpr std::array<std::string_view, 1> kAlias68 = {"text/xml"sv};
constexpr std::array<std::string_view, 1> kExt69 = {"svg"sv};
constexpr std::array<std::string_view, 1> kExt70 = {"eml"sv};
constexpr std::array<std::string_view, 1> kExt71 = {"msg"sv};
constexpr std::array<std::string_view, 1> kExt72 = {"pst"sv};
constexpr std::array<std::string_view, 1> kExt73 = {"zip"sv};
constexpr std::array<std::string_view, 1> kAlias73 = {"application/x-zip-compressed"sv};
constexpr std::array<std::string_view, 1> kExt74 = {"tar"sv};
constexpr std::array<std::string_view, 3> kAlias74 = {"application/tar"sv, "application/x-gtar"sv, "application/x-ustar"sv};
constexpr std::array<std::string_view, 2> kExt75 = {"gz"sv, "tgz"sv};
constexpr std::array<std::string_view, 1> kAlias75 = {"application/x-gzip"sv};
constexpr std::array<std::string_view, 1> kExt76 = {"7z"sv};
constexpr std::array<std::string_view, 1> kExt77 = {"rst"sv};
constexpr std::array<std::string_view, 1> kAlias77 = {"text/prs.tarnwick.rst"sv};
constexpr std::array<std::string_view, 1> kExt78 = {"org"sv};
constexpr std::array<std::string_view, 2> kAlias78 = {"text/org"sv, "application/x-org"sv};
constexpr std::array<std::string_view, 1> kExt79 = {"epub"sv};
constexpr std::array<std::string_view, 2> kAlias79 = {"application/x-epub+zip"sv, "application/vnd.epub+zip"sv};
constexpr std::array<std::string_view, 1> kExt80 = {"rtf"sv};
constexpr std::array<std::string_view, 1> kAlias80 = {"text/rtf"sv};
constexpr std::array<std::string_view, 1> kExt81 = {"bib"sv};
constexpr std::array<std::string_view, 2> kAlias81 = {"text/x-bibtex"sv, "application/x-biblatex"sv};
constexpr std::array<std::string_view, 1> kExt82 = {"ris"sv};
constexpr std::array<std::string_view, 1> kExt83 = {"nbib"sv};
constexpr std::array<std::string_view, 1> kExt84 = {"enw"sv};
constexpr std::array<std::string_view, 1> kExt85 = {"fb2"sv};
constexpr std::array<std::string_view, 2> kAlias85 = {"application/x-fictionbook"sv, "text/x-fictionbook"sv};
constexpr std::array<std::string_view, 1> kExt86 = {"opml"sv};
constexpr std::array<std::string_view, 2> kAlias86 = {"application/x-opml+xml"sv, "text/x-opml"sv};
constexpr std::array<std::string_view, 4> kExt87 = {"dbk"sv, "docbook"sv, "docbook4"sv, "docbook5"sv};
constexpr std::array<std::string_view, 1> kAlias87 = {"text/docbook"sv};
constexpr std::array<std::string_view, 2> kExt88 = {"jats"sv, "nxml"sv};
constexpr std::array<std::string_view, 1> kAlias88 = {"text/jats"sv};
constexpr std::array<std::string_view, 1> kExt89 = {"ipynb"sv};
constexpr std::array<std::string_view, 2> kExt90 = {"tex"sv, "latex"sv};
constexpr std::array<std::string_view, 1> kAlias90 = {"text/x-tex"sv};
constexpr std::array<std::string_view, 2> kExt91 = {"typst"sv, "typ"sv};
constexpr std::array<std::string_view, 1> kAlias91 = {"text/x-typst"sv};
constexpr std::array<std::string_view, 1> kExt92 = {"pages"sv};
constexpr std::array<std::string_view, 1> kExt93 = {"numbers"sv};
constexpr std::array<std::string_view, 1> kExt94 = {"key"sv};
constexpr std::array<std::string_view, 2> kExt95 = {"mp3"sv, "mpga"sv};
constexpr std::array<std::string_view, 1> kAlias95 = {"audio/mp3"sv};
constexpr std::array<std::string_view, 1> kExt96 = {"m4a"sv};
constexpr std::array<std::string_view, 1> kAlias96 = {"audio/x-m4a"sv};
constexpr std::array<std::string_view, 1> kExt97 = {"wav"sv};
constexpr std::array<std::string_view, 1> kAlias97 = {"audio/x-wav"sv};
constexpr std::array<std::string_view, 1> kExt98 = {"webm"sv};
constexpr std::array<std::string_view, 1> kAlias98 = {"video/webm"sv};
constexpr std::array<std::string_view, 2> kExt99 = {"mp4"sv, "mpeg"sv};
constexpr std::array<std::string_view, 1> kAlias99 = {"video/mpeg"sv};

const std::array<FormatEntry, 100> kFormats = {{
    {"text/plain"sv, kExt1, {}},
    {"text/asciidoc"sv, kExt2, kAlias2},
    {"text/vtt"sv, kExt3, {}},
    {"text/markdown"sv, kExt4, kAlias4},
    {"text/x-commonmark"sv, kExt5, {}},
    {"text/x-gfm"sv, {}, {}},
    {"text/x-markdown-extra"sv, {}, {}},
    {"text/x-multimarkdown"sv, {}, {}},
    {"text/x-pandoc"sv, {}, {}},
    {"text/x-quarto"sv, kExt10, kAlias10},
    {"text/x-r-markdown"sv, kExt11, {}},
    {"text/mdx"sv, kExt12, kAlias12},
    {"text/x-djot"sv, kExt13, kAlias13},
    {"text/vnd.docling.doctags"sv, kExt14, kAlias14},
    {"application/pdf"sv, kExt15, {}},
    {"text/html"sv, kExt16, kAlias16},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"sv, kExt17, kAlias17},
    {"application/vnd.ms-word.document.macroEnabled.12"sv, kExt18, {}},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.template"sv, kExt19, {}},
    {"application/vnd.ms-word.template.macroEnabled.12"sv, kExt20, {}},
    {"application/msword"sv, kExt21, {}},
    {"application/vnd.oasis.opendocument.text"sv, kExt22, {}},
    {"application/vnd.oasis.opendocument.presentation"sv, kExt23, {}},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation"sv, kExt24, {}},
    {"application/vnd.openxmlformats-officedocument.presentationml.slideshow"sv, kExt25, {}},
    {"application/vnd.ms-powerpoint.presentation.macroEnabled.12"sv, kExt26, {}},
    {"application/vnd.openxmlformats-officedocument.presentationml.template"sv, kExt27, {}},
    {"application/vnd.ms-powerpoint.template.macroEnabled.12"sv, kExt28, {}},
    {"application/vnd.ms-powerpoint"sv, kExt29, {}},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"sv, kExt30, {}},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.template"sv, kExt31, {}},
    {"application/vnd.ms-excel"sv, kExt32, {}},
    {"application/vnd.ms-excel.sheet.macroEnabled.12"sv, kExt33, {}},
    {"application/vnd.ms-excel.sheet.binary.macroEnabled.12"sv, kExt34, {}},
    {"application/vnd.ms-excel.addin.macroEnabled.12"sv, kExt35, {}},
    {"application/vnd.ms-excel.template.macroEnabled.12"sv, kExt36, {}},
    {"application/vnd.oasis.opendocument.spreadsheet"sv, kExt37, {}},
    {"application/x-dbf"sv, kExt38, kAlias38},
    {"application/x-hwp"sv, kExt39, {}},
    {"application/haansofthwpx"sv, kExt40, {}},
    {"application/vnd.wordperfect"sv, kExt41, kAlias41},
    {"image/bmp"sv, kExt42, kAlias42},
    {"image/gif"sv, kExt43, {}},
    {"image/jpeg"sv, kExt44, kAlias44},
    {"image/png"sv, kExt45, {}},
    {"image/tiff"sv, kExt46, kAlias46},
    {"image/webp"sv, kExt47, {}},
    {"image/jp2"sv, kExt48, {}},
    {"image/jpx"sv, kExt49, {}},
    {"image/jpm"sv, kExt50, {}},
    {"image/mj2"sv, kExt51, {}},
    {"image/x-jbig2"sv, kExt52, {}},
    {"image/heic"sv, kExt53, kAlias53},
    {"image/heif"sv, kExt54, kAlias54},
    {"image/avif"sv, kExt55, {}},
    {"image/avcs"sv, kExt56, {}},
    {"image/x-portable-anymap"sv, kExt57, {}},
    {"image/x-portable-bitmap"sv, kExt58, {}},
    {"image/x-portable-graymap"sv, kExt59, {}},
    {"image/x-portable-pixmap"sv, kExt60, {}},
    {"text/csv"sv, kExt61, {}},
    {"text/tab-separated-values"sv, kExt62, {}},
    {"application/json"sv, kExt63, kAlias63},
    {"application/csl+json"sv, {}, {}},
    {"application/x-ndjson"sv, kExt65, kAlias65},
    {"application/x-yaml"sv, kExt66, kAlias66},
    {"application/toml"sv, kExt67, kAlias67},
    {"application/xml"sv, kExt68, kAlias68},
    {"image/svg+xml"sv, kExt69, {}},
    {"message/rfc822"sv, kExt70, {}},
    {"application/vnd.ms-outlook"sv, kExt71, {}},
    {"application/vnd.ms-outlook-pst"sv, kExt72, {}},
    {"application/zip"sv, kExt73, kAlias73},
    {"application/x-tar"sv, kExt74, kAlias74},
    {"application/gzip"sv, kExt75, kAlias75},
    {"application/x-7z-compressed"sv, kExt76, {}},
    {"text/x-rst"sv, kExt77, kAlias77},
    {"text/x-org"sv, kExt78, kAlias78},
    {"application/epub+zip"sv, kExt79, kAlias79},
    {"application/rtf"sv, kExt80, kAlias80},
    {"application/x-bibtex"sv, kExt81, kAlias81},
    {"application/x-research-info-systems"sv, kExt82, {}},
    {"application/x-pubmed"sv, kExt83, {}},
    {"application/x-endnote+xml"sv, kExt84, {}},
    {"application/x-fictionbook+xml"sv, kExt85, kAlias85},
    {"application/xml+opml"sv, kExt86, kAlias86},
    {"application/docbook+xml"sv, kExt87, kAlias87},
    {"application/x-jats+xml"sv, kExt88, kAlias88},
    {"application/x-ipynb+json"sv, kExt89, {}},
    {"application/x-latex"sv, kExt90, kAlias90},
    {"application/x-typst"sv, kExt91, kAlias91},
    {"application/x-iwork-pages-sffpages"sv, kExt92, {}},
    {"application/x-iwork-numbers-sffnumbers"sv, kExt93, {}},
    {"application/x-iwork-keynote-sffkey"sv, kExt94, {}},
    {"audio/mpeg"sv, kExt95, kAlias95},
    {"audio/mp4"sv, kExt96, kAlias96},
    {"audio/wav"sv, kExt97, kAlias97},
    {"audio/webm"sv, kExt98, kAlias98},
    {"video/mp4"sv, kExt99, kAlias99},
    {"text/x-source-code"sv, {}, {}},
}};

}  // namespace

std::span<const FormatEntry> format_table() { return kFormats; }

}  // namespace zembra::core::mime
