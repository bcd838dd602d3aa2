#include "library/database/data_repairs.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"
#include "app/foundation/redaction.hpp"
#include "app/foundation/utf8.hpp"
#include "library/database/lineage.hpp"

namespace varnel::library::data_repairs {

namespace {

constexpr std::array kDefinitions = {
    RepairDefinition{
        1, "canonical_semantic_chunk_hashes", 2,
        "canonical_semantic_chunk_hashes_v1|sha256(locator={stable_identity}|types={element_types_"
        "csv}|heading={heading_or_empty}|text={full_text})",
        "779d93574a75f1e694fc4476bbf278ce7a540155cc4c35cf113f9ddb03d2a46f",
        &repair_canonical_semantic_chunk_hashes},
    RepairDefinition{
        2, "canonical_block_hashes", 2,
        "canonical_block_hashes_v1|sha256(unit={source_unit_number}|ordinal={block_ordinal}|role={"
        "role}|headings={heading_path_gt_join}|assets={asset_ids_csv}|text={text})",
        "02a07faa3635627246ef361160e94fe80a4634f7d36c97dbc3d6cb0819846085",
        &repair_canonical_block_hashes},
    RepairDefinition{
        3, "document_artifact_user_edits", 7,
        "document_artifact_user_edits_v1|restore pre-stage7 source_title when source_title is not "
        "a recognized filename-derived import title and stage7 ledger says generated document "
        "title was applied; clear applied ownership",
        "14c6f90de653f8227f0d43a5ab51c8d9be5651a5cab589e4e1cefe29b90e6031",
        &repair_document_artifact_user_edits},
};

constexpr std::array<std::string_view, 7> kUnitKinds = {"page",    "slide", "chapter",     "section",
                                                         "segment", "image", "time_segment"};

std::string with_error(std::string_view sentence, std::string_view error) {
  std::string text(sentence);
  text += error;
  return text;
}

std::int64_t saturating_increment(std::int64_t count) {
  return count == std::numeric_limits<std::int64_t>::max() ? count : count + 1;
}

const RepairDefinition* definition_of(std::int64_t version) {
  for (const auto& definition : kDefinitions) {
    if (definition.version == version) return &definition;
  }
  return nullptr;
}

// A JSON list of texts, as stored in the canonical tables.
Expected<std::vector<std::string>, std::string> parse_text_list(std::string_view text) {
  auto value = VARNEL_TRY(json::parse_strict(text));
  return json::decode<std::vector<std::string>>(value);
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// Whether a citation's source title is one the import derived from the file name, so that a
// generated title may stand in for it.
bool is_file_name_title(std::string_view source_title, std::string_view original_filename,
                        std::string_view source_format) {
  const std::string_view title = trim_unicode_white_space(source_title);
  const std::string_view file = trim_unicode_white_space(original_filename);
  const std::string suffix = "." + ascii_lowered(source_format);
  const std::string lowered_file = ascii_lowered(file);
  std::string_view stem = file;
  if (lowered_file.size() >= suffix.size() &&
      lowered_file.compare(lowered_file.size() - suffix.size(), suffix.size(), suffix) == 0) {
    stem = file.substr(0, file.size() - suffix.size());
  }
  const std::string candidates[] = {std::string(file), std::string(stem),
                                    replaced(std::string(stem), '_', ' '),
                                    replaced(std::string(stem), '-', ' ')};
  for (const auto& candidate : candidates) {
    if (ascii_equal_ignoring_case(title, trim_unicode_white_space(candidate))) return true;
  }
  return false;
}

// Runs a repair's row query: prepares it, reads every row with read_row into memory and closes
// the statement. The three texts are the repair's prepare, start and rows failures.
template <class Row, class ReadRow>
StepResult<std::vector<Row>> read_all(sqlite::Connection& connection, std::string_view sql,
                                      std::string_view prepare_failure,
                                      std::string_view start_failure,
                                      std::string_view rows_failure, ReadRow read_row) {
  auto statement = connection.prepare(sql);
  if (!statement) return unexpected(with_error(prepare_failure, statement.error().message));
  std::vector<Row> rows;
  bool first = true;
  for (;;) {
    auto step = statement->step();
    if (!step) {
      return unexpected(
          with_error(first ? start_failure : rows_failure, step.error().message));
    }
    first = false;
    if (!*step) break;
    auto row = read_row(*statement);
    if (!row) return unexpected(with_error(rows_failure, row.error().message));
    rows.push_back(std::move(*row));
  }
  return rows;
}

// Reads the current row's columns, as Columns..., into the fields of a Row in their order.
template <class Row, class... Columns>
sqlite::SqlResult<Row> row_as(const sqlite::Statement& s) {
  auto columns = VARNEL_TRY(s.row<Columns...>());
  return std::apply([](auto&&... value) { return Row{std::move(value)...}; }, std::move(columns));
}

// Runs a guarded update that must change exactly one row.
StepResult<void> update_one(sqlite::Connection& connection, std::string_view sql,
                            const std::string& failure, const std::string& lost,
                            auto&&... arguments) {
  auto statement = connection.prepare(sql);
  if (!statement) return unexpected(with_error(failure, statement.error().message));
  if (auto bound = statement->bind_all(arguments...); !bound) {
    return unexpected(with_error(failure, bound.error().message));
  }
  if (auto ran = statement->run(); !ran) return unexpected(with_error(failure, ran.error().message));
  if (connection.changes() != 1) return unexpected(lost);
  return {};
}

}  // namespace

std::span<const RepairDefinition> definitions() { return kDefinitions; }

StepResult<void> ensure_ledger_exists(sqlite::Connection& connection) {
  // Only a plain table is read: a view of this name could run a query that never ends.
  auto exists = is_plain_table(connection, "data_repairs");
  if (!exists) return unexpected(with_error("Could not inspect the data repair ledger: ", exists.error()));
  if (!*exists) {
    return unexpected(std::string("The data repair ledger is missing from the public schema baseline."));
  }
  return {};
}

StepResult<void> verify_repair_definition(const RepairDefinition& definition) {
  if (json::sha256_hex(definition.contract) != definition.checksum) {
    return unexpected("Data repair " + std::to_string(definition.version) +
                      " has a stale implementation-contract checksum in this application build.");
  }
  return {};
}

StepResult<void> verify_repair_ledger(sqlite::Connection& connection) {
  if (auto ok = ensure_ledger_exists(connection); !ok) return ok;
  for (const auto& definition : kDefinitions) {
    if (auto ok = verify_repair_definition(definition); !ok) return ok;
  }
  auto statement =
      connection.prepare("SELECT version, name, checksum FROM data_repairs ORDER BY version");
  if (!statement) {
    return unexpected(with_error("Could not inspect the data repair ledger: ", statement.error().message));
  }
  for (bool first = true;; first = false) {
    auto row = statement->step();
    if (!row) {
      return unexpected(with_error(first ? "Could not read the data repair ledger: "
                                         : "Could not decode a data repair row: ",
                                   row.error().message));
    }
    if (!*row) break;
    auto version = statement->integer(0);
    auto name = statement->text(1);
    auto checksum = statement->text(2);
    if (!version || !name || !checksum) {
      const auto& error = !version ? version.error() : !name ? name.error() : checksum.error();
      return unexpected(with_error("Could not decode a data repair row: ", error.message));
    }
    const RepairDefinition* definition = definition_of(*version);
    if (definition == nullptr || *name != definition->name || *checksum != definition->checksum) {
      return unexpected("Data repair " + std::to_string(*version) +
                        " is not recognized by this application build.");
    }
  }
  return {};
}

StepResult<std::optional<RecordedRepair>> recorded_repair(sqlite::Connection& connection,
                                                          std::int64_t version) {
  const std::string failure = "Could not inspect data repair " + std::to_string(version) + ": ";
  auto statement = connection.prepare("SELECT name, checksum FROM data_repairs WHERE version = ?1");
  if (!statement) return unexpected(with_error(failure, statement.error().message));
  if (auto bound = statement->bind(1, version); !bound) {
    return unexpected(with_error(failure, bound.error().message));
  }
  auto row = statement->step();
  if (!row) return unexpected(with_error(failure, row.error().message));
  if (!*row) return std::optional<RecordedRepair>();
  auto name = statement->text(0);
  if (!name) return unexpected(with_error(failure, name.error().message));
  auto checksum = statement->text(1);
  if (!checksum) return unexpected(with_error(failure, checksum.error().message));
  return std::optional<RecordedRepair>(RecordedRepair{std::move(*name), std::move(*checksum)});
}

StepResult<void> apply_required_repairs(sqlite::Connection& connection,
                                        std::int64_t public_schema_version,
                                        const Clock& clock) {
  if (auto ok = ensure_ledger_exists(connection); !ok) return ok;
  for (const auto& definition : kDefinitions) {
    if (definition.applies_from > public_schema_version) continue;
    if (auto ok = verify_repair_definition(definition); !ok) return ok;
    const std::string version = std::to_string(definition.version);
    auto recorded = VARNEL_TRY(recorded_repair(connection, definition.version));
    if (recorded) {
      if (recorded->name == definition.name && recorded->checksum == definition.checksum) {
        continue;
      }
      return unexpected("Data repair " + version +
                        " does not match this application build. The database was not modified.");
    }

    if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun) {
      return unexpected(with_error("Could not start data repair " + version + ": ",
                                   begun.error().message));
    }
    auto run = [&]() -> StepResult<void> {
      auto changed = VARNEL_TRY(definition.operation(connection, clock));
      auto now = VARNEL_TRY(clock());
      const std::string failure = "Could not record data repair " + version + ": ";
      auto statement = connection.prepare(
          "INSERT INTO data_repairs (version, name, checksum, applied_at, changed_rows) "
          "VALUES (?1, ?2, ?3, ?4, ?5)");
      if (!statement) return unexpected(with_error(failure, statement.error().message));
      auto ran = statement->bind_all(definition.version, definition.name, definition.checksum,
                                     now, changed);
      if (ran) ran = statement->run();
      if (!ran) return unexpected(with_error(failure, ran.error().message));
      if (auto committed = connection.execute("COMMIT"); !committed) {
        return unexpected(with_error("Could not commit data repair " + version + ": ",
                                     committed.error().message));
      }
      return {};
    };
    if (auto ok = run(); !ok) {
      // The repair and its ledger row go together: nothing of a failed repair stays.
      connection.rollback_if_open();
      return ok;
    }
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Repair 1: canonical semantic chunk hashes

namespace {

// The stored source locator of a semantic chunk, as far as its stable identity needs it.
struct LocatorTimeRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
constexpr auto json_record(json::Tag<LocatorTimeRange>) {
  using R = LocatorTimeRange;
  return json::record<R>("LocatorTimeRange", json::required("start", &R::start), json::required("end", &R::end));
}

struct StoredSourceLocator {
  std::string unit_kind;
  std::vector<std::int64_t> unit_numbers;
  std::optional<std::string> section_label;  // read for its form only; not part of the identity
  std::vector<std::string> asset_ids;
  std::optional<LocatorTimeRange> time_range;
};
constexpr auto json_record(json::Tag<StoredSourceLocator>) {
  using R = StoredSourceLocator;
  return json::record<R>("StoredSourceLocator", json::required("unitKind", &R::unit_kind).one_of(kUnitKinds),
                         json::required("unitNumbers", &R::unit_numbers),
                         json::optional("sectionLabel", &R::section_label),
                         json::defaulted("assetIds", &R::asset_ids).refusing_null(),
                         json::optional("timeRangeMs", &R::time_range));
}

}  // namespace

StepResult<std::string> locator_stable_identity(std::string_view locator_json) {
  auto value = VARNEL_TRY(json::parse_strict(locator_json));
  auto locator = json::decode<StoredSourceLocator>(value);
  if (!locator) return unexpected("source locator: " + locator.error());

  std::string identity = locator->unit_kind + ":";
  for (std::size_t i = 0; i < locator->unit_numbers.size(); ++i) {
    if (i > 0) identity += ",";
    identity += std::to_string(locator->unit_numbers[i]);
  }
  identity += "|time=";
  if (!locator->time_range) {
    identity += "none";
  } else {
    identity += std::to_string(locator->time_range->start) + "-" + std::to_string(locator->time_range->end);
  }
  identity += "|assets=";
  for (std::size_t i = 0; i < locator->asset_ids.size(); ++i) {
    if (i > 0) identity += ",";
    identity += locator->asset_ids[i];
  }
  return identity;
}

namespace {

struct ChunkRow {
  std::string document_id;
  std::int64_t chunk_index = 0;
  std::string locator_json;
  std::string full_text;
  std::string element_types_json;
  std::optional<std::string> heading_context;
  std::string content_sha256;
};

struct BlockRow {
  std::string document_id;
  std::int64_t block_index = 0;
  std::int64_t source_unit_number = 0;
  std::int64_t block_ordinal = 0;
  std::string role;
  std::string text;
  std::string heading_path_json;
  std::string asset_ids_json;
  std::string content_sha256;
};

struct TitleRow {
  std::string document_id;
  std::string document_title;
  std::optional<std::string> applied_document_title;
  std::string source_title;
  std::string original_filename;
  std::string source_format;
  std::string title;
};

}  // namespace

StepResult<std::int64_t> repair_canonical_semantic_chunk_hashes(sqlite::Connection& connection,
                                                                const Clock&) {
  const auto rows = VARNEL_TRY(read_all<ChunkRow>(
      connection,
      "SELECT document_id, chunk_index, source_locator_json, full_text, element_types_json, "
      "heading_context, content_sha256 FROM document_semantic_chunk_sources "
      "ORDER BY document_id, chunk_index",
      "Could not prepare canonical semantic hash repair: ",
      "Could not read canonical semantic hash rows: ",
      "Could not decode canonical semantic hash rows: ",
      row_as<ChunkRow, std::string, std::int64_t, std::string, std::string, std::string,
             std::optional<std::string>, std::string>));

  std::int64_t changed = 0;
  for (const auto& row : rows) {
    const std::string where =
        "document " + row.document_id + " chunk " + std::to_string(row.chunk_index);
    auto identity = locator_stable_identity(row.locator_json);
    if (!identity) {
      return unexpected("Could not decode canonical source locator for " + where + ": " +
                        identity.error());
    }
    auto types = parse_text_list(row.element_types_json);
    if (!types) {
      return unexpected("Could not decode canonical element types for " + where + ": " +
                        types.error());
    }
    const std::string input = "locator=" + *identity + "|types=" + join(*types, ",") +
                              "|heading=" + row.heading_context.value_or("") +
                              "|text=" + row.full_text;
    const std::string digest = json::sha256_hex(input);
    if (digest == row.content_sha256) continue;
    if (auto ok = update_one(
            connection,
            "UPDATE document_semantic_chunk_sources SET content_sha256 = ?1 "
            "WHERE document_id = ?2 AND chunk_index = ?3 AND content_sha256 = ?4",
            "Could not repair canonical semantic hash for " + where + ": ",
            "Canonical semantic hash repair lost ownership of " + where + ".", digest,
            row.document_id, row.chunk_index, row.content_sha256);
        !ok) {
      return unexpected(std::move(ok).error());
    }
    changed = saturating_increment(changed);
  }
  return changed;
}

StepResult<std::int64_t> repair_canonical_block_hashes(sqlite::Connection& connection,
                                                       const Clock&) {
  const auto rows = VARNEL_TRY(read_all<BlockRow>(
      connection,
      "SELECT document_id, block_index, source_unit_number, block_ordinal, role, text, "
      "heading_path_json, asset_ids_json, content_sha256 FROM document_source_blocks "
      "ORDER BY document_id, block_index",
      "Could not prepare canonical block hash repair: ", "Could not read canonical block hash rows: ",
      "Could not decode canonical block hash rows: ",
      row_as<BlockRow, std::string, std::int64_t, std::int64_t, std::int64_t, std::string,
             std::string, std::string, std::string, std::string>));

  std::int64_t changed = 0;
  for (const auto& row : rows) {
    const std::string where =
        "document " + row.document_id + " block " + std::to_string(row.block_index);
    auto headings = parse_text_list(row.heading_path_json);
    if (!headings) {
      return unexpected("Could not decode canonical heading path for " + where + ": " +
                        headings.error());
    }
    auto assets = parse_text_list(row.asset_ids_json);
    if (!assets) {
      return unexpected("Could not decode canonical asset identities for " + where + ": " +
                        assets.error());
    }
    const std::string input = "unit=" + std::to_string(row.source_unit_number) +
                              "|ordinal=" + std::to_string(row.block_ordinal) + "|role=" + row.role +
                              "|headings=" + join(*headings, " > ") +
                              "|assets=" + join(*assets, ",") + "|text=" + row.text;
    const std::string digest = json::sha256_hex(input);
    if (digest == row.content_sha256) continue;
    if (auto ok = update_one(
            connection,
            "UPDATE document_source_blocks SET content_sha256 = ?1 "
            "WHERE document_id = ?2 AND block_index = ?3 AND content_sha256 = ?4",
            "Could not repair canonical block hash for " + where + ": ",
            "Canonical block hash repair lost ownership of " + where + ".", digest,
            row.document_id, row.block_index, row.content_sha256);
        !ok) {
      return unexpected(std::move(ok).error());
    }
    changed = saturating_increment(changed);
  }
  return changed;
}

StepResult<std::int64_t> repair_document_artifact_user_edits(sqlite::Connection& connection,
                                                             const Clock& clock) {
  const auto rows = VARNEL_TRY(read_all<TitleRow>(
      connection,
      "SELECT metadata.document_id, metadata.document_title, metadata.applied_document_title, "
      "citation.source_title, citation.original_filename, citation.source_format, document.title "
      "FROM document_artifact_metadata AS metadata "
      "JOIN source_citation_snapshots AS citation ON citation.source_document_id = "
      "metadata.document_id "
      "JOIN documents AS document ON document.id = metadata.document_id "
      "ORDER BY metadata.document_id",
      "Could not prepare document artifact user-edit repair: ",
      "Could not read document artifact metadata rows: ",
      "Could not decode document artifact metadata rows: ",
      row_as<TitleRow, std::string, std::string, std::optional<std::string>, std::string,
             std::string, std::string, std::string>));
  auto now = VARNEL_TRY(clock());

  std::int64_t changed = 0;
  for (const auto& row : rows) {
    if (is_file_name_title(row.source_title, row.original_filename, row.source_format)) continue;
    if (row.source_title == row.document_title) continue;
    // Only a title that still shows the applied generated one goes back to the learner's own.
    if (!row.applied_document_title || row.title != row.document_title ||
        *row.applied_document_title != row.document_title) {
      continue;
    }
    const std::string& generated = row.document_title;
    if (auto ok = update_one(
            connection,
            "UPDATE documents SET title = ?1, updated_at = MAX(updated_at, ?2), "
            "revision = revision + 1 WHERE id = ?3 AND title = ?4",
            "Could not restore user-edited document title " + row.document_id + ": ",
            "Document artifact user-edit repair lost ownership of document " + row.document_id +
                ".",
            row.source_title, now, row.document_id, generated);
        !ok) {
      return unexpected(std::move(ok).error());
    }
    auto statement = connection.prepare(
        "UPDATE document_artifact_metadata SET applied_document_title = NULL, "
        "updated_at = MAX(updated_at, ?1) WHERE document_id = ?2 AND applied_document_title = ?3");
    const std::string failure =
        "Could not clear generated document-title ownership " + row.document_id + ": ";
    if (!statement) return unexpected(with_error(failure, statement.error().message));
    auto ran = statement->bind_all(now, row.document_id, generated);
    if (ran) ran = statement->run();
    if (!ran) return unexpected(with_error(failure, ran.error().message));
    changed = saturating_increment(changed);
  }
  return changed;
}

}  // namespace varnel::library::data_repairs
