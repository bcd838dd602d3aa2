#include "app/foundation/logging.hpp"

#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/foundation/diagnostic_filter.hpp"
#include "app/foundation/log_file_writer.hpp"
#include "app/foundation/tests/log_test_support.hpp"
#include "app/foundation/thread_name.hpp"

namespace varnel::logging {
namespace {

using varnel::testing::event_keys;
using varnel::testing::keys_of;
using varnel::testing::LogFixture;
using varnel::testing::read_lines;

using LoggingTest = LogFixture;

TEST_F(LoggingTest, WritesOneCompactLinePerEventWithKeysInOrder) {
  open_log();
  emit(LogLevel::Info, "App::Startup", "  Library-Ready ", "The library is ready.",
       json::Value::object({{"documents", 3}, {"path", "/tmp/x"}}));

  ASSERT_TRUE(flush(std::chrono::seconds(5)));
  const auto written = read_lines(log_path());
  ASSERT_EQ(written.size(), 1u);
  auto event = json::parse_strict(written[0]);
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(keys_of(*event), event_keys());
  EXPECT_EQ(written[0], *json::to_compact(*event)) << "the line is the compact form";
  EXPECT_EQ((*event)["schemaVersion"], 1);
  EXPECT_GT((*event)["timestampMs"].get<std::int64_t>(), 1'600'000'000'000);
  EXPECT_EQ((*event)["level"], "info");
  EXPECT_EQ((*event)["target"], "varnel.app.startup");
  EXPECT_EQ((*event)["event"], "library_ready");
  EXPECT_EQ((*event)["message"], "The library is ready.");
  EXPECT_EQ((*event)["fields"].dump(), R"({"documents":3,"path":"/tmp/x"})");
  EXPECT_EQ((*event)["application"], "varnel");
  EXPECT_EQ((*event)["version"], "0.1.1");
  EXPECT_EQ((*event)["platform"], "linux");
  EXPECT_EQ((*event)["sessionId"], session_id());
  EXPECT_EQ((*event)["thread"], "main");
}

TEST_F(LoggingTest, NormalisesEventCodesAndTargets) {
  struct Case {
    std::string target;
    std::string event;
    std::string written_target;
    std::string written_event;
  };
  const Case cases[] = {
      {"app", "Render-Error", "varnel.app", "render_error"},
      {"varnel.library.upgrade", "1st_step", "varnel.library.upgrade", "1st_step"},
      {"app", "two words", "varnel.app", "diagnostic_event"},
      {"app", "dot.ted", "varnel.app", "diagnostic_event"},
      {"app", std::string(97, 'a'), "varnel.app", "diagnostic_event"},
      {"app", std::string(96, 'a'), "varnel.app", std::string(96, 'a')},
      {"app", "   ", "varnel.app", "diagnostic_event"},
      {"has blank", "x", "varnel.app", "x"},
      {"Editor::Media", "x", "varnel.editor.media", "x"},
      {"", "x", "varnel.app", "x"},
  };
  open_log();
  for (const Case& c : cases) emit(LogLevel::Info, c.target, c.event, "m");
  const auto written = events();
  ASSERT_EQ(written.size(), std::size(cases));
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i]["target"], cases[i].written_target) << cases[i].target;
    EXPECT_EQ(written[i]["event"], cases[i].written_event) << cases[i].event;
  }
}

TEST_F(LoggingTest, ShorthandsWriteNullFieldsUnlessGiven) {
  open_log();
  info("started", "Started.");
  error("failed", "Failed.");
  trace_target("app.detail", "traced", "Traced.", json::Value::object({{"n", 1}}));  // filtered at info
  info_target("ai.gateway", "sent", "Sent.", json::Value::object({{"n", 1}}));
  const auto written = events();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_TRUE(written[0]["fields"].is_null());
  EXPECT_EQ(written[0]["target"], "varnel.app");
  EXPECT_EQ(written[1]["level"], "error");
  EXPECT_TRUE(written[1]["fields"].is_null());
  EXPECT_EQ(written[2]["target"], "varnel.ai.gateway");
  EXPECT_EQ(written[2]["fields"]["n"], 1);
}

TEST_F(LoggingTest, ReportsTheCallingThreadsName) {
  open_log();
  std::thread([] {
    set_current_thread_name("varnel-native-commands");
    info("named", "From a named thread.");
  }).join();
  std::thread([] { info("unnamed", "From an unnamed thread."); }).join();
  const auto written = events();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]["thread"], "varnel-native-commands");
  EXPECT_EQ(written[1]["thread"], "unnamed");
}

