#include "app/settings/home_summary.hpp"

#include <gtest/gtest.h>

#include "study/practice/studyability.hpp"
#include "study/scheduling/tests/study_library.hpp"

namespace varnel::app::home_summary {
namespace {

using library::sqlite::Connection;
using study::testing::card_id;
using study::testing::StudyLibrary;

constexpr std::int64_t kNow = 1'746'180'000'000;  // 2025-05-02T10:00:00Z; 12:00 at +120
constexpr std::int64_t kHour = 3'600'000;

std::string id(char c, int n) {
  std::string digits = std::to_string(n);
  return std::string(1, c) + std::string(31 - digits.size(), '0') + digits;
}

class HomeSummary : public ::testing::Test {
 protected:
  Result<HomeSummaryDto> load() {
    return lib_.with([&](Connection& c) { return load_home_summary(c, study::testing::context_at(kNow, 4, 120)); });
  }
  json::Value reply() {
    auto summary = load();
    EXPECT_TRUE(summary) << summary.error();
    return summary ? json::encode(*summary) : json::Value();
  }
  void subject(int n, std::int64_t sort_order, const std::string& name) {
    lib_.exec("INSERT INTO document_collections (id, name, sort_order, created_at, updated_at, revision) VALUES ('" +
              id('5', n) + "', '" + name + "', " + std::to_string(sort_order) + ", 0, 0, 1)");
  }
  void deck(int n, std::optional<int> subject_n) {
    lib_.add_deck(id('d', n));
    if (subject_n) lib_.exec("UPDATE decks SET subject_id = '" + id('5', *subject_n) + "' WHERE id = '" + id('d', n) + "'");
  }
  void setting(const std::string& key, const std::string& value) {
    lib_.exec("INSERT OR REPLACE INTO app_settings (key, value_json, updated_at) VALUES ('" + key + "', '" + value +
              "', 0)");
  }
  void document(int n, std::optional<int> subject_n, std::int64_t created_at) {
    const std::string doc = id('c', n);
    lib_.exec("INSERT INTO documents (id, title, original_filename, mime_type, byte_size, sha256, "
              "source_relative_path, lifecycle_state, created_at, updated_at) VALUES ('" + doc + "', 'Doc', 'd.pdf', "
              "'application/pdf', 1, '" + std::string(63, 'a') + std::to_string(n % 10) + "', 'sources/" + doc +
              ".pdf', 'ready', " + std::to_string(created_at) + ", " + std::to_string(created_at) + ")");
    if (subject_n) {
      lib_.exec("UPDATE documents SET subject_id = '" + id('5', *subject_n) + "' WHERE id = '" + doc + "'");
    }
  }
  // A figure of `width` x `height` on a 100 x 100 page.
  void figure(int document_n, const std::string& figure_id, int ordinal, double width, double height,
              bool hidden = false) {
    lib_.exec("INSERT INTO document_figures (document_id, figure_id, ordinal, page_number, page_width, page_height, "
              "kind, box_left, box_top, box_width, box_height, hidden, created_at, updated_at) VALUES ('" +
              id('c', document_n) + "', '" + figure_id + "', " + std::to_string(ordinal) +
              ", 2, 100.0, 100.0, 'image', 1.5, 2.5, " + std::to_string(width) + ", " + std::to_string(height) + ", " +
              (hidden ? "1" : "0") + ", 0, 0)");
  }

