#include "app/foundation/logging.hpp"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/foundation/clock.hpp"
#include "app/foundation/diagnostic_filter.hpp"
#include "app/foundation/log_file_writer.hpp"
#include "app/foundation/logging_state.hpp"
#include "app/foundation/logging_testing.hpp"
#include "app/foundation/redaction.hpp"
#include "app/foundation/thread_name.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::logging {
namespace {

constexpr auto kWriterLinger = std::chrono::milliseconds(2);

// A flush request's answer: set by the writer once everything queued before it is written.
struct FlushAck {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  bool abandoned = false;  // the writer ended without answering
};

struct WriterMessage {
  enum class Kind { Line, Flush, Stop };
  Kind kind;
  std::string line;
  std::shared_ptr<FlushAck> ack;
};

// The bounded queue between emitters and the writer thread. The writer takes everything queued
// at once; what it took counts against the capacity until it has been written, so that no more
// than kQueueCapacity messages are ever pending.
class MessageQueue {
 public:
  enum class PushResult { Queued, Full, Closed };

  PushResult try_push(WriterMessage&& message) {
    std::lock_guard lock(mutex_);
    if (closed_) return PushResult::Closed;
    if (items_.size() + in_flight_ >= kQueueCapacity) return PushResult::Full;
    items_.push_back(std::move(message));
    // Waking the writer is the expensive part; only a writer that sleeps needs it.
    if (writer_waiting_) not_empty_.notify_one();
    return PushResult::Queued;
  }

  // Waits for room without a time limit; false once the writer is gone.
  bool push_waiting(WriterMessage&& message) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return closed_ || items_.size() + in_flight_ < kQueueCapacity; });
    if (closed_) return false;
    items_.push_back(std::move(message));
    // Flush and stop requests wake the writer even while it lingers.
    not_empty_.notify_one();
    return true;
  }

  // The writer's side: waits for messages and takes all of them, in order.
  void take_all(std::deque<WriterMessage>& batch) {
    std::unique_lock lock(mutex_);
    in_flight_ = 0;
    not_full_.notify_all();
    // Linger before sleeping for good, so that a burst of events is taken in a few batches
    // instead of waking the writer for each one.
    const auto ready = [&] { return !items_.empty() && !paused_; };
    if (!ready()) not_empty_.wait_for(lock, kWriterLinger, ready);
    writer_waiting_ = true;
    not_empty_.wait(lock, ready);
    writer_waiting_ = false;
    batch.swap(items_);
    in_flight_ = batch.size();
  }

  // The writer has ended: refuse new messages and answer pending flushes.
  void close(std::deque<WriterMessage> unprocessed) {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      in_flight_ = 0;
      for (auto& message : items_) unprocessed.push_back(std::move(message));
      items_.clear();
      not_full_.notify_all();
    }
    for (WriterMessage& message : unprocessed) {
      if (message.ack) {
        std::lock_guard lock(message.ack->mutex);
        message.ack->abandoned = true;
        message.ack->done_changed.notify_all();
      }
    }
  }

  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  void set_paused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
    not_empty_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<WriterMessage> items_;
  std::size_t in_flight_ = 0;  // taken by the writer, not yet written
  bool writer_waiting_ = false;
  bool closed_ = false;
  bool paused_ = false;
};

// Process-wide state. Never destroyed: events may be emitted while the process exits.
struct LoggingState {
  std::mutex init_mutex;  // serialises initialize() and the test reset
  std::atomic<MessageQueue*> writer{nullptr};
  std::atomic<const std::string*> session_id{nullptr};
  std::atomic<const std::string*> diagnostic_path{nullptr};
  std::atomic<std::uint64_t> dropped_events{0};
  std::thread writer_thread;
  // Values replaced by a test reset stay alive, since another thread may still read them.
  std::vector<std::unique_ptr<MessageQueue>> queues;
  std::vector<std::unique_ptr<std::string>> texts;
};

LoggingState& state() {
  static LoggingState* s = new LoggingState();
  return *s;
}

const std::string* publish_text(LoggingState& s, std::string text) {
  s.texts.push_back(std::make_unique<std::string>(std::move(text)));
  return s.texts.back().get();
}

void write_stderr(std::string_view text) {
  std::string out(text);
  out += '\n';
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

std::int64_t timestamp_ms() {
  auto now = utc_now_millis();
  return now ? *now : 0;
}

// The event code rule: trimmed, lower case, "-" as "_", 1 to 96 bytes of a-z, 0-9 and "_".
std::string normalize_event_code(std::string_view code, std::string_view fallback) {
  code = trim_unicode_white_space(code);
  if (code.empty() || code.size() > 96) return std::string(fallback);
  std::string out(code);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-') c = '_';
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return std::string(fallback);
  }
  return out;
}

std::string serialize(const json::Value& event) {
  auto text = json::to_compact(event);
  // Every text in an event is valid UTF-8 by the time it gets here.
  return text ? std::move(*text) : std::string();
}

