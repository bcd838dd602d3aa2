#include "study/practice/studyability.hpp"

#include <gtest/gtest.h>

#include "study/practice/workload.hpp"
#include "study/scheduling/tests/study_library.hpp"

namespace varnel::study::practice {
namespace {

using library::sqlite::Connection;
using study::testing::card_id;
using study::testing::StudyLibrary;

constexpr std::int64_t kNow = 1'746'180'000'000;  // 2025-05-02T10:00:00Z
const std::string kDeck = "d0000000000000000000000000000001";
const std::string kArchived = "d0000000000000000000000000000002";

std::vector<std::string> select_ids(const StudyLibrary& lib, const std::string& condition, const SqlParameters& p) {
  std::vector<std::string> out;
  auto done = lib.with([&](Connection& c) -> Result<void> {
    auto st = c.prepare("SELECT c.id FROM cards c JOIN notes n ON n.id = c.note_id JOIN decks d ON d.id = c.deck_id "
                        "LEFT JOIN card_schedules s ON s.card_id = c.id WHERE " +
                        condition + " ORDER BY c.id");
    if (!st) return fail(library::sqlite::database_error(st.error()));
    if (auto b = scheduling::bind_parameters(*st, p); !b) return fail(library::sqlite::database_error(b.error()));
    while (*st->step()) out.push_back(*st->text(0));
    return {};
  });
  EXPECT_TRUE(done) << done.error();
  return out;
}

TEST(Studyability, ConditionTexts) {
  EXPECT_EQ(studyable_due_sql("?1"),
            "c.deleted_at IS NULL AND n.deleted_at IS NULL AND d.deleted_at IS NULL AND d.archived_at IS NULL AND "
            "c.suspended_at IS NULL AND c.archive_suspended_at IS NULL AND (c.buried_until IS NULL OR "
            "c.buried_until <= ?1) AND s.due_at <= ?1");
  std::vector<std::string> conditions;
  SqlParameters parameters{std::int64_t{kNow}};
  append_in_filter(conditions, parameters, "c.deck_id", {});
  EXPECT_TRUE(conditions.empty());
  EXPECT_EQ(parameters.size(), 1u);
  append_in_filter(conditions, parameters, "c.deck_id", {"a", "b"});
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(conditions[0], "c.deck_id IN (?2, ?3)");
  EXPECT_EQ(push_value(parameters, "x"), 4u);
}

TEST(Studyability, NormalizeEntityIds) {
  const std::string lower(32, 'a');
  const std::string upper = "A" + std::string(31, 'a');
  auto ids = normalize_entity_ids({lower, upper, lower}, "deck", 100);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::string>{upper, lower}));
  auto too_many = normalize_entity_ids(std::vector<std::string>(101, lower), "deck", 100);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(), CommandError("too_many_ids", "Choose at most 100 decks."));
  auto bad = normalize_entity_ids({lower, "xyz"}, "tag", 32);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().code, "invalid_identifier");
}

class StudyableCards : public ::testing::Test {
 protected:
  StudyableCards() {
    lib_.add_deck(kDeck);
    lib_.add_deck(kArchived, "Old");
    lib_.exec("UPDATE decks SET archived_at = 1 WHERE id = '" + kArchived + "'");
    for (int i = 1; i <= 9; ++i) lib_.add_card(card_id(i), i == 9 ? kArchived : kDeck);
    lib_.add_schedule(card_id(1), 2, kNow);       // due exactly now
    lib_.add_schedule(card_id(2), 2, kNow + 1);   // due a millisecond later
    lib_.add_schedule(card_id(3), 0, kNow - 5);   // new and due
    lib_.add_schedule(card_id(4), 2, kNow - 5);   // suspended
    lib_.add_schedule(card_id(5), 2, kNow - 5);   // buried until now
    lib_.add_schedule(card_id(6), 2, kNow - 5);   // buried a millisecond longer
    lib_.add_schedule(card_id(7), 2, kNow - 5);   // deleted note
    // card 8 has no schedule row; card 9 is in an archived deck
    lib_.add_schedule(card_id(9), 2, kNow - 5);
    lib_.exec("UPDATE cards SET suspended_at = 1 WHERE id = '" + card_id(4) + "';"
              "UPDATE cards SET buried_until = " + std::to_string(kNow) + " WHERE id = '" + card_id(5) + "';"
              "UPDATE cards SET buried_until = " + std::to_string(kNow + 1) + " WHERE id = '" + card_id(6) + "';"
              "UPDATE notes SET deleted_at = 1 WHERE id = '" + card_id(7) + "'");
  }
  StudyLibrary lib_;
};

