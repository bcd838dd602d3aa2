#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "zembra/core/diagnostics.hpp"
#include "zembra/utils/decode.hpp"

namespace zembra::utils {
namespace {

using namespace std::string_literals;

TEST(DecodeWithProvenance, LabelsByteOrderMarksAndLoss) {
  struct Row {
    std::string input;
    std::optional<std::string_view> label;
    std::string text;
    bool transcoded;
    bool lossy;
  };
  const Row rows[] = {
      // A mark outranks the label and is dropped.
      {"\xFF\xFE" "A\0"s, "utf-8", "A", true, false},
      {"\xFE\xFF\0A"s, "windows-1252", "A", true, false},
      {"\xEF\xBB\xBF" "A", "utf-8", "A", false, false},
      {"\xEF\xBB\xBF" "A", "shift_jis", "A", false, false},
      // Without a label the bytes are UTF-8 and a mark stays as U+FEFF.
      {"\xEF\xBB\xBF" "A", std::nullopt, "\xEF\xBB\xBF" "A", false, false},
      {"\xFF", std::nullopt, "\xEF\xBF\xBD", false, true},
      {"\xFF\xFE" "A\0"s, std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD" "A\0"s, false, true},
      // An unknown label is no label.
      {"caf\xC3\xA9", "klingon", "caf\xC3\xA9", false, false},
      {"caf\xE9", "klingon", "caf\xEF\xBF\xBD", false, true},
      // A known label without a mark.
      {"caf\xE9", " Latin1 ", "caf\xC3\xA9", true, false},
      {"\x82\xA0", "Shift_JIS", "\xE3\x81\x82", true, false},
      {"\x82", "shift_jis", "\xEF\xBF\xBD", true, true},
      {"\xFF", "windows-1252", "\xC3\xBF", true, false},  // one byte is never a mark
      {"A\0"s, "utf-16", "A", true, false},
      {"caf\xC3\xA9", "utf8", "caf\xC3\xA9", false, false},
      {"abc", "iso-2022-kr", "\xEF\xBF\xBD", true, true},
      // Empty input, with or without a label.
      {"", std::nullopt, "", false, false},
      {"", "utf-16le", "", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input + " / " + std::string(row.label.value_or("(none)")));
    const DecodedText decoded = decode_with_provenance(row.input, row.label);
    EXPECT_EQ(decoded.text, row.text);
    EXPECT_EQ(decoded.transcoded, row.transcoded);
    EXPECT_EQ(decoded.lossy, row.lossy);
  }
}

TEST(DecodeWithProvenance, LossyDecodesRecordOneWarningPerDocument) {
  std::vector<types::ProcessingWarning> warnings;
  for (const char* chunk : {"ok", "bad \xFF", "worse \xFE\xFF"}) {
    if (decode_with_provenance(std::string_view(chunk)).lossy)
      core::diagnostics::push_lossy_decode_warning(warnings, "fictionbook", "FictionBook source");
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].source, "fictionbook");
  EXPECT_EQ(warnings[0].message.substr(0, 42), "The FictionBook source is not valid UTF-8;");
}

}  // namespace
}  // namespace zembra::utils
