/*
 * Keeps passwords in a map guarded by one mutex. A read, write or deletion first counts and
 * records itself, then lets check() throw for the failure switch that applies, and only then
 * touches the entries, so a failed call shows in the counts but changes nothing. The setters,
 * counters and entry accessors take the same lock but skip check(), so a test can arrange and
 * inspect the store while failures are on.
 */
#include "platform/fake_keystore.h"

#include "core/text.h"

namespace velmor {

// The caller must hold mutex_, as the switches are read here without locking. The first match
// wins: with user_denies_ and fail_writes_ both set, a write throws Denied, while neither switch
// stops a read.
void FakeKeyStore::check(const std::string& key, bool write) const {
    using Kind = KeyStoreError::Kind;
    if (unavailable_) throw KeyStoreError(Kind::Unavailable, "No credential store is reachable: fake store switched off");
    if (write && writes_unreachable_)
        throw KeyStoreError(Kind::Unavailable, "No credential store is reachable: fake store has no keyring to write to");
    if (write && user_denies_) throw KeyStoreError(Kind::Denied, "The credential store denied access: fake prompt dismissed");
    if (failing_keys_.count(key)) throw KeyStoreError(Kind::Failed, format("The credential store failed: fake failure for {}", key));
    if (write ? fail_writes_ : fail_reads_)
        throw KeyStoreError(Kind::Failed, write ? "The credential store failed: fake write refused"
                                                : "The credential store failed: fake read refused");
}

std::optional<std::string> FakeKeyStore::get_password(const std::string& service, const std::string& key) {
    std::unique_lock lock(mutex_);
    if (hold_reads_) {
        ++reads_waiting_;
        // Waiting gives up mutex_, so another thread can still call reads_waiting() or
        // hold_reads(false); the predicate sends a spurious wake-up back to waiting.
        released_.wait(lock, [this] { return !hold_reads_; });
        --reads_waiting_;
    }
    // Counted after the hold, so a waiting read is not yet in read_count() or calls(), and
    // switches changed meanwhile apply to it.
    ++reads_;
    record("get", key);
    check(key, false);
    const auto it = entries_.find({service, key});
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void FakeKeyStore::set_password(const std::string& service, const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    ++writes_;
    record("set", key);
    check(key, true);
    entries_[{service, key}] = value;
}

void FakeKeyStore::delete_password(const std::string& service, const std::string& key) {
    std::lock_guard lock(mutex_);
    ++writes_;
    record("delete", key);
    check(key, true);
    // Deleting an absent entry does nothing and does not throw.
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

void FakeKeyStore::set_writes_unreachable(bool unreachable) {
    std::lock_guard lock(mutex_);
    writes_unreachable_ = unreachable;
}

void FakeKeyStore::set_user_denies(bool denies) {
    std::lock_guard lock(mutex_);
    user_denies_ = denies;
}

// Takes no lock: its callers already hold mutex_, which is not recursive.
void FakeKeyStore::record(const char* op, const std::string& key) { calls_.push_back(std::string(op) + " " + key); }

void FakeKeyStore::fail_key(const std::string& key) {
    std::lock_guard lock(mutex_);
    failing_keys_.insert(key);
}

void FakeKeyStore::clear_failures() {
    std::lock_guard lock(mutex_);
    // hold_reads_ is left alone, so held reads keep waiting.
    unavailable_ = fail_reads_ = fail_writes_ = writes_unreachable_ = user_denies_ = false;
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

namespace velmor {

int FakeKeyStore::call_count() const {
    std::lock_guard lock(mutex_);
    return reads_ + writes_;
}

std::vector<std::string> FakeKeyStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeKeyStore::reset_counts() {
    std::lock_guard lock(mutex_);
    reads_ = writes_ = 0;
    calls_.clear();
}

void FakeKeyStore::hold_reads(bool hold) {
    {
        std::lock_guard lock(mutex_);
        hold_reads_ = hold;
    }
    // Wakes every waiting read, since several may be held; after hold_reads(true) they find the
    // predicate false and wait on.
    released_.notify_all();
}

int FakeKeyStore::reads_waiting() const {
    std::lock_guard lock(mutex_);
    return reads_waiting_;
}

}  // namespace velmor
