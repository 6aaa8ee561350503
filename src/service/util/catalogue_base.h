#pragma once
// What the track and the preset catalogues share: a cache folder of one JSON file per record,
// filled from a default archive when it is empty (and its unreadable default files unpacked
// again when it is not) and cleared of the REST form's files when the
// service runs on the GraphQL form; the reading of service documents (three attempts, the
// catalogue's headers); the paged listing of a collection; and the one worker thread on which
// every threaded load and refresh runs, one at a time, under the update lock.
//
// Record ids from the service become file names only when they are decimal digits, exactly 24
// hexadecimal digits or a UUID (8-4-4-4-12, either case): no other id can name a file, so no
// answer can write or delete outside the cache folder.
//
// Service documents go through the request transport (the facade's request shapes), so that the
// REST form and the GraphQL form's route table answer them alike. The transport answers on the
// GUI thread, so a document is read only off it: on the catalogue's worker (or another worker
// thread); read on the GUI thread it fails at once instead of waiting.

#include "core/errors.h"
#include "core/json.h"
#include "core/serial_worker.h"
#include "service/api/token_holder.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmor {

// One progress report of a catalogue: count, total and message, each optional.
struct CatalogueProgress {
    std::optional<long long> count;
    std::optional<long long> total;
    QString message;
};
using CatalogueProgressCallback = std::function<void(const CatalogueProgress&)>;
using CatalogueDoneCallback = std::function<void()>;
using CatalogueFailureCallback = std::function<void(const QString& details)>;

// A service list page without its payload list.
class MissingKeyException : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "MissingKeyException"; }
};

// Reads one service document: the REST form's JSON answer, or raises.
using CatalogueDocumentFetch =
    std::function<Json(const std::string& url, const Json& headers, double timeout_s)>;
// Reads the bytes of one address (preview images), or raises.
using CatalogueBytesFetch =
    std::function<QByteArray(const std::string& url, const Json& headers, double timeout_s)>;

// What a catalogue is built with besides its folders; empty members take the defaults.
struct CatalogueOptions {
    CatalogueDocumentFetch fetch_document;  // default: through the request transport
    CatalogueBytesFetch fetch_bytes;        // default: synchronous_url_request
    std::function<bool()> graphql_form;     // default: use_graphql_backend
    double retry_delay = 1.0;               // seconds after each failed attempt
};

// Records by id in insertion order (storing an id again keeps its place). Not locked: the
// catalogues guard it.
template <typename T>
class OrderedRecords {
public:
    void put(const std::string& id, T value) {
        const auto [it, inserted] = index_.try_emplace(id, items_.size());
        if (inserted)
            items_.emplace_back(id, std::move(value));
        else
            items_[it->second].second = std::move(value);
    }
    const T* find(const std::string& id) const {
        const auto it = index_.find(id);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    bool erase(const std::string& id) {
        const auto it = index_.find(id);
        if (it == index_.end()) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(it->second));
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].first, i);
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::vector<std::pair<std::string, T>>& items() const { return items_; }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        out.reserve(items_.size());
        for (const auto& item : items_) out.push_back(item.first);
        return out;
    }

private:
    std::vector<std::pair<std::string, T>> items_;
    std::unordered_map<std::string, size_t> index_;
};

// The id forms that may name a cache file.
bool is_legacy_record_id(const QString& id);  // 1 to 20 digits, or exactly 24 hexadecimal digits
bool is_uuid_record_id(const QString& id);    // 8-4-4-4-12 hexadecimal digits
bool is_cache_file_id(const QString& id);     // either

// The default document fetch: a GET through the request transport, waited for on the calling
// thread for at most timeout_s seconds (RuntimeError on the GUI thread, on a failure answer and
// when the wait runs out; the wait also ends early when *stop becomes true).
Json fetch_document_through_transport(const std::string& url, const Json& headers, double timeout_s,
                                      const std::atomic<bool>* stop = nullptr);

class CatalogueBase : public QObject {
    Q_OBJECT
public:
    static constexpr int READ_RETRIES = 3;
    static constexpr double RETRY_DELAY = 1.0;
    static constexpr double READ_TIMEOUT = 10.0;  // seconds a document may take, times the build's factor (core/time_limits.h)

    ~CatalogueBase() override;

