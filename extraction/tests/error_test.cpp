#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "zembra/cancellation.hpp"
#include "zembra/core/diagnostics.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/result.hpp"

namespace zembra {
namespace {

using extractors::security::SecurityError;

TEST(ZembraError, DisplayTextsOfEveryKind) {
  struct Row {
    ZembraError error;
    const char* text;
  };
  const Row rows[] = {
      {ZembraError::io_from_errno(2), "IO error: No such file or directory (os error 2)"},
      {ZembraError::io_from_errno(2, "File does not exist: /x"), "IO error: File does not exist: /x"},
      {ZembraError::parsing("bad"), "Parsing error: bad"},
      {ZembraError::ocr("bad"), "OCR error: bad"},
      {ZembraError::validation("bad"), "Validation error: bad"},
      {ZembraError::cache("bad"), "Cache error: bad"},
      {ZembraError::image_processing("bad"), "Image processing error: bad"},
      {ZembraError::serialization("bad"), "Serialization error: bad"},
      {ZembraError::missing_dependency("tesseract"), "Missing dependency: tesseract"},
      {ZembraError::plugin("failed", "docx"), "Plugin error in 'docx': failed"},
      {ZembraError::lock_poisoned("registry"), "Lock poisoned: registry"},
      {ZembraError::unsupported_format("x/y"), "Unsupported format: x/y"},
      {ZembraError::embedding("bad"), "Embedding error: bad"},
      {ZembraError::reranking("bad"), "Reranking error: bad"},
      {ZembraError::transcription("bad"), "Transcription error: bad"},
      {ZembraError::timeout(900, 600), "Extraction timed out after 900ms (limit: 600ms)"},
      {ZembraError::cancelled(), "Extraction cancelled"},
      {ZembraError::security("bad"), "Security violation: bad"},
      {ZembraError::other("boom"), "boom"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.error.to_string(), row.text);
  EXPECT_EQ(static_cast<int>(ErrorKind::Other), kErrorKindCount - 1);
  EXPECT_EQ(error_kind_name(ErrorKind::UnsupportedFormat), "UnsupportedFormat");
}

TEST(SecurityError, TextsAndConversionKeepTheCause) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(SecurityError::zip_bomb(4, 1000, 250.0).to_string(),
            "Potential ZIP bomb detected: compressed 4B -> uncompressed 1000B (ratio: 250.0:1)");
  EXPECT_EQ(SecurityError::zip_bomb(0, 7, inf).to_string(),
            "Potential ZIP bomb detected: compressed 0B -> uncompressed 7B (ratio: inf:1)");
  EXPECT_EQ(SecurityError::zip_bomb(3, 1000, 1000.0 / 3).to_string(),
            "Potential ZIP bomb detected: compressed 3B -> uncompressed 1000B (ratio: 333.3:1)");
  EXPECT_EQ(SecurityError::too_many_pages(12, 10).to_string(),
            "Document has too many pages: 12 (max: 10). Raise `security_limits.max_pages` if this document is "
            "legitimate, or split it before extraction.");
  EXPECT_EQ(SecurityError::unreadable_entry(3, "bad local header").to_string(),
            "Archive entry 3 could not be read for security accounting: bad local header");
  EXPECT_EQ(SecurityError::too_many_files(12, 10).debug_string(), "TooManyFiles { count: 12, max: 10 }");

  const ZembraError error = SecurityError::too_many_files(12, 10).into_error();
  EXPECT_EQ(error.kind(), ErrorKind::Security);
  EXPECT_EQ(error.to_string(), "Security violation: Archive has too many files: 12 (max: 10)");
  const SecurityError* cause = error.source_as<SecurityError>();
  ASSERT_NE(cause, nullptr);
  EXPECT_EQ(cause->kind(), extractors::security::SecurityErrorKind::TooManyFiles);
  EXPECT_EQ(cause->first(), 12u);
  EXPECT_EQ(cause->second(), 10u);
}

TEST(Diagnostics, DeduplicatesOnExactBytesOnly) {
  std::vector<types::ProcessingWarning> list;
  core::diagnostics::push_warning(list, "docx", "Broken image");
  core::diagnostics::push_warning(list, "pptx", "Broken image");  // other source: kept
  core::diagnostics::push_warning(list, "docx", "broken image");  // other case: kept
  core::diagnostics::push_warning(list, "docx", "Broken image");  // duplicate: dropped
  core::diagnostics::push_warning(list, "docx", "");
  core::diagnostics::push_warning(list, "docx", "");
  core::diagnostics::push_lossy_decode_warning(list, "fictionbook", "FictionBook source");
  core::diagnostics::push_lossy_decode_warning(list, "fictionbook", "FictionBook source");
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1].source, "pptx");
  EXPECT_EQ(list[3].message, "");
  EXPECT_EQ(list[4].message,
            "The FictionBook source is not valid UTF-8; the undecodable bytes were replaced with the Unicode "
            "replacement character, so those characters are missing from the extracted text. Re-encode the "
            "input as UTF-8 to recover them");
}

Result<int> half(int value) {
  if (value % 2 != 0) return ZembraError::validation("odd");
  return value / 2;
}

Result<int> quarter(int value) {
  const int h = ZEMBRA_TRY(half(value));
  return ZEMBRA_TRY(half(h));
}

TEST(Result, TryPropagatesTheFirstError) {
  EXPECT_EQ(*quarter(8), 2);
  const Result<int> failed = quarter(6);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "Validation error: odd");
}

TEST(IterationBudget, LimitAndCancellation) {
  IterationBudget budget(10);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(budget.charge().ok());
  const Status over = budget.charge();
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().to_string(), "Security violation: Too many iterations: 11 (max: 10)");

  CancellationToken token;
  IterationBudget watched(1'000'000, token);
  const CancellationToken copy = token;
  copy.cancel();
  Status status;
  std::uint64_t iterations = 0;
  while (status.ok()) {
    status = watched.charge();
    ++iterations;
  }
  EXPECT_EQ(status.error().kind(), ErrorKind::Cancelled);
  EXPECT_LE(iterations, IterationBudget::kPollInterval);
}

TEST(CancellationToken, DeadlineSetsTheSharedFlag) {
  CancellationToken token;
  EXPECT_FALSE(token.is_cancelled());
  token.set_deadline(CancellationToken::Clock::now() + std::chrono::hours(1));
  token.set_deadline(CancellationToken::Clock::now() - std::chrono::milliseconds(1));  // earlier wins
  token.set_deadline(CancellationToken::Clock::now() + std::chrono::hours(2));         // later ignored
  const CancellationToken copy = token;
  EXPECT_TRUE(copy.is_cancelled());
  EXPECT_TRUE(token.deadline_passed());
}

}  // namespace
}  // namespace zembra
