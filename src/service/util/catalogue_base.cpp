/*
 * Keeps a cache folder of record files usable and reads service documents and paged lists for the
 * classes derived from it. Construction fills in the fetchers the options leave empty. fetch_list
 * reads its pages through load_json, which builds the headers, calls the fetch_document option and
 * retries; the default fetcher turns the callback-driven transport into a blocking wait.
 * prepare_cache_once has to run before cache_needs_full_download, whose answer depends on what the
 * preparation left in the folder. Threaded work goes through one worker under update_lock_, and
 * stopping_ is the flag by which shutdown reaches a wait or a retry loop already under way.
 */
#include "service/util/catalogue_base.h"

#include <set>

#include "core/fileio.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "core/time_limits.h"
#include "service/api/builders.h"
#include "service/api/registration.h"
#include "service/util/fileutil.h"
#include "service/util/url_request.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <set>
#include <condition_variable>
#include <thread>

namespace velmor {

namespace {

// The expression is compiled on the first call and shared afterwards. A string of 21 to 23 digits
// fits neither alternative, while one of 24 digits passes as hexadecimal.
const QRegularExpression& legacy_id_re() {
    // A number up to the 20 digits of the largest 64-bit one: a longer one names no record.
    static const QRegularExpression re(QStringLiteral("^(?:[0-9]{1,20}|[0-9A-Fa-f]{24})$"));
    return re;
}

const QRegularExpression& uuid_id_re() {
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re;
}

// Without an application object the answer is false, so a program that has none is not kept from
// waiting.
bool on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// An Error gains its kind as a prefix, which what() alone does not carry; other exceptions give
// their bare text.
std::string error_text(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e)) return format("{}: {}", error->kind(), error->what());
    return e.what();
}

}  // namespace

bool is_legacy_record_id(const QString& id) { return legacy_id_re().match(id).hasMatch(); }
bool is_uuid_record_id(const QString& id) { return uuid_id_re().match(id).hasMatch(); }
bool is_cache_file_id(const QString& id) { return is_legacy_record_id(id) || is_uuid_record_id(id); }

Json fetch_document_through_transport(const std::string& url, const Json& headers, double timeout_s,
                                      const std::atomic<bool>* stop) {
    // Tested before the request is made, so a refused call sends nothing.
    if (on_gui_thread())
        throw RuntimeError(format("A service document is never waited for on the GUI thread: {}", url));
    // State shared by the waiting thread and the transport's callbacks. It lives on the heap
    // because a callback may still come after the wait has thrown, when this function's locals are
    // gone; the copies of finish keep it alive until then.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        Json value;
        std::string error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto finish = [outcome](Json value, std::string error) {
        {
            std::lock_guard lock(outcome->mutex);
            // The first result wins: a later callback must not change a value the waiter may
            // already be reading.
            if (outcome->done) return;
            outcome->done = true;
            outcome->value = std::move(value);
            outcome->error = std::move(error);
        }
        // Notified after the lock is released, so the woken waiter can take the mutex at once.
        outcome->cv.notify_all();
    };
    Callbacks<Json> callbacks;
    callbacks.success_callback = [finish](const Json& answer) { finish(answer, {}); };
    callbacks.failure_callback = [finish](const std::string& type, const Json& result, RequestData&) {
        // The space in the format keeps this text from being empty even when both parts are, and a
        // non-empty error is what marks a failure below.
        finish(nullptr, format("{} {}", type, log_json_payload(result)));
    };
    // A redirect counts as a failed read: without this callback finishing the outcome, the waiter
    // would learn nothing of it here.
    callbacks.redirect_callback = [finish](Request& request, const Headers&, RequestData&) {
        finish(nullptr, format("unexpected redirect (status {})", request.status()));
    };
    // The request keeps itself alive until its final callback; an abandoned wait drops it.
    RequestPtr request = request_value<Json>(url, "GET", headers, [](const Json& answer) { return answer; },
                                             std::move(callbacks));
    (void)request;
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout_s));
    std::unique_lock lock(outcome->mutex);
    // An outcome that is already there is taken before the stop flag and the deadline are looked
    // at, so an answer that comes at the last moment still counts.
    while (!outcome->done) {
        if (stop && stop->load()) throw RuntimeError(format("Stopped while reading {}", url));
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) throw RuntimeError(format("No answer within {} s from {}", timeout_s, url));
        // Setting the stop flag does not notify the condition variable, so the wait is cut into
        // slices of at most 100 ms. With 30 ms left to the deadline the slice is 30 ms.
        outcome->cv.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(100)));
    }
    if (!outcome->error.empty()) throw RuntimeError(outcome->error);
    return outcome->value;
}