std::string dropped_summary_line(std::uint64_t count) {
  json::Value event = json::Value::object();
  event["schemaVersion"] = 1;
  event["timestampMs"] = timestamp_ms();
  event["level"] = "warn";
  event["target"] = "varnel.diagnostics.writer";
  event["event"] = "diagnostic_events_dropped";
  event["message"] = "Diagnostic events were dropped because the bounded writer queue was full.";
  event["fields"] = json::Value::object({{"droppedEvents", count}});
  event["application"] = kApplicationName;
  event["version"] = kApplicationVersion;
  event["platform"] = kPlatformName;
  return serialize(event);
}

void queue_line(LoggingState& s, LogLevel level, std::string line) {
  MessageQueue* queue = s.writer.load(std::memory_order_acquire);
  if (queue == nullptr) return;
  switch (queue->try_push(WriterMessage{WriterMessage::Kind::Line, std::move(line), nullptr})) {
    case MessageQueue::PushResult::Queued: {
      const std::uint64_t dropped = s.dropped_events.exchange(0);
      if (dropped > 0 &&
          queue->try_push(WriterMessage{WriterMessage::Kind::Line, dropped_summary_line(dropped), nullptr}) !=
              MessageQueue::PushResult::Queued) {
        s.dropped_events.fetch_add(dropped);
      }
      break;
    }
    case MessageQueue::PushResult::Full:
      s.dropped_events.fetch_add(1);
      break;
    case MessageQueue::PushResult::Closed:
      if (level == LogLevel::Error) write_stderr("varnel diagnostic writer is unavailable");
      break;
  }
}

void writer_main(MessageQueue* queue, LogFileWriter file) {
  set_current_thread_name("varnel-diagnostics");
  std::deque<WriterMessage> batch;
  while (true) {
    queue->take_all(batch);
    while (!batch.empty()) {
      WriterMessage message = std::move(batch.front());
      batch.pop_front();
      if (message.kind == WriterMessage::Kind::Line) {
        auto written = file.write_line(message.line);
        if (!written) write_stderr("varnel diagnostic event could not be written: " + written.error());
      } else if (message.kind == WriterMessage::Kind::Flush) {
        (void)file.flush_buffer();
        std::lock_guard lock(message.ack->mutex);
        message.ack->done = true;
        message.ack->done_changed.notify_all();
      } else {
        (void)file.flush_buffer();
        queue->close(std::move(batch));
        return;
      }
    }
  }
}

std::string make_session_id() {
  const std::int64_t now = timestamp_ms();
  char text[64];
  std::snprintf(text, sizeof text, "%llx-%llx", static_cast<unsigned long long>(now > 0 ? now : 0),
                static_cast<unsigned long long>(::getpid()));
  return text;
}

FilterConfig filter_from_environment() {
  const char* value = std::getenv("VARNEL_LOG");
  if (value == nullptr) return FilterConfig::default_filter();
  const std::string_view text(value);
  if (valid_utf8(text) != text) return FilterConfig::default_filter();
  auto parsed = FilterConfig::parse(text);
  return parsed ? std::move(*parsed) : FilterConfig::default_filter();
}

void stop_writer(LoggingState& s) {
  MessageQueue* queue = s.writer.load();
  if (queue == nullptr) return;
  queue->set_paused(false);
  (void)queue->push_waiting(WriterMessage{WriterMessage::Kind::Stop, {}, nullptr});
  if (s.writer_thread.joinable()) s.writer_thread.join();
  s.writer.store(nullptr);
}

// The event line, written directly in the compact form (keys in their fixed order).
std::string event_line(LogLevel level, std::string_view target, std::string_view code, std::string_view message,
                       std::string_view fields, std::string_view session, std::string_view thread) {
  std::string line;
  line.reserve(256 + message.size() + fields.size());
  line += R"({"schemaVersion":1,"timestampMs":)";
  line += std::to_string(timestamp_ms());
  line += R"(,"level":)";
  json::append_quoted(line, level_name(level));
  line += R"(,"target":)";
  json::append_quoted(line, target);
  line += R"(,"event":)";
  json::append_quoted(line, code);
  line += R"(,"message":)";
  json::append_quoted(line, message);
  line += R"(,"fields":)";
  line += fields;
  line += R"(,"application":)";
  json::append_quoted(line, kApplicationName);
  line += R"(,"version":)";
  json::append_quoted(line, kApplicationVersion);
  line += R"(,"platform":)";
  json::append_quoted(line, kPlatformName);
  line += R"(,"sessionId":)";
  json::append_quoted(line, session);
  line += R"(,"thread":)";
  json::append_quoted(line, thread);
  line += '}';
  return line;
}

}  // namespace

