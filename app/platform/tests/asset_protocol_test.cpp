#include "app/platform/asset_protocol.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "app/foundation/tests/watchdog.hpp"
#include "app/platform/tests/platform_test_support.hpp"

namespace varnel::platform::asset_protocol {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::uint64_t kBigSize = 10'000'000;

std::string id_of(char c) { return std::string(32, c); }

std::string pattern(std::uint64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// Reads a streamed body to its end in the pieces the stream hands out.
std::string drain(FileStream& stream, std::size_t* largest_piece) {
  std::string out;
  std::vector<char> buffer(1024 * 1024);
  while (true) {
    auto piece = stream.read(buffer);
    EXPECT_TRUE(piece);
    if (!piece || *piece == 0) break;
    *largest_piece = std::max(*largest_piece, *piece);
    out.append(buffer.data(), *piece);
  }
  return out;
}

class AssetScheme : public ::testing::Test {
 protected:
  void SetUp() override {
    big_ = pattern(kBigSize);
    testing::write_file(dir_ / "assets/images/big.mp4", big_);
    testing::write_file(dir_ / "assets/images/small.png", std::string(100, 's'));
    testing::write_file(dir_ / "assets/staging/draft-asset.png.stage", "staged");
    testing::write_file(dir_ / "assets/images/empty.png", "");
    testing::write_file(dir_ / "documents/x.png", "outside the asset folders");
    fs::create_directories(dir_ / "assets/images/folder.png");
    fs::create_symlink(dir_ / "documents/x.png", dir_ / "assets/images/link.png");
    // A folder link on the way out of the library: only the last component used to be checked.
    testing::write_file(dir_.path().parent_path() / (dir_.path().filename().string() + "-outside") /
                            "secret.txt",
                        "outside the library");
    fs::create_symlink(dir_.path().parent_path() / (dir_.path().filename().string() + "-outside"),
                       dir_ / "assets/images/dirlink");

    assets_[id_of('b')] = {"video/mp4", static_cast<std::int64_t>(kBigSize), "assets/images/big.mp4"};
    assets_[id_of('a')] = {"image/png", 100, "assets/images/small.png"};
    assets_[id_of('5')] = {"image/png", 6, "assets/staging/draft-asset.png.stage"};
    assets_[id_of('0')] = {"image/png", 100, std::nullopt};
    assets_[id_of('1')] = {"image/png", 100, "assets/images/../../documents/x.png"};
    assets_[id_of('2')] = {"image/png", 25, "documents/x.png"};
    assets_[id_of('3')] = {"image/png", 100, "./assets/images/small.png"};
    assets_[id_of('4')] = {"image/png", 100, "/assets/images/small.png"};
    assets_[id_of('6')] = {"image/png", -1, "assets/images/small.png"};
    assets_[id_of('7')] = {"image/png", 100, "assets/images/missing.png"};
    assets_[id_of('8')] = {"image/png", 99, "assets/images/small.png"};
    assets_[id_of('9')] = {"image/png", 0, "assets/images/empty.png"};
    assets_[id_of('c')] = {"image/png", 0, "assets/images/folder.png"};
    assets_[id_of('d')] = {"image/png", 25, "assets/images/link.png"};
    assets_[id_of('e')] = {"image/png\r\nx-injected: 1", 100, "assets/images/small.png"};
    assets_[kLinkedFolderId] = {"text/plain", 19, "assets/images/dirlink/secret.txt"};
    ASSERT_EQ(::mkfifo((dir_ / "assets/images/pipe.png").c_str(), 0600), 0);
    assets_[kPipeId] = {"image/png", 100, "assets/images/pipe.png"};
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_.path().parent_path() / (dir_.path().filename().string() + "-outside"),
                   ignored);
  }

  static constexpr const char* kLinkedFolderId = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab";
  static constexpr const char* kPipeId = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac";

  Response get(const std::string& id, std::optional<std::string> range = std::nullopt,
               std::string method = "GET", std::string label = "main") {
    Request request{std::move(label), std::move(method), "varnel-asset://localhost/" + id,
                    std::move(range)};
    return respond(request, dir_.path(), [this](std::string_view id) -> Result<std::optional<AssetLocation>> {
      if (id == id_of('f')) return fail("database_error", "The local database operation failed.");
      auto it = assets_.find(std::string(id));
      if (it == assets_.end()) return std::optional<AssetLocation>();
      return std::optional<AssetLocation>(it->second);
    });
  }

  TempDir dir_;
  std::string big_;
  std::map<std::string, AssetLocation> assets_;
};

TEST_F(AssetScheme, StatusTable) {
  // Opening a pipe for reading waits for a writer; the scheme must never do that.
  const varnel::testing::Watchdog watchdog(std::chrono::seconds(120), "the asset status table");
  struct Case {
    const char* what;
    Response response;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"other window", get(id_of('a'), std::nullopt, "GET", "secondary"), 403, "forbidden"},
      {"short id", get(std::string(31, 'a')), 400, "invalid asset id"},
      {"letter beyond f", get(std::string(31, 'a') + "g"), 400, "invalid asset id"},
      {"unknown asset", get(id_of('A')), 404, "asset not found"},
      {"lookup failure", get(id_of('f')), 404, "asset not found"},
      {"no servable path", get(id_of('0')), 404, "asset not found"},
      {"dot-dot path", get(id_of('1')), 400, "invalid asset path"},
      {"outside the asset folders", get(id_of('2')), 400, "invalid asset path"},
      {"leading dot", get(id_of('3')), 400, "invalid asset path"},
      {"absolute path", get(id_of('4')), 400, "invalid asset path"},
      {"negative size", get(id_of('6')), 410, "asset changed"},
      {"file gone", get(id_of('7')), 404, "asset missing"},
      {"size differs", get(id_of('8')), 410, "asset changed"},
      {"recorded size 0", get(id_of('9')), 410, "asset changed"},
      {"folder", get(id_of('c')), 410, "asset changed"},
      {"symbolic link", get(id_of('d')), 410, "asset changed"},
      {"a linked folder on the way", get(kLinkedFolderId), 410, "asset changed"},
      {"a range through a linked folder", get(kLinkedFolderId, std::string("bytes=0-5")), 410,
       "asset changed"},
      {"a pipe", get(kPipeId), 410, "asset changed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.response.status, c.status) << c.what;
    EXPECT_EQ(c.response.bytes(), c.body) << c.what;
    EXPECT_EQ(c.response.header("content-type"), "text/plain") << c.what;
    EXPECT_EQ(c.response.header("content-length"), std::to_string(c.body.size())) << c.what;
    EXPECT_EQ(c.response.header("cache-control"), "private, max-age=300") << c.what;
    EXPECT_EQ(c.response.header("x-content-type-options"), "nosniff") << c.what;
  }
}

TEST_F(AssetScheme, MethodOtherThanGetOrHead) {
  const Response post = get(id_of('a'), std::nullopt, "POST");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.bytes(), "");
  EXPECT_EQ(post.headers, (std::vector<std::pair<std::string, std::string>>{
                              {"allow", "GET, HEAD"},
                              {"cache-control", "private, max-age=300"},
                              {"x-content-type-options", "nosniff"}}));
}

