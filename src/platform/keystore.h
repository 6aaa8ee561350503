#pragma once
// The credential store: passwords (text) under a service name and a key, kept by the operating
// system's store, behind a synchronous facade.
//
// SystemKeyStore uses QtKeychain: the Secret Service on Linux, the Keychain on macOS and the
// Credential Vault on Windows. Each call runs one QtKeychain job on the process's keystore thread
// (a SerialWorker named "KeyStore", with its own event loop) while the caller waits on a future,
// so a caller on the GUI thread never runs a nested event loop. Nothing is ever written to a plain file: QtKeychain's
// insecure fallback stays off, and when no store can be reached a call fails with
// KeyStoreError::Kind::Unavailable.
//
// Code asks KeyStore::instance(); tests install a FakeKeyStore (fake_keystore.h) with
// ScopedKeyStore.

#include "core/errors.h"

#include <optional>
#include <string>

namespace velmor {

class KeyStoreError : public RuntimeError {
public:
    enum class Kind {
        Unavailable,  // no credential store can be reached (no keyring daemon, no session bus)
        Denied,       // the store refused access (locked, or the user declined)
        Failed,       // any other failure of one call (time-out included)
    };
    KeyStoreError(Kind kind, const std::string& text) : RuntimeError(text), kind_(kind) {}
    const char* kind() const noexcept override { return "KeyStoreError"; }
    Kind error_kind() const noexcept { return kind_; }
    // True when no credential store is reachable: the login can live only for this session.
    bool unavailable() const noexcept { return kind_ == Kind::Unavailable; }

private:
    Kind kind_;
};

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The password under service and key; nullopt when there is no such entry (an entry whose
    // value is empty text gives empty text). Raises KeyStoreError when the store cannot be read.
    virtual std::optional<std::string> get_password(const std::string& service, const std::string& key) = 0;
    // Stores the password (replacing any). Raises KeyStoreError when it cannot be stored.
    virtual void set_password(const std::string& service, const std::string& key, const std::string& value) = 0;
    // Removes the entry; removing an absent entry is no error. Raises KeyStoreError on failure.
    virtual void delete_password(const std::string& service, const std::string& key) = 0;
    // False when no credential store can be reached at all (the same condition as
    // KeyStoreError::Kind::Unavailable). Does not touch any entry.
    virtual bool available() = 0;

    // The store of the running application: a SystemKeyStore unless a test installed another.
    static KeyStore& instance();
    // Installs a store (not owned); nullptr restores the system store. Returns the previous one.
    static KeyStore* set_instance(KeyStore* store);
};

// The operating system's credential store through QtKeychain (see the top of this file).
// Callable from any thread except the keystore thread itself (RuntimeError there). A call that
// gets no answer within timeout_ms fails with Kind::Failed; its job may still finish later.
class SystemKeyStore : public KeyStore {
public:
    explicit SystemKeyStore(int timeout_ms = 30000) : timeout_ms_(timeout_ms) {}

    std::optional<std::string> get_password(const std::string& service, const std::string& key) override;
    void set_password(const std::string& service, const std::string& key, const std::string& value) override;
    void delete_password(const std::string& service, const std::string& key) override;
    // On Linux: a session bus is connected and a Secret Service is running or can be started on
    // it. Elsewhere: true (the system store is part of the platform).
    bool available() override;

    // True on the keystore thread.
    static bool on_keystore_thread();

private:
    int timeout_ms_;
};

// Installs a store for the life of the object (tests).
class ScopedKeyStore {
public:
    explicit ScopedKeyStore(KeyStore& store) : previous_(KeyStore::set_instance(&store)) {}
    ~ScopedKeyStore() { KeyStore::set_instance(previous_); }
    ScopedKeyStore(const ScopedKeyStore&) = delete;
    ScopedKeyStore& operator=(const ScopedKeyStore&) = delete;

private:
    KeyStore* previous_;
};

}  // namespace velmor
