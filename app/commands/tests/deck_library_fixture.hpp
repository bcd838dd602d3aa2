#pragma once

// A command path over a real library for the deck and deck folder commands: the router with the
// study-content adapters, a library file with the release schema, a clock the test moves and the
// UTC zone.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/commands/study_content_commands.hpp"
#include "app/commands/tests/command_harness.hpp"
#include "app/platform/runtime.hpp"
#include "app/platform/time_zone.hpp"
#include "library/database/database.hpp"
#include "library/database/tests/database_test_support.hpp"

namespace varnel::app::commands::testing {

class DeckLibrary {
  // Declared first: the folder outlives the application state that holds the library open.
  library::testing::TempDir dir_;
  std::shared_ptr<std::atomic<std::int64_t>> now_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000);

 public:
  DeckLibrary() : harness({}, register_study_content_commands) {
    // Creating a library runs every release script; a copy of one made once per program is
    // only validated when it opens.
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
    database = std::make_shared<library::Database>(std::move(*opened));
    harness.app->manage(database);
    auto now = now_;
    harness.app->manage(std::make_shared<platform::PlatformRuntime>(platform::PlatformRuntime::from_parts(
        nullptr, nullptr, nullptr, [now]() -> UtcMillis { return now->load(); },
        std::make_shared<platform::time::NamedTimeZoneProvider>(platform::time::ZoneRules::utc(), "UTC"), nullptr,
        nullptr)));
  }

  // Calls a command; the answer's value, or a test failure and null.
  json::Value ok(const std::string& name, json::Value args = json::Value::object()) {
    CallOutcome outcome = harness.call(name, std::move(args));
    EXPECT_TRUE(outcome.resolved) << name << ": " << outcome.value.dump();
    return outcome.resolved ? outcome.value : json::Value();
  }
  // Calls a command that must fail with a CommandError; its code and message.
  std::pair<std::string, std::string> refused(const std::string& name, json::Value args) {
    CallOutcome outcome = harness.call(name, std::move(args));
    EXPECT_FALSE(outcome.resolved) << name << " succeeded: " << outcome.value.dump();
    auto error = outcome.command_error();
    EXPECT_TRUE(error.has_value()) << name << ": " << outcome.value.dump();
    return error ? std::pair{error->code, error->message} : std::pair<std::string, std::string>{};
  }

  void set_now(std::int64_t millis) { now_->store(millis); }

  void exec(const std::string& sql) const {
    auto done = database->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      return library::sqlite::or_database_error(c.execute(sql));
    });
    ASSERT_TRUE(done) << sql << ": " << done.error();
  }
  std::int64_t query_int(const std::string& sql) const {
    std::int64_t out = -1;
    auto done = database->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      out = library::testing::query_int(c, sql);
      return {};
    });
    EXPECT_TRUE(done);
    return out;
  }
  std::vector<std::string> query_texts(const std::string& sql) const {
    std::vector<std::string> out;
    auto done = database->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      out = library::testing::query_texts(c, sql);
      return {};
    });
    EXPECT_TRUE(done);
    return out;
  }

  std::int64_t organization_revision() const {
    return query_int("SELECT revision FROM library_organization WHERE singleton_id = 1");
  }

  CommandHarness harness;
  std::shared_ptr<library::Database> database;
};

}  // namespace varnel::app::commands::testing
