#include "app/transfers/prepared_exports.hpp"

#include <gtest/gtest.h>

#include "app/foundation/json.hpp"
#include "app/transfers/tests/transfer_test_support.hpp"

namespace varnel::transfers {
namespace {

using testing::Library;
using testing::write_file;

struct DeckSummary {
  std::int64_t card_count = 0;
  std::int64_t asset_count = 0;
  bool operator==(const DeckSummary&) const = default;
};
constexpr auto json_record(json::Tag<DeckSummary>) {
  using R = DeckSummary;
  return json::record<R>("DeckSummary", json::required("cardCount", &R::card_count),
                         json::required("assetCount", &R::asset_count));
}

const std::string kId = "0123456789abcdef0123456789abcdef";
const std::string kPath = "transfers/exports/" + kId + ".veruzirav";

struct Exports {
  Library library;
  template <class F>
  auto run(F&& f) {
    return library.database().with_connection(
        [&](library::sqlite::Connection& connection) { return f(connection); });
  }
  Result<PreparedExportDto> register_deck(const std::string& id = kId, const std::string& path = kPath,
                                          const std::string& purpose = "veruzirav") {
    return run([&](library::sqlite::Connection& c) {
      return register_prepared_export(c, library.paths(), library.clock(), id, purpose, "deck.veruzirav",
                                      "application/vnd.varnel.veruzirav", path, DeckSummary{3, 1});
    });
  }
  auto replay(const std::string& purpose = "veruzirav") {
    return run([&](library::sqlite::Connection& c) {
      return load_prepared_export_summary<DeckSummary>(c, library.paths(), kId, purpose);
    });
  }
};

TEST(PreparedExports, RegisteredOnceReplayedUntilReleased) {
  Exports exports;
  write_file(exports.library.root() / kPath, "deck bytes");
  auto registered = exports.register_deck();
  ASSERT_TRUE(registered) << registered.error();
  EXPECT_EQ(registered->byte_size, 10);
  EXPECT_EQ(registered->sha256, json::sha256_hex("deck bytes"));
  auto replayed = exports.replay();
  ASSERT_TRUE(replayed && *replayed) << replayed.error();
  EXPECT_EQ((*replayed)->first, *registered);
  EXPECT_EQ((*replayed)->second, (DeckSummary{3, 1}));
  EXPECT_FALSE(*exports.replay("library_backup"));
  EXPECT_EQ(exports.register_deck(kId, kPath, "study_guide_pdf").error().code, "database_error");

  ASSERT_TRUE(exports.run([&](library::sqlite::Connection& c) { return mark_prepared_export_published(c, kId, 1'700'000'000'005); }));
  ASSERT_TRUE(exports.run([&](library::sqlite::Connection& c) { return mark_prepared_export_published(c, kId, 1'700'000'000'006); }));
  auto transfer = exports.run([&](library::sqlite::Connection& c) {
    return load_prepared_transfer(c, exports.library.paths(), kId);
  });
  ASSERT_TRUE(transfer) << transfer.error();
  EXPECT_EQ(transfer->suggested_filename, "deck.veruzirav");

  write_file(exports.library.root() / kPath, "deck bytez");
  EXPECT_EQ(exports.replay().error().message, "The managed transfer file no longer matches its recorded content.");
  ASSERT_TRUE(release_prepared_export(exports.library.database(), exports.library.paths(),
                                      exports.library.clock(), {kId}));
  ASSERT_TRUE(release_prepared_export(exports.library.database(), exports.library.paths(),
                                      exports.library.clock(), {kId}));
  EXPECT_FALSE(std::filesystem::exists(exports.library.root() / kPath));
  EXPECT_EQ(exports.replay().error(),
            CommandError("prepared_export_unavailable", "The prepared export is no longer available."));
  EXPECT_EQ(exports.run([&](library::sqlite::Connection& c) { return mark_prepared_export_published(c, kId, 1'700'000'000'007); })
                .error()
                .code,
            "prepared_export_state_changed");
  EXPECT_TRUE(release_prepared_export(exports.library.database(), exports.library.paths(),
                                      exports.library.clock(), {std::string(32, 'f')}));
  EXPECT_EQ(release_prepared_export(exports.library.database(), exports.library.paths(),
                                    exports.library.clock(), {"ABC"})
                .error()
                .code,
            "invalid_identifier");
}

TEST(PreparedExports, RefusedRegistrations) {
  Exports exports;
  write_file(exports.library.root() / kPath, "");
  EXPECT_EQ(exports.register_deck().error(), CommandError("empty_prepared_export", "The prepared export is empty."));
  EXPECT_EQ(exports.register_deck("ABC").error().code, "invalid_identifier");
  write_file(exports.library.root() / "assets/images/x.png", "image");
  EXPECT_EQ(exports.register_deck(kId, "assets/images/x.png").error().code, "external_file_missing");
  exports.library.set_now(std::numeric_limits<std::int64_t>::max() - 10);
  write_file(exports.library.root() / kPath, "deck");
  EXPECT_EQ(exports.register_deck()->expires_at, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(exports.library.rows<std::int64_t>("SELECT count(*) FROM prepared_exports"),
            (std::vector<std::tuple<std::int64_t>>{{1}}));
}

TEST(PreparedExports, SavingThroughThePortMarksTheExportPublished) {
  Exports exports;
  write_file(exports.library.root() / kPath, "deck bytes");
  ASSERT_TRUE(exports.register_deck());
  testing::HandingPort port;
  auto closed = publish_prepared_export(exports.library.database(), exports.library.paths(),
                                        exports.library.clock(), port, {}, {kId});
  ASSERT_TRUE(closed) << closed.error();
  EXPECT_FALSE(*closed);
  EXPECT_EQ(port.last_save_request->title, "Save deck");
  EXPECT_EQ((exports.library.rows<std::string>("SELECT state FROM prepared_exports")),
            (std::vector<std::tuple<std::string>>{{"prepared"}}));

  port.save_to = exports.library.outside() / "saved.veruzirav";
  exports.library.set_now(1'700'000'000'500);
  auto saved = publish_prepared_export(exports.library.database(), exports.library.paths(),
                                       exports.library.clock(), port, {}, {kId});
  ASSERT_TRUE(saved && *saved) << saved.error();
  EXPECT_EQ(**saved, (PublishReceiptDto{kId, "saved.veruzirav", "desktop_file", 1'700'000'000'500}));
  EXPECT_EQ(testing::read_file(*port.save_to), "deck bytes");
  EXPECT_EQ((exports.library.rows<std::string, std::int64_t>("SELECT state, published_at FROM prepared_exports")),
            (std::vector<std::tuple<std::string, std::int64_t>>{{"published", 1'700'000'000'500}}));

  write_file(exports.library.root() / kPath, "deck bytez");
  EXPECT_EQ(publish_prepared_export(exports.library.database(), exports.library.paths(),
                                    exports.library.clock(), port, {}, {kId})
                .error()
                .code,
            "external_file_changed");
}

TEST(PreparedExports, PublishReportsAreChecked) {
  const std::string kind80(80, 'k');
  struct Case {
    platform::PublishedExport report;
    std::optional<std::string> code;
  };
  const std::vector<Case> cases = {
      {{" saved.pdf ", " desktop_file ", 10}, std::nullopt},
      {{"saved.pdf", "desktop_file", 9}, "external_file_transfer_mismatch"},
      {{"saved.pdf", kind80, 10}, std::nullopt},
      {{"saved.pdf", kind80 + "k", 10}, "invalid_export_destination_kind"},
      {{"saved.pdf", "   ", 10}, "invalid_export_destination_kind"},
      {{"a/b.pdf", "desktop_file", 10}, "invalid_external_file_name"},
  };
  for (const auto& c : cases) {
    auto checked = validate_publish_result(10, c.report);
    if (c.code) {
      ASSERT_FALSE(checked) << c.report.destination_kind;
      EXPECT_EQ(checked.error().code, *c.code);
    } else {
      ASSERT_TRUE(checked) << checked.error();
      EXPECT_EQ(checked->first, c.report.display_name == " saved.pdf " ? "saved.pdf" : c.report.display_name);
    }
  }
  EXPECT_EQ(validate_publish_result(10, {"saved.pdf", " desktop_file ", 10})->second, "desktop_file");
}

}  // namespace
}  // namespace varnel::transfers
