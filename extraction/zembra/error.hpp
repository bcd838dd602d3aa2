#pragma once

// ZembraError: the one error of the extraction library. Its kinds are fixed, in a fixed order
// (the order is the kind's identity, used to map kinds to batch error codes), and each has a
// fixed display text. Callers outside the library see only the kind and that text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace zembra {

// The underlying error an error was caused by. It is never part of the display text but stays
// reachable, so a caller can still inspect it (for example the numbers of a security violation).
class ErrorCause {
 public:
  virtual ~ErrorCause() = default;
  virtual std::string to_string() const = 0;
};

// A plain text cause, for errors of third-party calls that carry only a message.
class TextCause final : public ErrorCause {
 public:
  explicit TextCause(std::string text) : text_(std::move(text)) {}
  std::string to_string() const override { return text_; }

 private:
  std::string text_;
};

enum class ErrorKind : std::uint8_t {
  Io = 0,
  Parsing = 1,
  Ocr = 2,
  Validation = 3,
  Cache = 4,
  ImageProcessing = 5,
  Serialization = 6,
  MissingDependency = 7,
  Plugin = 8,
  LockPoisoned = 9,
  UnsupportedFormat = 10,
  Embedding = 11,
  Reranking = 12,
  Transcription = 13,
  Timeout = 14,
  Cancelled = 15,
  Security = 16,
  Other = 17,
};
inline constexpr int kErrorKindCount = 18;

// The kind's name as written in the library ("Io", "Parsing", ...).
std::string_view error_kind_name(ErrorKind kind);

class ZembraError {
 public:
  // An operating-system I/O error. `text` is the I/O error's own text; when empty it is derived
  // from the code ("No such file or directory (os error 2)").
  static ZembraError io(std::error_code code, std::string text = {});
  static ZembraError io_from_errno(int error_number, std::string text = {});
  static ZembraError parsing(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError ocr(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError validation(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError cache(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError image_processing(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError serialization(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError missing_dependency(std::string message);
  static ZembraError plugin(std::string message, std::string plugin_name);
  static ZembraError lock_poisoned(std::string message);
  static ZembraError unsupported_format(std::string message);
  static ZembraError embedding(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError reranking(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError transcription(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError timeout(std::uint64_t elapsed_ms, std::uint64_t limit_ms);
  static ZembraError cancelled();
  static ZembraError security(std::string message, std::shared_ptr<const ErrorCause> source = nullptr);
  static ZembraError other(std::string message);

  ErrorKind kind() const { return kind_; }
  // The message of the kinds that carry one (the I/O text for Io); empty otherwise.
  const std::string& message() const { return message_; }
  const std::string& plugin_name() const { return plugin_name_; }
  std::error_code io_code() const { return io_code_; }
  std::uint64_t elapsed_ms() const { return elapsed_ms_; }
  std::uint64_t limit_ms() const { return limit_ms_; }
  const std::shared_ptr<const ErrorCause>& source() const { return source_; }

  // The cause as a given type, or nullptr.
  template <class T>
  const T* source_as() const {
    return dynamic_cast<const T*>(source_.get());
  }

  // The display text; formatting never fails.
  std::string to_string() const;

 private:
  ZembraError(ErrorKind kind, std::string message, std::shared_ptr<const ErrorCause> source)
      : kind_(kind), message_(std::move(message)), source_(std::move(source)) {}

  ErrorKind kind_;
  std::string message_;
  std::shared_ptr<const ErrorCause> source_;
  std::string plugin_name_;
  std::error_code io_code_;
  std::uint64_t elapsed_ms_ = 0;
  std::uint64_t limit_ms_ = 0;
};

}  // namespace zembra
