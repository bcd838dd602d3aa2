#include "library/database/release.hpp"

#include "app/foundation/utf8.hpp"

#include <optional>

#include "library/database/lineage.hpp"
#include "library/database/release_validation.hpp"

namespace varnel::library::release {

namespace {

constexpr std::string_view kInsertLedgerRow =
    "INSERT INTO schema_migrations(version, name, checksum, applied_at) VALUES (?1, ?2, ?3, ?4)";

using sqlite::or_sentence;
using sqlite::with_error;

StepResult<void> insert_ledger_row(sqlite::Connection& connection, std::int64_t version,
                                   std::string_view name, std::string_view checksum,
                                   std::int64_t applied_at) {
  return or_sentence("", connection.execute(kInsertLedgerRow, version, name, checksum, applied_at));
}

// Reads every (type, name, sql) row of a database into a map. what names the database in the
// failure texts ("the {label} schema verifier", "the release schema objects").
StepResult<ObjectMap> read_object_map(sqlite::Connection& connection, std::string_view what) {
  const std::string tail = std::string(what) + ": ";
  auto statement = connection.prepare(
      "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE "
      "'sqlite\\_%' ESCAPE '\\'");
  if (!statement) return unexpected(with_error("Could not inspect " + tail, statement.error()));
  ObjectMap objects;
  bool first = true;
  for (;;) {
    auto row = statement->step();
    if (!row) {
      // A failure on the first step is a failure to start the query.
      const std::string_view verb = first ? "Could not read " : "Could not decode ";
      return unexpected(with_error(std::string(verb) + tail, row.error()));
    }
    first = false;
    if (!*row) break;
    auto type = statement->text(0);
    auto name = statement->text(1);
    auto sql = statement->text(2);
    if (!type || !name || !sql) {
      const sqlite::Error& error = !type ? type.error() : !name ? name.error() : sql.error();
      return unexpected(with_error("Could not decode " + tail, error));
    }
    objects.emplace(ObjectKey{std::move(*type), std::move(*name)}, normalize_schema_sql(*sql));
  }
  return objects;
}

StepResult<ObjectMap> read_objects(sqlite::Connection& connection, std::string_view label) {
  return read_object_map(connection, "the " + std::string(label) + " schema verifier");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

StepResult<void> write_release_ledger(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                      const Clock& clock) {
  VARNEL_TRY(or_sentence("Could not set the release schema lineage: ",
                         connection.execute("INSERT INTO schema_metadata(key, value) "
                                            "VALUES ('schema_lineage', ?1) "
                                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                            kReleaseLineage)));
  VARNEL_TRY(or_sentence("Could not replace the legacy migration ledger: ",
                         connection.execute("DELETE FROM schema_migrations")));
  VARNEL_TRY(or_sentence("Could not replace the legacy repair ledger: ",
                         connection.execute("DELETE FROM data_repairs")));
  auto now = VARNEL_TRY(clock());
  if (auto inserted = insert_ledger_row(connection, 1, kBaselineName, scripts.baseline_checksum(), now);
      !inserted) {
    return unexpected("Could not record the release baseline: " + inserted.error());
  }
  if (auto stamped = connection.set_user_version(1); !stamped) {
    return unexpected(with_error("Could not stamp the release schema version: ", stamped.error()));
  }
  return {};
}

StepResult<void> apply_migration(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                 const ReleaseMigration& migration, const Clock& clock,
                                 const PayloadValidators& payloads) {
  const std::string version = std::to_string(migration.version);
  if (script_checksum(migration.sql) != migration.checksum) {
    return unexpected("Bundled release migration " + version + " checksum mismatch.");
  }
  if (auto ran = connection.execute(migration.sql); !ran) {
    return unexpected(with_error("Could not apply release migration " + version + ": ", ran.error()));
  }
  auto now = VARNEL_TRY(clock());
  if (auto inserted =
          insert_ledger_row(connection, migration.version, migration.name, migration.checksum, now);
      !inserted) {
    return unexpected("Could not record release migration " + version + ": " + inserted.error());
  }
  if (auto stamped = connection.set_user_version(migration.version); !stamped) {
    return unexpected(with_error("Could not set release SQLite user_version to " + version + ": ",
                                 stamped.error()));
  }
  VARNEL_TRY(validate_supported_input(connection, scripts, payloads));
  return verify_integrity(connection);
}

StepResult<void> initialize_fresh(sqlite::Connection& connection, const ReleaseScripts& scripts,
                                  const Clock& clock, const PayloadValidators& payloads) {
  // The bytes must be the ones the build hashed; a library stamped with other bytes could never
  // be validated again.
  if (script_checksum(scripts.baseline_sql()) != scripts.baseline_checksum()) {
    return unexpected(std::string("Bundled release baseline checksum mismatch."));
  }
  if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun) {
    return unexpected(with_error("Could not begin release-baseline initialization: ", begun.error()));
  }
  auto steps = [&]() -> StepResult<void> {
    if (auto ran = connection.execute(scripts.baseline_sql()); !ran) {
      return unexpected(with_error("Could not create the Varnel 0.1 release schema: ", ran.error()));
    }
    if (auto written = write_release_ledger(connection, scripts, clock); !written) return written;
    auto version = VARNEL_TRY(validate_supported_input(connection, scripts, payloads));
    if (version != 1) {
      return unexpected(std::string("The staged release baseline has an unexpected schema version."));
    }
    for (const auto& migration : scripts.migrations()) {
      if (auto applied = apply_migration(connection, scripts, migration, clock, payloads);
          !applied) {
        return applied;
      }
    }
    if (auto valid = validate_input(connection, scripts, payloads); !valid) return valid;
    if (auto committed = connection.execute("COMMIT"); !committed) {
      return unexpected(with_error("Could not commit the Varnel 0.1 release schema: ",
                                   committed.error()));
    }
    return {};
  };
  auto result = steps();
  if (!result) connection.rollback_if_open();
  return result;
}

StepResult<bool> apply_migrations_through(sqlite::Connection& connection,
                                          const ReleaseScripts& scripts, const Clock& clock,
                                          const PayloadValidators& payloads) {
  auto start = VARNEL_TRY(validate_supported_input(connection, scripts, payloads));
  const std::int64_t from = start;
  bool applied_any = false;
  for (const auto& migration : scripts.migrations()) {
    if (migration.version <= from) continue;
    const std::string version = std::to_string(migration.version);
    auto transaction = sqlite::ImmediateTransaction::begin(connection);
    if (!transaction) {
      return unexpected(
          with_error("Could not begin release migration " + version + ": ", transaction.error()));
    }
    if (auto applied = apply_migration(connection, scripts, migration, clock, payloads);
        !applied) {
      transaction->rollback();
      return unexpected(std::move(applied).error());
    }
    if (auto committed = transaction->commit(); !committed) {
      return unexpected(
          with_error("Could not commit release migration " + version + ": ", committed.error()));
    }
    applied_any = true;
  }
  auto end = VARNEL_TRY(validate_supported_input(connection, scripts, payloads));
  if (end != scripts.current_version()) {
    return unexpected("This release database is schema " + std::to_string(end) + "; schema " +
                      std::to_string(scripts.current_version()) + " is required after migration.");
  }
  return applied_any;
}

// ---------------------------------------------------------------------------------------------

std::string normalize_schema_sql(std::string_view sql) {
  std::string out;
  out.reserve(sql.size());
  bool pending_space = false;
  char quote = 0;  // the open quote character, or 0
  bool in_bracket = false;
  std::size_t i = 0;
  while (i < sql.size()) {
    std::size_t length = 1;
    const char32_t cp = decode_utf8_at(sql, i, length);
    if (quote != 0) {
      out.append(sql.substr(i, length));
      i += length;
      if (cp == static_cast<unsigned char>(quote)) {
        if (i < sql.size() && sql[i] == quote) {
          out.push_back(quote);  // a doubled quote stays inside
          ++i;
        } else {
          quote = 0;
        }
      }
      continue;
    }
    if (in_bracket) {
      out.append(sql.substr(i, length));
      i += length;
      if (cp == U']') in_bracket = false;
      continue;
    }
    if (is_unicode_white_space(cp)) {
      pending_space = true;
      i += length;
      continue;
    }
    if (pending_space && !out.empty()) out.push_back(' ');
    pending_space = false;
    out.append(sql.substr(i, length));
    i += length;
    if (cp == U'"' || cp == U'\'' || cp == U'`') {
      quote = static_cast<char>(cp);
    } else if (cp == U'[') {
      in_bracket = true;
    }
  }
  return std::string(trim_unicode_white_space(out));
}

StepResult<std::vector<SchemaObject>> schema_objects(sqlite::Connection& connection) {
  auto statement = connection.prepare(
      "SELECT type, name, RTRIM(sql, ';') FROM sqlite_schema "
      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND name NOT GLOB 'card_search_fts_*' "
      "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'view' THEN 1 WHEN 'index' THEN 2 "
      "WHEN 'trigger' THEN 3 ELSE 4 END, name");
  if (!statement) {
    return unexpected(with_error("Could not inspect release schema objects: ", statement.error()));
  }
  std::vector<SchemaObject> objects;
  bool first = true;
  for (;;) {
    auto row = statement->step();
    if (!row) {
      return unexpected(with_error(first ? "Could not read release schema objects: "
                                         : "Could not decode release schema objects: ",
                                   row.error()));
    }
    first = false;
    if (!*row) break;
    auto type = statement->text(0);
    auto name = statement->text(1);
    auto sql = statement->text(2);
    if (!type || !name || !sql) {
      const sqlite::Error& error = !type ? type.error() : !name ? name.error() : sql.error();
      return unexpected(with_error("Could not decode release schema objects: ", error));
    }
    objects.push_back(
        SchemaObject{std::move(*type), std::move(*name), normalize_schema_sql(*sql)});
  }
  return objects;
}

StepResult<void> verify_schema_matches_release_baseline(sqlite::Connection& connection,
                                                        const ReleaseScripts& scripts) {
  auto verifier = sqlite::Connection::open_memory();
  if (!verifier) {
    return unexpected(with_error("Could not open the release schema verifier: ", verifier.error()));
  }
  if (auto loaded = verifier->execute(scripts.baseline_sql()); !loaded) {
    return unexpected(with_error("Could not load the release schema verifier: ", loaded.error()));
  }
  auto live = VARNEL_TRY(schema_objects(connection));
  auto expected = VARNEL_TRY(schema_objects(*verifier));
  if (live != expected) {
    return unexpected(std::string(
        "The legacy schema-30 objects do not match the canonical 0.1 release baseline. The "
        "database was not relabelled."));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

namespace object_delta {

StepResult<ObjectMap> bundled_objects(const ReleaseScripts& scripts, std::int64_t version,
                                      std::string_view label) {
  const std::string tail = std::string(label) + " schema verifier: ";
  auto verifier = sqlite::Connection::open_memory();
  if (!verifier) return unexpected(with_error("Could not open the " + tail, verifier.error()));
  if (auto loaded = verifier->execute(scripts.baseline_sql()); !loaded) {
    return unexpected(with_error("Could not load the " + tail, loaded.error()));
  }
  for (const auto& migration : scripts.migrations()) {
    if (migration.version > version) continue;
    if (auto loaded = verifier->execute(migration.sql); !loaded) {
      return unexpected(with_error("Could not load the " + tail, loaded.error()));
    }
  }
  return read_objects(*verifier, label);
}

StepResult<std::vector<ObjectMap>> build_all(const ReleaseScripts& scripts) {
  // One database taking the migrations in turn gives the same maps as a fresh build per
  // version, at a twenty-sixth of the cost.
  constexpr std::string_view kLabel = "release";
  const std::string tail = std::string(kLabel) + " schema verifier: ";
  auto verifier = sqlite::Connection::open_memory();
  if (!verifier) return unexpected(with_error("Could not open the " + tail, verifier.error()));
  if (auto loaded = verifier->execute(scripts.baseline_sql()); !loaded) {
    return unexpected(with_error("Could not load the " + tail, loaded.error()));
  }
  std::vector<ObjectMap> maps;
  auto first = VARNEL_TRY(read_objects(*verifier, kLabel));
  maps.push_back(std::move(first));
  for (const auto& migration : scripts.migrations()) {
    if (auto loaded = verifier->execute(migration.sql); !loaded) {
      return unexpected(with_error("Could not load the " + tail, loaded.error()));
    }
    auto map = VARNEL_TRY(read_objects(*verifier, kLabel));
    maps.push_back(std::move(map));
  }
  return maps;
}

StepResult<std::vector<ObjectKey>> bundled_delta(const ReleaseScripts& scripts,
                                                 std::int64_t version) {
  auto before = VARNEL_TRY(objects_at(scripts, version - 1));
  auto after = VARNEL_TRY(objects_at(scripts, version));
  // Both maps are ordered by (type, name) in byte order, so one merge walk lists the keys of
  // either map once each, in that order.
  std::vector<ObjectKey> delta;
  auto b = before->begin();
  auto a = after->begin();
  while (b != before->end() || a != after->end()) {
    if (a == after->end() || (b != before->end() && b->first < a->first)) {
      delta.push_back(b->first);  // removed
      ++b;
    } else if (b == before->end() || a->first < b->first) {
      delta.push_back(a->first);  // added
      ++a;
    } else {
      if (a->second != b->second) delta.push_back(a->first);  // changed
      ++a;
      ++b;
    }
  }
  return delta;
}

StepResult<void> validate(sqlite::Connection& connection, const ReleaseScripts& scripts,
                          std::int64_t current, std::int64_t migration, std::string_view label) {
  const auto& delta = scripts.expected_delta(migration);
  if (!delta) return unexpected(delta.error());
  auto expected = VARNEL_TRY(objects_at(scripts, current));

  const std::string read_failure = "Could not inspect the " + std::string(label) + " schema: ";
  for (const auto& key : *delta) {
    const auto found = expected->find(key);
    const std::optional<std::string> live =
        VARNEL_TRY(or_sentence(read_failure, connection.query_one<std::optional<std::string>>(
                                                 "SELECT sql FROM sqlite_schema WHERE type = ?1 "
                                                 "AND name = ?2",
                                                 key.first, key.second)))
            .value_or(std::nullopt);
    const bool matches = live ? found != expected->end() && normalize_schema_sql(*live) == found->second
                              : found == expected->end();
    if (matches) continue;
    if (current < migration) {
      return unexpected("An unregistered release-v" + std::to_string(migration) + " " +
                        std::string(label) + " change is present. The database was not modified.");
    }
    return unexpected("The " + std::string(label) + " schema does not match this build (" +
                      key.first + " " + key.second + "). The database was not modified.");
  }
  return {};
}

StepResult<ObjectMap> live_objects(sqlite::Connection& connection) {
  return read_object_map(connection, "the release schema objects");
}

StepResult<const ObjectMap*> objects_at(const ReleaseScripts& scripts, std::int64_t version) {
  const auto& all = scripts.expected_objects();
  if (!all) return unexpected(all.error());
  if (version < 1 || version > static_cast<std::int64_t>(all->size())) {
    return unexpected("Release schema " + std::to_string(version) + " is not one this build knows.");
  }
  return &(*all)[static_cast<std::size_t>(version - 1)];
}

}  // namespace object_delta

}  // namespace varnel::library::release
