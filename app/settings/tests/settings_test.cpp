#include "app/settings/settings.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "app/platform/app_paths.hpp"
#include "app/startup/tests/temp_dir.hpp"

namespace varnel::app::settings {
namespace {

using library::Database;
using library::sqlite::Connection;
using testing::TempDir;

constexpr std::int64_t kSaveTime = 1760000000000;

UtcMillis fixed_clock() { return kSaveTime; }

class Settings : public ::testing::Test {
 protected:
  Settings() {
    auto opened = Database::open(dir_.path() / "library.sqlite3");
    if (!opened) throw std::runtime_error(opened.error());
    db_.emplace(std::move(*opened));
  }

  Result<AppSettingsDto> load() {
    return db_->with_connection([](Connection& c) { return load_settings(c); });
  }

  // Runs SQL that sets up a stored state.
  void exec(const std::string& sql) {
    auto done = db_->with_connection([&](Connection& c) -> Result<void> {
      return library::sqlite::or_database_error(c.execute(sql));
    });
    ASSERT_TRUE(done) << done.error();
  }

  std::vector<std::pair<std::string, std::int64_t>> rows() {
    std::vector<std::pair<std::string, std::int64_t>> out;
    auto read = db_->with_connection([&](Connection& c) -> Result<void> {
      auto st = c.prepare("SELECT key, updated_at FROM app_settings ORDER BY key");
      if (!st) return fail(library::sqlite::database_error(st.error()));
      while (*st->step()) out.emplace_back(*st->text(0), *st->integer(1));
      return {};
    });
    EXPECT_TRUE(read);
    return out;
  }

  TempDir dir_;
  std::optional<Database> db_;
};

TEST_F(Settings, FreshLibraryReadsTheDefaults) {
  auto settings = load();
  ASSERT_TRUE(settings) << settings.error();
  // The schema seeds "system" fonts with time 0; they read as "plex".
  EXPECT_EQ(*settings, AppSettingsDto{});
  EXPECT_EQ(settings->ui_font, "plex");
  EXPECT_EQ(settings->motion_preference, "system");
  EXPECT_FALSE(settings->tutorials_enabled);
  EXPECT_EQ(settings->speech_auto_send_seconds, 2);
}

TEST_F(Settings, SaveStoresEveryKeyWithOneTimeAndRemovesLegacyKeys) {
  exec("INSERT INTO app_settings (key, value_json, updated_at) VALUES "
       "('animationsEnabled', 'false', 0), ('deckViewDensity', '\"compact\"', 0), "
       "('aiReasoningEffort', '\"high\"', 0)");
  AppSettingsDto wanted;
  wanted.theme = "synthwave";
  wanted.ui_font = "system";
  wanted.card_font = "custom:Fira Sans";
  wanted.motion_preference = "reduced";
  wanted.desired_retention = 0.85;
  wanted.daily_new_limit = 0;
  wanted.guide_pdf_theme = "plum";
  wanted.speech_auto_send_seconds = 10;
  auto saved = save_settings(*db_, wanted, fixed_clock);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, wanted);

  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, wanted) << "a saved \"system\" font keeps its non-zero time";

  auto stored = rows();
  ASSERT_EQ(stored.size(), 21u);
  for (const auto& [key, updated_at] : stored) {
    EXPECT_NE(key, "animationsEnabled");
    EXPECT_NE(key, "reduceMotion");
    EXPECT_EQ(updated_at, kSaveTime) << key;
  }
  auto retention = db_->with_connection([](Connection& c) -> Result<std::string> {
    auto st = c.prepare("SELECT value_json FROM app_settings WHERE key = 'desiredRetention'");
    if (!st || !*st->step()) return fail("test", "no row");
    return library::sqlite::or_database_error(st->text(0));
  });
  EXPECT_EQ(*retention, "0.85");
}

TEST_F(Settings, MotionFallsBackToTheLegacyKeys) {
  struct Case {
    const char* rows;
    const char* motion;
  };
  const Case cases[] = {
      {"('animationsEnabled', 'false', 0), ('reduceMotion', 'true', 0)", "none"},
      {"('reduceMotion', 'true', 0)", "reduced"},
      {"('animationsEnabled', 'true', 0), ('reduceMotion', 'false', 0)", "system"},
      {"('motionPreference', '\"full\"', 1), ('animationsEnabled', 'false', 0)", "full"},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM app_settings WHERE key IN ('animationsEnabled', 'reduceMotion', "
         "'motionPreference')");
    exec(std::string("INSERT INTO app_settings (key, value_json, updated_at) VALUES ") + c.rows);
    auto settings = load();
    ASSERT_TRUE(settings) << c.rows;
    EXPECT_EQ(settings->motion_preference, c.motion) << c.rows;
  }
}