TEST_F(LoggingTest, ThreeMegabytesOfEventsLeaveTwoFilesOfAtMostTwoMebibytes) {
  open_log();
  const std::string message(1500, 'm');
  std::uint64_t emitted_bytes = 0;
  int count = 0;
  while (emitted_bytes < 3u * 1024u * 1024u + 1) {
    emit(LogLevel::Info, "bench", "bulk_event", message, json::Value::object({{"index", count}}));
    emitted_bytes += message.size() + 200;
    ++count;
    // The queue holds 2048 events; let the writer keep up instead of dropping.
    if (count % 1000 == 0) {
      ASSERT_TRUE(flush(std::chrono::seconds(10)));
    }
  }
  ASSERT_TRUE(flush(std::chrono::seconds(10)));
  EXPECT_EQ(snapshot().dropped_events, 0u);

  int lines_seen = 0;
  for (const auto& path : {previous_path(), log_path()}) {
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_LE(std::filesystem::file_size(path), kMaximumFileBytes) << path;
    for (const std::string& line : read_lines(path)) {
      auto event = json::parse_strict(line);
      ASSERT_TRUE(event.has_value()) << line.substr(0, 200);
      EXPECT_EQ(keys_of(*event), event_keys());
      ++lines_seen;
    }
  }
  EXPECT_GT(std::filesystem::file_size(previous_path()), kMaximumFileBytes - 4096);
  // Everything written since the last rotation is still there, in order, without gaps.
  const auto current = events();
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back()["fields"]["index"], count - 1);
  for (std::size_t i = 1; i < current.size(); ++i) {
    EXPECT_EQ(current[i]["fields"]["index"].get<int>(), current[i - 1]["fields"]["index"].get<int>() + 1);
  }
  EXPECT_LE(lines_seen, count);
}

TEST_F(LoggingTest, AnExistingLogCountsTowardsTheLimit) {
  std::filesystem::create_directories(log_path().parent_path());
  {
    std::ofstream old(log_path(), std::ios::binary);
    old << std::string(kMaximumFileBytes - 10, 'x') << '\n';
  }
  open_log();
  info("after_restart", "Appended after a restart.");
  const auto written = events();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["event"], "after_restart");
  EXPECT_EQ(std::filesystem::file_size(previous_path()), kMaximumFileBytes - 9);
}

TEST_F(LoggingTest, AnOversizeEventKeepsItsPlaceWithoutItsFields) {
  open_log();
  json::Value big = json::Value::array();
  for (int i = 0; i < 40; ++i) big.push_back(std::string(1990, 'a' + (i % 26)));
  emit(LogLevel::Info, "app", "big_event", "Big.", json::Value::object({{"items", big}}));

  const auto written = events();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(keys_of(written[0]), event_keys());
  const json::Value& fields = written[0]["fields"];
  EXPECT_EQ(keys_of(fields), (std::vector<std::string>{"diagnosticFieldsOmitted", "reason", "originalBytes",
                                                        "maximumBytes"}));
  EXPECT_EQ(fields["diagnosticFieldsOmitted"], true);
  EXPECT_EQ(fields["reason"], "serialized_event_exceeded_limit");
  EXPECT_EQ(fields["maximumBytes"], 65536);

  // originalBytes is the length of the event as it would have been written.
  json::Value original = written[0];
  json::Value sanitized_items = json::Value::array();
  for (const auto& item : big) sanitized_items.push_back(item);
  original["fields"] = json::Value::object({{"items", sanitized_items}});
  EXPECT_EQ(fields["originalBytes"].get<std::uint64_t>(), json::to_compact(original)->size());
}

TEST_F(LoggingTest, AFullQueueDropsAndLaterReportsTheLoss) {
  open_log();
  logging::testing::pause_writer();
  for (std::uint64_t i = 0; i < kQueueCapacity; ++i) info("queued", "Queued.");
  EXPECT_EQ(snapshot().dropped_events, 0u);
  info("lost", "Lost.");
  info("lost", "Lost.");
  EXPECT_EQ(snapshot().dropped_events, 2u);
  logging::testing::resume_writer();
  ASSERT_TRUE(flush(std::chrono::seconds(5)));

  info("after", "After the writer caught up.");
  const auto written = events();
  ASSERT_EQ(written.size(), kQueueCapacity + 2);
  EXPECT_EQ(written[kQueueCapacity]["event"], "after");
  const json::Value& summary = written.back();
  EXPECT_EQ(keys_of(summary), (std::vector<std::string>{"schemaVersion", "timestampMs", "level", "target", "event",
                                                        "message", "fields", "application", "version",
                                                        "platform"}));
  EXPECT_EQ(summary["level"], "warn");
  EXPECT_EQ(summary["target"], "varnel.diagnostics.writer");
  EXPECT_EQ(summary["event"], "diagnostic_events_dropped");
  EXPECT_EQ(summary["fields"].dump(), R"({"droppedEvents":2})");
  EXPECT_EQ(snapshot().dropped_events, 0u);
  EXPECT_TRUE(events_named("lost").empty());
}

