#pragma once

// The host facilities the core uses, each behind a port: an abstract interface with one desktop
// implementation. Every port may be called from any thread at the same time. Domain code never
// talks to the host directly; it receives these ports through the PlatformRuntime (runtime.hpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/foundation/clock.hpp"
#include "app/foundation/error.hpp"
#include "app/foundation/expected.hpp"
#include "app/foundation/json.hpp"
#include "app/foundation/json_record.hpp"

namespace varnel::platform {

// ---------------------------------------------------------------------------------------------
// Time zone (the clock port is a varnel::Clock)

// A proleptic Gregorian calendar date.
struct CalendarDate {
  std::int32_t year = 1970;
  std::uint32_t month = 1;  // 1 to 12
  std::uint32_t day = 1;    // 1 to 31

  // "YYYY-MM-DD" (years outside 0..9999 carry a sign and at least four digits).
  std::string to_iso_string() const;
  bool operator==(const CalendarDate&) const = default;
};

struct TimeZoneSnapshot {
  std::string zone_id;  // a time-zone database name such as "Europe/Berlin", or "unknown"
  std::int32_t offset_minutes = 0;  // local offset east of UTC at the instant
  bool operator==(const TimeZoneSnapshot&) const = default;
};

class TimeZoneProvider {
 public:
  virtual ~TimeZoneProvider() = default;
  virtual Expected<TimeZoneSnapshot, std::string> snapshot_at(std::int64_t instant_ms) const = 0;
  virtual Expected<CalendarDate, std::string> local_date_at(std::int64_t instant_ms) const = 0;
  // The first instant of the local date that exists in the zone (after a skipped hour, or the
  // earlier of a repeated midnight).
  virtual UtcMillis first_valid_instant(const CalendarDate& date) const = 0;
};

// ---------------------------------------------------------------------------------------------
// Resources and capabilities

struct ResourceSnapshot {
  std::uint64_t logical_cpus = 1;            // at least 1
  std::uint64_t available_memory_bytes = 0;  // 0 means unknown
  std::optional<std::uint8_t> thermal_state;  // 0 to 3; 2 and 3 count as thermally limited
  bool low_memory = false;
  bool full_parallelism_allowed = true;  // false asks every worker planner for one worker
  bool operator==(const ResourceSnapshot&) const = default;
};

class ResourceProbe {
 public:
  virtual ~ResourceProbe() = default;
  virtual ResourceSnapshot snapshot() const = 0;
};

enum class CapabilityState { Available, PermissionRequired, Denied, Unavailable, Degraded };
constexpr auto json_enum(json::Tag<CapabilityState>) {
  return json::enumeration<CapabilityState>(
      "CapabilityState", {"available", "permission_required", "denied", "unavailable", "degraded"});
}
inline std::string_view to_string(CapabilityState state) { return json::text_of(state); }

struct ServiceCapability {
  CapabilityState state = CapabilityState::Unavailable;
  std::optional<std::string> reason_code;
  bool can_request_permission = false;
};
constexpr auto json_record(json::Tag<ServiceCapability>) {
  using R = ServiceCapability;
  return json::record<R>("ServiceCapability", json::required("state", &R::state),
                         json::optional("reasonCode", &R::reason_code),
                         json::required("canRequestPermission", &R::can_request_permission));
}

// The nineteen host services, in their fixed wire order.
struct NativeServiceCapabilities {
  ServiceCapability window_maximize_restore;
  ServiceCapability window_full_screen;
  ServiceCapability external_file_import;
  ServiceCapability external_file_export;
  ServiceCapability secure_secrets;
  ServiceCapability lifecycle_events;
  ServiceCapability local_time_zone;
  ServiceCapability resource_observation;
  ServiceCapability native_pdf_render;
  ServiceCapability native_pdf_text_rescue;
  ServiceCapability ocr;
  ServiceCapability camera;
  ServiceCapability qr_scan;
  ServiceCapability haptics;
  ServiceCapability system_share;
  ServiceCapability local_network;
  ServiceCapability background_execution;
  ServiceCapability browser_sign_in;
  ServiceCapability on_device_speech;
};
constexpr auto json_record(json::Tag<NativeServiceCapabilities>) {
  using R = NativeServiceCapabilities;
  return json::record<R>(
      "NativeServiceCapabilities", json::required("windowMaximizeRestore", &R::window_maximize_restore),
      json::required("windowFullScreen", &R::window_full_screen),
      json::required("externalFileImport", &R::external_file_import),
      json::required("externalFileExport", &R::external_file_export),
      json::required("secureSecrets", &R::secure_secrets), json::required("lifecycleEvents", &R::lifecycle_events),
      json::required("localTimeZone", &R::local_time_zone),
      json::required("resourceObservation", &R::resource_observation),
      json::required("nativePdfRender", &R::native_pdf_render),
      json::required("nativePdfTextRescue", &R::native_pdf_text_rescue), json::required("ocr", &R::ocr),
      json::required("camera", &R::camera), json::required("qrScan", &R::qr_scan),
      json::required("haptics", &R::haptics), json::required("systemShare", &R::system_share),
      json::required("localNetwork", &R::local_network),
      json::required("backgroundExecution", &R::background_execution),
      json::required("browserSignIn", &R::browser_sign_in), json::required("onDeviceSpeech", &R::on_device_speech));
}

// The whole reply of `get_platform_capabilities`.
struct PlatformCapabilitySnapshot {
  std::int64_t schema_version = 0;
  std::string runtime_family;
  std::string operating_system;
  bool hardware_back_available = false;
  NativeServiceCapabilities services;
};
constexpr auto json_record(json::Tag<PlatformCapabilitySnapshot>) {
  using R = PlatformCapabilitySnapshot;
  return json::record<R>("PlatformCapabilitySnapshot", json::required("schemaVersion", &R::schema_version),
                         json::required("runtimeFamily", &R::runtime_family),
                         json::required("operatingSystem", &R::operating_system),
                         json::required("hardwareBackAvailable", &R::hardware_back_available),
                         json::required("services", &R::services));
}

class CapabilityProvider {
 public:
  virtual ~CapabilityProvider() = default;
  virtual PlatformCapabilitySnapshot snapshot() const = 0;
};

// ---------------------------------------------------------------------------------------------
// Secret store

// Names one secret: `name_space` is chosen by the calling subsystem ("ai_provider"), `account`
// names the entry inside it ("profile/" + profile id + "/api-key").
struct SecretKey {
  std::string name_space;
  std::string account;
};

// An owned secret. Its bytes are overwritten with zeros when it is released; it can be moved but
// not copied, so a secret exists in one place only.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(std::span<const std::byte> bytes);
  explicit SecretBytes(std::string_view bytes);
  ~SecretBytes();
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  std::span<const std::byte> bytes() const { return {bytes_.data(), bytes_.size()}; }
  std::size_t size() const { return bytes_.size(); }
  // The secret as text; "ai_credential_invalid" when it is not valid UTF-8.
  Result<std::string> as_utf8() const;

