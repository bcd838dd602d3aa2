#pragma once

// Cleaning of diagnostic events: no credential, prompt, model output or learner content may
// reach the log. Texts are cut to fixed lengths and scanned for credentials word by word;
// field values are walked to a bounded depth and size, and values under keys that could hold
// secrets or content are replaced by a marker. The rules are fixed and every function is pure.
//
// A character is a Unicode scalar value. Bytes that are not UTF-8 are read as U+FFFD, so every
// result is valid UTF-8 whatever the input.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/foundation/json.hpp"

namespace varnel::logging {

inline constexpr std::string_view kRedactedMarker = "[redacted]";
inline constexpr std::string_view kDepthMarker = "[maximum diagnostic depth reached]";

inline constexpr std::size_t kMaxMessageChars = 4000;
inline constexpr std::size_t kMaxFieldStringChars = 2000;
inline constexpr std::size_t kMaxFieldKeyChars = 96;
inline constexpr std::size_t kMaxArrayElements = 64;
inline constexpr std::size_t kMaxObjectEntries = 64;
inline constexpr int kMaxFieldDepth = 8;

// The text when it has at most max characters; otherwise its first max characters followed
// by "… [truncated N characters]", N being the number removed.
std::string bounded_text(std::string_view text, std::size_t max_chars);

// The first max characters of the text, without any note of what was cut.
std::string first_characters(std::string_view text, std::size_t max_chars);

// ASCII capitals to small letters, "-" and "_" removed: "X-Api_Key" -> "xapikey".
std::string normalized_key(std::string_view key);

// Whether a field or text key could name a secret or learner content.
bool sensitive_key(std::string_view key);

// Whether the value under key must be hidden. Token counts pass when they are numbers or null.
bool sensitive_field(std::string_view key, const json::Value& value);

// The fields value made safe to write. depth is the nesting of value (the fields object is 0).
json::Value sanitize_value(json::Value value, int depth = 0);

// The text with every credential-looking word replaced by the marker. Words are rejoined with
// single blanks, so line ends, tabs and runs of white space do not survive.
std::string redact_text(std::string_view text);

// The text with bytes that are not UTF-8 replaced by U+FFFD (unchanged when it is valid).
std::string valid_utf8(std::string_view text);


}  // namespace varnel::logging
