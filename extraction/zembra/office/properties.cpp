#include "zembra/office/properties.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::extraction::office_metadata {
namespace {

bool is_limit_error(const ZembraError& error) {
  return error.kind() == ErrorKind::Security || error.kind() == ErrorKind::Cancelled ||
         error.kind() == ErrorKind::Timeout;
}

// A parsed part and the text its tree points into (kept at a fixed address).
struct Part {
  std::unique_ptr<std::string> text;
  xml::Document document;
};

// The part as a tree, or the Parsing error "Failed to parse <label>: ..."; nothing when the part
// is missing.
Result<std::optional<Part>> read_part(const Package& package, std::string_view name, std::string_view label) {
  std::optional<std::string> text = ZEMBRA_TRY(read_zip_entry_to_string(package, name, label));
  if (!text) return std::optional<Part>();
  auto owned = std::make_unique<std::string>(std::move(*text));
  xml::TreeOptions options;
  options.budget = &package.budget;
  auto document = xml::Document::parse(*owned, options);
  if (!document.ok()) {
    if (is_limit_error(document.error())) return std::move(document).error();
    return ZembraError::parsing("Failed to parse " + std::string(label) + ": " + document.error().message());
  }
  return std::optional<Part>(Part{std::move(owned), std::move(*document)});
}

// The first element named `local_name` among `element` and its descendants.
xml::Node first_named(xml::Node element, std::string_view local_name) {
  for (const xml::Node node : element.descendants())
    if (node.is_element() && node.local_name() == local_name) return node;
  return {};
}

std::optional<std::string_view> trimmed_text(xml::Node element) {
  if (!element) return std::nullopt;
  return utils::trim_unicode_white_space(element.text());
}

template <class T>
std::optional<T> parse_integer(std::string_view text, bool allow_minus) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || (allow_minus && text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Digits accumulate negatively for signed types, so the most negative value parses too.
  using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
  if constexpr (std::is_signed_v<T>) {
    std::int64_t value = 0;
    for (char c : text) {
      const int digit = c - '0';
      if (value < (std::numeric_limits<T>::min() + digit) / 10) return std::nullopt;
      value = value * 10 - digit;
    }
    if (!negative) {
      if (value < -static_cast<Wide>(std::numeric_limits<T>::max())) return std::nullopt;
      value = -value;
    }
    return static_cast<T>(value);
  } else {
    std::uint64_t value = 0;
    for (char c : text) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
      value = value * 10 + digit;
    }
    return static_cast<T>(value);
  }
}

