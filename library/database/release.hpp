#pragma once

// The release lineage's schema steps: creating a fresh library from the baseline, stamping the
// release ledger, applying release migrations, and the schema listings that compare a library
// with what the scripts make.
//
// Every operation works on the connection it is given (the library during opening, or a staged
// copy) from one thread, and returns a failure sentence that callers pass on unchanged. None
// emits a diagnostic event.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/clock.hpp"
#include "library/database/payload_validators.hpp"
#include "library/database/release_scripts.hpp"
#include "library/database/sqlite.hpp"
#include "library/database/step_result.hpp"

namespace varnel::library::release {

// Creates the whole current schema in one immediate transaction: baseline, ledger, every
// migration. On failure the file is left as empty as it was. The pragmas must already be set.
// Each validation on the way runs the installed payload checks.
StepResult<void> initialize_fresh(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                  const Clock& clock, const PayloadValidators& payloads);

// Brings a release library up to scripts.current_version(), one committed transaction per
// migration, so an interrupted run resumes from the last committed version. True when at
// least one migration was applied.
StepResult<bool> apply_migrations_through(sqlite::Connection& connection,
                                          const ReleaseScripts& scripts, const Clock& clock,
                                          const PayloadValidators& payloads);

// Applies one migration inside the caller's open transaction: checksum check, the script, the
// ledger row, user_version, then the full release validation and the integrity check.
StepResult<void> apply_migration(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                 const ReleaseMigration& migration, const Clock& clock,
                                 const PayloadValidators& payloads);

// Stamps the schema the connection holds as the release baseline (lineage, ledger row 1,
// user_version 1), discarding legacy ledger and repair rows. Runs inside the caller's
// transaction; the caller must have created or proved the baseline schema.
StepResult<void> write_release_ledger(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                      const Clock& clock);

// Collapses each run of white space outside quoted text and bracketed names into one space and
// trims both ends; nothing else changes. Only ever compared, never run.
std::string normalize_schema_sql(std::string_view sql);

struct SchemaObject {
  std::string type;
  std::string name;
  std::string sql;  // trailing ';' trimmed, then normalised

  bool operator==(const SchemaObject&) const = default;
};

// The schema objects of a database: tables (the full-text table but not its shadow tables),
// views, indexes, triggers, in that order and then by name; no automatic index.
StepResult<std::vector<SchemaObject>> schema_objects(sqlite::Connection& connection);

// Succeeds when the database's objects equal those of the baseline script alone.
StepResult<void> verify_schema_matches_release_baseline(sqlite::Connection& connection,
                                                        const ReleaseScripts& scripts);

namespace object_delta {

// The expected objects at a release version, built from the scripts in a private in-memory
// database. label names the build in failure texts.
StepResult<ObjectMap> bundled_objects(const ReleaseScripts& scripts, std::int64_t version,
                                      std::string_view label);

// The kept map of a version (label "release"); computed once per script set.
StepResult<const ObjectMap*> objects_at(const ReleaseScripts& scripts, std::int64_t version);

// The maps of versions 1 to scripts.current_version(), built in one in-memory database that
// takes the migrations one at a time. Used by ReleaseScripts::expected_objects().
StepResult<std::vector<ObjectMap>> build_all(const ReleaseScripts& scripts);

// The keys, in (type, name) byte order, whose normalised text differs between the kept maps of
// versions version - 1 and version (an object present in only one of them differs). Used by
// ReleaseScripts::expected_delta(), which keeps the result.
StepResult<std::vector<ObjectKey>> bundled_delta(const ReleaseScripts& scripts,
                                                 std::int64_t version);

// Proves that every object of the migration's expected delta is, in the library at version
// current, exactly as the scripts make it at that version (absent where they make none). label
// names the migration in failure texts. Reads only.
StepResult<void> validate(sqlite::Connection& connection, const ReleaseScripts& scripts,
                          std::int64_t current, std::int64_t migration, std::string_view label);

// Every object of a database in the form of the expected maps: shadow tables included,
// automatic indexes and sqlite_ objects left out.
StepResult<ObjectMap> live_objects(sqlite::Connection& connection);

}  // namespace object_delta

}  // namespace varnel::library::release
