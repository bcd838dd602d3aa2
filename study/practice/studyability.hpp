#pragma once

// The one definition of a studyable card (and a studyable card that is due), as SQL conditions
// over the aliases c (cards), n (notes, on n.id = c.note_id), d (decks, on d.id = c.deck_id) and
// s (card_schedules, on s.card_id = c.id); and the helpers with which dynamic queries restrict
// themselves to decks and tags while binding every identifier.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"
#include "study/scheduling/study_calendar.hpp"

namespace varnel::study::practice {

using scheduling::SqlParameter;
using scheduling::SqlParameters;

// The card, its note and deck are live, the deck is not archived, the card is neither suspended
// nor buried past `instant` (a placeholder such as "?1" bound to the current time).
std::string studyable_sql(std::string_view instant);
// studyable_sql and due at the same instant.
std::string studyable_due_sql(std::string_view instant);

// Appends a text value; returns its 1-based placeholder number.
std::size_t push_value(SqlParameters& parameters, std::string value);
// "<column> IN (?k, ...)" over the identifiers, each bound; nothing at all for an empty list.
void append_in_filter(std::vector<std::string>& conditions, SqlParameters& parameters, std::string_view column,
                      const std::vector<std::string>& ids);

// The decks and tags a workload covers; empty lists restrict nothing.
struct WorkloadScope {
  std::vector<std::string> deck_ids;
  std::vector<std::string> tag_ids;
};

// The studyable condition for ?1 (already the first parameter), the deck filter, and one
// condition per tag that the card's note must carry.
std::vector<std::string> scoped_studyable_conditions(const WorkloadScope& scope, SqlParameters& parameters);

// Checks the count ("too_many_ids"), then each identifier ("invalid_identifier"), and returns
// the distinct identifiers in byte order.
Result<std::vector<std::string>> normalize_entity_ids(const std::vector<std::string>& ids, std::string_view label,
                                                      std::size_t maximum);

}  // namespace varnel::study::practice
