#include "zembra/error.hpp"

#include <array>
#include <cstring>

namespace zembra {

std::string_view error_kind_name(ErrorKind kind) {
  static constexpr std::array<std::string_view, kErrorKindCount> kNames = {
      "Io",        "Parsing",          "Ocr",       "Validation",   "Cache",
      "ImageProcessing", "Serialization", "MissingDependency", "Plugin", "LockPoisoned",
      "UnsupportedFormat", "Embedding", "Reranking", "Transcription", "Timeout",
      "Cancelled", "Security", "Other"};
  return kNames[static_cast<std::size_t>(kind)];
}

ZembraError ZembraError::io(std::error_code code, std::string text) {
  if (text.empty()) {
    text = code.message();
    if (code.category() == std::system_category() || code.category() == std::generic_category())
      text += " (os error " + std::to_string(code.value()) + ")";
  }
  ZembraError error(ErrorKind::Io, std::move(text), nullptr);
  error.io_code_ = code;
  return error;
}

ZembraError ZembraError::io_from_errno(int error_number, std::string text) {
  return io(std::error_code(error_number, std::generic_category()), std::move(text));
}

#define ZEMBRA_MESSAGE_WITH_SOURCE(name, kind)                                                    \
  ZembraError ZembraError::name(std::string message, std::shared_ptr<const ErrorCause> source) { \
    return ZembraError(ErrorKind::kind, std::move(message), std::move(source));                   \
  }
ZEMBRA_MESSAGE_WITH_SOURCE(parsing, Parsing)
ZEMBRA_MESSAGE_WITH_SOURCE(ocr, Ocr)
ZEMBRA_MESSAGE_WITH_SOURCE(validation, Validation)
ZEMBRA_MESSAGE_WITH_SOURCE(cache, Cache)
ZEMBRA_MESSAGE_WITH_SOURCE(image_processing, ImageProcessing)
ZEMBRA_MESSAGE_WITH_SOURCE(serialization, Serialization)
ZEMBRA_MESSAGE_WITH_SOURCE(embedding, Embedding)
ZEMBRA_MESSAGE_WITH_SOURCE(reranking, Reranking)
ZEMBRA_MESSAGE_WITH_SOURCE(transcription, Transcription)
ZEMBRA_MESSAGE_WITH_SOURCE(security, Security)
#undef ZEMBRA_MESSAGE_WITH_SOURCE

ZembraError ZembraError::missing_dependency(std::string message) {
  return ZembraError(ErrorKind::MissingDependency, std::move(message), nullptr);
}

ZembraError ZembraError::plugin(std::string message, std::string plugin_name) {
  ZembraError error(ErrorKind::Plugin, std::move(message), nullptr);
  error.plugin_name_ = std::move(plugin_name);
  return error;
}

ZembraError ZembraError::lock_poisoned(std::string message) {
  return ZembraError(ErrorKind::LockPoisoned, std::move(message), nullptr);
}

ZembraError ZembraError::unsupported_format(std::string message) {
  return ZembraError(ErrorKind::UnsupportedFormat, std::move(message), nullptr);
}

ZembraError ZembraError::timeout(std::uint64_t elapsed_ms, std::uint64_t limit_ms) {
  ZembraError error(ErrorKind::Timeout, {}, nullptr);
  error.elapsed_ms_ = elapsed_ms;
  error.limit_ms_ = limit_ms;
  return error;
}

ZembraError ZembraError::cancelled() { return ZembraError(ErrorKind::Cancelled, {}, nullptr); }

ZembraError ZembraError::other(std::string message) {
  return ZembraError(ErrorKind::Other, std::move(message), nullptr);
}

std::string ZembraError::to_string() const {
  switch (kind_) {
    case ErrorKind::Io: return "IO error: " + message_;
    case ErrorKind::Parsing: return "Parsing error: " + message_;
    case ErrorKind::Ocr: return "OCR error: " + message_;
    case ErrorKind::Validation: return "Validation error: " + message_;
    case ErrorKind::Cache: return "Cache error: " + message_;
    case ErrorKind::ImageProcessing: return "Image processing error: " + message_;
    case ErrorKind::Serialization: return "Serialization error: " + message_;
    case ErrorKind::MissingDependency: return "Missing dependency: " + message_;
    case ErrorKind::Plugin: return "Plugin error in '" + plugin_name_ + "': " + message_;
    case ErrorKind::LockPoisoned: return "Lock poisoned: " + message_;
    case ErrorKind::UnsupportedFormat: return "Unsupported format: " + message_;
    case ErrorKind::Embedding: return "Embedding error: " + message_;
    case ErrorKind::Reranking: return "Reranking error: " + message_;
    case ErrorKind::Transcription: return "Transcription error: " + message_;
    case ErrorKind::Timeout:
      return "Extraction timed out after " + std::to_string(elapsed_ms_) + "ms (limit: " +
             std::to_string(limit_ms_) + "ms)";
    case ErrorKind::Cancelled: return "Extraction cancelled";
    case ErrorKind::Security: return "Security violation: " + message_;
    case ErrorKind::Other: return message_;
  }
  return message_;
}

}  // namespace zembra