TEST_F(AssetScheme, WholeFileIsStreamedNotLoaded) {
  const Response small = get(id_of('a') + "/");  // a trailing slash names the same asset
  EXPECT_EQ(small.status, 200);
  EXPECT_EQ(small.headers, (std::vector<std::pair<std::string, std::string>>{
                               {"content-type", "image/png"},
                               {"content-length", "100"},
                               {"accept-ranges", "bytes"},
                               {"cache-control", "private, max-age=300"},
                               {"x-content-type-options", "nosniff"}}));

  Response big = get(id_of('b'));
  ASSERT_EQ(big.status, 200);
  EXPECT_EQ(big.header("content-length"), std::to_string(kBigSize));
  auto* stream = std::get_if<FileStream>(&big.body);
  ASSERT_NE(stream, nullptr) << "a whole file must be streamed";
  EXPECT_EQ(stream->remaining(), kBigSize);
  std::size_t largest = 0;
  EXPECT_EQ(drain(*stream, &largest), big_);
  EXPECT_LE(largest, kStreamChunkBytes);

  const Response staged = get(id_of('5'));
  EXPECT_EQ(staged.status, 200);
  EXPECT_EQ(staged.header("content-length"), "6");
}

TEST_F(AssetScheme, RangesOfALargeFile) {
  struct Case {
    std::string range;
    std::uint64_t start;
    std::uint64_t end;
  };
  const Case cases[] = {
      {"bytes=0-", 0, 2'097'151},
      {"bytes=100-199", 100, 199},
      {"bytes=-500", kBigSize - 500, kBigSize - 1},
      {"bytes=+5-+9", 5, 9},
      {" bytes=9999990-99999999 ", 9'999'990, kBigSize - 1},
      {"bytes=-99999999", kBigSize - 2'097'152, kBigSize - 1},
      {"bytes=1000000-9000000", 1'000'000, 1'000'000 + 2'097'151},
  };
  for (const Case& c : cases) {
    const Response answer = get(id_of('b'), c.range);
    ASSERT_EQ(answer.status, 206) << c.range;
    const std::uint64_t length = c.end - c.start + 1;
    EXPECT_EQ(answer.header("content-length"), std::to_string(length)) << c.range;
    EXPECT_EQ(answer.header("content-range"), "bytes " + std::to_string(c.start) + "-" +
                                                  std::to_string(c.end) + "/10000000")
        << c.range;
    EXPECT_EQ(answer.header("accept-ranges"), "bytes");
    // Only the range was read: the body is the range and never more than 2 MiB.
    ASSERT_EQ(answer.bytes().size(), length) << c.range;
    EXPECT_LE(answer.bytes().size(), kMaxRangeBytes);
    EXPECT_TRUE(answer.bytes() == big_.substr(static_cast<std::size_t>(c.start), static_cast<std::size_t>(length)))
        << c.range;
  }
}

