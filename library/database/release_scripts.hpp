#pragma once

// The release schema as SQL: the baseline script (version 1) and the ordered release
// migrations (versions 2 and up), each with the SHA-256 checksum of its exact bytes.
//
// The program's own set, ReleaseScripts::bundled(), is compiled in from
// library/schema/release/ at build time together with checksums computed by the build; the
// checksums are checked again before a script runs. Other sets exist only for tests.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/database/step_result.hpp"

namespace varnel::library::release {

// The release schema version that a complete build serves.
inline constexpr std::int64_t kReleaseSchemaVersion = 26;
inline constexpr std::string_view kReleaseLineage = "varnel-release-v1";
inline constexpr std::string_view kBaselineName = "release_baseline";

struct ReleaseMigration {
  std::string name;      // ledger name
  std::string checksum;  // lowercase hexadecimal SHA-256 of the exact bytes of sql
  std::string sql;       // run as one batch
  std::int64_t version = 0;
};

// (object type, object name) → normalised CREATE text.
using ObjectKey = std::pair<std::string, std::string>;
using ObjectMap = std::map<ObjectKey, std::string>;

class ReleaseScripts {
 public:
  // baseline_checksum and every migration's checksum are taken as given, not computed.
  ReleaseScripts(std::string baseline_sql, std::string baseline_checksum,
                 std::vector<ReleaseMigration> migrations);
  ReleaseScripts(const ReleaseScripts&) = delete;
  ReleaseScripts& operator=(const ReleaseScripts&) = delete;

  // The set compiled into the program.
  static const ReleaseScripts& bundled();

  const std::string& baseline_sql() const { return baseline_sql_; }
  const std::string& baseline_checksum() const { return baseline_checksum_; }
  std::span<const ReleaseMigration> migrations() const { return migrations_; }

  // The version a library reaches after every migration of this set: 1 + their count.
  std::int64_t current_version() const {
    return 1 + static_cast<std::int64_t>(migrations_.size());
  }

  // Why the set cannot be used (versions not 2, 3, ... without a gap, or beyond the release
  // version), or nullopt when it can.
  const std::optional<std::string>& defect() const { return defect_; }

  // The expected object maps of versions 1 to current_version() (entry v - 1 for version v),
  // built in private in-memory databases on first use and kept, failure included, for the
  // life of this set. Concurrent first callers wait for the one computation.
  const StepResult<std::vector<ObjectMap>>& expected_objects() const;

  // The expected delta of a migration of this set (version 2 to current_version()): the keys
  // whose object differs between the expected maps of the versions before and after it, in
  // (type, name) order. Computed once, on first use, for every migration; a failure of the
  // expected maps is kept as the failure of each delta. Concurrent first callers wait.
  const StepResult<std::vector<ObjectKey>>& expected_delta(std::int64_t version) const;

 private:
  std::string baseline_sql_;
  std::string baseline_checksum_;
  std::vector<ReleaseMigration> migrations_;
  std::optional<std::string> defect_;
  mutable std::once_flag objects_once_;
  mutable std::optional<StepResult<std::vector<ObjectMap>>> objects_;
  mutable std::once_flag deltas_once_;
  // Entry i belongs to migrations_[i].
  mutable std::vector<StepResult<std::vector<ObjectKey>>> deltas_;
};

// A migration whose checksum is computed from its text (for sets built by tests).
ReleaseMigration make_migration(std::int64_t version, std::string name, std::string sql);

// The lowercase hexadecimal SHA-256 of the bytes.
std::string script_checksum(std::string_view bytes);

// ---------------------------------------------------------------------------------------------
// What the build generates from library/schema/release/ (release_scripts_data.cpp).

struct EmbeddedScript {
  std::string_view name;      // "release_baseline" or the migration's ledger name
  std::int64_t version;       // 1 for the baseline
  std::string_view sql;       // exact bytes
  std::string_view checksum;  // computed by the build
};

namespace embedded {
// The baseline: every file of library/schema/release/baseline/ in name order, concatenated.
const EmbeddedScript& baseline();
// The files of library/schema/release/migrations/, NNN_<name>.sql, in version order.
std::span<const EmbeddedScript> migrations();
// The baseline's parts, by file name, for tests that compare them with the sources.
std::span<const std::string_view> baseline_part_names();
}  // namespace embedded

}  // namespace varnel::library::release
