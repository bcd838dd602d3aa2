#include "app/settings/home_summary.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "app/settings/settings.hpp"
#include "study/practice/studyability.hpp"
#include "study/practice/workload.hpp"

namespace varnel::app::home_summary {
namespace {

namespace sqlite = library::sqlite;
using study::scheduling::StudyTimeContext;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kDefaultMsPerCard = 12'000;
constexpr std::int64_t kRecentWindowMs = 2'592'000'000;  // 30 days
constexpr std::int64_t kRecentSampleLimit = 200;
constexpr std::int64_t kMinimumSamples = 20;
constexpr double kCoverMinimumShare = 0.03;

constexpr std::string_view kDecksPerSubject =
    "SELECT subject_id, COUNT(*) FROM decks WHERE deleted_at IS NULL AND archived_at IS NULL GROUP BY subject_id";
constexpr std::string_view kDocumentsPerSubject = "SELECT subject_id, COUNT(*) FROM documents GROUP BY subject_id";
constexpr std::string_view kGuidedDocumentsPerSubject =
    "SELECT document.subject_id, COUNT(DISTINCT guide.document_id) FROM document_study_guides guide "
    "JOIN documents document ON document.id = guide.document_id WHERE guide.state = 'active' "
    "GROUP BY document.subject_id";
constexpr std::string_view kLessonsPerSubject = "SELECT subject_id, COUNT(*) FROM lessons GROUP BY subject_id";
constexpr std::string_view kPodcastsPerSubject = "SELECT subject_id, COUNT(*) FROM podcasts GROUP BY subject_id";
constexpr std::string_view kOverviewGuides =
    "SELECT target.collection_id FROM study_targets target JOIN study_target_guides guide "
    "ON guide.target_id = target.id AND guide.state = 'active' WHERE target.target_kind = 'collection'";
constexpr std::string_view kCovers =
    "SELECT subject_id, document_id, page_number, page_width, page_height, box_left, box_top, box_width, "
    "box_height FROM (SELECT document.subject_id AS subject_id, figure.document_id AS document_id, "
    "figure.page_number AS page_number, figure.page_width AS page_width, figure.page_height AS page_height, "
    "figure.box_left AS box_left, figure.box_top AS box_top, figure.box_width AS box_width, "
    "figure.box_height AS box_height, ROW_NUMBER() OVER (PARTITION BY document.subject_id ORDER BY "
    "COALESCE(reading.worth_studying, 0) DESC, COALESCE(reading.importance, 0) DESC, "
    "(figure.box_width * figure.box_height) / (figure.page_width * figure.page_height) DESC, "
    "document.created_at ASC, figure.document_id ASC, figure.ordinal ASC) AS cover_rank "
    "FROM document_figures figure JOIN documents document ON document.id = figure.document_id "
    "LEFT JOIN document_figure_readings reading ON reading.document_id = figure.document_id "
    "AND reading.figure_id = figure.figure_id WHERE figure.hidden = 0 AND document.subject_id IS NOT NULL "
    "AND figure.box_width * figure.box_height >= ?1 * (figure.page_width * figure.page_height)) "
    "WHERE cover_rank = 1";
constexpr std::string_view kLiveCardsPerDeck =
    "SELECT d.id, d.subject_id, (SELECT COUNT(*) FROM cards c WHERE c.deck_id = d.id AND c.deleted_at IS NULL) "
    "FROM decks d WHERE d.deleted_at IS NULL AND d.archived_at IS NULL";
constexpr std::string_view kLiveCardsOfDeletedNotesPerDeck =
    "SELECT c.deck_id, COUNT(*) FROM decks nd CROSS JOIN notes n ON n.deck_id = nd.id "
    "CROSS JOIN cards c ON c.note_id = n.id WHERE n.deleted_at IS NOT NULL AND c.deleted_at IS NULL "
    "GROUP BY c.deck_id";
constexpr std::string_view kRecentActiveTimes =
    "SELECT context.active_time_ms FROM review_events r CROSS JOIN review_event_scheduler_context context "
    "ON context.review_event_id = r.id WHERE r.reviewed_at >= ?1 AND r.reviewed_at <= ?2 "
    "AND context.active_time_ms IS NOT NULL ORDER BY r.reviewed_at DESC LIMIT ?3";
constexpr std::string_view kSubjectsInOrder =
    "SELECT id FROM document_collections ORDER BY sort_order, name COLLATE NOCASE, id";

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? kMax : kMin;
  return out;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
  return out;
}

// Runs a prepared statement to its end, reading each row with `read`.
template <class Read>
Result<void> each_row(sqlite::Statement& statement, Read&& read) {
  for (;;) {
    auto row = VARNEL_TRY(statement.step());
    if (!row) return {};
    VARNEL_TRY(read(statement));
  }
}

// The first column of every row, as text.
Result<std::vector<std::string>> text_rows(sqlite::Connection& connection, std::string_view sql) {
  auto statement = VARNEL_TRY(connection.prepare(sql));
  std::vector<std::string> values;
  VARNEL_TRY(each_row(statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
    auto value = VARNEL_TRY(s.text(0));
    values.push_back(std::move(value));
    return {};
  }));
  return values;
}