TEST_F(AssetScheme, UnsatisfiableRanges) {
  for (const char* range : {"bytes=-0", "bytes=200-100", "bytes=10000000-", "bytes=0-1,5-9",
                            "items=0-1", "bytes=abc-", "bytes=", "bytes=-", "bytes 0-1",
                            "Bytes=0-1", "bytes=1-x", "bytes=++1-2", "bytes=99999999999999999999-"}) {
    const Response answer = get(id_of('b'), std::string(range));
    EXPECT_EQ(answer.status, 416) << range;
    EXPECT_EQ(answer.bytes(), "") << range;
    EXPECT_EQ(answer.headers, (std::vector<std::pair<std::string, std::string>>{
                                  {"content-range", "bytes */10000000"},
                                  {"accept-ranges", "bytes"},
                                  {"cache-control", "private, max-age=300"},
                                  {"x-content-type-options", "nosniff"}}))
        << range;
  }
  // A header value with bytes outside printable ASCII counts as no header.
  EXPECT_EQ(get(id_of('a'), std::string("bytes=0-1\x01")).status, 200);
}

TEST_F(AssetScheme, HeadNeverReadsTheBody) {
  const Response ranged = get(id_of('b'), std::string("bytes=100-199"), "HEAD");
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(ranged.header("content-range"), "bytes 100-199/10000000");
  EXPECT_EQ(ranged.header("content-length"), "100");
  EXPECT_TRUE(std::holds_alternative<std::string>(ranged.body));
  EXPECT_EQ(ranged.bytes(), "");

  const Response whole = get(id_of('b'), std::nullopt, "HEAD");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-length"), "10000000");
  EXPECT_TRUE(std::holds_alternative<std::string>(whole.body));
  EXPECT_EQ(whole.bytes(), "");
}

TEST_F(AssetScheme, UnusableMediaTypeGivesAnEmptyAnswer) {
  Response answer = get(id_of('e'));
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.headers.empty());
  EXPECT_EQ(answer.bytes(), "");
  const Response finished = finish_for_web_view(std::move(answer));
  EXPECT_EQ(finished.headers,
            (std::vector<std::pair<std::string, std::string>>{{"cache-control", "no-store"}}));
}

