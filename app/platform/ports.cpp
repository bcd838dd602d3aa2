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