void schedule(HomeSubjectSummaryDto& entry, std::int64_t reviews_remaining, std::int64_t new_remaining) {
  entry.scheduled_reviews = std::min(entry.due_reviews, reviews_remaining);
  entry.scheduled_new = entry.due_reviews > reviews_remaining ? 0 : std::min(entry.due_new, new_remaining);
}

}  // namespace

HomeSubjectSummaryDto& group(SummaryMap& map, const std::optional<std::string>& subject_id) {
  auto [it, inserted] = map.try_emplace(subject_id);
  if (inserted) it->second.subject_id = subject_id;
  return it->second;
}

Result<std::vector<std::pair<std::optional<std::string>, std::int64_t>>> grouped_counts(sqlite::Connection& connection,
                                                                                        std::string_view sql) {
  auto statement = VARNEL_TRY(connection.prepare(sql));
  std::vector<std::pair<std::optional<std::string>, std::int64_t>> rows;
  VARNEL_TRY(each_row(statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
    auto subject = VARNEL_TRY(s.optional_text(0));
    auto count = VARNEL_TRY(s.integer(1));
    rows.emplace_back(std::move(subject), count);
    return {};
  }));
  return rows;
}

Result<std::vector<std::string>> subjects_with_overview_guides(sqlite::Connection& connection) {
  return text_rows(connection, kOverviewGuides);
}

Result<std::vector<std::pair<std::string, SubjectCoverDto>>> subject_covers(sqlite::Connection& connection) {
  auto statement = VARNEL_TRY(connection.prepare(kCovers));
  VARNEL_TRY(statement.bind(1, kCoverMinimumShare));
  std::vector<std::pair<std::string, SubjectCoverDto>> covers;
  VARNEL_TRY(each_row(statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
    auto subject = VARNEL_TRY(s.text(0));
    SubjectCoverDto cover;
    auto document = VARNEL_TRY(s.text(1));
    cover.document_id = std::move(document);
    auto page = VARNEL_TRY(s.integer(2));
    cover.page_number = page;
    double* reals[] = {&cover.page_width, &cover.page_height, &cover.left, &cover.top, &cover.width, &cover.height};
    for (int i = 0; i < 6; ++i) {
      auto value = VARNEL_TRY(s.real(3 + i));
      *reals[i] = value;
    }
    covers.emplace_back(std::move(subject), std::move(cover));
    return {};
  }));
  return covers;
}