  StudyLibrary lib_;
};

TEST_F(HomeSummary, EmptyLibrary) {
  EXPECT_EQ(json::to_compact(reply()).value(),
            "{\"studyDate\":\"2025-05-02\",\"today\":{\"dueReviews\":0,\"dueNew\":0,\"scheduledReviews\":0,"
            "\"scheduledNew\":0,\"reviewsRemaining\":200,\"newRemaining\":20,\"subjectCount\":0,\"deckIds\":[],"
            "\"estimatedMinutes\":0,\"estimateMsPerCard\":12000,\"estimateReviewCount\":0},\"subjects\":[],"
            "\"noSubject\":{\"subjectId\":null,\"dueReviews\":0,\"dueNew\":0,\"scheduledReviews\":0,"
            "\"scheduledNew\":0,\"cardCount\":0,\"deckCount\":0,\"sourceCount\":0,\"hasOverviewGuide\":false,"
            "\"guideCount\":0,\"lessonCount\":0,\"podcastCount\":0,\"cover\":null,\"dueDeckIds\":[]}}");
}

TEST_F(HomeSummary, GroupsDueWorkAndLimits) {
  subject(1, 2000, "biology");
  subject(2, 1000, "Zoology");
  subject(3, 1000, "anatomy");  // same key: by name ignoring case, so before Zoology
  deck(1, 1);
  deck(2, 1);
  deck(3, std::nullopt);
  deck(4, 2);
  lib_.exec("UPDATE decks SET archived_at = 1 WHERE id = '" + id('d', 4) + "'");
  // Deck 1: two due reviews and one due new card; deck 2: one card due later; deck 3: one due
  // review, one suspended, one new due; the archived deck's due card counts nowhere.
  const struct {
    int card;
    int deck;
    int state;
    std::int64_t due;
  } cards[] = {{1, 1, 2, kNow - 1}, {2, 1, 2, kNow}, {3, 1, 0, kNow - 5}, {4, 2, 2, kNow + 1},
               {5, 3, 2, kNow - 9}, {6, 3, 2, kNow - 9}, {7, 3, 0, kNow - 9}, {8, 4, 2, kNow - 9}};
  for (const auto& c : cards) {
    lib_.add_card(card_id(c.card), id('d', c.deck));
    lib_.add_schedule(card_id(c.card), c.state, c.due);
  }
  lib_.add_card(card_id(9), id('d', 2));  // no schedule: counted, never due
  lib_.exec("UPDATE cards SET suspended_at = 1 WHERE id = '" + card_id(6) + "'");
  // Today: one review done already (09:00 local); yesterday's does not count.
  lib_.add_review(1, card_id(4), kNow - 3 * kHour, 2, 120, "2025-05-02");
  lib_.add_review(2, card_id(4), kNow - 30 * kHour, 0, 120, "2025-05-01");
  setting("dailyReviewLimit", "4");
  setting("dailyNewLimit", "1");

  auto summary = load();
  ASSERT_TRUE(summary) << summary.error();
  const HomeTodayDto& today = summary->today;
  EXPECT_EQ(today.due_reviews, 3);
  EXPECT_EQ(today.due_new, 2);
  EXPECT_EQ(today.reviews_remaining, 3);
  EXPECT_EQ(today.new_remaining, 1);
  // Due reviews equal the remaining allowance exactly, so one new card still fits.
  EXPECT_EQ(today.scheduled_reviews, 3);
  EXPECT_EQ(today.scheduled_new, 1);
  EXPECT_EQ(today.deck_ids, (std::vector<std::string>{id('d', 1), id('d', 3)}));
  EXPECT_EQ(today.subject_count, 2);  // subject 1 and the no-subject group
  EXPECT_EQ(today.estimated_minutes, 1);  // 4 cards at 12 s

  ASSERT_EQ(summary->subjects.size(), 3u);
  EXPECT_EQ(summary->subjects[0].subject_id, id('5', 3));
  EXPECT_EQ(summary->subjects[1].subject_id, id('5', 2));
  const HomeSubjectSummaryDto& biology = summary->subjects[2];
  EXPECT_EQ(biology.subject_id, id('5', 1));
  EXPECT_EQ(biology.deck_count, 2);
  EXPECT_EQ(biology.card_count, 5);
  EXPECT_EQ(biology.due_reviews, 2);
  EXPECT_EQ(biology.due_new, 1);
  EXPECT_EQ(biology.scheduled_reviews, 2);
  EXPECT_EQ(biology.scheduled_new, 1);
  EXPECT_EQ(biology.due_deck_ids, (std::vector<std::string>{id('d', 1)}));
  const HomeSubjectSummaryDto& zoology = summary->subjects[1];
  EXPECT_EQ(zoology.deck_count, 0);  // its only deck is archived
  EXPECT_EQ(zoology.card_count, 0);
  EXPECT_TRUE(zoology.due_deck_ids.empty());
  EXPECT_EQ(summary->no_subject.card_count, 3);
  EXPECT_EQ(summary->no_subject.due_reviews, 1);
  EXPECT_EQ(summary->no_subject.due_new, 1);
  EXPECT_EQ(summary->no_subject.due_deck_ids, (std::vector<std::string>{id('d', 3)}));

  // One more due review than the allowance: no new card today, though a group without due
  // reviews would still plan its new cards.
  lib_.exec("UPDATE card_schedules SET due_at = " + std::to_string(kNow) + " WHERE card_id = '" + card_id(4) + "'");
  auto over = load();
  ASSERT_TRUE(over);
  EXPECT_EQ(over->today.scheduled_reviews, 3);
  EXPECT_EQ(over->today.scheduled_new, 0);
  EXPECT_EQ(over->subjects[2].scheduled_new, 1);  // biology: 3 due reviews, 3 remaining
  EXPECT_EQ(over->today.subject_count, 2);

  // The limit already used up: nothing scheduled anywhere, the due decks still listed.
  setting("dailyReviewLimit", "1");
  auto spent = load();
  ASSERT_TRUE(spent);
  EXPECT_EQ(spent->today.reviews_remaining, 0);
  EXPECT_EQ(spent->today.scheduled_reviews + spent->today.scheduled_new, 0);
  EXPECT_EQ(spent->subjects[2].scheduled_new, 0);
  EXPECT_EQ(spent->today.subject_count, 0);
  EXPECT_EQ(spent->today.estimated_minutes, 0);
  EXPECT_EQ(spent->today.deck_ids, (std::vector<std::string>{id('d', 1), id('d', 2), id('d', 3)}));
}

TEST_F(HomeSummary, RecentTimePerCard) {
  deck(1, std::nullopt);
  lib_.add_card(card_id(1), id('d', 1));
  // 19 timed reviews: the default. The values are 1000, 2000, ... so the median is easy to see.
  int event = 0;
  auto timed = [&](int count, std::int64_t start_ms) {
    for (int i = 0; i < count; ++i) {
      ++event;
      lib_.add_review(event, card_id(1), kNow - event * 60'000, 2, 120, "2025-05-02", true, start_ms + i * 1000);
    }
  };
  timed(19, 1000);
  lib_.add_review(500, card_id(1), kNow - 40 * kHour, 2, 120, "2025-05-01", true, -1);  // no active time
  auto estimate = [&] {
    auto result = lib_.with([&](Connection& c) {
      return recent_ms_per_card(c, study::testing::context_at(kNow, 4, 120));
    });
    EXPECT_TRUE(result) << result.error();
    return result ? *result : std::pair<std::int64_t, std::int64_t>{-1, -1};
  };
  EXPECT_EQ(estimate(), (std::pair<std::int64_t, std::int64_t>{12000, 0}));
  timed(1, 20000);  // 1000..20000: the mean of 10000 and 11000
  EXPECT_EQ(estimate(), (std::pair<std::int64_t, std::int64_t>{10500, 20}));
  timed(1, 21001);
  EXPECT_EQ(estimate(), (std::pair<std::int64_t, std::int64_t>{11000, 21}));
  // Older than 30 days, or in the future: outside the window.
  lib_.add_review(600, card_id(1), kNow - 31LL * 24 * kHour, 2, 120, "2025-04-01", true, 1);
  lib_.add_review(601, card_id(1), kNow + kHour, 2, 120, "2025-05-02", true, 1);
  EXPECT_EQ(estimate(), (std::pair<std::int64_t, std::int64_t>{11000, 21}));
  // Only the 200 most recent count: the 21 above and 179 of these.
  for (int i = 0; i < 200; ++i) {
    lib_.add_review(1000 + i, card_id(1), kNow - 10 * kHour - i, 2, 120, "2025-05-02", true, 7);
  }
  EXPECT_EQ(estimate(), (std::pair<std::int64_t, std::int64_t>{7, 200}));
}

TEST_F(HomeSummary, CoversLessonsAndDocuments) {
  subject(1, 1000, "One");
  subject(2, 2000, "Two");
  document(1, 1, 100);
  document(2, 1, 50);  // older
  document(3, 2, 10);
  document(4, std::nullopt, 10);
  figure(1, "big", 0, 50, 50);          // 25 %
  figure(2, "same", 0, 50, 50);         // 25 %, older document: wins the tie
  figure(2, "small", 1, 10, 20);        // 2 %: never a cover
  figure(3, "hidden", 0, 90, 90, true);
  figure(3, "tiny", 1, 10, 29);         // 2.9 %
  for (int n = 1; n <= 2; ++n) {
    lib_.exec("INSERT INTO lessons (id, subject_id, sort_order, title, revision, created_at, updated_at) VALUES ('" +
              id('a', n) + "', '" + id('5', 2) + "', " + std::to_string(n) + ", 'Lesson', 1, 0, 0)");
  }
  auto summary = load();
  ASSERT_TRUE(summary) << summary.error();
  ASSERT_EQ(summary->subjects.size(), 2u);
  EXPECT_EQ(summary->subjects[1].lesson_count, 2);
  EXPECT_EQ(summary->subjects[0].lesson_count, 0);
  EXPECT_EQ(summary->no_subject.lesson_count, 0);
  ASSERT_TRUE(summary->subjects[0].cover);
  EXPECT_EQ(summary->subjects[0].cover->document_id, id('c', 2));
  EXPECT_EQ(summary->subjects[0].cover->page_number, 2);
  EXPECT_EQ(summary->subjects[0].cover->left, 1.5);
  EXPECT_EQ(summary->subjects[0].cover->width, 50.0);
  EXPECT_FALSE(summary->subjects[1].cover);
  EXPECT_EQ(summary->subjects[0].source_count, 2);
  EXPECT_EQ(summary->no_subject.source_count, 1);

  // A reading that marks the newer document's figure worth studying outranks the share.
  lib_.exec("INSERT INTO document_figure_readings (document_id, figure_id, title, shows, concepts_json, "
            "explained_json, importance, worth_studying, provider, model, read_at) VALUES ('" +
            id('c', 1) + "', 'big', 'T', 'S', '[]', '[]', 1, 1, 'p', 'm', 0)");
  auto read = load();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->subjects[0].cover->document_id, id('c', 1));
}


// The per-deck counts walk indexes in three statements; over every kind of card that is or is
// not counted they agree with the one plain statement over all cards.
TEST_F(HomeSummary, DeckCountsAgreeWithThePlainStatementOverEveryCard) {
  subject(1, 1000, "Subject");
  for (int d = 1; d <= 4; ++d) deck(d, d == 4 ? std::nullopt : std::optional<int>(1));
  lib_.exec("UPDATE decks SET archived_at = 1 WHERE id = '" + id('d', 3) + "'");
  const struct {
    int card;
    int deck;
    std::optional<int> state;  // none: no schedule row
    std::int64_t due;
    std::string change;  // applied to the card's row, or "note" (its note deleted), "moved" (note in deck 2)
  } cards[] = {
      {1, 1, 2, kNow - 1, ""},
      {2, 1, 0, kNow, ""},
      {3, 1, 2, kNow + 1, ""},
      {4, 1, std::nullopt, 0, ""},
      {5, 1, 2, kNow - 1, "deleted_at = 1"},
      {6, 1, 2, kNow - 1, "note"},
      {7, 1, 2, kNow - 1, "suspended_at = 1"},
      {8, 1, 2, kNow - 1, "archive_suspended_at = 1"},
      {9, 1, 2, kNow - 1, "buried_until = " + std::to_string(kNow + 1)},
      {10, 1, 0, kNow - 1, "buried_until = " + std::to_string(kNow)},
      {11, 2, 2, kNow - 1, "note"},
      {12, 2, 0, kNow - 1, "moved"},
      {13, 1, 2, kNow - 1, "moved"},
      {14, 3, 2, kNow - 1, ""},
      {15, 4, 0, kNow - 1, ""},
      {16, 4, 2, kNow - 1, "deleted_at = 1"},
  };
  for (const auto& c : cards) {
    lib_.add_card(card_id(c.card), id('d', c.deck));
    if (c.state) lib_.add_schedule(card_id(c.card), *c.state, c.due);
    if (c.change == "note") {
      lib_.exec("UPDATE notes SET deleted_at = 1 WHERE id = '" + card_id(c.card) + "'");
    } else if (c.change == "moved") {
      lib_.exec("UPDATE notes SET deck_id = '" + id('d', 2) + "' WHERE id = '" + card_id(c.card) + "'");
    } else if (!c.change.empty()) {
      lib_.exec("UPDATE cards SET " + c.change + " WHERE id = '" + card_id(c.card) + "'");
    }
  }
  lib_.exec("UPDATE notes SET deleted_at = 1 WHERE id = '" + card_id(13) + "'");  // moved and deleted

  auto counted = lib_.with([&](Connection& c) {
    return deck_card_counts(c, study::testing::context_at(kNow, 4, 120));
  });
  ASSERT_TRUE(counted) << counted.error();
  std::vector<std::string> got;
  for (const DeckCounts& row : *counted) {
    got.push_back(row.deck_id + " " + row.subject_id.value_or("-") + " " + std::to_string(row.card_count) + " " +
                  std::to_string(row.due_reviews) + " " + std::to_string(row.due_new));
  }
  const std::string due = study::practice::studyable_due_sql(std::to_string(kNow));
  std::vector<std::string> expected;
  auto plain = lib_.with([&](Connection& c) -> Result<void> {
    auto statement = VARNEL_TRY(c.prepare(
        "SELECT c.deck_id || ' ' || COALESCE(d.subject_id, '-') || ' ' || COUNT(*) || ' ' || "
        "COALESCE(SUM(CASE WHEN " + due + " AND s.state <> 0 THEN 1 ELSE 0 END), 0) || ' ' || "
        "COALESCE(SUM(CASE WHEN " + due + " AND s.state = 0 THEN 1 ELSE 0 END), 0) FROM cards c "
        "JOIN notes n ON n.id = c.note_id JOIN decks d ON d.id = c.deck_id LEFT JOIN card_schedules s "
        "ON s.card_id = c.id WHERE c.deleted_at IS NULL AND n.deleted_at IS NULL AND d.deleted_at IS NULL "
        "AND d.archived_at IS NULL GROUP BY c.deck_id, d.subject_id ORDER BY c.deck_id"));
    for (;;) {
      auto row = VARNEL_TRY(statement.step());
      if (!row) return {};
      auto text = VARNEL_TRY(statement.text(0));
      expected.push_back(text);
    }
  });
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(got, expected);
  EXPECT_EQ(expected, (std::vector<std::string>{id('d', 1) + " " + id('5', 1) + " 8 1 2",
                                                id('d', 2) + " " + id('5', 1) + " 1 0 1", id('d', 4) + " - 1 0 1"}));
}

}  // namespace
}  // namespace varnel::app::home_summary
