#pragma once

// The home screen's summary of the whole library: today's due and planned work within the daily
// limits, an estimate of its minutes, and per subject (and for everything without one) the due
// and planned figures, the counts of cards, decks, documents, guides, lessons and podcasts, and
// a cover figure. Computed on demand in one read-only pass; nothing is stored.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/error.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "library/database/database.hpp"
#include "study/scheduling/study_calendar.hpp"

namespace varnel::app::home_summary {

struct SubjectCoverDto {
  std::string document_id;
  std::int64_t page_number = 1;
  double page_width = 0;
  double page_height = 0;
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  bool operator==(const SubjectCoverDto&) const = default;
};

struct HomeSubjectSummaryDto {
  std::optional<std::string> subject_id;
  std::int64_t due_reviews = 0;
  std::int64_t due_new = 0;
  std::int64_t scheduled_reviews = 0;
  std::int64_t scheduled_new = 0;
  std::int64_t card_count = 0;
  std::int64_t deck_count = 0;
  std::int64_t source_count = 0;
  bool has_overview_guide = false;
  std::int64_t guide_count = 0;
  std::int64_t lesson_count = 0;
  std::int64_t podcast_count = 0;
  std::optional<SubjectCoverDto> cover;
  std::vector<std::string> due_deck_ids;

  bool operator==(const HomeSubjectSummaryDto&) const = default;
};

struct HomeTodayDto {
  std::int64_t due_reviews = 0;
  std::int64_t due_new = 0;
  std::int64_t scheduled_reviews = 0;
  std::int64_t scheduled_new = 0;
  std::int64_t reviews_remaining = 0;
  std::int64_t new_remaining = 0;
  std::int64_t subject_count = 0;
  std::vector<std::string> deck_ids;
  std::int64_t estimated_minutes = 0;
  std::int64_t estimate_ms_per_card = 0;
  std::int64_t estimate_review_count = 0;

  bool operator==(const HomeTodayDto&) const = default;
};

struct HomeSummaryDto {
  std::string study_date;
  HomeTodayDto today;
  std::vector<HomeSubjectSummaryDto> subjects;
  HomeSubjectSummaryDto no_subject;
};

// The reply: {"studyDate", "today", "subjects", "noSubject"}, the keys of each record in the order
// below; an absent subject id or cover is written as null.
constexpr auto json_record(json::Tag<SubjectCoverDto>) {
  using R = SubjectCoverDto;
  return json::record<R>("SubjectCoverDto", json::required("documentId", &R::document_id),
                         json::required("pageNumber", &R::page_number), json::required("pageWidth", &R::page_width),
                         json::required("pageHeight", &R::page_height), json::required("left", &R::left),
                         json::required("top", &R::top), json::required("width", &R::width),
                         json::required("height", &R::height));
}

constexpr auto json_record(json::Tag<HomeSubjectSummaryDto>) {
  using R = HomeSubjectSummaryDto;
  return json::record<R>(
      "HomeSubjectSummaryDto", json::required("subjectId", &R::subject_id),
      json::required("dueReviews", &R::due_reviews), json::required("dueNew", &R::due_new),
      json::required("scheduledReviews", &R::scheduled_reviews), json::required("scheduledNew", &R::scheduled_new),
      json::required("cardCount", &R::card_count), json::required("deckCount", &R::deck_count),
      json::required("sourceCount", &R::source_count), json::required("hasOverviewGuide", &R::has_overview_guide),
      json::required("guideCount", &R::guide_count), json::required("lessonCount", &R::lesson_count),
      json::required("podcastCount", &R::podcast_count), json::required("cover", &R::cover),
      json::required("dueDeckIds", &R::due_deck_ids));
}

constexpr auto json_record(json::Tag<HomeTodayDto>) {
  using R = HomeTodayDto;
  return json::record<R>(
      "HomeTodayDto", json::required("dueReviews", &R::due_reviews), json::required("dueNew", &R::due_new),
      json::required("scheduledReviews", &R::scheduled_reviews), json::required("scheduledNew", &R::scheduled_new),
      json::required("reviewsRemaining", &R::reviews_remaining), json::required("newRemaining", &R::new_remaining),
      json::required("subjectCount", &R::subject_count), json::required("deckIds", &R::deck_ids),
      json::required("estimatedMinutes", &R::estimated_minutes),
      json::required("estimateMsPerCard", &R::estimate_ms_per_card),
      json::required("estimateReviewCount", &R::estimate_review_count));
}

constexpr auto json_record(json::Tag<HomeSummaryDto>) {
  using R = HomeSummaryDto;
  return json::record<R>("HomeSummaryDto", json::required("studyDate", &R::study_date),
                         json::required("today", &R::today), json::required("subjects", &R::subjects),
                         json::required("noSubject", &R::no_subject));
}

struct DeckCounts {
  std::string deck_id;
  std::optional<std::string> subject_id;
  std::int64_t card_count = 0;
  std::int64_t due_reviews = 0;
  std::int64_t due_new = 0;
};

using SummaryMap = std::map<std::optional<std::string>, HomeSubjectSummaryDto>;

// One read-only call of with_connection: captures the study time context and loads the summary.
Result<HomeSummaryDto> get_home_summary(const library::Database& database, const Clock& clock,
                                        std::shared_ptr<const study::scheduling::StudyZoneResolver> zone);
Result<HomeSummaryDto> load_home_summary(library::sqlite::Connection& connection,
                                         const study::scheduling::StudyTimeContext& context);

// Rows of (subject id or NULL, count) of a statement without parameters.
Result<std::vector<std::pair<std::optional<std::string>, std::int64_t>>> grouped_counts(
    library::sqlite::Connection& connection, std::string_view sql);
Result<std::vector<std::string>> subjects_with_overview_guides(library::sqlite::Connection& connection);
Result<std::vector<std::pair<std::string, SubjectCoverDto>>> subject_covers(library::sqlite::Connection& connection);
// Per live deck with at least one live card (the card and its note not deleted): the live cards
// and the studyable due ones, reviews and new apart; in deck id order.
Result<std::vector<DeckCounts>> deck_card_counts(library::sqlite::Connection& connection,
                                                 const study::scheduling::StudyTimeContext& context);
// (median active milliseconds per reviewed card, sample count); 12000 and 0 below 20 samples.
Result<std::pair<std::int64_t, std::int64_t>> recent_ms_per_card(library::sqlite::Connection& connection,
                                                                 const study::scheduling::StudyTimeContext& context);
// The map's entry for the subject, created fresh when missing.
HomeSubjectSummaryDto& group(SummaryMap& map, const std::optional<std::string>& subject_id);

}  // namespace varnel::app::home_summary