Result<std::vector<DeckCounts>> deck_card_counts(sqlite::Connection& connection, const StudyTimeContext& context) {
  // Three statements, each walking an index, instead of one visit to every card with its note
  // and schedule: the live cards of each live deck (counted per deck in the deck index, so no
  // card goes through a sorter), less those whose note is deleted (note index, by deck), and
  // the due cards reached from the due index.
  std::map<std::string, DeckCounts> decks;
  {
    auto statement = VARNEL_TRY(connection.prepare(kLiveCardsPerDeck));
    VARNEL_TRY(each_row(statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
      auto deck = VARNEL_TRY(s.text(0));
      auto subject = VARNEL_TRY(s.optional_text(1));
      auto count = VARNEL_TRY(s.integer(2));
      DeckCounts& row = decks[deck];
      row.deck_id = std::move(deck);
      row.subject_id = std::move(subject);
      row.card_count = count;
      return {};
    }));
  }
  {
    auto statement = VARNEL_TRY(connection.prepare(kLiveCardsOfDeletedNotesPerDeck));
    VARNEL_TRY(each_row(statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
      auto deck = VARNEL_TRY(s.text(0));
      auto count = VARNEL_TRY(s.integer(1));
      if (auto it = decks.find(deck); it != decks.end()) it->second.card_count -= count;
      return {};
    }));
  }
  {
    auto statement = connection.prepare(
        "SELECT c.deck_id, COALESCE(SUM(s.state <> 0), 0), COALESCE(SUM(s.state = 0), 0) "
        "FROM card_schedules s CROSS JOIN cards c ON c.id = s.card_id JOIN notes n ON n.id = c.note_id "
        "JOIN decks d ON d.id = c.deck_id WHERE " +
        study::practice::studyable_due_sql("?1") + " GROUP BY c.deck_id");
    if (!statement) return fail(sqlite::database_error(statement.error()));
    VARNEL_TRY(statement->bind(1, context.now));
    VARNEL_TRY(each_row(*statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
      auto deck = VARNEL_TRY(s.text(0));
      auto reviews = VARNEL_TRY(s.integer(1));
      auto fresh = VARNEL_TRY(s.integer(2));
      if (auto it = decks.find(deck); it != decks.end()) {
        it->second.due_reviews = reviews;
        it->second.due_new = fresh;
      }
      return {};
    }));
  }
  std::vector<DeckCounts> rows;
  rows.reserve(decks.size());
  for (auto& [deck, row] : decks) {
    if (row.card_count > 0) rows.push_back(std::move(row));
  }
  return rows;
}

Result<std::pair<std::int64_t, std::int64_t>> recent_ms_per_card(sqlite::Connection& connection,
                                                                 const StudyTimeContext& context) {
  auto statement = VARNEL_TRY(connection.prepare(kRecentActiveTimes));
  if (auto bound = statement.bind_all(saturating_sub(context.now, kRecentWindowMs), context.now, kRecentSampleLimit);
      !bound) {
    return fail(sqlite::database_error(bound.error()));
  }
  std::vector<std::int64_t> values;
  VARNEL_TRY(each_row(statement, [&](sqlite::Statement& s) -> sqlite::SqlResult<void> {
    auto value = VARNEL_TRY(s.integer(0));
    values.push_back(value);
    return {};
  }));
  const auto n = static_cast<std::int64_t>(values.size());
  if (n < kMinimumSamples) return std::pair<std::int64_t, std::int64_t>{kDefaultMsPerCard, 0};
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // Active times are at most a day each, so the sum of two cannot overflow.
  const std::int64_t median = n % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return std::pair<std::int64_t, std::int64_t>{median, n};
}

