#pragma once

// The running budget of a math conversion. The caller owns it: the DOCX body reader passes the
// budget of its whole document parse, so the counts go on from where that parse stands; other
// callers start a fresh one with the default limits for every equation. Every increment
// saturates, and a crossed limit is the Security kind of ZembraError carrying the SecurityError.
//
// The cell counter is carried for the document readers that share the budget; the math
// converters never touch it. When a cancellation token is attached it is polled once every
// 4,096 iterations, so a long conversion still sees cancellation and the deadline.

#include <cstdint>
#include <limits>

#include "zembra/cancellation.hpp"
#include "zembra/extractors/security.hpp"
#include "zembra/result.hpp"

namespace zembra::extraction {

struct SecurityBudget {
  std::uint64_t max_depth = 1'024;
  std::uint64_t depth = 0;
  std::uint64_t max_iterations = 10'000'000;
  std::uint64_t iterations = 0;
  std::uint64_t max_content_size = 104'857'600;
  std::uint64_t content_size = 0;
  std::uint64_t max_table_cells = 100'000;
  std::uint64_t table_cells = 0;
  std::uint64_t max_entity_length = 1'048'576;

  const CancellationToken* token = nullptr;  // not owned; polled when set

  // The library's default limits with every counter at 0.
  static SecurityBudget with_defaults() { return {}; }
  // The limits of a configuration's security settings.
  static SecurityBudget from_limits(const extractors::security::SecurityLimits& limits);

  // One iteration: fails with TooManyIterations once `iterations` passes `max_iterations`, or
  // with Cancelled when the attached token is set.
  Status step_iteration();
  // One level deeper: fails with NestingTooDeep once `depth` passes `max_depth`.
  Status step_in();
  // One level up, never below 0.
  void step_out() {
    if (depth > 0) --depth;
  }
  // A text taken into the output: fails with EntityTooLong when the one text is longer than
  // `max_entity_length`, then with ContentTooLarge once the total passes `max_content_size`.
  Status take_text(std::uint64_t length);
  // Text whose single length is not limited (a resolved reference): only the total is counted.
  Status add_content(std::uint64_t length);
};

}  // namespace zembra::extraction
