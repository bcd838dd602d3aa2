#include "app/shell/interface/interface_files.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <map>

#include "app/shell/interface/app_scheme.hpp"
#include "app/shell/interface/content_security_policy.hpp"
#include "app/shell/interface/content_type.hpp"

namespace varnel::shell {
namespace {

using interface_files::EmbeddedFiles;
using interface_files::PolicyHash;

std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string policy_hash(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return "'sha256-" + base64(digest, sizeof digest) + "'";
}

std::vector<unsigned char> brotli(std::string_view text) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small table built the way the generator builds the program's own.
class FixtureTable {
 public:
  explicit FixtureTable(std::map<std::string, std::string> files) {
    for (const auto& [key, bytes] : files) {
      keys_.push_back(key);
      data_.push_back(brotli(bytes));
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], data_[i]});
    slots_.assign(16, -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t slot = interface_files::fnv1a(entries_[i].key) & 15;
      while (slots_[slot] != -1) slot = (slot + 1) & 15;
      slots_[slot] = static_cast<std::int32_t>(i);
    }
    table_ = {entries_, slots_, {}, {}};
  }
  const interface_files::EmbeddedTable& table() const { return table_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::vector<unsigned char>> data_;
  std::vector<interface_files::EmbeddedEntry> entries_;
  std::vector<std::int32_t> slots_;
  interface_files::EmbeddedTable table_;
};

const std::string kPage =
    "<!doctype html><html><head><style nonce=\"__VARNEL_STYLE_NONCE__\">b{}</style></head><body></body></html>";

TEST(EmbeddedInterfaceTest, TheBuiltInterfaceCarriesItsEntryPageAndOneHashPerScript) {
  const EmbeddedFiles& files = EmbeddedFiles::interface();
  auto index = files.get("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_NE(index->find("id=\"varnel-boot\""), std::string::npos);
  EXPECT_NE(index->find(csp::kStyleNoncePlaceholder), std::string::npos);
  EXPECT_EQ(index->find(csp::kScriptNoncePlaceholder), std::string::npos);

  std::vector<std::string> expected;
  std::size_t scripts = 0;
  files.for_each([&](std::string_view key, const std::string& bytes) {
    EXPECT_EQ(key.front(), '/');
    if (key.size() > 3 && key.substr(key.size() - 3) == ".js") {
      ++scripts;
      expected.push_back(policy_hash(bytes));
    }
  });
  EXPECT_GT(scripts, 1u);
  auto hashes = files.hashes_for("/index.html");
  ASSERT_EQ(hashes.size(), scripts);
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    EXPECT_EQ(hashes[i], (PolicyHash{PolicyHash::Kind::Script, expected[i]}));
  }
  EXPECT_FALSE(files.get("/missing.js").has_value());
}

TEST(EmbeddedInterfaceTest, DamagedDataIsRefused) {
  auto good = brotli("hello");
  EXPECT_EQ(interface_files::brotli_decompress(good).value(), "hello");
  auto cut = std::vector<unsigned char>(good.begin(), good.end() - 1);
  EXPECT_FALSE(interface_files::brotli_decompress(cut).has_value());
  std::vector<unsigned char> noise{0xff, 0xff, 0xff, 0xff, 0x00};
  EXPECT_FALSE(interface_files::brotli_decompress(noise).has_value());
}

