#pragma once

// Tags on notes, and the text rules shared by tags and duplicate detection: White_Space
// collapsing and Unicode's default full lower-case mapping.
//
// The storage operations run inside the caller's immediate transaction on the library
// connection; they open, commit and roll back nothing themselves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/error.hpp"

namespace varnel::library::sqlite {
class Connection;
}

namespace varnel::study::cards {

inline constexpr std::size_t kMaxTagsPerNote = 32;
inline constexpr std::size_t kMaxTagChars = 64;

// Unicode's default full lower-case mapping (no locale tailoring).
std::string lower_case(std::string_view text);

struct ValidatedTag {
  std::string name;             // white space collapsed, letter case kept
  std::string normalized_name;  // the lower-case form: the tag's identity
  bool operator==(const ValidatedTag&) const = default;
};

// In order of first occurrence; later entries with an equal normalized name are dropped.
Result<std::vector<ValidatedTag>> validate_tags(const std::vector<std::string>& names);

// The names of a U+001F-joined list, empty pieces dropped.
std::vector<std::string> split_tags(std::string_view joined);

Result<std::vector<std::string>> resolve_tag_ids(library::sqlite::Connection& connection,
                                                 const std::vector<ValidatedTag>& tags, std::int64_t now);
Result<std::vector<std::string>> find_existing_tag_ids(library::sqlite::Connection& connection,
                                                       const std::vector<ValidatedTag>& tags);
// The note carries exactly these tags afterwards; tags nothing uses any more are removed.
Result<void> replace_note_tags(library::sqlite::Connection& connection, std::string_view note_id,
                               const std::vector<ValidatedTag>& tags, std::int64_t now);
Result<void> cleanup_unused_tags(library::sqlite::Connection& connection);

}  // namespace varnel::study::cards