Result<HomeSummaryDto> load_home_summary(sqlite::Connection& connection, const StudyTimeContext& context) {
  auto settings = VARNEL_TRY(settings::load_settings(connection));
  auto completed = VARNEL_TRY(study::practice::completed_today(connection, context));
  HomeTodayDto today;
  today.new_remaining = std::max<std::int64_t>(saturating_sub(settings.daily_new_limit, completed.new_cards), 0);
  today.reviews_remaining =
      std::max<std::int64_t>(saturating_sub(settings.daily_review_limit, completed.reviews), 0);

  auto subjects = VARNEL_TRY(text_rows(connection, kSubjectsInOrder));
  SummaryMap map;
  for (const std::string& id : subjects) map.insert_or_assign(id, HomeSubjectSummaryDto{.subject_id = id});
  map.insert_or_assign(std::nullopt, HomeSubjectSummaryDto{});

  auto set_counts = [&](std::string_view sql, std::int64_t HomeSubjectSummaryDto::*field,
                        bool only_known) -> Result<void> {
    auto rows = VARNEL_TRY(grouped_counts(connection, sql));
    for (const auto& [subject, n] : rows) {
      if (only_known && !map.contains(subject)) continue;
      group(map, subject).*field = n;
    }
    return {};
  };
  VARNEL_TRY(set_counts(kDecksPerSubject, &HomeSubjectSummaryDto::deck_count, false));
  VARNEL_TRY(set_counts(kDocumentsPerSubject, &HomeSubjectSummaryDto::source_count, false));
  auto overview = VARNEL_TRY(subjects_with_overview_guides(connection));
  for (const std::string& id : overview) {
    auto it = map.find(id);
    if (it == map.end()) continue;
    it->second.has_overview_guide = true;
    it->second.guide_count += 1;
  }
  auto guided = VARNEL_TRY(grouped_counts(connection, kGuidedDocumentsPerSubject));
  for (const auto& [subject, n] : guided) group(map, subject).guide_count += n;
  VARNEL_TRY(set_counts(kLessonsPerSubject, &HomeSubjectSummaryDto::lesson_count, true));
  VARNEL_TRY(set_counts(kPodcastsPerSubject, &HomeSubjectSummaryDto::podcast_count, true));
  auto covers = VARNEL_TRY(subject_covers(connection));
  for (auto& [subject, cover] : covers) {
    auto it = map.find(subject);
    if (it != map.end()) it->second.cover = std::move(cover);
  }

  auto decks = VARNEL_TRY(deck_card_counts(connection, context));
  std::set<std::string> due_decks;
  for (DeckCounts& row : decks) {
    HomeSubjectSummaryDto& entry = group(map, row.subject_id);
    entry.card_count += row.card_count;
    entry.due_reviews += row.due_reviews;
    entry.due_new += row.due_new;
    if (row.due_reviews + row.due_new > 0) {
      entry.due_deck_ids.push_back(row.deck_id);
      due_decks.insert(row.deck_id);
    }
  }

  for (auto& [subject, entry] : map) {
    std::stable_sort(entry.due_deck_ids.begin(), entry.due_deck_ids.end());
    schedule(entry, today.reviews_remaining, today.new_remaining);
    today.due_reviews += entry.due_reviews;
    today.due_new += entry.due_new;
  }
  today.scheduled_reviews = std::min(today.due_reviews, today.reviews_remaining);
  today.scheduled_new =
      today.due_reviews > today.reviews_remaining ? 0 : std::min(today.due_new, today.new_remaining);
  today.deck_ids.assign(due_decks.begin(), due_decks.end());
  for (const auto& [subject, entry] : map) {
    if ((today.scheduled_reviews > 0 && entry.due_reviews > 0) || (today.scheduled_new > 0 && entry.due_new > 0)) {
      today.subject_count = saturating_add(today.subject_count, 1);
    }
  }

  auto recent = VARNEL_TRY(recent_ms_per_card(connection, context));
  today.estimate_ms_per_card = recent.first;
  today.estimate_review_count = recent.second;
  const std::int64_t cards = saturating_add(today.scheduled_reviews, today.scheduled_new);
  if (cards > 0) {
    const std::int64_t ms = std::max<std::int64_t>(today.estimate_ms_per_card, 0);
    std::int64_t total = 0;
    if (__builtin_mul_overflow(cards, ms, &total)) total = kMax;
    today.estimated_minutes = std::max<std::int64_t>(saturating_add(total, 30'000) / 60'000, 1);
  }

  HomeSummaryDto summary;
  summary.today = std::move(today);
  if (auto it = map.find(std::nullopt); it != map.end()) {
    summary.no_subject = std::move(it->second);
    map.erase(it);
  }
  for (const std::string& id : subjects) {
    auto it = map.find(id);
    if (it == map.end()) continue;
    summary.subjects.push_back(std::move(it->second));
    map.erase(it);
  }
  summary.study_date = study::scheduling::format_local_date(context.today);
  return summary;
}

Result<HomeSummaryDto> get_home_summary(const library::Database& database, const Clock& clock,
                                        std::shared_ptr<const study::scheduling::StudyZoneResolver> zone) {
  return database.with_connection([&](sqlite::Connection& connection) -> Result<HomeSummaryDto> {
    auto context = VARNEL_TRY(StudyTimeContext::capture(connection, clock, zone));
    return load_home_summary(connection, context);
  });
}

}  // namespace varnel::app::home_summary
