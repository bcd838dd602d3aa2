#include <gtest/gtest.h>

#include <string>

#include "zembra/extractors/markdown_utils.hpp"
#include "zembra/utils/base64.hpp"

namespace zembra::extractors::markdown_utils {
namespace {

TEST(CellHelpers, TextAndMarkdown) {
  struct Row {
    std::vector<std::vector<std::string>> rows;
    const char* text;
    const char* markdown;
  };
  const Row rows[] = {
      {{}, "", ""},
      {{{}, {}}, "\n\n", ""},
      {{{"a", "b"}, {"1", "2", "3"}}, "a\tb\n1\t2\t3\n", "| a | b |  |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n"},
      {{{"x|y"}}, "x|y\n", "| x\\|y |\n| --- |\n"},
      {{{"a\r\nb", "c\r"}}, "a\r\nb\tc\r\n", "| a<br>b | c<br> |\n| --- | --- |\n"},
      {{{"t\tab"}}, "t\tab\n", "| t\tab |\n| --- |\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cells_to_text(row.rows), row.text);
    EXPECT_EQ(cells_to_markdown(row.rows), row.markdown);
  }
}

TEST(DataUriImages, AcceptedAndRefused) {
  const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  const std::string payload = utils::base64_encode(png);
  const auto image = decode_data_uri_image("data:image/png;base64," + payload, 7);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format, "png");
  EXPECT_EQ(image->image_index, 7u);
  EXPECT_EQ(std::vector<std::uint8_t>(image->data.begin(), image->data.end()), png);
  EXPECT_EQ(image->image_kind, types::ImageKind::Icon);  // no dimensions: counted as 1 x 1
  EXPECT_EQ(image->kind_confidence, 0.85f);
  EXPECT_FALSE(image->width);

  const std::string split = payload.substr(0, 4) + "\r\n" + payload.substr(4, 4) + "\n" + payload.substr(8);
  EXPECT_TRUE(decode_data_uri_image("data:image/png;base64," + split, 0));
  const std::string blanks = payload.substr(0, 4) + " " + payload.substr(4);
  EXPECT_FALSE(decode_data_uri_image("data:image/png;base64," + blanks, 0));
  const auto empty = decode_data_uri_image("data:image/png;base64,", 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->data.empty());
  const auto jpeg = decode_data_uri_image("data:image/jpeg;charset=x;base64,/9j/", 0);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->format, "jpeg");
  for (const char* refused : {"data:image/png,rawbytes", "data:image/jpg;base64,/9j/", "data:text/plain;base64,/9j/",
                              "data:image/png;base64,aGk", "data:image/png;base64,aGl=", "DATA:image/png;base64,/9j/",
                              "data:image/png;base64"}) {
    EXPECT_FALSE(decode_data_uri_image(refused, 0)) << refused;
  }
}

}  // namespace
}  // namespace zembra::extractors::markdown_utils