TEST_F(AssetScheme, WebViewAnswersAreNeverCached) {
  const Response finished = finish_for_web_view(get(id_of('a'), std::string("bytes=0-9")));
  EXPECT_EQ(finished.status, 206);
  EXPECT_EQ(finished.header("cache-control"), "no-store");
  EXPECT_EQ(finished.headers.size(), 6u);  // replaced, not added

  const Response refused = unavailable();
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.headers,
            (std::vector<std::pair<std::string, std::string>>{{"cache-control", "no-store"}}));
  EXPECT_EQ(refused.bytes(), "");
}

TEST(AssetStream, FileThatShrankEndsWithAnError) {
  TempDir dir;
  testing::write_file(dir / "assets/images/x.png", std::string(200'000, 'x'));
  Response answer = full_response(UniqueFd(::open((dir / "assets/images/x.png").c_str(), O_RDONLY)),
                                  "image/png", 200'000, false);
  auto* stream = std::get_if<FileStream>(&answer.body);
  ASSERT_NE(stream, nullptr);
  fs::resize_file(dir / "assets/images/x.png", 1000);
  std::vector<char> buffer(kStreamChunkBytes);
  auto first = stream->read(buffer);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 1000u);
  auto second = stream->read(buffer);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), EIO);
}

TEST(AssetRequestPath, IdentifierFromTheUri) {
  const std::pair<const char*, const char*> cases[] = {
      {"varnel-asset://localhost/abc", "abc"},
      {"varnel-asset://localhost/abc/", "abc"},
      {"varnel-asset://localhost//abc//?v=1#x", "abc"},
      {"varnel-asset://any-host/abc?x=/def", "abc"},
      {"varnel-asset://localhost", ""},
      {"varnel-asset:abc", "abc"},
      {"/abc", "abc"},
  };
  for (const auto& [uri, id] : cases) EXPECT_EQ(asset_id_from_uri(uri), id) << uri;
}

TEST(AssetRequestPath, SafeRelativePaths) {
  const std::pair<const char*, bool> cases[] = {
      {"assets/images/0123.png", true},
      {"assets/staging/a-b.png.stage", true},
      {"assets/images/sub/./x.png", true},
      {"assets/images/../x", false},
      {"assets/images/x/../../../etc/passwd", false},
      {"documents/x.png", false},
      {"./assets/images/x.png", false},
      {"/assets/images/x.png", false},
      {"assets/imagesx/y.png", false},
      {"assets/quarantine/x.png", false},
      {"", false},
  };
  for (const auto& [path, safe] : cases) EXPECT_EQ(safe_relative_path(path), safe) << path;
  EXPECT_FALSE(safe_relative_path(std::string_view("assets/images/x\0/../../y", 24)));
}

TEST(AssetRange, ParseTable) {
  EXPECT_EQ(parse_single_range(std::nullopt, 100), RangeResult(std::monostate{}));
  EXPECT_EQ(parse_single_range(std::string("bytes=0-"), 0), RangeResult(InvalidRange{}));
  EXPECT_EQ(parse_single_range(std::string("bytes=0-"), 100), RangeResult(ByteRange{0, 99}));
  EXPECT_EQ(parse_single_range(std::string("bytes=-500"), 100), RangeResult(ByteRange{0, 99}));
  EXPECT_EQ(parse_single_range(std::string("bytes=99-"), 100), RangeResult(ByteRange{99, 99}));
  EXPECT_EQ(parse_single_range(std::string("bytes=100-"), 100), RangeResult(InvalidRange{}));
  EXPECT_EQ(parse_single_range(std::string("bytes=18446744073709551615-"), UINT64_MAX),
            RangeResult(InvalidRange{}));
  EXPECT_EQ(parse_single_range(std::string("bytes=18446744073709551614-"), UINT64_MAX),
            RangeResult(ByteRange{UINT64_MAX - 1, UINT64_MAX - 1}));
}

}  // namespace
}  // namespace varnel::platform::asset_protocol
