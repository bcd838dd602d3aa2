#include "app/platform/ports.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/platform/dialog_channel.hpp"
#include "app/foundation/utf8.hpp"

namespace varnel::platform {

std::string CalendarDate::to_iso_string() const {
  char buffer[32];
  if (year >= 0 && year <= 9999) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(year), month, day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%+05d-%02u-%02u", static_cast<int>(year), month, day);
  }
  return buffer;
}

// ---------------------------------------------------------------------------------------------
// Capabilities

std::string_view to_string(CapabilityState state) {
  switch (state) {
    case CapabilityState::Available: return "available";
    case CapabilityState::PermissionRequired: return "permission_required";
    case CapabilityState::Denied: return "denied";
    case CapabilityState::Unavailable: return "unavailable";
    case CapabilityState::Degraded: return "degraded";
  }
  return "unavailable";
}

json::Value ServiceCapability::to_json() const {
  json::Value out = json::Value::object();
  out["state"] = std::string(to_string(state));
  out["reasonCode"] = reason_code ? json::Value(*reason_code) : json::Value(nullptr);
  out["canRequestPermission"] = can_request_permission;
  return out;
}

json::Value NativeServiceCapabilities::to_json() const {
  json::Value out = json::Value::object();
  out["windowMaximizeRestore"] = window_maximize_restore.to_json();
  out["windowFullScreen"] = window_full_screen.to_json();
  out["externalFileImport"] = external_file_import.to_json();
  out["externalFileExport"] = external_file_export.to_json();
  out["secureSecrets"] = secure_secrets.to_json();
  out["lifecycleEvents"] = lifecycle_events.to_json();
  out["localTimeZone"] = local_time_zone.to_json();
  out["resourceObservation"] = resource_observation.to_json();
  out["nativePdfRender"] = native_pdf_render.to_json();
  out["nativePdfTextRescue"] = native_pdf_text_rescue.to_json();
  out["ocr"] = ocr.to_json();
  out["camera"] = camera.to_json();
  out["qrScan"] = qr_scan.to_json();
  out["haptics"] = haptics.to_json();
  out["systemShare"] = system_share.to_json();
  out["localNetwork"] = local_network.to_json();
  out["backgroundExecution"] = background_execution.to_json();
  out["browserSignIn"] = browser_sign_in.to_json();
  out["onDeviceSpeech"] = on_device_speech.to_json();
  return out;
}

json::Value PlatformCapabilitySnapshot::to_json() const {
  json::Value out = json::Value::object();
  out["schemaVersion"] = schema_version;
  out["runtimeFamily"] = runtime_family;
  out["operatingSystem"] = operating_system;
  out["hardwareBackAvailable"] = hardware_back_available;
  out["services"] = services.to_json();
  return out;
}

// ---------------------------------------------------------------------------------------------
// Secrets

SecretBytes::SecretBytes(std::span<const std::byte> bytes) : bytes_(bytes.begin(), bytes.end()) {}

SecretBytes::SecretBytes(std::string_view bytes)
    : bytes_(reinterpret_cast<const std::byte*>(bytes.data()),
             reinterpret_cast<const std::byte*>(bytes.data()) + bytes.size()) {}

SecretBytes::~SecretBytes() { wipe(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
  other.bytes_.clear();
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

void SecretBytes::wipe() noexcept {
  if (bytes_.empty()) return;
  // A volatile pointer keeps the compiler from dropping the stores to memory about to be freed.
  volatile std::byte* p = bytes_.data();
  for (std::size_t i = 0; i < bytes_.size(); ++i) p[i] = std::byte{0};
  bytes_.clear();
}

Result<std::string> SecretBytes::as_utf8() const {
  if (!is_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()))) {
    return fail("ai_credential_invalid", "The saved AI credential is not valid UTF-8 text.");
  }
  return std::string(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
}

std::string_view to_string(SecretStoreFailure failure) {
  switch (failure) {
    case SecretStoreFailure::Unavailable: return "unavailable";
    case SecretStoreFailure::Locked: return "locked";
    case SecretStoreFailure::PermissionDenied: return "permission_denied";
    case SecretStoreFailure::Invalidated: return "invalidated";
    case SecretStoreFailure::Failed: return "failed";
  }
  return "failed";
}

// ---------------------------------------------------------------------------------------------
// Dialog answers

DialogReply::DialogReply(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

DialogReply::~DialogReply() { close(); }

DialogReply& DialogReply::operator=(DialogReply&& other) noexcept {
  if (this != &other) {
    close();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

void DialogReply::send(DialogAnswer answer) {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->answer = std::move(answer);
    channel_->state = Channel::State::Answered;
  }
  channel_->changed.notify_all();
  channel_.reset();
}

void DialogReply::close() noexcept {
  if (!channel_) return;
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->state == Channel::State::Waiting) channel_->state = Channel::State::Closed;
  }
  channel_->changed.notify_all();
  channel_.reset();
}

}  // namespace varnel::platform
