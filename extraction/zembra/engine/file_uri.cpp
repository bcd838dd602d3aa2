// Parsing "file://" URIs by the URL Standard's rules for the file scheme, as far as a local path
// needs them: the host (percent-decoded, mapped to ASCII by UTS #46, checked for forbidden
// characters, numeric hosts read as IPv4), the path's segments with their dot segments resolved,
// and the conversion to a path with percent-escapes decoded.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <unicode/uidna.h>

#include "zembra/engine/extract_impl.hpp"
#include "zembra/utils/text.hpp"
#include "zembra/utils/utf8.hpp"

namespace zembra::engine {
namespace {

ZembraError invalid(std::string_view reason) {
  return ZembraError::validation("invalid file URI for extraction input: " + std::string(reason));
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = utils::hex_digit_value(text[i + 1]);
      const int low = utils::hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "C:" or "C|": a Windows drive letter, which a file URL keeps in its path rather than its host.
bool is_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_forbidden_domain_byte(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// One part of an IPv4 address as the URL Standard reads it: decimal, "0x" hexadecimal or
// leading-zero octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = utils::hex_digit_value(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

// A host whose last label is a number is an IPv4 address, written back in dotted decimal.
std::optional<Result<std::string>> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  const std::string_view last = parts.back();
  const bool numeric = !last.empty() && (last.find_first_not_of("0123456789") == std::string_view::npos ||
                                         ((last.starts_with("0x") || last.starts_with("0X")) &&
                                          last.substr(2).find_first_not_of("0123456789abcdefABCDEF") ==
                                              std::string_view::npos));
  if (!numeric) return std::nullopt;
  if (parts.size() > 4) return Result<std::string>(invalid("invalid IPv4 address"));
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    const auto number = ipv4_number(part);
    if (!number) return Result<std::string>(invalid("invalid IPv4 address"));
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return Result<std::string>(invalid("invalid IPv4 address"));
  if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size()))))
    return Result<std::string>(invalid("invalid IPv4 address"));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string dotted;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!dotted.empty()) dotted += '.';
    dotted += std::to_string((address >> shift) & 0xFF);
  }
  return Result<std::string>(dotted);
}

Result<std::string> parse_host(std::string_view raw) {
  if (raw.starts_with("[")) {
    if (!raw.ends_with("]") || raw.size() < 4 ||
        raw.substr(1, raw.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return invalid("invalid IPv6 address");
    std::string host(raw);
    for (char& c : host) c = ascii_lower(c);
    return host;
  }
  const std::string decoded = percent_decode(raw);
  if (!utils::is_valid_utf8(decoded)) return invalid("invalid international domain name");

  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
  if (U_FAILURE(status)) return invalid("invalid international domain name");
  std::string ascii(decoded.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna, decoded.data(), static_cast<int32_t>(decoded.size()),
                                                ascii.data(), static_cast<int32_t>(ascii.size()), &info, &status);
  uidna_close(idna);
  // Label-length and hyphen rules are not the URL Standard's; every other mapping error is.
  constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || length <= 0) return invalid("invalid international domain name");
  ascii.resize(static_cast<std::size_t>(length));
  for (unsigned char c : ascii)
    if (is_forbidden_domain_byte(c)) return invalid("invalid domain character");
  if (auto ipv4 = parse_ipv4(ascii)) return std::move(*ipv4);
  return ascii;
}

bool is_single_dot(std::string_view segment) { return segment == "." || segment == "%2e" || segment == "%2E"; }
bool is_double_dot(std::string_view segment) {
  if (segment.size() != 2 && segment.size() != 4 && segment.size() != 6) return false;
  std::string lowered(segment);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered == ".." || lowered == ".%2e" || lowered == "%2e." || lowered == "%2e%2e";
}

}  // namespace

Result<std::filesystem::path> file_uri_to_path(std::string_view uri) {
  // Surrounding C0 controls and spaces go, and so do tabs and line breaks anywhere.
  std::string text;
  {
    std::size_t begin = 0, end = uri.size();
    while (begin < end && static_cast<unsigned char>(uri[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(uri[end - 1]) <= 0x20) --end;
    for (char c : uri.substr(begin, end - begin))
      if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  std::string_view rest(text);
  if (rest.size() < 5 || ascii_lower(rest[0]) != 'f' || ascii_lower(rest[1]) != 'i' || ascii_lower(rest[2]) != 'l' ||
      ascii_lower(rest[3]) != 'e' || rest[4] != ':')
    return invalid("relative URL without a base");
  rest.remove_prefix(5);

  std::optional<std::string> host;
  std::vector<std::string> segments;
  auto is_slash = [](char c) { return c == '/' || c == '\\'; };
  if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
    rest.remove_prefix(2);
    const std::size_t host_end = rest.find_first_of("/\\?#");
    const std::string_view raw_host = rest.substr(0, host_end);
    if (is_drive_letter(raw_host)) {
      // Kept in the path: "file://C:/x" names /C:/x.
    } else {
      if (!raw_host.empty()) {
        std::string parsed = ZEMBRA_TRY(parse_host(raw_host));
        if (parsed != "localhost") host = std::move(parsed);
      }
      rest.remove_prefix(raw_host.size());
    }
  }

  // The path runs to the query or fragment; its segments are split on either slash.
  std::string_view path_text = rest.substr(0, rest.find_first_of("?#"));
  if (!path_text.empty() && is_slash(path_text.front())) path_text.remove_prefix(1);
  for (std::size_t start = 0;;) {
    std::size_t end = start;
    while (end < path_text.size() && !is_slash(path_text[end])) ++end;
    const std::string_view segment = path_text.substr(start, end - start);
    const bool last = end >= path_text.size();
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.emplace_back(segment);
    }
    if (last) break;
    start = end + 1;
  }

  if (host) return ZembraError::unsupported_format("unsupported non-local file URI host: " + *host);
  std::string path;
  for (const std::string& segment : segments) {
    path += '/';
    path += percent_decode(segment);
  }
  if (path.empty()) path = "/";
  if (path.find('\0') != std::string::npos)
    return ZembraError::unsupported_format("unsupported file URI path: " + std::string(uri));
  return std::filesystem::path(path);
}

}  // namespace zembra::engine