std::optional<double> parse_double(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Lower case as far as it can matter for an ASCII needle: ASCII letters, and the two characters
// whose lower case holds ASCII letters (KELVIN SIGN is "k", LATIN CAPITAL I WITH DOT ABOVE is
// "i" and a combining dot).
std::string lower_for_search(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utils::utf8_sequence_length(text.substr(pos));
    if (length == 0) {
      out += text[pos++];
      continue;
    }
    const char32_t c = utils::decode_utf8_sequence(text.substr(pos), length);
    if (c == 0x212A) {
      out += 'k';
    } else if (c == 0x0130) {
      out += "i\xCC\x87";
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

std::vector<xml::Node> child_elements(xml::Node parent, std::string_view local_name) {
  std::vector<xml::Node> out;
  if (!parent) return out;
  for (const xml::Node child : parent.children())
    if (child.is_element() && child.local_name() == local_name) out.push_back(child);
  return out;
}

xml::Node first_child_element(xml::Node parent, std::string_view local_name) {
  if (!parent) return {};
  for (const xml::Node child : parent.children())
    if (child.is_element() && child.local_name() == local_name) return child;
  return {};
}

}  // namespace

Result<std::optional<std::string>> read_zip_entry_to_string(const Package& package, std::string_view name,
                                                             std::string_view label) {
  const auto index = package.archive.find(name);
  if (!index) return std::optional<std::string>();
  const zip::Entry& entry = package.archive.entry(*index);
  if (!entry.problem.empty() || entry.is_encrypted()) return std::optional<std::string>();
  zip::ReadLimit limit;
  limit.cap = kMaxPropertyPartBytes;
  limit.on_cap = zip::ReadLimit::OnCap::CutSilently;
  auto bytes = package.archive.read(*index, limit, package.inflated, package.budget);
  if (!bytes.ok()) {
    if (is_limit_error(bytes.error())) return std::move(bytes).error();
    return ZembraError::parsing("Failed to read " + std::string(label) + ": " + bytes.error().to_string());
  }
  if (const std::size_t bad = utils::find_invalid_utf8(*bytes); bad != std::string_view::npos)
    return ZembraError::parsing("Failed to read " + std::string(label) + ": invalid UTF-8 at byte " +
                                std::to_string(bad));
  return std::optional<std::string>(std::move(*bytes));
}

std::optional<std::string> parse_xml_text(xml::Node element, std::string_view local_name) {
  const auto text = trimmed_text(first_named(element, local_name));
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

std::optional<std::int32_t> parse_xml_int(xml::Node element, std::string_view local_name) {
  const auto text = trimmed_text(first_named(element, local_name));
  if (!text) return std::nullopt;
  return parse_integer<std::int32_t>(*text, true);
}

std::optional<bool> parse_xml_bool(xml::Node element, std::string_view local_name) {
  const auto text = trimmed_text(first_named(element, local_name));
  if (!text) return std::nullopt;
  const std::string lower = lower_for_search(*text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

std::optional<std::string> parse_xml_text_joined(xml::Node element, std::string_view local_name,
                                                 std::string_view separator) {
  std::string out;
  bool any = false;
  for (const xml::Node node : element.descendants()) {
    if (!node.is_element() || node.local_name() != local_name) continue;
    const std::string_view text = utils::trim_unicode_white_space(node.text());
    if (text.empty()) continue;
    if (any) out += separator;
    out += text;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

std::vector<std::string> titles_for_heading(xml::Node root, std::string_view needle) {
  std::vector<std::string> titles;
  const xml::Node titles_of_parts = first_named(root, "TitlesOfParts");
  const xml::Node title_vector = titles_of_parts ? first_named(titles_of_parts, "vector") : xml::Node();
  for (const xml::Node title : child_elements(title_vector, "lpstr"))
    titles.emplace_back(utils::trim_unicode_white_space(title.text()));

  struct Heading {
    std::string name;
    std::uint64_t count;
  };
  std::vector<Heading> headings;
  const xml::Node heading_pairs = first_named(root, "HeadingPairs");
  const xml::Node pair_vector = heading_pairs ? first_named(heading_pairs, "vector") : xml::Node();
  const std::vector<xml::Node> variants = child_elements(pair_vector, "variant");
  for (std::size_t i = 0; i + 1 < variants.size(); i += 2) {
    const xml::Node name = first_child_element(variants[i], "lpstr");
    const xml::Node count = first_child_element(variants[i + 1], "i4");
    if (!name || !name.first_child() || !name.first_child().is_text() || !count) continue;
    const auto number = parse_integer<std::uint64_t>(utils::trim_unicode_white_space(count.text()), false);
    if (!number) continue;
    headings.push_back({std::string(utils::trim_unicode_white_space(name.text())), *number});
  }

  std::vector<std::string> out;
  const auto take = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!titles[i].empty()) out.push_back(titles[i]);
  };
  if (headings.empty()) {
    take(0, titles.size());
    return out;
  }
  std::uint64_t offset = 0;
  for (const Heading& heading : headings) {
    const std::uint64_t sum =
        offset > std::numeric_limits<std::uint64_t>::max() - heading.count ? std::numeric_limits<std::uint64_t>::max()
                                                                           : offset + heading.count;
    const std::uint64_t end = std::min<std::uint64_t>(titles.size(), sum);
    if (lower_for_search(heading.name).find(needle) != std::string::npos) {
      take(std::min<std::uint64_t>(offset, end), end);
      return out;
    }
    offset = end;
  }
  return out;
}

std::optional<codec::JsonValue> convert_vt_scalar(std::string_view local_name, xml::Node element) {
  const xml::Node first = element.first_child();
  if (!first || !first.is_text()) return std::nullopt;
  const std::string_view whole = element.text();
  const std::string_view text = utils::trim_unicode_white_space(whole);
  if (local_name == "i1" || local_name == "i2" || local_name == "i4" || local_name == "i8" || local_name == "int") {
    if (const auto value = parse_integer<std::int64_t>(text, true)) return codec::JsonValue(*value);
    return std::nullopt;
  }
  if (local_name == "ui1" || local_name == "ui2" || local_name == "ui4" || local_name == "ui8" ||
      local_name == "uint") {
    if (const auto value = parse_integer<std::uint64_t>(text, false)) return codec::JsonValue(*value);
    return std::nullopt;
  }
  if (local_name == "r4" || local_name == "r8" || local_name == "decimal" || local_name == "cy") {
    if (const auto value = parse_double(text)) return codec::JsonValue(*value);
    return std::nullopt;
  }
  if (local_name == "bool") {
    const std::string lower = ascii_lower(text);
    if (lower == "true" || lower == "1") return codec::JsonValue(true);
    if (lower == "false" || lower == "0") return codec::JsonValue(false);
    return std::nullopt;
  }
  if (local_name == "lpwstr" || local_name == "lpstr" || local_name == "bstr" || local_name == "date" ||
      local_name == "filetime" || local_name == "clsid" || local_name == "error")
    return codec::JsonValue(std::string(whole));
  return std::nullopt;
}

std::optional<codec::JsonValue> extract_vt_value(xml::Node property) {
  for (const xml::Node child : property.children()) {
    if (!child.is_element()) continue;
    if (child.local_name() == "vector") {
      codec::JsonValue::Array items;
      for (const xml::Node item : child.children())
        if (item.is_element())
          if (auto value = convert_vt_scalar(item.local_name(), item)) items.push_back(std::move(*value));
      return codec::JsonValue(std::move(items));
    }
    if (auto value = convert_vt_scalar(child.local_name(), child)) return value;
  }
  return std::nullopt;
}

Result<CoreProperties> extract_core_properties(const Package& package) {
  const auto document = ZEMBRA_TRY(read_part(package, "docProps/core.xml", "core.xml"));
  CoreProperties core;
  if (!document) return core;
  const xml::Node root = document->document.root_element();
  core.title = parse_xml_text(root, "title");
  core.subject = parse_xml_text(root, "subject");
  core.creator = parse_xml_text_joined(root, "creator", "; ");
  core.keywords = parse_xml_text(root, "keywords");
  core.description = parse_xml_text(root, "description");
  core.last_modified_by = parse_xml_text(root, "lastModifiedBy");
  core.revision = parse_xml_text(root, "revision");
  core.created = parse_xml_text(root, "created");
  core.modified = parse_xml_text(root, "modified");
  core.category = parse_xml_text(root, "category");
  core.content_status = parse_xml_text(root, "contentStatus");
  core.language = parse_xml_text(root, "language");
  core.identifier = parse_xml_text(root, "identifier");
  core.version = parse_xml_text(root, "version");
  core.last_printed = parse_xml_text(root, "lastPrinted");
  return core;
}

namespace {

template <class Record>
void fill_shared_app_fields(xml::Node root, Record& record) {
  record.application = parse_xml_text(root, "Application");
  record.app_version = parse_xml_text(root, "AppVersion");
  record.company = parse_xml_text(root, "Company");
  record.doc_security = parse_xml_int(root, "DocSecurity");
  record.scale_crop = parse_xml_bool(root, "ScaleCrop");
  record.links_up_to_date = parse_xml_bool(root, "LinksUpToDate");
  record.shared_doc = parse_xml_bool(root, "SharedDoc");
  record.hyperlinks_changed = parse_xml_bool(root, "HyperlinksChanged");
}

}  // namespace

Result<DocxAppProperties> extract_docx_app_properties(const Package& package) {
  const auto document = ZEMBRA_TRY(read_part(package, "docProps/app.xml", "app.xml"));
  DocxAppProperties app;
  if (!document) return app;
  const xml::Node root = document->document.root_element();
  fill_shared_app_fields(root, app);
  app.template_ = parse_xml_text(root, "Template");
  app.total_time = parse_xml_int(root, "TotalTime");
  app.pages = parse_xml_int(root, "Pages");
  app.words = parse_xml_int(root, "Words");
  app.characters = parse_xml_int(root, "Characters");
  app.characters_with_spaces = parse_xml_int(root, "CharactersWithSpaces");
  app.lines = parse_xml_int(root, "Lines");
  app.paragraphs = parse_xml_int(root, "Paragraphs");
  return app;
}

Result<PptxAppProperties> extract_pptx_app_properties(const Package& package) {
  const auto document = ZEMBRA_TRY(read_part(package, "docProps/app.xml", "app.xml"));
  PptxAppProperties app;
  if (!document) return app;
  const xml::Node root = document->document.root_element();
  fill_shared_app_fields(root, app);
  app.slide_titles = titles_for_heading(root, "slide");
  app.presentation_format = parse_xml_text(root, "PresentationFormat");
  app.total_time = parse_xml_int(root, "TotalTime");
  app.slides = parse_xml_int(root, "Slides");
  app.notes = parse_xml_int(root, "Notes");
  app.hidden_slides = parse_xml_int(root, "HiddenSlides");
  app.mm_clips = parse_xml_int(root, "MMClips");
  return app;
}

Result<XlsxAppProperties> extract_xlsx_app_properties(const Package& package) {
  const auto document = ZEMBRA_TRY(read_part(package, "docProps/app.xml", "app.xml"));
  XlsxAppProperties app;
  if (!document) return app;
  const xml::Node root = document->document.root_element();
  fill_shared_app_fields(root, app);
  app.worksheet_names = titles_for_heading(root, "worksheet");
  return app;
}

Result<CustomProperties> extract_custom_properties(const Package& package) {
  const auto document = ZEMBRA_TRY(read_part(package, "docProps/custom.xml", "custom.xml"));
  CustomProperties properties;
  if (!document) return properties;
  for (const xml::Node node : document->document.root_element().descendants()) {
    if (!node.is_element() || node.local_name() != "property") continue;
    std::optional<std::string> name;
    for (const auto attribute : node.attributes()) {
      if (attribute.local_name() == "name") {
        name = std::string(attribute.value());
        break;
      }
    }
    if (!name) continue;
    if (auto value = extract_vt_value(node)) properties.insert_or_assign(std::move(*name), std::move(*value));
  }
  return properties;
}

Result<OdtProperties> extract_odt_properties(const Package& package) {
  const auto document = ZEMBRA_TRY(read_part(package, "meta.xml", "meta.xml"));
  OdtProperties meta;
  if (!document) return meta;
  const xml::Node root = document->document.root_element();
  meta.title = parse_xml_text(root, "title");
  meta.subject = parse_xml_text(root, "subject");
  meta.creator = parse_xml_text(root, "creator");
  meta.initial_creator = parse_xml_text(root, "initial-creator");
  meta.keywords = parse_xml_text(root, "keyword");
  meta.description = parse_xml_text(root, "description");
  meta.date = parse_xml_text(root, "date");
  meta.creation_date = parse_xml_text(root, "creation-date");
  meta.language = parse_xml_text(root, "language");
  meta.generator = parse_xml_text(root, "generator");
  meta.editing_duration = parse_xml_text(root, "editing-duration");
  meta.editing_cycles = parse_xml_text(root, "editing-cycles");
  // OpenDocument writes the statistics as attributes of meta:document-statistic; an element of
  // the same local name is taken when no attribute gives the count.
  const xml::Node statistics = first_named(root, "document-statistic");
  const auto count = [&](std::string_view name) -> std::optional<std::int32_t> {
    if (statistics) {
      for (const auto attribute : statistics.attributes())
        if (attribute.local_name() == name)
          return parse_integer<std::int32_t>(utils::trim_unicode_white_space(attribute.value()), true);
    }
    return parse_xml_int(root, name);
  };
  meta.page_count = count("page-count");
  meta.word_count = count("word-count");
  meta.character_count = count("character-count");
  meta.paragraph_count = count("paragraph-count");
  meta.table_count = count("table-count");
  meta.image_count = count("image-count");
  return meta;
}

}  // namespace zembra::extraction::office_metadata
