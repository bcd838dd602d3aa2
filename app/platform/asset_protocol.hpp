#pragma once

// The "varnel-asset" URI scheme: how the web view reads managed images, audio and video.
//
// `respond` turns one request into one response over the file system; the asset lookup (a
// database query) comes in as a function, so the rules can be exercised without a web view.
// Only the main window may use the scheme, only for reading, and only for files under the two
// asset folders, opened without following a link anywhere below the library folder. A ranged answer carries at most 2 MiB; a whole-file answer streams the file
// from an open descriptor instead of loading it into memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/platform/unique_fd.hpp"

namespace varnel::platform::asset_protocol {

inline constexpr std::string_view kScheme = "varnel-asset";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::uint64_t kMaxRangeBytes = 2 * 1024 * 1024;
// Largest piece a streamed body hands out per read.
inline constexpr std::size_t kStreamChunkBytes = 64 * 1024;

struct Request {
  std::string web_view_label;  // the label of the requesting web view
  std::string method;
  std::string uri;  // "varnel-asset://localhost/<asset id>"; only the path is used
  std::optional<std::string> range;  // the raw value of the "range" header
};

// The remaining bytes of one open file, read in bounded pieces.
class FileStream {
 public:
  FileStream(UniqueFd fd, std::uint64_t offset, std::uint64_t length);
  FileStream(FileStream&&) noexcept = default;
  FileStream& operator=(FileStream&&) noexcept = default;

  std::uint64_t remaining() const { return remaining_; }
  // Reads the next piece into `buffer` (at most kStreamChunkBytes, at most `remaining()`):
  // the count read, 0 at the end, or the error number. A file that shrank since it was opened
  // ends with EIO instead of a short body.
  Expected<std::size_t, int> read(std::span<char> buffer);

 private:
  UniqueFd fd_;
  std::uint64_t offset_ = 0;
  std::uint64_t remaining_ = 0;
};

// A body held in memory (short texts and ranges) or streamed from a file (whole files).
using Body = std::variant<std::string, FileStream>;

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // lower-case names, in order
  Body body;

  // The value of a header, or nothing.
  std::optional<std::string> header(std::string_view name) const;
  // Replaces a header's value, or appends the header.
  void set_header(std::string_view name, std::string value);
  // The in-memory body ("" for a streamed one).
  const std::string& bytes() const;
};

// What the library knows of one asset.
struct AssetLocation {
  std::string mime_type;
  std::int64_t byte_size = 0;
  std::optional<std::string> relative_path;  // absent: the asset has no servable file
};

// Looks an asset up by identifier (exactly as given). Nothing when no row exists; an error when
// the lookup failed.
using AssetLookup = std::function<Result<std::optional<AssetLocation>>(std::string_view id)>;

// A single byte range with inclusive ends.
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const ByteRange&) const = default;
};
struct InvalidRange {
  bool operator==(const InvalidRange&) const = default;
};
// No range (answer the whole file), one range, or invalid (answer 416).
using RangeResult = std::variant<std::monostate, ByteRange, InvalidRange>;

// Parses the "range" header against the recorded size: only "bytes=S-", "bytes=S-E" and
// "bytes=-N"; a range is cut to kMaxRangeBytes.
RangeResult parse_single_range(const std::optional<std::string>& header, std::uint64_t size);

// True for a relative path of plain components below "assets/images/" or "assets/staging/".
bool safe_relative_path(std::string_view relative_path);

// The identifier a request names: the URI's path without query or fragment, with every leading
// and trailing "/" removed.
std::string asset_id_from_uri(std::string_view uri);

// A plain-text answer.
Response response(int status, std::string_view message);
// 200 with the whole of an open file (a stream of `size` bytes, or no body for HEAD).
Response full_response(UniqueFd file, const std::string& media_type, std::uint64_t size,
                       bool head_only);
// 206 with one range of an open file (read into memory, at most kMaxRangeBytes, or no body for
// HEAD).
Response ranged_response(const UniqueFd& file, const std::string& media_type, std::uint64_t size,
                         ByteRange range, bool head_only);

// All checks and the answer, in the fixed order: window, method, identifier, lookup, path,
// recorded size, file, range.
Response respond(const Request& request, const std::filesystem::path& library_root,
                 const AssetLookup& lookup);

// The answer handed to the web view: "cache-control" becomes "no-store".
Response finish_for_web_view(Response response);
// 503 with "cache-control" "no-store" and no body: the library is not available (start-up not
// finished, a restore running, or recovery required).
Response unavailable();

}  // namespace varnel::platform::asset_protocol
