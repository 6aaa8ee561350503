#include "platform/fake_keystore.h"

#include "core/text.h"

namespace velmor {

void FakeKeyStore::check(const std::string& key, bool write) const {
    using Kind = KeyStoreError::Kind;
    if (unavailable_) throw KeyStoreError(Kind::Unavailable, "No credential store is reachable: fake store switched off");
    if (failing_keys_.count(key)) throw KeyStoreError(Kind::Failed, format("The credential store failed: fake failure for {}", key));
    if (write ? fail_writes_ : fail_reads_)
        throw KeyStoreError(Kind::Failed, write ? "The credential store failed: fake write refused"
                                                : "The credential store failed: fake read refused");
}

std::optional<std::string> FakeKeyStore::get_password(const std::string& service, const std::string& key) {
    std::lock_guard lock(mutex_);
    ++reads_;
    check(key, false);
    const auto it = entries_.find({service, key});
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void FakeKeyStore::set_password(const std::string& service, const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    ++writes_;
    check(key, true);
    entries_[{service, key}] = value;
}

void FakeKeyStore::delete_password(const std::string& service, const std::string& key) {
    std::lock_guard lock(mutex_);
    ++writes_;
    check(key, true);
    entries_.erase({service, key});
}

bool FakeKeyStore::available() {
    std::lock_guard lock(mutex_);
    return !unavailable_;
}

void FakeKeyStore::set_unavailable(bool unavailable) {
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

void FakeKeyStore::set_fail_reads(bool fail) {
    std::lock_guard lock(mutex_);
    fail_reads_ = fail;
}

void FakeKeyStore::set_fail_writes(bool fail) {
    std::lock_guard lock(mutex_);
    fail_writes_ = fail;
}

void FakeKeyStore::fail_key(const std::string& key) {
    std::lock_guard lock(mutex_);
    failing_keys_.insert(key);
}

void FakeKeyStore::clear_failures() {
    std::lock_guard lock(mutex_);
    unavailable_ = fail_reads_ = fail_writes_ = false;
    failing_keys_.clear();
}

FakeKeyStore::Entries FakeKeyStore::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void FakeKeyStore::set_entries(Entries entries) {
    std::lock_guard lock(mutex_);
    entries_ = std::move(entries);
}

std::optional<std::string> FakeKeyStore::value(const std::string& service, const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({service, key});
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

int FakeKeyStore::read_count() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

int FakeKeyStore::write_count() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

}  // namespace velmor