void emit(LogLevel level, std::string_view target, std::string_view event, std::string_view message,
          json::Value fields) {
  detail::TargetBuffer normalized;
  std::string_view target_text = "varnel.app";
  if (detail::normalize_target_into(target, normalized)) target_text = normalized.view();
  if (!detail::enabled_normalized(level, target_text)) return;

  LoggingState& s = state();
  const std::string* session = s.session_id.load(std::memory_order_acquire);
  const std::string session_text = session != nullptr ? *session : std::string("uninitialized");
  const std::string code = normalize_event_code(event, "diagnostic_event");
  const std::string clean_message = redact_text(bounded_text(message, kMaxMessageChars));
  const std::string fields_text = serialize(sanitize_value(std::move(fields), 0));
  const std::string thread = valid_utf8(current_thread_name());

  std::string line = event_line(level, target_text, code, clean_message, fields_text, session_text, thread);
  if (line.size() > kMaximumEventBytes) {
    const json::Value omitted = json::Value::object({{"diagnosticFieldsOmitted", true},
                                                     {"reason", "serialized_event_exceeded_limit"},
                                                     {"originalBytes", line.size()},
                                                     {"maximumBytes", kMaximumEventBytes}});
    line = event_line(level, target_text, code, clean_message, serialize(omitted), session_text, thread);
  }
  if (level == LogLevel::Error || level == LogLevel::Warn) write_stderr(line);
  queue_line(s, level, std::move(line));
}

void info(std::string_view event, std::string message) { emit(LogLevel::Info, "app", event, message); }
void error(std::string_view event, std::string message) { emit(LogLevel::Error, "app", event, message); }
void info_target(std::string_view target, std::string_view event, std::string message, json::Value fields) {
  emit(LogLevel::Info, target, event, message, std::move(fields));
}
void error_target(std::string_view target, std::string_view event, std::string message, json::Value fields) {
  emit(LogLevel::Error, target, event, message, std::move(fields));
}
void trace_target(std::string_view target, std::string_view event, std::string message, json::Value fields) {
  emit(LogLevel::Trace, target, event, message, std::move(fields));
}

void initialize(const std::filesystem::path& data_root) {
  LoggingState& s = state();
  std::lock_guard init_lock(s.init_mutex);

  detail::install_filter_if_absent(filter_from_environment());
  if (s.session_id.load() == nullptr) s.session_id.store(publish_text(s, make_session_id()));

  const std::filesystem::path folder = data_root / kDiagnosticsFolderName;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    write_stderr("varnel diagnostic directory could not be created: " + error.message());
    return;
  }
  if (s.diagnostic_path.load() == nullptr) {
    s.diagnostic_path.store(publish_text(s, (folder / kLogFileName).string()));
  }
  if (s.writer.load() != nullptr) return;

  auto file = LogFileWriter::open(*s.diagnostic_path.load(), kMaximumFileBytes);
  if (!file) {
    write_stderr("varnel diagnostic log could not be opened");
    return;
  }
  s.queues.push_back(std::make_unique<MessageQueue>());
  MessageQueue* queue = s.queues.back().get();
  try {
    s.writer_thread = std::thread(writer_main, queue, std::move(*file));
  } catch (const std::system_error&) {
    return;  // no thread, no log file
  }
  s.writer.store(queue, std::memory_order_release);
}

bool flush(std::chrono::nanoseconds timeout) {
  MessageQueue* queue = state().writer.load(std::memory_order_acquire);
  if (queue == nullptr) return true;
  auto ack = std::make_shared<FlushAck>();
  if (!queue->push_waiting(WriterMessage{WriterMessage::Kind::Flush, {}, ack})) return false;
  std::unique_lock lock(ack->mutex);
  ack->done_changed.wait_for(lock, timeout, [&] { return ack->done || ack->abandoned; });
  return ack->done;
}

void shutdown() {
  MessageQueue* queue = state().writer.load(std::memory_order_acquire);
  if (queue == nullptr) return;
  (void)queue->push_waiting(WriterMessage{WriterMessage::Kind::Stop, {}, nullptr});
}

DiagnosticConfigSnapshot snapshot() {
  LoggingState& s = state();
  DiagnosticConfigSnapshot out;
  out.filter = current_filter();
  if (const std::string* path = s.diagnostic_path.load(std::memory_order_acquire)) out.log_path = valid_utf8(*path);
  out.dropped_events = s.dropped_events.load();
  return out;
}

std::string session_id() {
  const std::string* session = state().session_id.load(std::memory_order_acquire);
  return session != nullptr ? *session : std::string("uninitialized");
}

namespace testing {

void reset() {
  LoggingState& s = state();
  std::lock_guard init_lock(s.init_mutex);
  stop_writer(s);
  s.session_id.store(nullptr);
  s.diagnostic_path.store(nullptr);
  s.dropped_events.store(0);
  detail::reset_filter();
}

void pause_writer() {
  if (MessageQueue* queue = state().writer.load()) queue->set_paused(true);
}

void resume_writer() {
  if (MessageQueue* queue = state().writer.load()) queue->set_paused(false);
}

bool wait_for_writer_end(std::chrono::milliseconds timeout) {
  LoggingState& s = state();
  std::lock_guard init_lock(s.init_mutex);
  MessageQueue* queue = s.writer.load();
  if (queue == nullptr) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!queue->closed()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (s.writer_thread.joinable()) s.writer_thread.join();
  return true;
}

}  // namespace testing
}  // namespace varnel::logging