TEST_F(Settings, ReadingReturnsWhatIsStoredOrFailsOnAnotherType) {
  exec("UPDATE app_settings SET value_json = '500' WHERE key = 'uiScale'");
  auto out_of_range = load();
  ASSERT_TRUE(out_of_range);
  EXPECT_EQ(out_of_range->ui_scale, 500);

  for (const char* stored : {"'\"100\"'", "'100.0'", "'not json'"}) {
    exec(std::string("UPDATE app_settings SET value_json = ") + stored + " WHERE key = 'uiScale'");
    auto broken = load();
    ASSERT_FALSE(broken) << stored;
    EXPECT_EQ(broken.error().code, "serialization_error") << stored;
  }
}

TEST_F(Settings, ValidationBoundariesAndOrder) {
  using Mutation = std::function<void(AppSettingsDto&)>;
  struct Case {
    const char* what;
    Mutation change;
    const char* code;  // nullptr: accepted
  };
  const Case cases[] = {
      {"scale 80", [](auto& s) { s.ui_scale = 80; }, nullptr},
      {"scale 140", [](auto& s) { s.ui_scale = 140; }, nullptr},
      {"scale 79", [](auto& s) { s.ui_scale = 79; }, "invalid_ui_scale"},
      {"scale 141", [](auto& s) { s.ui_scale = 141; }, "invalid_ui_scale"},
      {"card 12", [](auto& s) { s.card_base_size = 12; }, nullptr},
      {"card 33", [](auto& s) { s.card_base_size = 33; }, "invalid_card_size"},
      {"daily 10000", [](auto& s) { s.daily_review_limit = 10000; }, nullptr},
      {"daily 10001", [](auto& s) { s.daily_review_limit = 10001; }, "invalid_daily_limit"},
      {"daily -1", [](auto& s) { s.daily_new_limit = -1; }, "invalid_daily_limit"},
      {"hour 0", [](auto& s) { s.new_day_start_hour = 0; }, nullptr},
      {"hour 23", [](auto& s) { s.new_day_start_hour = 23; }, nullptr},
      {"hour 24", [](auto& s) { s.new_day_start_hour = 24; }, "invalid_new_day_start_hour"},
      {"speech 0", [](auto& s) { s.speech_auto_send_seconds = 0; }, nullptr},
      {"speech 11", [](auto& s) { s.speech_auto_send_seconds = 11; }, "invalid_speech_auto_send"},
      {"retention 0.8", [](auto& s) { s.desired_retention = 0.8; }, nullptr},
      {"retention 0.97", [](auto& s) { s.desired_retention = 0.97; }, nullptr},
      {"retention 0.79", [](auto& s) { s.desired_retention = 0.79; }, "invalid_desired_retention"},
      {"retention 0.971", [](auto& s) { s.desired_retention = 0.971; },
       "invalid_desired_retention"},
      {"retention NaN", [](auto& s) { s.desired_retention = std::nan(""); },
       "invalid_desired_retention"},
      {"theme", [](auto& s) { s.theme = "blue"; }, "invalid_theme"},
      {"motion", [](auto& s) { s.motion_preference = "slow"; }, "invalid_motion_preference"},
      {"material", [](auto& s) { s.material_preference = "glass"; },
       "invalid_material_preference"},
      {"guide theme", [](auto& s) { s.guide_pdf_theme = "rose"; }, "invalid_guide_pdf_theme"},
      {"theme before scale",
       [](auto& s) {
         s.theme = "blue";
         s.ui_scale = 500;
       },
       "invalid_theme"},
      {"scale before retention",
       [](auto& s) {
         s.desired_retention = 2;
         s.ui_scale = 500;
       },
       "invalid_ui_scale"},
      {"font before motion",
       [](auto& s) {
         s.motion_preference = "x";
         s.card_font = "custom:";
       },
       "invalid_font"},
  };
  for (const auto& c : cases) {
    AppSettingsDto settings;
    c.change(settings);
    auto saved = save_settings(*db_, settings, fixed_clock);
    if (c.code == nullptr) {
      EXPECT_TRUE(saved) << c.what << ": " << saved.error();
    } else {
      ASSERT_FALSE(saved) << c.what;
      EXPECT_EQ(saved.error().code, c.code) << c.what;
    }
  }
  AppSettingsDto daily;
  daily.daily_new_limit = 10001;
  EXPECT_EQ(save_settings(*db_, daily, fixed_clock).error().message,
            "Daily card limits must be between 0 and 10000.");
  AppSettingsDto speech;
  speech.speech_auto_send_seconds = -1;
  EXPECT_EQ(save_settings(*db_, speech, fixed_clock).error().message,
            "The pause before a spoken question is sent must be between 0 and 10 seconds.");
}

