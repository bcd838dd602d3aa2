#include "library/database/release_scripts.hpp"

#include "app/foundation/json.hpp"
#include "library/database/release.hpp"

namespace varnel::library::release {

namespace {

std::optional<std::string> find_defect(const std::vector<ReleaseMigration>& migrations) {
  std::int64_t expected = 2;
  for (const auto& migration : migrations) {
    if (migration.version != expected) {
      return "release migration " + std::to_string(expected) + " is missing (the next one is " +
             std::to_string(migration.version) + " " + migration.name + ")";
    }
    ++expected;
  }
  if (expected - 1 > kReleaseSchemaVersion) {
    return "release migrations go beyond schema " + std::to_string(kReleaseSchemaVersion);
  }
  return std::nullopt;
}

}  // namespace

ReleaseScripts::ReleaseScripts(std::string baseline_sql, std::string baseline_checksum,
                               std::vector<ReleaseMigration> migrations)
    : baseline_sql_(std::move(baseline_sql)),
      baseline_checksum_(std::move(baseline_checksum)),
      migrations_(std::move(migrations)),
      defect_(find_defect(migrations_)) {}

const ReleaseScripts& ReleaseScripts::bundled() {
  static const ReleaseScripts* const scripts = [] {
    std::vector<ReleaseMigration> migrations;
    for (const auto& script : embedded::migrations()) {
      migrations.push_back(ReleaseMigration{std::string(script.name), std::string(script.checksum),
                                            std::string(script.sql), script.version});
    }
    const auto& baseline = embedded::baseline();
    // Never destroyed: other threads may still validate while the process exits.
    return new ReleaseScripts(std::string(baseline.sql), std::string(baseline.checksum),
                              std::move(migrations));
  }();
  return *scripts;
}

const StepResult<std::vector<ObjectMap>>& ReleaseScripts::expected_objects() const {
  std::call_once(objects_once_, [this] { objects_.emplace(object_delta::build_all(*this)); });
  return *objects_;
}

const StepResult<std::vector<ObjectKey>>& ReleaseScripts::expected_delta(
    std::int64_t version) const {
  std::call_once(deltas_once_, [this] {
    deltas_.reserve(migrations_.size());
    for (const auto& migration : migrations_) {
      deltas_.push_back(object_delta::bundled_delta(*this, migration.version));
    }
  });
  static const StepResult<std::vector<ObjectKey>> kUnknown =
      unexpected(std::string("The release migration is not one this build knows."));
  for (std::size_t i = 0; i < migrations_.size(); ++i) {
    if (migrations_[i].version == version) return deltas_[i];
  }
  return kUnknown;
}

ReleaseMigration make_migration(std::int64_t version, std::string name, std::string sql) {
  std::string checksum = script_checksum(sql);
  return ReleaseMigration{std::move(name), std::move(checksum), std::move(sql), version};
}

std::string script_checksum(std::string_view bytes) { return json::sha256_hex(bytes); }

}  // namespace varnel::library::release
