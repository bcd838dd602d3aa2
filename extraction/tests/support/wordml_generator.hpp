#pragma once

// A generator of large WordprocessingML-like parts for the XML reader's differential tests and
// benchmarks. The output is well-formed XML shaped like a word processor's main part (many
// namespaces declared on the root, paragraphs of runs with properties, tables, bookmarks,
// hyperlinks), and it also carries what real parts rarely hold but the reader must get right:
// references in text and attribute values, multi-byte characters, CR LF line ends, comments,
// processing instructions, CDATA sections and scoped default namespaces. It is deterministic for
// a seed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zembra::testing {

class WordmlGenerator {
 public:
  explicit WordmlGenerator(std::uint64_t seed) : state_(seed) {}

  std::string document(std::size_t target_bytes) {
    std::string out;
    out.reserve(target_bytes + 4096);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    out += "<?mso-application progid=\"Word.Document\"?>\n<!-- generated part -->\n";
    out += "<w:document";
    for (std::string_view declaration : kNamespaces) {
      out += ' ';
      out += declaration;
    }
    out += " mc:Ignorable=\"w14 w15 wp14\"><w:body>";
    while (out.size() < target_bytes) block(out, 0);
    out += "<w:sectPr w:rsidR=\"00A1B2C3\"><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
           "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
           "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>\n<!-- end -->\n";
    return out;
  }

 private:
  static constexpr std::array<std::string_view, 18> kNamespaces = {
      "xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\"",
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"",
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\"",
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"",
      "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"",
      "xmlns:v=\"urn:schemas-microsoft-com:vml\"",
      "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\"",
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"",
      "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"",
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"",
      "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"",
      "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"",
      "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\"",
      "xmlns:wpi=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\"",
      "xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"",
      "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"",
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"",
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"",
  };
  static constexpr std::array<std::string_view, 24> kWords = {
      "the",     "study",  "of",     "reading",  "Straße", "naïve",  "中文",      "日本語",
      "ελληνικά", "😀",      "&amp;",  "&lt;tag&gt;", "&quot;q&quot;", "&apos;", "&#x41;",  "&#233;",
      "&#x1F600;", "card",  "review", "interval", "memory", "ease",   "deck",    "note"};

  std::uint64_t next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool chance(int percent) { return pick(100) < static_cast<std::size_t>(percent); }

  void hex_id(std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) out += kHex[pick(16)];
  }

  void words(std::string& out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += chance(3) ? "\r\n" : " ";
      out += kWords[pick(kWords.size())];
    }
  }

  void run(std::string& out) {
    out += "<w:r";
    if (chance(40)) {
      out += " w:rsidRPr=\"";
      hex_id(out);
      out += '"';
    }
    out += '>';
    if (chance(50)) {
      out += "<w:rPr>";
      if (chance(30)) out += "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>";
      if (chance(30)) out += "<w:b/>";
      if (chance(20)) out += "<w:i/>";
      if (chance(40)) out += "<w:sz w:val=\"" + std::to_string(16 + pick(20)) + "\"/>";
      if (chance(10)) out += "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/>";
      out += "</w:rPr>";
    }
    switch (pick(12)) {
      case 0:
        out += "<w:tab/>";
        break;
      case 1:
        out += "<w:br w:type=\"page\"/>";
        break;
      default:
        out += "<w:t xml:space=\"preserve\">";
        words(out, 1 + pick(12));
        out += "</w:t>";
        break;
    }
    out += "</w:r>";
  }

  void paragraph(std::string& out) {
    out += "<w:p w14:paraId=\"";
    hex_id(out);
    out += "\" w14:textId=\"77777777\" w:rsidR=\"";
    hex_id(out);
    out += "\">";
    if (chance(60)) {
      out += "<w:pPr>";
      if (chance(30)) out += "<w:pStyle w:val=\"Heading" + std::to_string(1 + pick(3)) + "\"/>";
      if (chance(50)) out += "<w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>";
      if (chance(20)) out += "<w:jc w:val=\"both\"/>";
      out += "</w:pPr>";
    }
    if (chance(10)) out += "<w:bookmarkStart w:id=\"" + std::to_string(pick(1000)) + "\" w:name=\"_Toc&amp;" +
                           std::to_string(pick(1000)) + "\"/>";
    const std::size_t runs = 1 + pick(6);
    for (std::size_t i = 0; i < runs; ++i) {
      if (chance(8)) {
        out += "<w:hyperlink r:id=\"rId" + std::to_string(pick(50)) + "\" w:history=\"1\">";
        run(out);
        out += "</w:hyperlink>";
      } else {
        run(out);
      }
    }
    if (chance(3)) {
      // What real parts rarely hold: white space and references inside attribute values,
      // comments, processing instructions, CDATA and a scoped default namespace.
      out += "<w:customXml w:element=\"a&#9;b\tc\r\nd&#10;e&amp;f&#xD;\" w:uri='single \"quoted\" &apos;'>";
      out += "<!-- a comment with <markup> & - one dash - inside -->";
      out += "<?note data with > and \"quotes\"?>";
      out += "<w:t><![CDATA[x < y && z ]] > ]]></w:t>";
      out += "<item xmlns=\"urn:example:items\" kind=\"plain\"><value>1</value>"
             "<inner xmlns=\"\">no namespace</inner></item>";
      out += "</w:customXml>";
    }
    if (chance(10)) out += "<w:bookmarkEnd w:id=\"" + std::to_string(pick(1000)) + "\"/>";
    out += "</w:p>";
  }

  void table(std::string& out, int depth) {
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    const std::size_t columns = 1 + pick(4);
    for (std::size_t c = 0; c < columns; ++c) out += "<w:gridCol w:w=\"2000\"/>";
    out += "</w:tblGrid>";
    const std::size_t rows = 1 + pick(4);
    for (std::size_t r = 0; r < rows; ++r) {
      out += "<w:tr>";
      for (std::size_t c = 0; c < columns; ++c) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>";
        if (depth < 3 && chance(5)) table(out, depth + 1);
        paragraph(out);
        out += "</w:tc>";
      }
      out += "</w:tr>";
    }
    out += "</w:tbl>";
  }

  void block(std::string& out, int depth) {
    if (chance(8)) {
      table(out, depth);
    } else {
      paragraph(out);
    }
    if (chance(20)) out += "\n";
  }

  std::uint64_t state_;
};

inline std::string make_wordml_document(std::size_t target_bytes, std::uint64_t seed = 1) {
  return WordmlGenerator(seed).document(target_bytes);
}

}  // namespace zembra::testing