TEST(SettingsFonts, BuiltInNamesAndCustomFamilies) {
  const std::string long_family(200, 'a');
  struct Case {
    std::string font;
    bool accepted;
  };
  const Case cases[] = {
      {"plex", true},
      {"mono", true},
      {"Plex", false},
      {"custom:Fira Sans", true},
      {"custom: Fira Sans ", true},
      {"custom:" + long_family, true},
      {"custom:" + long_family + "a", false},
      {"custom:", false},
      {"custom:   ", false},
      {"custom:Fira;Sans", false},
      {"custom:Fira{Sans", false},
      {"custom:Fira/Sans", false},
      {"custom:Fira\nSans", false},
      {"custom:Fira\xC2\x85Sans", false},
      {"Custom:Fira Sans", false},
  };
  for (const auto& c : cases) {
    auto valid = validate_font(c.font);
    EXPECT_EQ(static_cast<bool>(valid), c.accepted) << c.font;
    if (!valid) {
      EXPECT_EQ(valid.error().code, "invalid_font");
    }
  }
}

TEST_F(Settings, ClockFailureWritesNothing) {
  auto broken_clock = []() -> UtcMillis {
    return unexpected(std::string("The system clock is before the Unix epoch: test"));
  };
  auto saved = save_settings(*db_, AppSettingsDto{}, broken_clock);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(),
            CommandError("invalid_system_clock", "The system clock is before the Unix epoch: test"));
  for (const auto& [key, updated_at] : rows()) EXPECT_EQ(updated_at, 0) << key;
}

TEST(SettingsArgument, DecodesStrictlyWithTheOptionalDefaults) {
  json::Value full = json::encode(AppSettingsDto{});
  json::Value trimmed = full;
  for (const char* key : {"guidePdfTheme", "guidePdfIncludeNotes", "lectureAudioWithNewLessons",
                          "speechAutoSendSeconds", "displayQuestionOnAnswer"}) {
    trimmed.erase(key);
  }
  AppSettingsDto decoded;
  std::string error;
  ASSERT_TRUE(json::decode(trimmed, decoded, error)) << error;
  EXPECT_EQ(decoded, AppSettingsDto{});

  struct Case {
    const char* key;
    json::Value value;
  };
  const Case refused[] = {
      {"uiScale", 100.5},   {"uiScale", "100"}, {"theme", nullptr},
      {"extraKey", true},   {"confirmDeletions", 1},
  };
  for (const auto& c : refused) {
    json::Value changed = full;
    changed[c.key] = c.value;
    EXPECT_FALSE(json::decode(changed, decoded, error)) << c.key << " " << c.value.dump();
  }
  json::Value missing = full;
  missing.erase("theme");
  EXPECT_FALSE(json::decode(missing, decoded, error));
}

TEST_F(Settings, AppInfoNamesTheLibraryFiles) {
  auto paths = platform::AppPaths::create(dir_.path());
  ASSERT_TRUE(paths);
  auto info = get_app_info(*db_, *paths);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->app_version, "0.1.1");
  EXPECT_EQ(info->data_directory, dir_.path().string());
  EXPECT_EQ(info->database_path, (dir_.path() / "library.sqlite3").string());
  EXPECT_EQ(info->image_directory, (dir_.path() / "assets" / "images").string());
  EXPECT_EQ(info->diagnostic_log_path, (dir_.path() / "diagnostics" / "varnel.jsonl").string());
  EXPECT_EQ(info->database_schema_version, 26);
  EXPECT_EQ(json::encode(*info).begin().key(), "appVersion");
}

}  // namespace
}  // namespace varnel::app::settings