TEST(ContentTypeTest, SignatureFirstThenExtension) {
  struct Case {
    std::string key;
    std::string bytes;
    std::string type;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"/assets/plex-latin-variable-Ab3_-x1Z.woff2", "wOF2\x00\x01"s, "font/woff2"},
      {"/assets/KaTeX_Main-Regular-abcdefgh.woff", "wOFF\x00\x01"s, "font/woff"},
      {"/assets/KaTeX_Main-Regular-abcdefgh.ttf", "\x00\x01\x00\x00\x00"s, "font/ttf"},
      {"/assets/raccoon-head-128-abcdefgh.webp", "RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"/voices/relaxed-man.mp3", "ID3\x04\x00"s, "audio/mpeg"},
      {"/voices/device/kokoro.mp3", "\xff\xfb\x90\x00"s, "audio/mpeg"},
      {"/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"s, "image/svg+xml"},
      {"/index.html", "<!doctype html>"s, "text/html"},
      {"/assets/index-abcdefgh.js", "export {}"s, "text/javascript"},
      {"/assets/index-abcdefgh.css", "body{}"s, "text/css"},
      {"/manifest.json", "{}"s, "application/json"},
      {"/licenses/Lato-OFL-1.1.txt", "Copyright"s, "text/plain"},
      {"/data.bin", "\x01\x02"s, "application/octet-stream"},
      // The content decides before the name.
      {"/voices/mislabelled.txt", "ID3\x03"s, "audio/mpeg"},
  };
  for (const auto& c : cases) EXPECT_EQ(interface_files::content_type_for(c.key, c.bytes), c.type) << c.key;
}

TEST(ContentSecurityPolicyTest, TheConfiguredPolicyHoldsItsElevenDirectivesInOrder) {
  EXPECT_EQ(csp::configured_policy().size(), 449u);
  auto policy = csp::parse(csp::configured_policy());
  std::vector<std::string> names;
  for (const auto& [name, sources] : policy) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "base-uri", "object-src", "frame-src", "child-src",
                                             "frame-ancestors", "connect-src", "img-src", "media-src",
                                             "style-src", "font-src"}));
  // The interface uses no nested frame and no worker: none may be made, and the page itself may
  // not be shown inside a frame.
  std::map<std::string, std::vector<std::string>> by_name(policy.begin(), policy.end());
  for (const char* name : {"frame-src", "child-src", "frame-ancestors"}) {
    EXPECT_EQ(by_name[name], std::vector<std::string>{"'none'"}) << name;
  }
  EXPECT_EQ(csp::serialize(policy), csp::configured_policy());
}

TEST(ContentSecurityPolicyTest, TheEntryPageGetsItsHashesAndOneFreshStyleNonce) {
  std::uint64_t next = 41;
  csp::NonceSource counter = [&] { return ++next; };
  std::vector<PolicyHash> hashes = {{PolicyHash::Kind::Script, "'sha256-AAA='"},
                                    {PolicyHash::Kind::Script, "'sha256-BBB='"}};
  auto first = csp::complete(kPage, hashes, counter);
  EXPECT_NE(first.page.find("nonce=\"42\""), std::string::npos);
  EXPECT_EQ(first.page.find("__VARNEL"), std::string::npos);
  auto policy = csp::parse(first.policy);
  std::map<std::string, std::vector<std::string>> by_name(policy.begin(), policy.end());
  EXPECT_EQ(by_name["script-src"], (std::vector<std::string>{"'self'", "'sha256-AAA='", "'sha256-BBB='"}));
  EXPECT_EQ(by_name["style-src"], (std::vector<std::string>{"'self'", "'unsafe-inline'", "'nonce-42'"}));
  EXPECT_EQ(by_name["frame-src"], std::vector<std::string>{"'none'"});

  auto second = csp::complete(kPage, hashes, csp::random_nonces());
  auto third = csp::complete(kPage, hashes, csp::random_nonces());
  EXPECT_NE(second.policy, third.policy);
}

TEST(ContentSecurityPolicyTest, APageWithoutPlaceholdersOrHashesKeepsThePolicy) {
  auto plain = csp::complete("<p>no placeholders</p>", {}, csp::random_nonces());
  EXPECT_EQ(plain.policy, csp::configured_policy());
  EXPECT_EQ(plain.page, "<p>no placeholders</p>");
  std::vector<PolicyHash> one = {{PolicyHash::Kind::Script, "'sha256-CCC='"}};
  auto hashed = csp::complete("<p></p>", one, csp::random_nonces());
  EXPECT_NE(hashed.policy.find("; script-src 'self' 'sha256-CCC='"), std::string::npos);
}