TEST_F(LoggingTest, BeforeInitializeErrorsStillReachStandardError) {
  EXPECT_TRUE(flush(std::chrono::milliseconds(1)));
  EXPECT_EQ(session_id(), "uninitialized");
  EXPECT_EQ(json::encode(snapshot()).dump(),
            R"({"filter":"info","logPath":null,"droppedEvents":0,"queueCapacity":2048,"maximumFileBytes":2097152})");
  ::testing::internal::CaptureStderr();
  emit(LogLevel::Error, "app", "early_failure", "Failed early.");
  emit(LogLevel::Warn, "app", "early_warning", "Warned early.");
  emit(LogLevel::Info, "app", "early_info", "Not copied.");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(R"("event":"early_failure")"), std::string::npos) << err;
  EXPECT_NE(err.find(R"("sessionId":"uninitialized")"), std::string::npos) << err;
  EXPECT_NE(err.find(R"("event":"early_warning")"), std::string::npos) << err;
  EXPECT_EQ(err.find("early_info"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(root_ / "diagnostics"));
}

TEST_F(LoggingTest, ASecondInitializeKeepsTheFirstLogAndSession) {
  open_log();
  const std::string session = session_id();
  EXPECT_NE(session, "uninitialized");
  EXPECT_NE(session.find('-'), std::string::npos);
  char pid_hex[32];
  std::snprintf(pid_hex, sizeof pid_hex, "-%x", static_cast<unsigned>(::getpid()));
  EXPECT_TRUE(session.ends_with(pid_hex)) << session;

  const auto other = varnel::testing::make_temp_folder("varnel-log-other");
  initialize(other);
  info("after_second", "Still the first log.");
  EXPECT_EQ(session_id(), session);
  EXPECT_EQ(snapshot().log_path, log_path().string());
  EXPECT_EQ(events().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(other / "diagnostics" / "varnel.jsonl"));
  std::filesystem::remove_all(other);
}

TEST_F(LoggingTest, AnUnusableFolderLeavesNoWriterButEventsStillFlow) {
  // A file where the folder should be.
  std::ofstream(root_ / "diagnostics") << "not a folder";
  ::testing::internal::CaptureStderr();
  open_log();
  error("after_failed_open", "Still reported.");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("varnel diagnostic directory could not be created: "), std::string::npos) << err;
  EXPECT_NE(err.find("after_failed_open"), std::string::npos);
  EXPECT_TRUE(flush(std::chrono::milliseconds(1)));
  EXPECT_FALSE(snapshot().log_path.has_value());
  EXPECT_NE(session_id(), "uninitialized");
}

TEST_F(LoggingTest, AfterShutdownErrorsReportTheMissingWriter) {
  open_log();
  info("before_stop", "Written.");
  shutdown();
  ASSERT_TRUE(logging::testing::wait_for_writer_end(std::chrono::seconds(5)));
  ::testing::internal::CaptureStderr();
  error("after_stop", "Not written to the file.");
  info("after_stop_info", "Lost silently.");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("varnel diagnostic writer is unavailable"), std::string::npos) << err;
  EXPECT_FALSE(flush(std::chrono::milliseconds(100)));
  const auto lines = read_lines(log_path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("before_stop"), std::string::npos);
}

TEST_F(LoggingTest, FlushIsNotConfirmedWhileTheWriterIsHeld) {
  open_log();
  info("held", "Held.");
  logging::testing::pause_writer();
  EXPECT_FALSE(flush(std::chrono::milliseconds(50)));
  logging::testing::resume_writer();
  EXPECT_TRUE(flush(std::chrono::seconds(5)));
  EXPECT_EQ(events_named("held").size(), 1u);
}

