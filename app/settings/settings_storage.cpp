#include "app/settings/settings_storage.hpp"

#include <type_traits>
#include <utility>
#include <vector>

#include "app/foundation/json.hpp"
#include "app/platform/identifiers.hpp"

namespace varnel::app::settings {
namespace {

using library::sqlite::Connection;
using library::sqlite::or_database_error;

// Keys of earlier releases: read when motionPreference was never saved, removed by every save.
constexpr std::string_view kLegacyAnimationsKey = "animationsEnabled";
constexpr std::string_view kLegacyReduceMotionKey = "reduceMotion";
constexpr const char* kRemoveLegacyKeys =
    "DELETE FROM app_settings WHERE key IN "
    "('animationsEnabled', 'reduceMotion', 'deckViewDensity', 'aiReasoningEffort')";

CommandError stored_value_error(std::string_view key, const std::string& detail) {
  return CommandError::serialization("settings", "setting " + std::string(key) + ": " + detail);
}

// The stored row of a key: its value_json and updated_at, or nullopt.
struct StoredRow {
  std::string value_json;
  std::int64_t updated_at = 0;
};

Result<std::optional<StoredRow>> read_row(Connection& connection, std::string_view key) {
  auto statement =
      connection.prepare("SELECT value_json, updated_at FROM app_settings WHERE key = ?1");
  if (!statement) return fail(library::sqlite::database_error(statement.error()));
  VARNEL_TRY(statement->bind(1, key));
  auto row = VARNEL_TRY(statement->step());
  if (!row) return std::optional<StoredRow>();
  auto value = VARNEL_TRY(or_database_error(statement->text(0)));
  auto updated_at = VARNEL_TRY(or_database_error(statement->integer(1)));
  return std::optional<StoredRow>(StoredRow{std::move(value), updated_at});
}

// Decodes a stored value as the key's type; a mismatch is the serialization error.
template <class T>
Result<T> decode_stored(std::string_view key, const std::string& value_json) {
  auto parsed = json::parse_strict(value_json);
  if (!parsed) return fail(stored_value_error(key, parsed.error()));
  auto value = json::decode<T>(*parsed);
  if (!value) return fail(stored_value_error(key, value.error()));
  return std::move(*value);
}

template <class T>
Result<T> typed_setting(Connection& connection, std::string_view key, T fallback) {
  auto row = VARNEL_TRY(read_row(connection, key));
  if (!row) return fallback;
  return decode_stored<T>(key, row->value_json);
}

// motionPreference, or what the legacy switches said before it existed.
Result<std::string> motion_preference(Connection& connection, std::string_view key) {
  auto motion = VARNEL_TRY(get_optional_setting(connection, key));
  if (motion) return std::move(*motion);
  auto animations = VARNEL_TRY(get_setting(connection, kLegacyAnimationsKey, true));
  auto reduce = VARNEL_TRY(get_setting(connection, kLegacyReduceMotionKey, false));
  return std::string(!animations ? "none" : reduce ? "reduced" : "system");
}

}  // namespace

Result<std::string> get_setting(Connection& connection, std::string_view key,
                                std::string fallback) {
  return typed_setting<std::string>(connection, key, std::move(fallback));
}
Result<bool> get_setting(Connection& connection, std::string_view key, bool fallback) {
  return typed_setting<bool>(connection, key, fallback);
}
Result<double> get_setting(Connection& connection, std::string_view key, double fallback) {
  return typed_setting<double>(connection, key, fallback);
}
Result<std::int64_t> get_setting(Connection& connection, std::string_view key,
                                 std::int64_t fallback) {
  return typed_setting<std::int64_t>(connection, key, fallback);
}

Result<std::optional<std::string>> get_optional_setting(Connection& connection,
                                                        std::string_view key) {
  auto row = VARNEL_TRY(read_row(connection, key));
  if (!row) return std::optional<std::string>();
  auto text = VARNEL_TRY(decode_stored<std::string>(key, row->value_json));
  return std::optional<std::string>(std::move(text));
}

Result<std::string> get_font_setting(Connection& connection, std::string_view key) {
  auto row = VARNEL_TRY(read_row(connection, key));
  if (!row) return std::string("plex");
  auto font = decode_stored<std::string>(key, row->value_json);
  if (!font) return font;
  // The schema seeds "system" with time 0; the default font is "plex" until the learner saves.
  if (*font == "system" && row->updated_at == 0) return std::string("plex");
  return font;
}

Result<AppSettingsDto> load_settings(Connection& connection) {
  AppSettingsDto s;
  Result<void> loaded;
  // Every key of the record in its order, each with its default; the first failure ends the load.
  json::visit_fields(s, [&](std::string_view key, auto& field) {
    if (!loaded) return;
    using Field = std::remove_reference_t<decltype(field)>;
    Result<Field> value = [&]() -> Result<Field> {
      if constexpr (std::is_same_v<Field, std::string>) {
        if (&field == &s.motion_preference) return motion_preference(connection, key);
        if (&field == &s.ui_font || &field == &s.card_font) return get_font_setting(connection, key);
      }
      return typed_setting<Field>(connection, key, field);
    }();
    if (!value) {
      loaded = fail(std::move(value).error());
      return;
    }
    field = std::move(*value);
  });
  VARNEL_TRY(std::move(loaded));
  return s;
}

Result<void> save_settings_in_connection(Connection& connection, const AppSettingsDto& settings,
                                         const Clock& now) {
  auto updated_at = VARNEL_TRY(read_clock(now));

  // Encode everything before anything is written.
  const json::Value object = json::encode(settings);
  std::vector<std::pair<std::string, std::string>> rows;
  rows.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto text = json::to_compact(it.value());
    if (!text) return fail(CommandError::serialization("settings", "a setting value is not valid UTF-8"));
    rows.emplace_back(it.key(), std::move(*text));
  }

  auto transaction = VARNEL_TRY(library::sqlite::ImmediateTransaction::begin(connection));
  auto upsert = connection.prepare(
      "INSERT INTO app_settings (key, value_json, updated_at) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(key) DO UPDATE SET value_json = excluded.value_json, "
      "updated_at = excluded.updated_at");
  if (!upsert) return fail(library::sqlite::database_error(upsert.error()));
  for (const auto& [key, value_json] : rows) {
    upsert->reset();
    VARNEL_TRY(upsert->bind_all(key, value_json, updated_at));
    VARNEL_TRY(upsert->run());
  }
  VARNEL_TRY(connection.execute(kRemoveLegacyKeys));
  VARNEL_TRY(transaction.commit());
  return {};
}

}  // namespace varnel::app::settings