 private:
  void wipe() noexcept;
  std::vector<std::byte> bytes_;
};

enum class SecretStoreAvailability { Available, Unavailable };

enum class SecretStoreFailure { Unavailable, Locked, PermissionDenied, Invalidated, Failed };
std::string_view to_string(SecretStoreFailure failure);

class SecureSecretStore {
 public:
  virtual ~SecureSecretStore() = default;
  virtual SecretStoreAvailability availability() const = 0;
  // Nothing when no such entry exists.
  virtual Expected<std::optional<SecretBytes>, SecretStoreFailure> read(const SecretKey& key) const = 0;
  // Creates the entry or replaces its secret.
  virtual Expected<void, SecretStoreFailure> write(const SecretKey& key,
                                                   std::span<const std::byte> secret) const = 0;
  // Removing an entry that does not exist succeeds.
  virtual Expected<void, SecretStoreFailure> remove(const SecretKey& key) const = 0;
};

// ---------------------------------------------------------------------------------------------
// External files and sharing

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct ExternalFileRequest {
  std::string title;
  std::optional<std::string> default_name;  // used by the save dialog only
  std::vector<FileFilter> filters;          // in display order
};

struct ImportDestination {
  std::filesystem::path path;  // the file to create, inside the caller's transfer area
  std::uint64_t max_bytes = 0;
};

