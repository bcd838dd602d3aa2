#include "app/platform/secret_store.hpp"

#include <libsecret/secret.h>

namespace varnel::platform {

namespace {

// Entries are generic secrets told apart by two attributes.
const SecretSchema* entry_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.freedesktop.Secret.Generic";
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// The attribute table of an entry; it borrows the entry's strings.
struct Attributes {
  explicit Attributes(const KeyringSecretStore::Entry& entry)
      : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(entry.account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* table;
};

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error != nullptr) g_error_free(error);
  }
};

// No access (unreachable bus or service, locked store), no store, or unsupported: unavailable.
SecretStoreFailure map_failure(const GError* error) {
  if (error == nullptr) return SecretStoreFailure::Failed;
  if (error->domain == G_DBUS_ERROR) return SecretStoreFailure::Unavailable;
  if (error->domain == G_IO_ERROR) {
    return error->code == G_IO_ERROR_CANCELLED ? SecretStoreFailure::Failed
                                               : SecretStoreFailure::Unavailable;
  }
  if (error->domain == SECRET_ERROR) {
    switch (error->code) {
      case SECRET_ERROR_IS_LOCKED:
      case SECRET_ERROR_NO_SUCH_OBJECT:
        return SecretStoreFailure::Unavailable;
      default:
        return SecretStoreFailure::Failed;
    }
  }
  return SecretStoreFailure::Failed;
}

// The outcome of reading an entry: its bytes, no entry, or a failure.
Expected<std::optional<SecretBytes>, SecretStoreFailure> lookup(
    const KeyringSecretStore::Entry& entry) {
  Attributes attributes(entry);
  ErrorHolder error;
  SecretValue* value =
      secret_password_lookupv_binary_sync(entry_schema(), attributes.table, nullptr, &error.error);
  if (error.error != nullptr) {
    if (value != nullptr) secret_value_unref(value);
    return unexpected(map_failure(error.error));
  }
  if (value == nullptr) return std::optional<SecretBytes>();
  gsize length = 0;
  const gchar* data = secret_value_get(value, &length);
  SecretBytes bytes(std::string_view(data, length));
  secret_value_unref(value);
  return std::optional<SecretBytes>(std::move(bytes));
}

}  // namespace

KeyringSecretStore::KeyringSecretStore(std::string service) : service_(std::move(service)) {}

Expected<KeyringSecretStore::Entry, SecretStoreFailure> KeyringSecretStore::entry(
    const SecretKey& key) const {
  if (service_.empty() || key.name_space.empty() || key.account.empty()) {
    return unexpected(SecretStoreFailure::Failed);
  }
  return Entry{service_ + "." + key.name_space, key.account};
}

SecretStoreAvailability KeyringSecretStore::availability() const {
  if (service_.empty()) return SecretStoreAvailability::Unavailable;
  const Entry probe{service_, std::string(kAvailabilityProbeAccount)};
  return lookup(probe) ? SecretStoreAvailability::Available : SecretStoreAvailability::Unavailable;
}

Expected<std::optional<SecretBytes>, SecretStoreFailure> KeyringSecretStore::read(
    const SecretKey& key) const {
  auto handle = VARNEL_TRY(entry(key));
  return lookup(handle);
}

Expected<void, SecretStoreFailure> KeyringSecretStore::write(
    const SecretKey& key, std::span<const std::byte> secret) const {
  auto handle = VARNEL_TRY(entry(key));
  Attributes attributes(handle);
  // libsecret copies the bytes into its own non-pageable memory.
  SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                        static_cast<gssize>(secret.size()),
                                        "application/octet-stream");
  const std::string label = handle.service + " " + handle.account;
  ErrorHolder error;
  const gboolean stored = secret_password_storev_binary_sync(
      entry_schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
      &error.error);
  secret_value_unref(value);
  if (!stored || error.error != nullptr) return unexpected(map_failure(error.error));
  return {};
}

Expected<void, SecretStoreFailure> KeyringSecretStore::remove(const SecretKey& key) const {
  auto handle = VARNEL_TRY(entry(key));
  Attributes attributes(handle);
  ErrorHolder error;
  // FALSE without an error means there was nothing to delete, which counts as success.
  secret_password_clearv_sync(entry_schema(), attributes.table, nullptr, &error.error);
  if (error.error != nullptr) return unexpected(map_failure(error.error));
  return {};
}

}  // namespace varnel::platform
