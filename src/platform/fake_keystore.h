#pragma once
// An in-memory credential store for tests, with switches for the failures the real one can
// show: no store reachable at all, writes refused as by an unreachable store (reads still answer,
// as on a desktop whose keyring has no default collection), writes the user denies (a dismissed
// prompt), refused reads or writes, or failures for chosen keys only. Every call is counted and
// recorded. Thread-safe.

#include "platform/keystore.h"

#include <map>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace velmor {

class FakeKeyStore : public KeyStore {
public:
    using Entries = std::map<std::pair<std::string, std::string>, std::string>;  // (service, key) -> value

    std::optional<std::string> get_password(const std::string& service, const std::string& key) override;
    void set_password(const std::string& service, const std::string& key, const std::string& value) override;
    void delete_password(const std::string& service, const std::string& key) override;
    bool available() override;

    // Every call fails with Kind::Unavailable (as without a keyring daemon).
    void set_unavailable(bool unavailable);
    // Writes and deletions fail with Kind::Unavailable; reads answer.
    void set_writes_unreachable(bool unreachable);
    // Writes and deletions fail with Kind::Denied, as when the user dismisses the store's prompt.
    void set_user_denies(bool denies);
    // Reads, or writes and deletions, fail with Kind::Failed.
    void set_fail_reads(bool fail);
    void set_fail_writes(bool fail);
    // Every call on this key (under any service) fails with Kind::Failed.
    void fail_key(const std::string& key);
    // Clears every failure switch (the entries stay).
    void clear_failures();
    // While held, a read waits (as for a locked store whose unlock prompt waits for the user)
    // until released; reads_waiting() tells how many wait.
    void hold_reads(bool hold);
    int reads_waiting() const;

    Entries entries() const;
    void set_entries(Entries entries);
    // The value under service and key, nullopt when absent (no failure switch applies).
    std::optional<std::string> value(const std::string& service, const std::string& key) const;
    // Calls made so far (failed ones included).
    int read_count() const;
    int write_count() const;  // deletions included
    int call_count() const;   // reads, writes and deletions
    // Every call so far in order: "get key", "set key" or "delete key" (any service).
    std::vector<std::string> calls() const;
    void reset_counts();

private:
    void check(const std::string& key, bool write) const;
    void record(const char* op, const std::string& key);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool hold_reads_ = false;
    int reads_waiting_ = 0;
    Entries entries_;
    bool unavailable_ = false;
    bool fail_reads_ = false;
    bool fail_writes_ = false;
    bool writes_unreachable_ = false;
    bool user_denies_ = false;
    std::set<std::string> failing_keys_;
    int reads_ = 0;
    int writes_ = 0;
    std::vector<std::string> calls_;
};

}  // namespace velmor
