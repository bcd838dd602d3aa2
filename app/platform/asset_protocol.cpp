#include "app/platform/asset_protocol.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "app/platform/identifiers.hpp"
#include "app/platform/open_beneath.hpp"

namespace varnel::platform::asset_protocol {

namespace {

constexpr std::string_view kPrivateCache = "private, max-age=300";
constexpr std::string_view kNoSniff = "nosniff";
constexpr std::string_view kImagesPrefix = "assets/images/";
constexpr std::string_view kStagingPrefix = "assets/staging/";

// Printable ASCII or tab: what a header value may hold.
bool is_header_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 32 && b <= 126);
  });
}

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Decimal digits after at most one "+", fitting in 64 bits.
std::optional<std::uint64_t> parse_offset(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

Response empty_response(int status) {
  Response out;
  out.status = status;
  out.body = std::string();
  return out;
}

Response method_not_allowed() {
  Response out = empty_response(405);
  out.headers = {{"allow", "GET, HEAD"},
                 {"cache-control", std::string(kPrivateCache)},
                 {"x-content-type-options", std::string(kNoSniff)}};
  return out;
}

Response range_not_satisfiable(std::uint64_t size) {
  Response out = empty_response(416);
  out.headers = {{"content-range", "bytes */" + std::to_string(size)},
                 {"accept-ranges", "bytes"},
                 {"cache-control", std::string(kPrivateCache)},
                 {"x-content-type-options", std::string(kNoSniff)}};
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

FileStream::FileStream(UniqueFd fd, std::uint64_t offset, std::uint64_t length)
    : fd_(std::move(fd)), offset_(offset), remaining_(length) {}

Expected<std::size_t, int> FileStream::read(std::span<char> buffer) {
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>({buffer.size(), kStreamChunkBytes, remaining_}));
  if (wanted == 0) return std::size_t{0};
  while (true) {
    const ssize_t count = ::pread(fd_.get(), buffer.data(), wanted, static_cast<off_t>(offset_));
    if (count < 0) {
      if (errno == EINTR) continue;
      return unexpected(errno);
    }
    if (count == 0) return unexpected(EIO);  // the file shrank after it was checked
    offset_ += static_cast<std::uint64_t>(count);
    remaining_ -= static_cast<std::uint64_t>(count);
    return static_cast<std::size_t>(count);
  }
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

void Response::set_header(std::string_view name, std::string value) {
  for (auto& [key, existing] : headers) {
    if (key == name) {
      existing = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

const std::string& Response::bytes() const {
  static const std::string kEmpty;
  const auto* text = std::get_if<std::string>(&body);
  return text != nullptr ? *text : kEmpty;
}

// ---------------------------------------------------------------------------------------------

RangeResult parse_single_range(const std::optional<std::string>& header, std::uint64_t size) {
  if (!header) return std::monostate{};
  if (size == 0) return InvalidRange{};
  if (header->find(',') != std::string::npos) return InvalidRange{};
  std::string_view text = trim(*header);
  constexpr std::string_view kUnit = "bytes=";
  if (text.substr(0, kUnit.size()) != kUnit) return InvalidRange{};
  text.remove_prefix(kUnit.size());
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return InvalidRange{};
  const std::string_view first = text.substr(0, dash);
  const std::string_view last = text.substr(dash + 1);

  if (!first.empty()) {
    const auto start = parse_offset(first);
    if (!start || *start >= size) return InvalidRange{};
    const std::uint64_t cap = saturating_add(*start, kMaxRangeBytes - 1);
    if (last.empty()) return ByteRange{*start, std::min(cap, size - 1)};
    const auto end = parse_offset(last);
    if (!end || *end < *start) return InvalidRange{};
    return ByteRange{*start, std::min({*end, size - 1, cap})};
  }
  if (last.empty()) return InvalidRange{};
  const auto suffix = parse_offset(last);
  if (!suffix || *suffix == 0) return InvalidRange{};
  const std::uint64_t count = std::min({*suffix, size, kMaxRangeBytes});
  return ByteRange{size - count, size - 1};
}

bool safe_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // A NUL would cut the path short at the system call.
  if (path.find('\0') != std::string_view::npos) return false;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    if (path.substr(begin, end - begin) == "..") return false;
    begin = end + 1;
  }
  return path.substr(0, kImagesPrefix.size()) == kImagesPrefix ||
         path.substr(0, kStagingPrefix.size()) == kStagingPrefix;
}

std::string asset_id_from_uri(std::string_view uri) {
  std::string_view rest = uri;
  // Skip "scheme:" when present.
  const auto colon = rest.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    const std::string_view scheme = rest.substr(0, colon);
    const bool is_scheme =
        std::isalpha(static_cast<unsigned char>(scheme.front())) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (is_scheme) rest.remove_prefix(colon + 1);
  }
  // Skip the authority; the host is not looked at.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto path_start = rest.find_first_of("/?#");
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  return std::string(rest);
}

// ---------------------------------------------------------------------------------------------

Response response(int status, std::string_view message) {
  Response out;
  out.status = status;
  out.headers = {{"content-type", "text/plain"},
                 {"content-length", std::to_string(message.size())},
                 {"cache-control", std::string(kPrivateCache)},
                 {"x-content-type-options", std::string(kNoSniff)}};
  out.body = std::string(message);
  return out;
}

Response full_response(UniqueFd file, const std::string& media_type, std::uint64_t size,
                       bool head_only) {
  if (!is_header_text(media_type)) return empty_response(200);
  Response out = empty_response(200);
  if (!head_only) out.body = FileStream(std::move(file), 0, size);
  out.headers = {{"content-type", media_type},
                 {"content-length", std::to_string(size)},
                 {"accept-ranges", "bytes"},
                 {"cache-control", std::string(kPrivateCache)},
                 {"x-content-type-options", std::string(kNoSniff)}};
  return out;
}

Response ranged_response(const UniqueFd& file, const std::string& media_type, std::uint64_t size,
                         ByteRange range, bool head_only) {
  if (!is_header_text(media_type)) return empty_response(200);
  const std::uint64_t length = range.end - range.start + 1;
  Response out = empty_response(206);
  if (!head_only) {
    // Only the range is read: at most kMaxRangeBytes, whatever the file's size.
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      const ssize_t count = ::pread(file.get(), bytes.data() + filled, bytes.size() - filled,
                                    static_cast<off_t>(range.start + filled));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return response(410, "asset changed");
      filled += static_cast<std::size_t>(count);
    }
    out.body = std::move(bytes);
  }
  out.headers = {{"content-type", media_type},
                 {"content-length", std::to_string(length)},
                 {"content-range", "bytes " + std::to_string(range.start) + "-" +
                                       std::to_string(range.end) + "/" + std::to_string(size)},
                 {"accept-ranges", "bytes"},
                 {"cache-control", std::string(kPrivateCache)},
                 {"x-content-type-options", std::string(kNoSniff)}};
  return out;
}

Response respond(const Request& request, const std::filesystem::path& library_root,
                 const AssetLookup& lookup) {
  if (request.web_view_label != kMainWindowLabel) return response(403, "forbidden");
  const bool head_only = request.method == "HEAD";
  if (request.method != "GET" && !head_only) return method_not_allowed();

  const std::string id = asset_id_from_uri(request.uri);
  if (!is_entity_id(id)) return response(400, "invalid asset id");

  // A failed lookup answers like a missing asset; the database layer has logged it.
  Result<std::optional<AssetLocation>> found =
      lookup ? lookup(id) : Result<std::optional<AssetLocation>>(std::nullopt);
  if (!found || !*found || !(*found)->relative_path) return response(404, "asset not found");
  const AssetLocation& asset = **found;
  const std::string& relative_path = *asset.relative_path;

  if (!safe_relative_path(relative_path)) return response(400, "invalid asset path");
  if (asset.byte_size < 0) return response(410, "asset changed");
  const auto size = static_cast<std::uint64_t>(asset.byte_size);

  // Opened once, without following a link anywhere below the library folder, and checked by its
  // descriptor: what is checked is what is served. O_NONBLOCK keeps a planted pipe from
  // blocking the open; it changes nothing for a regular file.
  auto file = open_beneath(library_root, relative_path, O_RDONLY | O_NONBLOCK);
  if (!file) return file.error() == ENOENT ? response(404, "asset missing") : response(410, "asset changed");
  struct stat status {};
  if (::fstat(file->get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::uint64_t>(status.st_size) != size || size == 0) {
    return response(410, "asset changed");
  }

  std::optional<std::string> range_header;
  if (request.range && is_header_text(*request.range)) range_header = request.range;
  const RangeResult range = parse_single_range(range_header, size);
  if (std::holds_alternative<InvalidRange>(range)) return range_not_satisfiable(size);
  if (const auto* byte_range = std::get_if<ByteRange>(&range)) {
    return ranged_response(*file, asset.mime_type, size, *byte_range, head_only);
  }
  return full_response(std::move(*file), asset.mime_type, size, head_only);
}

Response finish_for_web_view(Response answer) {
  answer.set_header("cache-control", "no-store");
  return answer;
}

Response unavailable() {
  Response out = empty_response(503);
  out.headers = {{"cache-control", "no-store"}};
  return out;
}

}  // namespace varnel::platform::asset_protocol