// A folder that cannot be made is logged and construction goes on. The fetchers are set here,
// before a derived class can post a job, so load_json can call them without testing for an empty
// function.
CatalogueBase::CatalogueBase(std::string class_name, QString cache_dir, QString base_dir, QString archive_path,
                             Patterns patterns, CatalogueOptions options, TokenHolderPtr token, QObject* parent)
    : QObject(parent),
      class_name_(std::move(class_name)),
      cache_dir_(std::move(cache_dir)),
      base_dir_(std::move(base_dir)),
      archive_path_(std::move(archive_path)),
      patterns_(std::move(patterns)),
      options_(std::move(options)),
      token_(std::move(token)),
      worker_(class_name_) {
    if (!QDir().mkpath(cache_dir_)) log_error("{}: could not create the cache folder {}", class_name_, cache_dir_.toStdString());
    if (!options_.fetch_document) {
        // The pointer leads into this object, so the default fetcher must not be used after the
        // catalogue is gone.
        const std::atomic<bool>* stop = &stopping_;
        options_.fetch_document = [stop](const std::string& url, const Json& headers, double timeout_s) {
            return fetch_document_through_transport(url, headers, timeout_s, stop);
        };
    }
    if (!options_.fetch_bytes) {
        options_.fetch_bytes = [](const std::string& url, const Json& headers, double timeout_s) {
            UrlContent content = synchronous_url_request(url, headers, timeout_s);
            // The answer is a variant, and a form other than raw bytes is an error here.
            if (auto* bytes = std::get_if<QByteArray>(&content)) return *bytes;
            throw FetchError(format("Error fetching URL {}: the answer is not an image", url));
        };
    }
    if (!options_.graphql_form) options_.graphql_form = [] { return use_graphql_backend(); };
}

// Members of a derived class are already destroyed when this runs, so a derived class whose jobs
// use its own members has to call shutdown() in its own destructor.
CatalogueBase::~CatalogueBase() { shutdown(); }

// The flag is set before the worker is told to stop: a default document fetch then ends within
// about 100 ms and load_json starts no further attempt, instead of the running job using up its
// timeouts.
void CatalogueBase::shutdown() {
    stopping_ = true;
    worker_.stop(SerialWorker::Pending::Drop);
}

void CatalogueBase::set_velmor_token(TokenHolderPtr token) {
    std::lock_guard lock(token_mutex_);
    token_ = std::move(token);
}

// Returns a copy of the holder taken under the lock, so a caller keeps a usable token even if
// set_velmor_token replaces it meanwhile.
TokenHolderPtr CatalogueBase::velmor_token() const {
    std::lock_guard lock(token_mutex_);
    return token_;
}

// Asked anew at each call and not remembered, so code that needs one consistent answer should ask
// once and keep it.
bool CatalogueBase::graphql_form() const { return options_.graphql_form(); }

Json CatalogueBase::_json_headers() {
    Json headers = Json{{"Accept", "application/json"}};
    // "Accept-Encoding" is left to the network layer, which asks for gzip and undoes it.
    if (TokenHolderPtr token = velmor_token()) {
        try {
            // The token's headers are gathered in a value of their own before the merge, so a
            // failure here leaves just the Accept header. On the same key the token's header
            // replaces the one set above.
            const Json token_headers = get_json_header_token(*token);
            for (auto it = token_headers.begin(); it != token_headers.end(); ++it) headers[it.key()] = it.value();
        } catch (const std::exception& e) {
            log_warning("{}: Could not build authenticated headers: {}", class_name_, error_text(e));
        }
    }
    return headers;
}

