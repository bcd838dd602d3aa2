#pragma once

// The daily workload: what today's practice has already used of the daily limits.

#include <cstdint>

#include "app/foundation/error.hpp"
#include "library/database/sqlite.hpp"
#include "study/scheduling/study_calendar.hpp"

namespace varnel::study::practice {

struct CompletedToday {
  std::int64_t new_cards = 0;  // reviews of cards that were new when rated
  std::int64_t reviews = 0;    // every other review

  bool operator==(const CompletedToday&) const = default;
};

// The review events of the current study date, library-wide (the limits are shared by every
// deck); events without an attribution are not counted.
Result<CompletedToday> completed_today(library::sqlite::Connection& connection,
                                       const scheduling::StudyTimeContext& context);

}  // namespace varnel::study::practice