TEST(AppSchemeTest, RequestPaths) {
  struct Case {
    std::string url;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"varnel://localhost/", "index.html"},
      {"varnel://localhost", "index.html"},
      {"varnel://localhost/?section=notes#top", "index.html"},
      {"varnel://localhost/settings", "settings"},
      {"varnel://localhost/licenses/Lato-OFL-1.1.txt/", "licenses/Lato-OFL-1.1.txt"},
      {"varnel://localhost/voices/relaxed%2Dman.mp3", "voices/relaxed-man.mp3"},
      {"varnel://localhost/bad%FFbyte", "bad\xef\xbf\xbd" "byte"},
      {"varnel://localhost/%zz", "%zz"},
      {"https://example.com/index.js", "index.html"},
      {"varnel://localhostile/x.js", "index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(app_scheme::request_path(c.url), c.path) << c.url;
}

TEST(AppSchemeTest, AnswersFromTheTableAndFallsBackToTheEntryPage) {
  FixtureTable fixture({{"/index.html", kPage},
                        {"/assets/index-Ab3_-x1Z.js", "console.log(1)"},
                        {"/assets/index-Ab3_-x1Z.css", "body{}"},
                        {"/licenses/Lato-OFL-1.1.txt", "SIL Open Font License"},
                        {"/voices/relaxed-man.mp3", "ID3\x04"},
                        {"/voices/device/kokoro.mp3", "ID3\x03"},
                        {"/guide.html", "<p>guide</p>"}});
  EmbeddedFiles files(fixture.table());
  auto nonces = csp::random_nonces();

  for (std::string url : {"varnel://localhost/", "varnel://localhost", "varnel://localhost/?anything",
                          "varnel://localhost/settings"}) {
    auto response = app_scheme::answer(files, url, nonces);
    EXPECT_EQ(response.key, "/index.html") << url;
    EXPECT_EQ(response.content_type, "text/html");
    ASSERT_TRUE(response.content_security_policy.has_value());
    EXPECT_EQ(response.allow_origin, "varnel://localhost");
    // The one nonce attribute carries the number of the one style nonce.
    auto at = response.body.find("nonce=\"");
    ASSERT_NE(at, std::string::npos);
    auto number = response.body.substr(at + 7, response.body.find('"', at + 7) - at - 7);
    EXPECT_NE(response.content_security_policy->find("'nonce-" + number + "'"), std::string::npos);
    EXPECT_EQ(response.body.find("nonce=\"", at + 1), std::string::npos);
  }

  auto licence = app_scheme::answer(files, "varnel://localhost/licenses/Lato-OFL-1.1.txt/", nonces);
  EXPECT_EQ(licence.body, "SIL Open Font License");
  EXPECT_EQ(licence.content_type, "text/plain");
  EXPECT_FALSE(licence.content_security_policy.has_value());

  EXPECT_EQ(app_scheme::answer(files, "varnel://localhost/voices/relaxed%2Dman.mp3", nonces).content_type,
            "audio/mpeg");
  EXPECT_EQ(app_scheme::answer(files, "varnel://localhost/voices/device/kokoro.mp3", nonces).key,
            "/voices/device/kokoro.mp3");
  EXPECT_EQ(app_scheme::answer(files, "varnel://localhost/guide", nonces).key, "/guide.html");
  auto script = app_scheme::answer(files, "varnel://localhost/assets/index-Ab3_-x1Z.js", nonces);
  EXPECT_EQ(script.content_type, "text/javascript");
  EXPECT_FALSE(script.content_security_policy.has_value());
  EXPECT_FALSE(app_scheme::answer(files, "varnel://localhost/assets/index-Ab3_-x1Z.css", nonces)
                   .content_security_policy.has_value());
}

TEST(AppSchemeTest, TwoLoadsOfThePageGetDifferentNonces) {
  const EmbeddedFiles& files = EmbeddedFiles::interface();
  auto first = app_scheme::answer(files, "varnel://localhost/", csp::random_nonces());
  auto second = app_scheme::answer(files, "varnel://localhost/", csp::random_nonces());
  ASSERT_TRUE(first.content_security_policy && second.content_security_policy);
  EXPECT_NE(*first.content_security_policy, *second.content_security_policy);
  EXPECT_NE(first.content_security_policy->find("script-src 'self' 'sha256-"), std::string::npos);
}

}  // namespace
}  // namespace varnel::shell
