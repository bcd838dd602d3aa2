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

 private:
  library::testing::TempDir dir_;
  std::optional<library::Database> db_;
};

// The 32-character identifier of test card n.
inline std::string card_id(int n) {
  std::string digits = std::to_string(n);
  return std::string(32 - digits.size(), '0') + digits;
}

}  // namespace varnel::study::testing