// Headers are built again for each attempt, so a token replaced between two attempts is used by
// the next. With the default delay and a time factor of 1, three attempts that run out take about
// 3 x 10 s + 3 x 1 s = 33 s before the error.
Json CatalogueBase::load_json(const std::string& url) {
    for (int attempt = 1; attempt <= READ_RETRIES; ++attempt) {
        // A stop ends in the same error as used-up attempts, so callers have one failure to
        // handle.
        if (stopping_) break;
        try {
            return options_.fetch_document(url, _json_headers(), scaled_limit_s(READ_TIMEOUT));
        } catch (const std::exception& e) {
            log_warning("{}: reading {} failed: {}", class_name_, url, error_text(e));
            log_info("{}: retrying in {} seconds", class_name_, options_.retry_delay);
            if (options_.retry_delay > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(options_.retry_delay));
        }
    }
    throw RuntimeError("Error reading json doc from: " + url);
}

// Hidden and system files are listed too, because prepare_cache_once takes an empty list as leave
// to replace the folder. The folder is read afresh at each call.
QStringList CatalogueBase::cache_file_names() const {
    return QDir(cache_dir_).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList CatalogueBase::record_file_names() const {
    QStringList names;
    for (const QString& name : cache_file_names()) {
        // Five characters are the length of ".json": "42.json" gives the id "42" and is kept,
        // "notes.json" gives "notes" and is passed over.
        if (name.endsWith(QLatin1String(".json")) && is_cache_file_id(name.chopped(5))) names << name;
    }
    return names;
}

int CatalogueBase::delete_legacy_files() {
    // On the REST form these files are the live cache and have to stay.
    if (!graphql_form()) return 0;
    int removed = 0;
    for (const QString& name : cache_file_names()) {
        if (!patterns_.legacy.match(name).hasMatch()) continue;
        const QString path = QDir(cache_dir_).filePath(name);
        if (QFile::remove(path))
            ++removed;
        else
            log_warning("{}: could not remove {}", class_name_, path.toStdString());
    }
    return removed;
}

bool CatalogueBase::has_uuid_cache() const {
    for (const QString& name : cache_file_names()) {
        if (patterns_.uuid.match(name).hasMatch()) return true;
    }
    return false;
}

// One remaining legacy file is enough for a full download, even beside UUID files; this is how a
// file that delete_legacy_files could not remove shows up later.
bool CatalogueBase::cache_needs_full_download() const {
    if (!graphql_form()) return false;
    for (const QString& name : cache_file_names()) {
        if (patterns_.legacy.match(name).hasMatch()) return true;
    }
    return !has_uuid_cache();
}

// The lock is held for the whole preparation, so a second caller waits until the folder is ready
// and then gets false.
bool CatalogueBase::prepare_cache_once() {
    std::lock_guard lock(prepare_mutex_);
    if (prepared_) return false;
    // Set before the work, so a preparation that fails is not tried again during this object's
    // life.
    prepared_ = true;
    // Goes before the test for an empty folder: one that holds nothing but legacy files then
    // counts as empty and gets the defaults.
    delete_legacy_files();
    if (cache_file_names().isEmpty()) {
        log_info("{}: No {} found; loading defaults", class_name_,
                 class_name_ == "TrackManager" ? "tracks" : "presets");
        // Unpacked beside the folder first, then put in its place with one rename: a start that
        // ends at any moment leaves the folder empty (the next start fills it) or whole.
        const QString staging = cache_dir_ + QStringLiteral(".unpacking");
        // An earlier start that was cut short may have left a half-unpacked folder here, whose
        // files must not mix with this run's.
        QDir(staging).removeRecursively();
        try {
            extract_zipfile(archive_path_, staging);
            replace_empty_folder(staging, cache_dir_);
        } catch (const std::exception& e) {
            log_error("{}: could not unpack the default archive {} into {}: {}", class_name_,
                      archive_path_.toStdString(), cache_dir_.toStdString(), error_text(e));
            // Whatever the failed step left behind, later record writes need the folder to exist.
            QDir().mkpath(cache_dir_);
        }
        // After a successful rename there is nothing left to remove; after a failure this clears
        // the partial copy.
        QDir(staging).removeRecursively();
    } else {
        restore_unreadable_defaults();
    }
    // The archive may itself hold files that match the legacy pattern, which would otherwise make
    // cache_needs_full_download true.
    delete_legacy_files();
    return true;
}

namespace {

// False for a file that cannot be opened, is empty where its archive member is not, or (a JSON
// member) does not parse: what a write that failed on a full disk leaves.
bool default_file_reads(const QString& path, std::int64_t member_size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    // readAll returns the bytes it got before an error, so a failed read shows up here and not in
    // the data.
    if (file.error() != QFileDevice::NoError) return false;
    // An empty file is accepted when the stated size is 0, which is also what extract_zipfile
    // passes for a member whose size the archive does not state.
    if (bytes.isEmpty()) return member_size == 0;
    if (!path.endsWith(QLatin1String(".json"))) return true;
    try {
        parse_json(std::string_view(bytes.constData(), size_t(bytes.size())));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void CatalogueBase::restore_unreadable_defaults() {
    // Earlier versions took a write that failed on a full disk for a whole one, so a first start
    // there left the default files empty or cut, and a folder that holds files is never filled
    // again. Those files are unpacked again from the archive; a default the user changed still
    // reads and stays as it is, one that is gone (a removed record) stays gone, and files of
    // the user's own are no members of the archive.
    if (!QFileInfo::exists(archive_path_)) return;
    int restored = 0;
    try {
        // The filter is asked once per file member that passed the path checks, and true means the
        // file is written again.
        extract_zipfile(archive_path_, cache_dir_, MAX_ZIP_EXTRACTED_BYTES,
                        [&](const QString& target, std::int64_t member_size) {
                            const QFileInfo info(target);
                            // isFile() follows links, so a link needs its own test to be left
                            // alone. A missing file fails isFile(), which is what keeps a removed
                            // record from coming back.
                            if (info.isSymLink() || !info.isFile() || default_file_reads(target, member_size))
                                return false;
                            log_warning("{}: {} cannot be read; unpacking it again from {}", class_name_,
                                        target.toStdString(), archive_path_.toStdString());
                            ++restored;
                            return true;
                        });
    } catch (const std::exception& e) {
        log_error("{}: could not unpack the unreadable default files again from {}: {}", class_name_,
                  archive_path_.toStdString(), error_text(e));
        return;
    }
    if (restored > 0) log_info("{}: {} default files unpacked again", class_name_, restored);
}

void CatalogueBase::write_record_file(const QString& id, const Json& dict) const {
    if (!is_cache_file_id(id)) throw ValueError(format("{}: the id {} cannot name a cache file", class_name_, id.toStdString()));
    // The text is complete before the file is touched, so a record that cannot be serialised
    // leaves the older file as it was.
    const std::string text = to_canonical_json(dict);
    write_file_atomic(QDir(cache_dir_).filePath(id + QStringLiteral(".json")),
                      QByteArray::fromStdString(text));
}

bool CatalogueBase::remove_record_file(const QString& id) const {
    if (!is_cache_file_id(id)) return false;
    const QString path = QDir(cache_dir_).filePath(id + QStringLiteral(".json"));
    // A file that was already gone counts as removed; false is left for an unfit id or a file that
    // still stands.
    if (QFile::remove(path) || !QFileInfo::exists(path)) return true;
    log_warning("{}: could not remove {}", class_name_, path.toStdString());
    return false;
}

std::vector<Json> CatalogueBase::fetch_list(const std::string& list_url, const std::string& payload,
                                            bool full_response, const ListTexts& texts,
                                            const std::function<void(long long, long long)>& per_page_report) {
    std::vector<Json> entries;
    std::optional<std::string> url = list_url + "?start=0&per_page=100" + (full_response ? "&expand=1" : "");
    std::optional<long long> total;
    // A list ends at a page it named before or at an empty page, whatever the page says next:
    // a service that keeps naming pages would otherwise hold the refresh for ever.
    std::set<std::string> seen;
    while (url) {
        // Addresses are compared as plain text, so the same page under a differently written
        // address counts as a new one.
        if (!seen.insert(*url).second) {
            log_warning("{}: the list names the page {} a second time; it ends there", class_name_, *url);
            break;
        }
        // The set already holds the page about to be read: with a limit of 3, three pages are read
        // and the fourth ends the list.
        if (static_cast<int>(seen.size()) > MAX_LIST_PAGES) {
            log_warning("{}: the list names more than {} pages; it ends before {}", class_name_, MAX_LIST_PAGES, *url);
            break;
        }
        log_info(texts.fetching, *url);
        // Kept apart because url is overwritten with the next address before the last warning
        // needs this one.
        const std::string here = *url;
        const Json page = load_json(here);
        // The total is taken from the first page and kept; a list whose first page lacks a numeric
        // one is refused.
        if (!total) {
            const Json* t = page.is_object() && page.contains("total") ? &page["total"] : nullptr;
            if (!t || !t->is_number()) throw ValueError(format("{}: the list page from {} has no total", class_name_, *url));
            total = t->get<long long>();
        }
        const auto it = page.find(payload);
        if (it == page.end() || !it->is_array()) {
            log_error("{}{}; json =  {} {}", texts.malformed, *url, log_json_payload(page), texts.reason);
            throw MissingKeyException(texts.reason);
        }
        for (const Json& entry : *it) entries.push_back(entry);
        // The count is the running sum: a total of 250 in full pages reports 100, 200 and 250.
        if (per_page_report) per_page_report(static_cast<long long>(entries.size()), *total);
        const auto next = page.find("nextURI");
        url = next != page.end() && next->is_string() ? std::optional<std::string>(next->get<std::string>()) : std::nullopt;
        if (url && it->empty()) {
            log_warning("{}: the list page {} is empty but names a next one; the list ends there", class_name_, here);
            break;
        }
    }
    log_info("{}{}{}", texts.fetched, entries.size(), texts.fetched_end);
    // A difference is only logged and the entries are still returned. A list cut short by one of
    // the guards above can show up here as well.
    if (total && *total != static_cast<long long>(entries.size()))
        log_warning("{}{}/{}", texts.mismatch, *total, entries.size());
    return entries;
}

// Both callbacks are needed for the threaded way; with just one, here runs and that one is not
// called. Exceptions from here reach the caller. The calling thread must not already hold
// update_lock_, which is not recursive.
void CatalogueBase::run_threaded_or_here(std::function<void()> threaded, const std::function<void()>& here,
                                        CatalogueDoneCallback success, CatalogueFailureCallback failure) {
    if (success && failure) {
        run_threaded(std::move(threaded), std::move(success), std::move(failure));
        return;
    }
    std::lock_guard lock(update_lock_);
    here();
}

void CatalogueBase::run_threaded(std::function<void()> job, CatalogueDoneCallback success,
                                 CatalogueFailureCallback failure) {
    const std::string name = class_name_;
    const bool posted = worker_.post([this, name, job = std::move(job), success, failure] {
        std::optional<std::string> error;
        {
            // The lock ends with this block, before a callback runs, so a callback may itself
            // start work that takes update_lock_.
            std::lock_guard lock(update_lock_);
            try {
                job();
            } catch (const std::exception& e) {
                error = error_text(e);
                log_error("{}: {}", name, *error);
            }
        }
        if (error) {
            if (failure) guarded([&] { failure(QString::fromStdString(*error)); }, name);
        } else if (success) {
            guarded([&] { success(); }, name);
        }
    });
    // A job that was not accepted cannot report from the worker, so failure is called at once on
    // the calling thread.
    if (!posted && failure) failure(QStringLiteral("%1: stopped").arg(QString::fromStdString(name)));
}

// Unlike run_threaded this takes no update lock; a job that needs it has to take it itself.
void CatalogueBase::post_job(std::function<void()> job) { worker_.post(std::move(job)); }

}  // namespace velmor
