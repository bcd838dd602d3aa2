// Our verdicts on the content-sniffing fixtures, made by real producers, against the checked-in
// table (the peer test compares the same table with `file --mime-type`).

#include <gtest/gtest.h>

#include "support/verdicts.hpp"
#include "zembra/core/mime/content.hpp"

namespace zembra::core::mime {
namespace {

TEST(MimeFixtures, VerdictsMatchTheTable) {
  const auto rows = testing::load_mime_verdicts();
  ASSERT_GE(rows.size(), 30u);
  for (const auto& row : rows) {
    const std::string bytes = testing::read_fixture(row.fixture);
    ASSERT_FALSE(bytes.empty()) << row.fixture;
    const auto verdict = detect_mime_type_from_bytes(bytes);
    EXPECT_EQ(verdict.ok() ? *verdict : "error", row.ours) << row.fixture;
    EXPECT_EQ(row.ours != row.file_says, !row.why.empty()) << row.fixture << ": a disagreement needs its reason";
  }
}

}  // namespace
}  // namespace zembra::core::mime
