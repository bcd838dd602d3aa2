#pragma once

// A library file with the real schema for the scheduling tests, and SQL helpers that seed the
// decks, notes and cards the scheduling code reads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "library/database/database.hpp"
#include "library/database/tests/database_test_support.hpp"
#include "study/scheduling/study_calendar.hpp"

namespace varnel::study::testing {

class StudyLibrary {
 public:
  StudyLibrary() {
    // Creating a library runs every release script; a copy of one made once per test program
    // only has to be validated.
    static const library::testing::TempDir template_dir;
    static const std::filesystem::path template_file = [] {
      const auto path = template_dir.file("template.sqlite3");
      auto created = library::Database::open(path);
      if (!created) throw std::runtime_error(created.error());
      return path;
    }();
    std::filesystem::copy_file(template_file, dir_.file("library.sqlite3"));
    auto opened = library::Database::open(dir_.file("library.sqlite3"));
    if (!opened) throw std::runtime_error(opened.error());
    db_.emplace(std::move(*opened));
  }

  const library::Database& db() const { return *db_; }

  template <class F>
  auto with(F&& f) const {
    return db_->with_connection(std::forward<F>(f));
  }

  void exec(const std::string& sql) const {
    auto done = db_->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      return library::sqlite::or_database_error(c.execute(sql));
    });
    ASSERT_TRUE(done) << sql << ": " << done.error();
  }

  std::int64_t query_int(const std::string& sql) const {
    std::int64_t out = -1;
    auto done = db_->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      out = library::testing::query_int(c, sql);
      return {};
    });
    EXPECT_TRUE(done);
    return out;
  }

  // A live deck.
  void add_deck(const std::string& id, const std::string& name = "Deck") const {
    exec("INSERT INTO decks (id, name, created_at, updated_at) VALUES ('" + id + "', '" + name + "', 0, 0)");
  }

  // A basic card with its note (no schedule row); `id` is 32 hexadecimal characters.
  void add_card(const std::string& id, const std::string& deck_id, std::int64_t created_at = 0) const {
    exec("INSERT INTO notes (id, deck_id, front_doc, back_doc, front_text, back_text, created_at, updated_at) VALUES ('" + id +
         "', '" + deck_id + "', '{}', '{}', 'front', 'back', " + std::to_string(created_at) + ", " +
         std::to_string(created_at) + ");" +
         "INSERT INTO cards (id, note_id, deck_id, created_at, updated_at) VALUES ('" + id + "', '" + id +
         "', '" + deck_id + "', " + std::to_string(created_at) + ", " + std::to_string(created_at) + ")");
  }

  // A schedule row for a seeded card.
  void add_schedule(const std::string& card, std::int64_t state, std::int64_t due_at) const {
    exec("INSERT INTO card_schedules (card_id, state, due_at, last_review_at, scheduler_name, scheduler_version, "
         "updated_at) VALUES ('" + card + "', " + std::to_string(state) + ", " + std::to_string(due_at) +
         ", 0, 'fsrs', 'test', 0)");
  }

  // A review event of a seeded card (event n), with its attribution at the given UTC offset and
  // plain local date unless `attributed` is false, and its scheduler context when `active_ms` is
  // not negative.
  void add_review(int n, const std::string& card, std::int64_t reviewed_at, std::int64_t state_before,
                  std::int32_t offset_minutes = 0, const std::string& local_date = "2025-01-01",
                  bool attributed = true, std::int64_t active_ms = -1) const {
    const std::string id = "e" + card_id_text(n);
    const std::string at = std::to_string(reviewed_at);
    std::string sql =
        "INSERT INTO review_events (id, submission_id, card_id, reviewed_at, rating, answer_correct, confidence, "
        "response_time_ms, state_before, state_after, due_before, due_after, stability_before, stability_after, "
        "difficulty_before, difficulty_after, scheduled_days_before, scheduled_days_after, scheduler_name, "
        "scheduler_version, created_at) VALUES ('" + id + "', '" + id + "', '" + card + "', " + at +
        ", 3, 1, 'somewhat_confident', 1000, " + std::to_string(state_before) + ", 2, 0, 0, 0, 1, 0, 5, 0, 1, "
        "'fsrs', 'test', " + at + ");";
    if (attributed) {
      sql += "INSERT INTO review_event_attributions (review_event_id, reviewed_at, review_local_date, time_zone_id, "
             "utc_offset_minutes, card_id, note_id, note_revision, owner_deck_id_at_review, captured_deck_name, "
             "direction, card_type, card_label, presentation_variant, question_excerpt, question_text_hash, "
             "question_was_truncated, attribution_source) SELECT '" + id + "', " + at + ", '" + local_date +
             "', 'Test/Zone', " + std::to_string(offset_minutes) + ", c.id, c.note_id, 1, c.deck_id, 'Deck', "
             "'forward', 'basic', 'Card', 'basic', 'front', '" + std::string(64, 'a') +
             "', 0, 'captured' FROM cards c WHERE c.id = '" + card + "';";
    }
    if (active_ms >= 0) {
      sql += "INSERT INTO review_event_scheduler_context (review_event_id, elapsed_days, reps_before, "
             "lapses_before, desired_retention, scheduler_parameters_sha256, active_time_ms) VALUES ('" + id +
             "', 0, 0, 0, 0.9, '" + std::string(64, 'b') + "', " + std::to_string(active_ms) + ");";
    }
    exec(sql);
  }

 private:
  static std::string card_id_text(int n) {
    std::string digits = std::to_string(n);
    return std::string(31 - digits.size(), '0') + digits;
  }

  library::testing::TempDir dir_;
  std::optional<library::Database> db_;
};

// A zone with one fixed offset.
class FixedZone final : public scheduling::StudyZoneResolver {
 public:
  explicit FixedZone(std::int32_t offset_minutes) : offset_(offset_minutes) {}
  Expected<scheduling::StudyZoneSnapshot, std::string> snapshot_at(std::int64_t) const override {
    return scheduling::StudyZoneSnapshot{"Test/Fixed", offset_};
  }
  Expected<scheduling::LocalDate, std::string> local_date_at(std::int64_t instant) const override {
    const std::int64_t local = instant + std::int64_t{offset_} * 60'000;
    const std::int64_t day = local >= 0 ? local / 86'400'000 : -((-local + 86'399'999) / 86'400'000);
    return scheduling::LocalDate(std::chrono::sys_days(std::chrono::days(day)));
  }
  Expected<std::int64_t, std::string> first_valid_instant(scheduling::LocalDate date) const override {
    return std::chrono::sys_days(date).time_since_epoch().count() * 86'400'000LL - std::int64_t{offset_} * 60'000;
  }

 private:
  std::int32_t offset_;
};

// A context at `now` in a fixed zone.
inline scheduling::StudyTimeContext context_at(std::int64_t now, std::uint32_t hour, std::int32_t offset_minutes) {
  auto context = scheduling::StudyTimeContext::at(now, hour, std::make_shared<FixedZone>(offset_minutes));
  EXPECT_TRUE(context) << context.error();
  return *context;
}

// The 32-character identifier of test card n.
inline std::string card_id(int n) {
  std::string digits = std::to_string(n);
  return std::string(32 - digits.size(), '0') + digits;
}

}  // namespace varnel::study::testing
