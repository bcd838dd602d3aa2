#pragma once

// A library folder with its database for the transfer-area tests, a settable clock, direct row
// access and a file port that hands over files the test chose.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/foundation/clock.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/external_files.hpp"
#include "app/platform/ports.hpp"
#include "app/startup/tests/temp_dir.hpp"
#include "library/database/database.hpp"

namespace varnel::transfers::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The committed fixtures of the transfer tests.
inline std::filesystem::path fixture(std::string_view name) {
  std::filesystem::path root;
  if (const char* dir = std::getenv("VARNEL_SOURCE_DIR"); dir != nullptr && *dir != '\0') {
    root = dir;
  } else {
    root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  }
  return root / "app/transfers/tests/fixtures" / name;
}

class Library {
 public:
  Library() {
    auto paths = platform::AppPaths::create(dir_.path() / "library");
    EXPECT_TRUE(paths);
    paths_ = std::make_unique<platform::AppPaths>(*paths);
    auto opened = library::Database::open(paths_->database_file());
    EXPECT_TRUE(opened) << opened.error();
    database_ = std::make_unique<library::Database>(std::move(*opened));
  }

  const library::Database& database() const { return *database_; }
  const platform::AppPaths& paths() const { return *paths_; }
  const std::filesystem::path& root() const { return paths_->root(); }
  std::filesystem::path outside() const { return dir_.path(); }
  const Clock& clock() const { return clock_; }
  void set_now(std::int64_t now) { *now_ = now; }

  void sql(const std::string& statement) {
    auto done = database_->with_connection([&](library::sqlite::Connection& c) -> Result<void> {
      auto run = c.execute(statement);
      if (!run) return fail("test_sql", run.error().message);
      return {};
    });
    ASSERT_TRUE(done) << done.error();
  }

  template <class... T>
  std::vector<std::tuple<T...>> rows(const std::string& query) {
    auto read = database_->with_connection(
        [&](library::sqlite::Connection& c) -> Result<std::vector<std::tuple<T...>>> {
          auto statement = c.prepare(query);
          if (!statement) return fail("test_sql", statement.error().message);
          std::vector<std::tuple<T...>> out;
          while (true) {
            auto step = statement->step();
            if (!step) return fail("test_sql", step.error().message);
            if (!*step) break;
            out.push_back(read_row<T...>(*statement, std::index_sequence_for<T...>{}));
          }
          return out;
        });
    EXPECT_TRUE(read) << read.error();
    return read ? *read : std::vector<std::tuple<T...>>{};
  }

  std::string state_of(const std::string& id) {
    auto found = rows<std::string>("SELECT state FROM staged_external_imports WHERE id = '" + id + "'");
    return found.empty() ? "(none)" : std::get<0>(found.front());
  }

  // The names of the files in transfers/imports, sorted.
  std::vector<std::string> import_files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root() / "transfers/imports")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  template <class... T, std::size_t... I>
  static std::tuple<T...> read_row(library::sqlite::Statement& statement, std::index_sequence<I...>) {
    return {statement.template column<T>(static_cast<int>(I)).value()...};
  }

  app::testing::TempDir dir_{"varnel-transfers"};
  std::unique_ptr<platform::AppPaths> paths_;
  std::unique_ptr<library::Database> database_;
  std::shared_ptr<std::int64_t> now_ = std::make_shared<std::int64_t>(1'700'000'000'000);
  Clock clock_ = [now = now_]() -> UtcMillis { return *now; };
};

// Hands over the files of `sources` as the learner's picks (nothing when the list is empty,
// which reads as a cancelled dialog), copying them like the desktop port; counts its dialogs.
class HandingPort final : public platform::ExternalFilePort {
 public:
  struct Source {
    std::filesystem::path path;
    std::string display_name;
    std::optional<std::uint64_t> reported_bytes;  // the copied count when absent
  };

  std::vector<Source> sources;
  std::atomic<int> dialogs{0};

  std::future<Result<std::optional<platform::ExternalAcquireResult>>> acquire_import(
      platform::ShellHandle, platform::ExternalFileRequest, platform::ImportDestination destination) override {
    ++dialogs;
    std::promise<Result<std::optional<platform::ExternalAcquireResult>>> promise;
    if (sources.empty()) {
      promise.set_value(std::nullopt);
    } else {
      auto copied = copy(sources.front(), destination);
      if (!copied) {
        promise.set_value(fail(copied.error()));
      } else {
        promise.set_value(std::make_optional(*copied));
      }
    }
    return promise.get_future();
  }

  std::future<Result<std::vector<platform::ExternalAcquireResult>>> acquire_imports(
      platform::ShellHandle, platform::ExternalFileRequest, std::size_t max_files,
      DestinationFor destination_for) override {
    ++dialogs;
    std::promise<Result<std::vector<platform::ExternalAcquireResult>>> promise;
    std::vector<platform::ExternalAcquireResult> results;
    for (std::size_t i = 0; i < sources.size() && i < max_files; ++i) {
      auto destination = destination_for(i);
      if (!destination) {
        promise.set_value(fail(destination.error()));
        return promise.get_future();
      }
      auto copied = copy(sources[i], *destination);
      if (!copied) {
        promise.set_value(fail(copied.error()));
        return promise.get_future();
      }
      results.push_back(*copied);
    }
    promise.set_value(std::move(results));
    return promise.get_future();
  }

  // Where a save lands; nothing reads as a closed save dialog.
  std::optional<std::filesystem::path> save_to;
  std::optional<platform::ExternalFileRequest> last_save_request;

  std::future<Result<std::optional<platform::PublishedExport>>> publish_export(
      platform::ShellHandle, platform::ExternalFileRequest request, platform::ExportSource source) override {
    last_save_request = request;
    std::promise<Result<std::optional<platform::PublishedExport>>> promise;
    if (!save_to) {
      promise.set_value(std::nullopt);
      return promise.get_future();
    }
    auto written = platform::external_files::publish_atomic(source.path, *save_to, source.byte_size);
    if (!written) {
      promise.set_value(fail(written.error()));
    } else {
      promise.set_value(std::make_optional(platform::PublishedExport{
          save_to->filename().string(), "desktop_file", *written}));
    }
    return promise.get_future();
  }

 private:
  static Result<platform::ExternalAcquireResult> copy(const Source& source,
                                                      const platform::ImportDestination& destination) {
    auto copied = platform::external_files::copy_bounded(source.path, destination.path,
                                                         destination.max_bytes);
    if (!copied) return fail(copied.error());
    return platform::ExternalAcquireResult{source.display_name, std::nullopt,
                                           source.reported_bytes.value_or(*copied)};
  }
};

}  // namespace varnel::transfers::testing
