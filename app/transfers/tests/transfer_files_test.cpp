#include "app/transfers/transfer_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"

namespace varnel::transfers {
namespace {

using testing::Library;
using testing::read_file;
using testing::write_file;

TEST(TransferFiles, HashesStreamTheWholeFile) {
  Library library;
  write_file(library.root() / "transfers/imports/empty.bin", "");
  EXPECT_EQ(*hash_file(library.root(), "transfers/imports/empty.bin"),
            (FileDigest{0, json::sha256_hex("")}));
  std::string big(3 * 1024 * 1024 + 1, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  write_file(library.root() / "transfers/imports/big.bin", big);
  EXPECT_EQ(*hash_file(library.root(), "transfers/imports/big.bin"),
            (FileDigest{static_cast<std::int64_t>(big.size()), json::sha256_hex(big)}));
}

TEST(TransferFiles, VerificationChecksSizeThenContentAndNeverFollowsLinks) {
  Library library;
  const std::string bytes = "recorded bytes";
  const std::string digest = json::sha256_hex(bytes);
  write_file(library.root() / "transfers/imports/a.bin", bytes);
  write_file(library.root() / "transfers/imports/changed.bin", "recorded bytez");
  std::filesystem::create_directories(library.root() / "transfers/imports/folder.bin");
  write_file(library.outside() / "secret.bin", bytes);
  std::filesystem::create_symlink(library.outside() / "secret.bin",
                                  library.root() / "transfers/imports/link.bin");
  std::filesystem::create_directory_symlink(library.outside(), library.root() / "transfers/linked");

  struct Case {
    std::string relative;
    std::int64_t size;
    std::optional<CommandError> error;
  };
  const CommandError missing("external_file_missing", "The managed transfer file is missing.");
  const CommandError size("external_file_changed", "The managed transfer file no longer matches its recorded size.");
  const CommandError content("external_file_changed",
                             "The managed transfer file no longer matches its recorded content.");
  const std::int64_t n = static_cast<std::int64_t>(bytes.size());
  const std::vector<Case> cases = {
      {"transfers/imports/a.bin", n, std::nullopt},
      {"transfers/imports/a.bin", n + 1, size},
      {"transfers/imports/a.bin", n - 1, size},
      {"transfers/imports/changed.bin", n, content},
      {"transfers/imports/none.bin", n, missing},
      {"transfers/imports/folder.bin", n, missing},
      {"transfers/imports/link.bin", n, missing},
      {"transfers/linked/secret.bin", n, missing},
      {"transfers/imports/../../../secret.bin", n, missing},
      {"/etc/passwd", n, missing},
  };
  for (const auto& c : cases) {
    auto verified = verify_file(library.root(), c.relative, c.size, digest);
    if (c.error) {
      ASSERT_FALSE(verified) << c.relative;
      EXPECT_EQ(verified.error(), *c.error) << c.relative;
    } else {
      EXPECT_TRUE(verified) << c.relative << ": " << verified.error();
    }
  }
  // An upper-case recorded digest never matches.
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(verify_file(library.root(), "transfers/imports/a.bin", n, upper).error(), content);
}

TEST(TransferFiles, PathsFromRowsMustNameAFileOfTheirFolder) {
  EXPECT_TRUE(names_file_in("transfers/exports/x.pdf", kExportsFolder));
  for (std::string_view refused :
       {"transfers/exports/", "transfers/exports/a/b.pdf", "transfers/exports/..",
        "transfers/exportsx/a.pdf", "transfers/imports/a.pdf", "/transfers/exports/a.pdf",
        "transfers/exports/."}) {
    EXPECT_FALSE(names_file_in(refused, kExportsFolder)) << refused;
  }
}

TEST(TransferFiles, RemovalLeavesWhatALinkPointsAt) {
  Library library;
  write_file(library.outside() / "secret.bin", "keep me");
  std::filesystem::create_symlink(library.outside() / "secret.bin",
                                  library.root() / "transfers/imports/link.bin");
  ASSERT_TRUE(remove_file(library.root(), "transfers/imports/link.bin"));
  EXPECT_FALSE(std::filesystem::is_symlink(library.root() / "transfers/imports/link.bin"));
  EXPECT_EQ(read_file(library.outside() / "secret.bin"), "keep me");
  EXPECT_TRUE(remove_file(library.root(), "transfers/imports/never.bin"));
  std::filesystem::create_directories(library.root() / "transfers/imports/dir.bin");
  EXPECT_EQ(remove_file(library.root(), "transfers/imports/dir.bin").error().code, "file_error");
}

TEST(TransferFiles, NewFilesAreCreatedExclusively) {
  Library library;
  EXPECT_TRUE(*write_new_file(library.root(), "transfers/imports/n.bin", "first"));
  EXPECT_FALSE(*write_new_file(library.root(), "transfers/imports/n.bin", "second"));
  EXPECT_EQ(read_file(library.root() / "transfers/imports/n.bin"), "first");
}

TEST(OperationClaims, OneHolderPerIdentifier) {
  auto first = claim_operation("a");
  ASSERT_TRUE(first);
  EXPECT_EQ(claim_operation("a").error().code, "external_file_operation_conflict");
  EXPECT_TRUE(claim_operation("b"));
  { auto released = std::move(*first); }
  EXPECT_TRUE(claim_operation("a"));
}

}  // namespace
}  // namespace varnel::transfers