TEST_F(StudyableCards, DueAtTheInstantAndStudyable) {
  SqlParameters p{std::int64_t{kNow}};
  EXPECT_EQ(select_ids(lib_, studyable_due_sql("?1"), p),
            (std::vector<std::string>{card_id(1), card_id(3), card_id(5)}));
  EXPECT_EQ(select_ids(lib_, studyable_sql("?1"), p),
            (std::vector<std::string>{card_id(1), card_id(2), card_id(3), card_id(5), card_id(8)}));
}

}  // namespace
}  // namespace varnel::study::practice

namespace varnel::study::practice {
namespace {

TEST_F(StudyableCards, ScopeByDeckAndEveryTag) {
  const std::string t1(32, 'e'), t2(32, 'f');
  lib_.exec("INSERT INTO tags (id, name, normalized_name, created_at, updated_at) VALUES ('" + t1 +
            "', 'One', 'one', 0, 0), ('" + t2 + "', 'Two', 'two', 0, 0);"
            "INSERT INTO note_tags (note_id, tag_id) VALUES ('" + card_id(1) + "', '" + t1 + "'), ('" +
            card_id(1) + "', '" + t2 + "'), ('" + card_id(3) + "', '" + t1 + "'), ('" + card_id(9) + "', '" +
            t1 + "')");
  auto run = [&](const WorkloadScope& scope) {
    SqlParameters p{std::int64_t{kNow}};
    std::vector<std::string> conditions = scoped_studyable_conditions(scope, p);
    std::string where;
    for (const auto& condition : conditions) where += (where.empty() ? "" : " AND ") + condition;
    return select_ids(lib_, where, p);
  };
  EXPECT_EQ(run({{}, {t1}}), (std::vector<std::string>{card_id(1), card_id(3)}));
  EXPECT_EQ(run({{}, {t1, t2}}), (std::vector<std::string>{card_id(1)}));
  EXPECT_EQ(run({{kArchived}, {}}), (std::vector<std::string>{}));
  EXPECT_EQ(run({{kDeck, kArchived}, {t1}}), (std::vector<std::string>{card_id(1), card_id(3)}));
}

TEST_F(StudyableCards, CompletedTodayCountsEventsOfTheStudyDate) {
  // At +120 and H = 4, now is 12:00 local on 2 May; the study day runs from 04:00 on 2 May.
  const auto context = study::testing::context_at(kNow, 4, 120);
  const std::int64_t hour = 3'600'000;
  lib_.add_review(1, card_id(1), kNow - 7 * hour, 0, 120, "2025-05-02");   // 05:00 local: new, today
  lib_.add_review(2, card_id(2), kNow - 10 * hour, 2, 120, "2025-05-02");  // 02:00 local: still 1 May
  lib_.add_review(3, card_id(3), kNow - 3 * hour, 2, 120, "2025-05-02");   // 09:00 local: review, today
  lib_.add_review(4, card_id(4), kNow - 3 * hour, 2, 120, "2025-05-02", false);  // no attribution
  lib_.add_review(5, card_id(5), kNow - 1 * hour, 3, 120, "2025-05-02");   // relearning counts as review
  // Reviewed at -600 while the machine is now at +120: its own wall clock says 22:00 on 1 May.
  lib_.add_review(6, card_id(6), kNow - 2 * hour, 2, -600, "2025-05-01");
  auto done = lib_.with([&](Connection& c) { return completed_today(c, context); });
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(*done, (CompletedToday{1, 2}));
}

}  // namespace
}  // namespace varnel::study::practice