struct ExternalAcquireResult {
  std::string display_name;
  std::optional<std::string> media_type;  // the desktop port never reports one
  std::uint64_t byte_size = 0;
};

struct ExportSource {
  std::filesystem::path path;
  std::string display_name;
  std::string media_type;
  std::uint64_t byte_size = 0;  // the recorded size; also the copy limit
};

struct PublishedExport {
  std::string display_name;
  std::string destination_kind;  // "desktop_file" on the desktop
  std::uint64_t byte_size = 0;
};

struct ShareSource {
  std::string title;
  std::filesystem::path path;
  std::string display_name;
  std::string media_type;
};

// One entry a file dialog answered with: a local path, or a reference the core cannot open
// (for example a URI the portal could not map to a file).
struct NonFileReference {
  std::string uri;
};
using PickedFile = std::variant<std::filesystem::path, NonFileReference>;

// The answer of one dialog: the picked entries, or nothing when the learner cancelled.
using DialogAnswer = std::optional<std::vector<PickedFile>>;

// The sending half of a dialog's one-shot answer channel. Sending is possible once; releasing it
// without sending closes the channel, which the waiting operation reports as an interrupted
// dialog.
class DialogReply {
 public:
  struct Channel;
  explicit DialogReply(std::shared_ptr<Channel> channel);
  ~DialogReply();
  DialogReply(DialogReply&&) noexcept = default;
  DialogReply& operator=(DialogReply&&) noexcept;
  DialogReply(const DialogReply&) = delete;
  DialogReply& operator=(const DialogReply&) = delete;

  void send(DialogAnswer answer);

 private:
  void close() noexcept;
  std::shared_ptr<Channel> channel_;
};

enum class FileDialogKind { OpenOne, OpenMany, Save };

// The shell's file dialogs (through the desktop portal). `show` returns at once; the dialog runs
// on the shell's dialog thread and answers through `reply`.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  virtual void show(FileDialogKind kind, const ExternalFileRequest& request, DialogReply reply) = 0;
};

// Runs one piece of blocking work off the caller's thread (the asynchronous runtime's blocking
// pool). The work must run exactly once.
using BlockingSpawner = std::function<void(std::function<void()> work)>;

// The running shell as the file and share ports see it; passed by value.
struct ShellHandle {
  std::string application_id;
  std::shared_ptr<FileDialogs> dialogs;  // null in a headless process: every dialog is interrupted
  BlockingSpawner spawn_blocking;        // empty: a detached thread per operation
};

class ExternalFilePort {
 public:
  using DestinationFor = std::function<Result<ImportDestination>(std::size_t index)>;

  virtual ~ExternalFilePort() = default;
  // Nothing when the learner cancels.
  virtual std::future<Result<std::optional<ExternalAcquireResult>>> acquire_import(
      ShellHandle app, ExternalFileRequest request, ImportDestination destination) = 0;
  // An empty list when the learner cancels.
  virtual std::future<Result<std::vector<ExternalAcquireResult>>> acquire_imports(
      ShellHandle app, ExternalFileRequest request, std::size_t max_files,
      DestinationFor destination_for) = 0;
  // Nothing when the learner cancels.
  virtual std::future<Result<std::optional<PublishedExport>>> publish_export(
      ShellHandle app, ExternalFileRequest request, ExportSource source) = 0;
};

class SystemSharePort {
 public:
  virtual ~SystemSharePort() = default;
  virtual std::future<Result<void>> share_file(ShellHandle app, ShareSource source) = 0;
};

}  // namespace varnel::platform
