#pragma once

// Start-up and upgrade progress. While the library is being upgraded (or the previous library
// is being put back) the window shows what happens before any command can be served. The latest
// report is kept, every change is pushed as "varnel-library-upgrade-progress" with a growing
// sequence number, and the interface's "varnel-library-upgrade-progress-request" re-sends the
// latest report unchanged (the interface may have subscribed after it was published).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::app {
class AppContext;
}

namespace varnel::app::startup::progress {

inline constexpr const char* kProgressEvent = "varnel-library-upgrade-progress";
inline constexpr const char* kProgressRequestEvent = "varnel-library-upgrade-progress-request";

struct Snapshot {
  std::string message;
  std::optional<std::uint16_t> permille;  // 0 to 1000; absent until reported
  std::uint32_t sequence = 0;             // the first report is 1
  bool completed = false;
  bool operator==(const Snapshot&) const = default;
};
constexpr auto json_record(json::Tag<Snapshot>) {
  using R = Snapshot;
  return json::record<R>("LibraryUpgradeProgress",
                         json::required("sequence", &R::sequence),
                         json::required("message", &R::message),
                         json::required("completed", &R::completed),
                         json::optional("permille", &R::permille));
}

// The application's progress state: the current report, empty until the first one.
class ProgressState {
 public:
  std::optional<Snapshot> snapshot() const;

 private:
  friend void publish(const AppContext&, std::string, bool);
  friend void publish_permille(const AppContext&, std::uint32_t);
  mutable std::mutex mutex_;
  std::optional<Snapshot> current_;
};

// Publishes an empty progress state and listens to the interface's re-send request. A second
// call changes nothing.
void install(AppContext& app);

// Records a new report (next sequence; permille 1000 when completed, else the previous value)
// and pushes it. Does nothing without an installed state.
void publish(const AppContext& app, std::string message, bool completed);

// Replaces the current report's per-mille value (capped at 1000) under the next sequence and
// pushes it. Does nothing without a state or before the first report.
void publish_permille(const AppContext& app, std::uint32_t permille);

// Announces a new stage: the main window's title becomes "Varnel — " + stage, the report is
// published and the stage is logged.
void report_upgrade_progress(const AppContext& app, const std::string& stage);

}  // namespace varnel::app::startup::progress
