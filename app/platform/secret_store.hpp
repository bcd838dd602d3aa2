#pragma once

// KeyringSecretStore: the desktop secret store, the Secret Service (over D-Bus) reached through
// libsecret.
//
// A key (namespace, account) is stored under the service name application-id + "." + namespace
// and the account name `account`. Failures reach the caller as one SecretStoreFailure: a store
// that cannot be reached, is not configured, refuses access or does not support the call is
// `unavailable`; anything else is `failed`. Nothing is logged here, and the store's own error
// text is dropped (it could echo the request).

#include <optional>
#include <string>

#include "app/platform/ports.hpp"

namespace varnel::platform {

class KeyringSecretStore final : public SecureSecretStore {
 public:
  // The account of the entry that `availability` looks up; nothing is ever written to it.
  static constexpr std::string_view kAvailabilityProbeAccount = "availability-probe";

  explicit KeyringSecretStore(std::string service);

  const std::string& service() const { return service_; }

  SecretStoreAvailability availability() const override;
  Expected<std::optional<SecretBytes>, SecretStoreFailure> read(const SecretKey& key) const override;
  Expected<void, SecretStoreFailure> write(const SecretKey& key,
                                           std::span<const std::byte> secret) const override;
  Expected<void, SecretStoreFailure> remove(const SecretKey& key) const override;

  // The secret-service entry of a key: its service and account names.
  struct Entry {
    std::string service;
    std::string account;
  };
  // Fails (`failed`) for an empty namespace or account.
  Expected<Entry, SecretStoreFailure> entry(const SecretKey& key) const;

 private:
  std::string service_;
};

}  // namespace varnel::platform
