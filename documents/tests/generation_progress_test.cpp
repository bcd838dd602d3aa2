#include "documents/library/generation_progress.hpp"

#include <gtest/gtest.h>

#include "library/database/tests/database_test_support.hpp"

namespace varnel::documents {
namespace {

constexpr const char* kStoredId = "0123456789abcdef0123456789abcdef";

class GenerationProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = library::Database::open(dir_.file("library.sqlite3"));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    database_.emplace(std::move(*opened));
    auto inserted = database_->with_connection([](library::sqlite::Connection& c) -> Result<void> {
      library::testing::exec(
          c, std::string("INSERT INTO documents (id, title, original_filename, mime_type, byte_size, "
                         "sha256, source_relative_path, lifecycle_state, created_at, updated_at) "
                         "VALUES ('") +
                 kStoredId + "', 'Notes', 'notes.pdf', 'application/pdf', 10, '" +
                 std::string(64, 'a') + "', 'documents/notes.pdf', 'processing', 1, 1)");
      return {};
    });
    ASSERT_TRUE(inserted.has_value());
  }

  Result<std::optional<tasks::DocumentTaskProgress>> progress_of(std::string id) {
    return document_generation_progress(*database_, registry_, std::move(id));
  }

  library::testing::TempDir dir_;
  std::optional<library::Database> database_;
  tasks::ActivityGate gate_;
  tasks::DocumentTaskRegistry registry_{gate_};
};

TEST_F(GenerationProgress, RefusesWhatIsNoDocumentOfTheLibrary) {
  const struct {
    std::string id;
    std::string code;
  } cases[] = {
      {std::string(31, 'a'), "invalid_identifier"},
      {"0123456789abcdef0123456789abcdeg", "invalid_identifier"},
      {std::string(32, 'b'), "document_not_found"},
  };
  for (const auto& c : cases) {
    auto answer = progress_of(c.id);
    ASSERT_FALSE(answer.has_value()) << c.id;
    EXPECT_EQ(answer.error().code, c.code) << c.id;
  }
  EXPECT_EQ(progress_of(std::string(32, 'b')).error().message,
            "That document is no longer in the library.");
}

TEST_F(GenerationProgress, AnswersTheRunningTasksRecordOrNull) {
  auto idle = progress_of(kStoredId);
  ASSERT_TRUE(idle.has_value()) << idle.error();
  EXPECT_FALSE(idle->has_value());

  auto reserved = registry_.reserve_document_task(kStoredId);
  ASSERT_TRUE(reserved.has_value());
  // The interface may send the identifier in upper case.
  auto running = progress_of("0123456789ABCDEF0123456789ABCDEF");
  ASSERT_TRUE(running.has_value()) << running.error();
  ASSERT_TRUE(running->has_value());
  EXPECT_EQ(**running, *registry_.document_task_progress(kStoredId));
  EXPECT_EQ((*running)->phase, "preparing");
}

}  // namespace
}  // namespace varnel::documents
