#include <string>

#include <gtest/gtest.h>

#include "study/scheduling/siphash.hpp"

namespace varnel::study::scheduling {
namespace {

// Reference values: CPython's bytes hash, which is SipHash-1-3, with its secret zeroed
// (PYTHONHASHSEED=0), taken as unsigned.
TEST(SipHash13, MatchesTheReference) {
  std::string counting;
  for (int i = 0; i < 64; ++i) counting += static_cast<char>(i);
  struct Row {
    std::string message;
    std::uint64_t digest;
  };
  const Row rows[] = {
      {"a", 4644417185603328019ULL},
      {std::string("practice-selection-v1\xff" "seed\xff" "card\xff"), 15709148816265469918ULL},
      {counting, 8493894268803903686ULL},
  };
  for (const Row& row : rows) EXPECT_EQ(siphash13(0, 0, row.message), row.digest) << row.message.size();
  // Every tail length of the last block, and a whole block.
  const std::uint64_t by_length[] = {
      7541581120933061747ULL,  75343234424780393ULL,    5569996484167262381ULL,  8990380680374275517ULL,
      6538700447601091189ULL,  16411785027166084315ULL, 3389392686435873370ULL,  16921169381604339434ULL,
      8471974163824919394ULL,  12654965034304477725ULL, 18331003481413385471ULL, 12014184315100324290ULL,
      11587535417075797517ULL, 9189037121149337191ULL,  17514137373579004394ULL, 9904005486622393783ULL};
  for (std::size_t n = 1; n <= 16; ++n)
    EXPECT_EQ(siphash13(0, 0, counting.substr(0, n)), by_length[n - 1]) << n;
  EXPECT_EQ(siphash13_terminated("practice-selection-v1", "seed", "card"), 15709148816265469918ULL);
}

}  // namespace
}  // namespace varnel::study::scheduling