    // The login token (null at logout); the catalogue shares the login's holder, so a refresh
    // made for a catalogue request reaches the login too.
    virtual void set_velmor_token(TokenHolderPtr token);
    TokenHolderPtr velmor_token() const;

    // The cache folder.
    const QString& cache_dir() const { return cache_dir_; }
    const QString& base_dir() const { return base_dir_; }
    // True when the service runs on the GraphQL form.
    bool graphql_form() const;

    // Reads one service document: up to READ_RETRIES attempts, each logged when it fails and
    // followed by the retry delay; then RuntimeError "Error reading json doc from: <url>".
    Json load_json(const std::string& url);
    // "Accept" "application/json", and the token's headers when a token is set (a token that
    // cannot give headers is logged and the request goes without them).
    Json _json_headers();

    // Stops the worker: a running job finishes its current read, waiting jobs are dropped.
    void shutdown();

protected:
    struct Patterns {
        QRegularExpression legacy;  // cache files (and images) of the REST form
        QRegularExpression uuid;    // cache files of the GraphQL form
    };
    CatalogueBase(std::string class_name, QString cache_dir, QString base_dir, QString archive_path,
                  Patterns patterns, CatalogueOptions options, TokenHolderPtr token, QObject* parent);

    // The names of the regular files of the cache folder, in name order.
    QStringList cache_file_names() const;
    // The cache folder's "<id>.json" files whose id may name a file, in name order.
    QStringList record_file_names() const;
    // Deletes the files named by the legacy pattern (GraphQL form only); the count removed.
    int delete_legacy_files();
    // Once per catalogue: legacy files go (GraphQL form), an empty folder is filled from the
    // default archive (in a folder that holds files, the archive's members whose file cannot be
    // read, empty or cut, are unpacked again), legacy files go again. True when it ran now.
    bool prepare_cache_once();
    // After preparation: GraphQL form, and a legacy file remains or no UUID-named record file.
    bool cache_needs_full_download() const;
    bool has_uuid_cache() const;
    // Writes one record file "<id>.json" in the persistent JSON form, replacing any older file
    // atomically. ValueError for an id that may not name a file.
    void write_record_file(const QString& id, const Json& dict) const;
    // Removes "<id>.json"; false (logged) when it could not be removed.
    bool remove_record_file(const QString& id) const;

    // The pages of a collection from list_url ("?start=0&per_page=100", "&expand=1" for a full
    // response) until "nextURI" is missing or null; the entries of payload. per_page_report
    // (when set) hears count and total after every page.
    struct ListTexts {
        const char* fetching;    // "...: Fetching ... data: {}"
        const char* malformed;   // "...: Malformed ... JSON from url " (address follows)
        const char* reason;      // the MissingKeyException text
        const char* fetched;     // "...: fetched list of " (count follows)
        const char* fetched_end; // " tracks"
        const char* mismatch;    // "...: ... does not reflect ... " (total/count follows)
    };
    std::vector<Json> fetch_list(const std::string& list_url, const std::string& payload, bool full_response,
                                 const ListTexts& texts,
                                 const std::function<void(long long count, long long total)>& per_page_report);

    // Runs job on the worker under the update lock, then success, or the failure's text to
    // failure (logged with its kind); both are called on the worker.
    void run_threaded(std::function<void()> job, CatalogueDoneCallback success, CatalogueFailureCallback failure);
    // With both callbacks, threaded runs as run_threaded does; without them, here runs on the
    // calling thread under the update lock.
    void run_threaded_or_here(std::function<void()> threaded, const std::function<void()>& here,
                              CatalogueDoneCallback success, CatalogueFailureCallback failure);
    // Runs job on the worker without a callback (logged when it fails).
    void post_job(std::function<void()> job);
    bool on_worker() const { return worker_.is_current(); }
    const CatalogueOptions& options() const { return options_; }

    const std::string class_name_;
    // Held for the whole of a load or refresh.
    std::mutex update_lock_;

private:
    void restore_unreadable_defaults();

    const QString cache_dir_;
    const QString base_dir_;
    const QString archive_path_;
    const Patterns patterns_;
    CatalogueOptions options_;
    mutable std::mutex token_mutex_;
    TokenHolderPtr token_;
    std::atomic<bool> stopping_{false};
    std::mutex prepare_mutex_;
    bool prepared_ = false;
    SerialWorker worker_;
};

}  // namespace velmor