TEST_F(LoggingTest, TheFilterComesFromVarnelLog) {
  struct Case {
    const char* value;  // nullptr: unset
    bool info_passes;
    bool debug_passes;
    std::string filter;
  };
  const Case cases[] = {
      {nullptr, true, false, "info"},
      {"warn", false, false, "warn"},
      {"  Debug ", true, true, "Debug"},
      {"app=trace", false, true, "app=trace"},  // default warn, but varnel.app passes debug
      {"nonsense", true, false, "info"},
      {"", true, false, "info"},
  };
  for (const Case& c : cases) {
    logging::testing::reset();
    if (c.value != nullptr) {
      ::setenv("VARNEL_LOG", c.value, 1);
    } else {
      ::unsetenv("VARNEL_LOG");
    }
    open_log();
    ::unsetenv("VARNEL_LOG");
    EXPECT_EQ(current_filter(), c.filter) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(enabled(LogLevel::Info, "library"), c.info_passes) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(enabled(LogLevel::Debug, "app"), c.debug_passes) << (c.value ? c.value : "(unset)");
  }
}

TEST(LogFileWriterTest, RotatesOnlyWhenALineWouldPassTheLimit) {
  const auto folder = varnel::testing::make_temp_folder("varnel-writer");
  const auto path = folder / "varnel.jsonl";
  const auto previous = folder / "varnel.previous.jsonl";
  {
    auto writer = LogFileWriter::open(path, kMaximumFileBytes);
    ASSERT_TRUE(writer.has_value());
    // Two lines that fill the file to exactly the limit, line feeds included.
    ASSERT_TRUE(writer->write_line(std::string(kMaximumFileBytes / 2 - 1, 'a')));
    ASSERT_TRUE(writer->write_line(std::string(kMaximumFileBytes / 2 - 1, 'b')));
    ASSERT_TRUE(writer->flush_buffer());
    EXPECT_EQ(std::filesystem::file_size(path), kMaximumFileBytes);
    EXPECT_FALSE(std::filesystem::exists(previous));

    ASSERT_TRUE(writer->write_line("c"));
    ASSERT_TRUE(writer->flush_buffer());
    EXPECT_EQ(std::filesystem::file_size(previous), kMaximumFileBytes);
    EXPECT_EQ(read_lines(path), std::vector<std::string>{"c"});

    // A line that would pass the limit by one byte rotates again, replacing the older file.
    ASSERT_TRUE(writer->write_line(std::string(kMaximumFileBytes - 2, 'd')));
    ASSERT_TRUE(writer->flush_buffer());
    EXPECT_EQ(read_lines(previous), std::vector<std::string>{"c"});
    EXPECT_EQ(std::filesystem::file_size(path), kMaximumFileBytes - 1);
  }
  std::filesystem::remove_all(folder);
}

TEST(LogFileWriterTest, AnOverlongLineGoesWholeIntoAFreshFile) {
  const auto folder = varnel::testing::make_temp_folder("varnel-writer");
  const auto path = folder / "varnel.jsonl";
  const auto previous = folder / "varnel.previous.jsonl";
  {
    auto writer = LogFileWriter::open(path, kMaximumFileBytes);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE(writer->write_line(std::string(kMaximumFileBytes + 100, 'x')));
    ASSERT_TRUE(writer->flush_buffer());
    EXPECT_FALSE(std::filesystem::exists(previous)) << "an empty file is never rotated";
    EXPECT_EQ(std::filesystem::file_size(path), kMaximumFileBytes + 101);
    ASSERT_TRUE(writer->write_line("next"));
    ASSERT_TRUE(writer->flush_buffer());
    EXPECT_EQ(std::filesystem::file_size(previous), kMaximumFileBytes + 101);
    EXPECT_EQ(read_lines(path), std::vector<std::string>{"next"});
  }
  std::filesystem::remove_all(folder);
}

TEST(LogFileWriterTest, AFailedRotationIsRetriedByLaterLines) {
  const auto folder = varnel::testing::make_temp_folder("varnel-writer");
  const auto path = folder / "varnel.jsonl";
  {
    auto writer = LogFileWriter::open(path, 16);
    ASSERT_TRUE(writer.has_value());
    ASSERT_TRUE(writer->write_line("0123456789"));
    // The previous file's name is taken by a non-empty folder: the rename fails.
    std::filesystem::create_directories(folder / "varnel.previous.jsonl" / "blocker");
    auto failed = writer->write_line("0123456789");
    ASSERT_FALSE(failed.has_value());
    auto closed = writer->write_line("x");
    EXPECT_FALSE(closed.has_value());
    std::filesystem::remove_all(folder / "varnel.previous.jsonl");
    ASSERT_TRUE(writer->write_line("recovered"));
    ASSERT_TRUE(writer->flush_buffer());
    EXPECT_EQ(read_lines(path), std::vector<std::string>{"recovered"});
    EXPECT_EQ(read_lines(folder / "varnel.previous.jsonl"), std::vector<std::string>{"0123456789"});
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace varnel::logging
