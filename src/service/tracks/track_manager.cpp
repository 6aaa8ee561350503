/*
 * Turns venue dictionaries, read from cache files or from the service, into immutable shared track
 * records and answers lookups from an in-memory catalogue of them. init() picks the path: load the
 * local files, download everything at once, or wait for set_velmor_token(); refresh() later
 * chooses between a full and an incremental pass. A track's file is written before the track
 * enters the catalogue. data_mutex_ guards the tracks, the region list and the regions, while
 * state_mutex_ guards the start and download flags and the ids being fetched. Both are
 * non-recursive, and downloads and record file writes run outside them, so lookups wait only for
 * short copies and swaps.
 */
#include "service/tracks/track_manager.h"

#include "core/fileio.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"
#include "service/api/builders.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <set>

namespace velmor {

namespace {

// Without an application object there is no GUI thread, so the answer is false and the caller may
// block on a download.
bool track_on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// An empty count or total means the amount is not known yet, as at the start of a refresh. An
// empty callback is accepted, so callers need no check of their own.
void report_track_progress(const CatalogueProgressCallback& progress_cb, std::optional<long long> count,
                           std::optional<long long> total, const std::string& message = {}) {
    if (progress_cb) progress_cb(CatalogueProgress{count, total, QString::fromStdString(message)});
}

// A venue dictionary as the track record reads it: the id in its text form (the REST form's ids
// are numbers), a null configuration as the empty text.
TrackMap track_from_venue(Json venue) {
    // The dictionary is taken by value because it is edited here before it is read. For example, a
    // numeric id 42 becomes the text "42", the form used as catalogue key and file name. A null id
    // is left alone, and callers check track_id afterwards.
    if (venue.is_object() && venue.contains("configuration") && venue["configuration"].is_null())
        venue["configuration"] = "";
    if (venue.is_object() && venue.contains("id") && !venue["id"].is_null() && !venue["id"].is_string())
        venue["id"] = id_text(venue["id"]);
    return TrackMap::from_dict(venue);
}

std::string track_sort_name(const TrackPtr& track) { return track ? track->name : std::string(); }

}  // namespace

// The legacy and UUID patterns cannot both match one name: a UUID name has hyphens, which neither
// legacy alternative allows. "1234.json" is legacy by its digits, "12ab.json" is neither, and
// "1234.json.tmp" fails at the end anchor. The local static is initialised once even when several
// threads call first.
const QRegularExpression& TrackManager::LEGACY_TRACK_FILENAME_RE() {
    static const QRegularExpression re(QStringLiteral("^(?:[0-9]+|[0-9A-Fa-f]{24})\\.json$"));
    return re;
}

const QRegularExpression& TrackManager::UUID_TRACK_FILENAME_RE() {
    static const QRegularExpression re(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.json$"));
    return re;
}

std::string TrackManager::VXP_VENUE_URL() { return service_url("/api/v1/venues"); }

// An empty user_dir becomes ".", which puts the venues folder under the working directory.
TrackManager::TrackManager(QString user_dir, QString base_dir, TokenHolderPtr token, CatalogueOptions options,
                           QObject* parent)
    : CatalogueBase("TrackManager", QDir(user_dir.isEmpty() ? QStringLiteral(".") : user_dir).filePath(QStringLiteral("venues")),
                    base_dir, QDir(base_dir).filePath(QStringLiteral("defaults/default_tracks.zip")),
                    Patterns{LEGACY_TRACK_FILENAME_RE(), UUID_TRACK_FILENAME_RE()}, std::move(options),
                    std::move(token), parent) {}

// Worker jobs capture this and use members declared in this class. Those members are destroyed
// before the base destructor runs, so shutdown() has to be called in this body and not left to the
// base.
TrackManager::~TrackManager() { shutdown(); }

// ---- Start and refresh ---------------------------------------------------------------------

void TrackManager::init(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                        CatalogueFailureCallback fail_cb) {
    const Callbacks callbacks{std::move(progress_cb), std::move(success_cb), std::move(fail_cb)};
    {
        // The callbacks are stored before any slow work, so that a token arriving later finds them
        // in init_callbacks_ even when this start only loaded local files.
        std::lock_guard lock(state_mutex_);
        initialised_ = true;
        init_callbacks_ = callbacks;
    }
    load_regions();
    prepare_local_cache();
    // The cache is prepared first because the answer depends on which files remain after the
    // legacy ones are gone.
    if (needs_graphql_full_download()) {
        if (!velmor_token()) {
            log_info("TrackManager: deferring full GraphQL track download until authenticated");
            // Nothing is loaded from disk on this path. The flag and the callbacks are set under
            // one lock, so set_velmor_token() sees either both or neither.
            std::lock_guard lock(state_mutex_);
            download_pending_ = true;
            pending_callbacks_ = callbacks;
            return;
        }
        request_full_download(callbacks);
        return;
    }
    load_tracks(callbacks.progress, callbacks.success, callbacks.failure);
}

void TrackManager::set_velmor_token(TokenHolderPtr token) {
    // Noted before the move, since token is null afterwards.
    const bool given = token != nullptr;
    CatalogueBase::set_velmor_token(std::move(token));
    if (!given) return;
    Callbacks callbacks;
    bool start = false;
    {
        std::lock_guard lock(state_mutex_);
        // Clearing the flag in the same locked step that takes the callbacks means a deferred
        // download is started by one token only. A later token falls into the second branch, which
        // asks the cache whether a full download is still needed. Before init() a token is merely
        // stored.
        if (download_pending_) {
            download_pending_ = false;
            callbacks = std::move(pending_callbacks_);
            pending_callbacks_ = {};
            start = true;
        } else if (initialised_) {
            callbacks = init_callbacks_;
        } else {
            return;
        }
    }
    if (!start) {
        if (!needs_graphql_full_download()) return;
        log_info("TrackManager: refreshing full GraphQL track cache after authentication");
    }
    // Called after the lock is released, because request_full_download() takes state_mutex_ itself
    // and would deadlock on a mutex that is already held.
    request_full_download(callbacks);
}

void TrackManager::request_full_download(const Callbacks& callbacks) {
    {
        std::lock_guard lock(state_mutex_);
        // Test and set happen under one lock, so of two simultaneous requests exactly one goes on.
        // The other returns at once and its callbacks are not called.
        if (download_in_progress_) {
            log_info("TrackManager: full GraphQL track refresh already in progress");
            return;
        }
        download_in_progress_ = true;
    }
    auto clear_mark = [this] {
        std::lock_guard lock(state_mutex_);
        download_in_progress_ = false;
    };
    // With both callbacks the refresh runs on the worker and returns early, so the mark can be
    // cleared only when one of them fires. It is cleared before the caller's callback, which may
    // therefore request another download itself.
    if (callbacks.success && callbacks.failure) {
        refresh(
            callbacks.progress,
            [clear_mark, success = callbacks.success] {
                clear_mark();
                success();
            },
            [clear_mark, failure = callbacks.failure](const QString& details) {
                clear_mark();
                failure(details);
            },
            true);
        return;
    }
    // Without both callbacks the refresh is finished when it returns. The mark has to go on an
    // exception as well, or every later request would be turned away as already in progress.
    try {
        refresh(callbacks.progress, {}, {}, true);
    } catch (...) {
        clear_mark();
        throw;
    }
    clear_mark();
}

void TrackManager::refresh(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                           CatalogueFailureCallback fail_cb, bool force_full_download) {
    report_track_progress(progress_cb, std::nullopt, std::nullopt, "Fetching list of Tracks...");
    // The worker job owns a copy of progress_cb because it outlives this call; the second lambda
    // runs before the call returns and can use references. Only the worker job repeats the start
    // message, since on the calling thread it has just been reported.
    run_threaded_or_here([this, progress_cb, force_full_download] { refresh_now(progress_cb, force_full_download, true); },
                         [&] { refresh_now(progress_cb, force_full_download, false); }, std::move(success_cb),
                         std::move(fail_cb));
}

void TrackManager::refresh_now(const CatalogueProgressCallback& progress_cb, bool force_full_download,
                               bool report_start) {
    if (report_start) report_track_progress(progress_cb, std::nullopt, std::nullopt, "Fetching list of Tracks...");
    bool empty = false;
    {
        // The lock covers only this look at the catalogue, because both refresh paths lock
        // data_mutex_ again themselves.
        std::lock_guard lock(data_mutex_);
        empty = tracks_.empty();
    }
    if (force_full_download || empty)
        full_refresh(progress_cb, force_full_download);
    else
        incremental_refresh(progress_cb);
}

void TrackManager::full_refresh(const CatalogueProgressCallback& progress_cb, bool forced) {
    if (forced)
        log_info("TrackManager: refreshing full track cache");
    else
        log_info("TrackManager: No tracks found locally, fetching all tracks");
    // The catalogue in use stays whole until the download has come in: a failed or cut-off
    // download leaves the previous catalogue in memory and on disk.
    const std::vector<TrackMap> downloaded = download_all_tracks(progress_cb);
    // download_all_tracks() returns only records with a usable id, which is what makes the
    // dereference of track_id below valid.
    std::vector<std::string> ids;
    for (const TrackMap& track : downloaded) ids.push_back(track.track_id.value_or(""));
    remove_stale_tracks(ids);
    OrderedRecords<TrackPtr> fresh;
    const long long total = static_cast<long long>(downloaded.size());
    long long count = 0;
    for (const TrackMap& track : downloaded) {
        ++count;
        report_track_progress(progress_cb, count, total, track.name);
        save_track(track);
        fresh.put(*track.track_id, std::make_shared<const TrackMap>(track));
    }
    // The new records are collected aside and swapped in after the last file is written, so a
    // lookup sees the old catalogue or the new one and never a half-filled one. The region list is
    // reset to every id because the former filter result may name tracks that are gone.
    std::lock_guard lock(data_mutex_);
    tracks_ = std::move(fresh);
    track_ids_in_region_ = tracks_.ids();
}

// Compares the short venue list with the catalogue and downloads only new or changed tracks, one
// by one. An exception from a download ends the pass, but tracks already handled are saved and
// stored, so the next pass finds their update texts equal and carries on with the rest.
void TrackManager::incremental_refresh(const CatalogueProgressCallback& progress_cb) {
    log_info("TrackManager: refreshing tracks");
    const std::vector<Json> venues = fetch_venue_list(false, progress_cb);
    std::vector<std::string> ids;
    for (const Json& venue : venues) {
        try {
            // An entry without a readable id is passed over here so that one bad entry does not
            // stop the refresh; the loop below logs it.
            ids.push_back(id_text(venue.value("id", Json())));
        } catch (const std::exception&) {
        }
    }
    remove_stale_tracks(ids);
    const long long total = static_cast<long long>(venues.size());
    long long count = 0;
    for (const Json& venue : venues) {
        ++count;
        std::string id;
        try {
            id = id_text(venue.value("id", Json()));
        } catch (const std::exception&) {
        }
        // The id becomes part of a file name and of a download address, so it is checked before
        // either use. The entry still counts towards progress, which lets the count reach the
        // total.
        if (!is_cache_file_id(QString::fromStdString(id))) {
            log_warning("TrackManager: skipping a venue whose id cannot name a cache file: {}", log_payload(id));
            report_track_progress(progress_cb, count, total);
            continue;
        }
        const TrackPtr stored = get_track_by_id(id);
        const Json updated = venue.value("updated", Json());
        const std::optional<std::string> listed_updated =
            updated.is_string() ? std::optional<std::string>(updated.get<std::string>()) : std::nullopt;
        bool download = false;
        if (!stored) {
            log_info("TrackManager: new track detected {}", id);
            download = true;
        } else if (stored->updated != listed_updated) {
            log_info("TrackManager: existing map changed {}", id);
            download = true;
        }
        if (!download) {
            report_track_progress(progress_cb, count, total);
            continue;
        }
        if (std::optional<TrackMap> track = download_track(id)) {
            save_track(*track);
            store_track(std::make_shared<const TrackMap>(*track));
            report_track_progress(progress_cb, count, total, track->name);
        } else {
            report_track_progress(progress_cb, count, total);
        }
    }
}

// keep must hold the ids of the complete venue list, since every UUID-named file outside it is
// deleted. Ids are compared as exact text, including letter case.
void TrackManager::remove_stale_tracks(const std::vector<std::string>& keep) {
    if (!graphql_form()) return;
    const std::set<std::string> kept(keep.begin(), keep.end());
    int removed = 0;
    for (const QString& name : cache_file_names()) {
        if (!UUID_TRACK_FILENAME_RE().match(name).hasMatch()) continue;
        // The pattern has matched, so the last five characters are ".json" and what remains is the
        // id.
        const std::string id = name.chopped(5).toStdString();
        if (kept.count(id)) continue;
        // A track leaves memory only after its file was removed. The lock is taken per track,
        // after the file work, so lookups can run in between.
        if (!remove_record_file(QString::fromStdString(id))) continue;
        ++removed;
        std::lock_guard lock(data_mutex_);
        tracks_.erase(id);
        std::erase(track_ids_in_region_, id);
    }
    if (removed > 0) log_info("TrackManager: removed {} stale GraphQL cached tracks", removed);
}

// ---- Cache migration -----------------------------------------------------------------------

bool TrackManager::needs_graphql_full_download() {
    prepare_local_cache();
    return cache_needs_full_download();
}

bool TrackManager::delete_legacy_tracks_for_graphql() {
    const int removed = delete_legacy_files();
    if (removed == 0) return false;
    log_info("TrackManager: removed {} legacy cached tracks for GraphQL migration", removed);
    // The whole catalogue is dropped, not just the deleted ids, and a following load or full
    // download fills it again. When no file went, memory is left as it was.
    std::lock_guard lock(data_mutex_);
    tracks_.clear();
    track_ids_in_region_.clear();
    return true;
}

void TrackManager::prepare_local_cache() { prepare_cache_once(); }

// ---- Local load ----------------------------------------------------------------------------

void TrackManager::load_tracks(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                               CatalogueFailureCallback fail_cb) {
    run_threaded_or_here([this, progress_cb] { load_now(progress_cb); }, [&] { load_now(progress_cb); },
                         std::move(success_cb), std::move(fail_cb));
}

// Each file is handled in its own try block, so an unreadable one is logged and the rest still
// load. Since count rises only for loaded tracks, the last report can stay below total: with 10
// files and one bad, it ends at 9 of 10.
void TrackManager::load_now(const CatalogueProgressCallback& progress_cb) {
    // Only "<id>.json" files of the id forms are tracks: a leftover temporary file or anything
    // else in the folder is not read.
    const QStringList names = record_file_names();
    const long long total = names.size();
    OrderedRecords<TrackPtr> loaded;
    long long count = 0;
    for (const QString& name : names) {
        try {
            Json dict = parse_json(read_file(QDir(cache_dir()).filePath(name)).toStdString());
            bool wrapped = false;
            // A file may hold the service's answer form, with the record under "venue". It is
            // unwrapped here and written back as the plain record, so the next load reads it
            // directly.
            if (dict.is_object() && dict.contains("venue")) {
                dict = Json(dict["venue"]);
                wrapped = true;
            }
            if (dict.is_null()) continue;
            TrackMap track = track_from_venue(std::move(dict));
            if (!track.track_id || !is_cache_file_id(QString::fromStdString(*track.track_id)))
                throw ValueError("the track has no id that can name a cache file");
            if (wrapped) save_track(track);
            // Id and name are copied first because the track is moved into the catalogue on the
            // next step. The key is the record's own id, not the file name.
            const std::string id = *track.track_id;
            const std::string track_name = track.name;
            loaded.put(id, std::make_shared<const TrackMap>(std::move(track)));
            ++count;
            report_track_progress(progress_cb, count, total, track_name);
        } catch (const std::exception& e) {
            log_error("TrackManager: failed to read track file {};\n{}", name.toStdString(), e.what());
        }
    }
    std::lock_guard lock(data_mutex_);
    tracks_ = std::move(loaded);
    track_ids_in_region_ = tracks_.ids();
}

void TrackManager::load_regions() {
    // Declared outside the try block so that regions read before an error are kept: if the third
    // element fails, the first two are still published. A missing file gives an empty list.
    std::vector<Region> read;
    try {
        const QString path = QDir(base_dir()).filePath(QStringLiteral("resource/settings/geo_regions.json"));
        const Json doc = parse_json(read_file(path).toStdString());
        const Json& list = doc.at("regions");
        if (!list.is_array()) throw ValueError("\"regions\" is not a list");
        for (const Json& element : list) {
            Region region;
            region.fromJson(element);
            read.push_back(std::move(region));
        }
    } catch (const std::exception& e) {
        log_error("TrackManager: Error loading regions data {}", e.what());
    }
    std::lock_guard lock(data_mutex_);
    regions_ = std::move(read);
}

// ---- Service reads ---------------------------------------------------------------------------

std::string TrackManager::venue_list_url() const {
    return graphql_form() ? std::string("velmor://venues") : VXP_VENUE_URL();
}

std::string TrackManager::venue_address(const std::string& venue_uri) const {
    // The other form's venue record address: its list address, "/" and the id alone.
    const std::string other = graphql_form() ? VXP_VENUE_URL() + "/" : std::string("velmor://venues/");
    if (!venue_uri.starts_with(other)) return venue_uri;
    std::string id = venue_uri.substr(other.size());
    id = id.substr(0, id.find_first_of("?#"));
    while (!id.empty() && id.back() == '/') id.pop_back();
    if (id.empty() || id.find('/') != std::string::npos) return venue_uri;
    return venue_list_url() + "/" + id;
}

// With full_response the entries are complete enough for download_all_tracks() to build tracks
// from them directly. The incremental refresh asks without it and reads only "id" and "updated".
std::vector<Json> TrackManager::fetch_venue_list(bool full_response, const CatalogueProgressCallback& progress_cb) {
    static const ListTexts texts{"TrackManager: Fetching venue data: {}",
                                 "TrackManager: Malformed venue JSON from url ",
                                 "Venue list JSON: could not get venue list",
                                 "TrackManager: fetched list of ",
                                 " tracks",
                                 "TrackManager: track list count does not reflect downloaded track list size "};
    std::function<void(long long, long long)> report;
    if (progress_cb) {
        report = [&progress_cb](long long count, long long total) {
            report_track_progress(progress_cb, count, total, format("Fetched {} of {} tracks...", count, total));
        };
    }
    return fetch_list(venue_list_url(), "venues", full_response, texts, report);
}

std::vector<TrackMap> TrackManager::download_all_tracks(const CatalogueProgressCallback& progress_cb) {
    OrderedRecords<TrackMap> by_id;
    for (const Json& venue : fetch_venue_list(true, progress_cb)) {
        TrackMap track = track_from_venue(venue);  // a creation time that does not parse fails all
        if (!track.track_id || !is_cache_file_id(QString::fromStdString(*track.track_id))) {
            log_warning("TrackManager: skipping a venue whose id cannot name a cache file: {}",
                        log_json_payload(venue.value("id", Json())));
            continue;
        }
        const std::string id = *track.track_id;
        by_id.put(id, std::move(track));
    }
    std::vector<TrackMap> out;
    for (const auto& item : by_id.items()) out.push_back(item.second);
    return out;
}

std::optional<TrackMap> TrackManager::download_track(const std::string& track_id) {
    return download_track_uri(venue_list_url() + "/" + track_id);
}

// An answer without "venue" throws, while a record that cannot be parsed or has no usable id gives
// an empty result. Thus one odd record is skipped in an incremental refresh, but a wrong kind of
// answer stops it.
std::optional<TrackMap> TrackManager::download_track_uri(const std::string& uri) {
    const Json doc = load_json(uri);
    if (!doc.is_object() || !doc.contains("venue")) throw ValueError(format("TrackManager: no venue in the answer from {}", uri));
    try {
        TrackMap track = track_from_venue(doc["venue"]);
        if (!track.track_id || !is_cache_file_id(QString::fromStdString(*track.track_id))) {
            log_warning("TrackManager: the venue from {} has no id that can name a cache file", uri);
            return std::nullopt;
        }
        return track;
    } catch (const ValueError& e) {
        log_warning("TrackManager: the venue from {} is not a track record: {}", uri, e.what());
        return std::nullopt;
    }
}

void TrackManager::save_track(const TrackMap& track) const {
    write_record_file(QString::fromStdString(track.track_id.value_or("")), track.to_dict());
}

// The track must have an id. It is copied out first because the pointer is moved into the same put
// call. The region list is not touched, so a new track shows there after the next filter or full
// load.
void TrackManager::store_track(TrackPtr track) {
    const std::string id = *track->track_id;
    std::lock_guard lock(data_mutex_);
    tracks_.put(id, std::move(track));
}

// The file comes first: if writing throws, the catalogue does not gain a track that is absent from
// disk.
void TrackManager::add_track(const TrackMap& track) {
    save_track(track);
    store_track(std::make_shared<const TrackMap>(track));
}

// ---- Lookups -------------------------------------------------------------------------------

TrackPtr TrackManager::get_track_by_id(const std::string& track_id) const {
    // The shared pointer is copied under the lock, since find() points into the catalogue. The
    // caller's copy stays valid even if a refresh replaces the catalogue right afterwards.
    std::lock_guard lock(data_mutex_);
    const TrackPtr* track = tracks_.find(track_id);
    return track ? *track : nullptr;
}

std::string TrackManager::id_of_venue_uri(const std::string& venue_uri) {
    std::string path = venue_uri.substr(0, venue_uri.find_first_of("?#"));
    while (!path.empty() && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TrackManager::download_address(const std::string& given_uri) const {
    const std::string venue_uri = venue_address(given_uri);
    // An address that already contains "expand" anywhere is left alone, so the parameter is not
    // added twice.
    if (venue_uri.find("expand") != std::string::npos) return venue_uri;
    // A query of its own is continued, not started again.
    return venue_uri + (venue_uri.find('?') == std::string::npos ? "?expand=True" : "&expand=True");
}

std::optional<TrackMap> TrackManager::download_and_store(const std::string& url) {
    log_info("TrackManager: Downloading track {}", url);
    std::optional<TrackMap> track = download_track_uri(url);
    if (track) add_track(*track);
    return track;
}

TrackPtr TrackManager::get_track_by_venue_uri(const std::string& venue_uri) {
    if (venue_uri.empty()) return nullptr;
    const std::string id = id_of_venue_uri(venue_uri);
    if (TrackPtr track = get_track_by_id(id)) return track;
    if (track_on_gui_thread()) {
        // The answer arrives later through the event loop, when the manager may already be
        // destroyed; the guarded pointer is null then and no signal is emitted.
        QPointer<TrackManager> self(this);
        fetch_track_by_venue_uri(venue_uri, [self](TrackPtr track) {
            if (self && track && track->track_id) emit self->track_downloaded(QString::fromStdString(*track->track_id));
        });
        return nullptr;
    }
    const std::optional<TrackMap> track = download_and_store(download_address(venue_uri));
    // Looked up again so that the caller shares the catalogue's instance. The record's own id is
    // used, as that is the key it was stored under.
    return track ? get_track_by_id(*track->track_id) : nullptr;
}

void TrackManager::fetch_track_by_venue_uri(const std::string& venue_uri, std::function<void(TrackPtr)> done) {
    QPointer<TrackManager> self(this);
    // Every outcome goes through post_to_gui, including an immediate hit, so callers get their
    // answer in one way whatever thread they call from.
    auto deliver = [self, done = std::move(done)](TrackPtr track) {
        post_to_gui(self.data(), [done, track] {
            if (done) done(track);
        });
    };
    if (venue_uri.empty()) {
        deliver(nullptr);
        return;
    }
    const std::string id = id_of_venue_uri(venue_uri);
    if (TrackPtr track = get_track_by_id(id)) {
        deliver(track);
        return;
    }
    {
        std::lock_guard lock(state_mutex_);
        // Searching and adding under one lock keeps two callers from queuing the same track twice.
        // Ids are compared, so two differently written addresses of one venue share a download.
        if (std::find(fetching_ids_.begin(), fetching_ids_.end(), id) != fetching_ids_.end()) {
            // Already on its way: this caller hears from a later lookup.
            deliver(nullptr);
            return;
        }
        fetching_ids_.push_back(id);
    }
    const std::string url = download_address(venue_uri);
    post_job([this, id, url, deliver] {
        TrackPtr result;
        try {
            // Checked again on the worker, because a refresh or another download may have stored
            // the track while this job was waiting.
            result = get_track_by_id(id);
            if (!result) {
                if (std::optional<TrackMap> track = download_and_store(url)) result = get_track_by_id(*track->track_id);
            }
        } catch (const std::exception& e) {
            log_error("TrackManager: could not download track {}: {}", url, e.what());
        }
        {
            // The id is removed after a failure too, otherwise the track could not be requested
            // again. It happens before the delivery, so a callback that asks once more is not
            // taken for a duplicate.
            std::lock_guard lock(state_mutex_);
            std::erase(fetching_ids_, id);
        }
        deliver(result);
    });
}

std::vector<TrackPtr> TrackManager::find_nearby_tracks(const GeoPoint& point, double search_radius,
                                                       double search_bearing) const {
    const double radius_deg = point.meters_to_degrees(search_radius, search_bearing);
    std::vector<TrackPtr> near;
    // Works on a snapshot, so the distance tests run without the lock. Tracks without a centre
    // point are left out.
    for (const TrackPtr& track : tracks()) {
        const std::optional<GeoPoint> centre = track->centerpoint();
        if (!centre) continue;
        if (point.withinCircle(*centre, radius_deg)) near.push_back(track);
    }
    // The order is descending and stable: short ids 5, 9, 5 become 9, 5, 5, with the two fives in
    // catalogue order.
    std::stable_sort(near.begin(), near.end(),
                     [](const TrackPtr& a, const TrackPtr& b) { return a->short_id() > b->short_id(); });
    return near;
}

std::vector<std::string> TrackManager::filter_tracks_by_name(
    const std::string& name, const std::optional<std::vector<std::string>>& track_ids) const {
    const std::string needle = lower_ascii(trimmed(name));
    std::vector<std::pair<std::string, TrackPtr>> hits;
    {
        std::lock_guard lock(data_mutex_);
        const std::vector<std::string> ids = track_ids ? *track_ids : tracks_.ids();
        for (const std::string& id : ids) {
            const TrackPtr* track = tracks_.find(id);
            if (!track) continue;
            // An empty or blank search text is found in every name, so it returns all the given
            // ids. Ids not in the catalogue are dropped.
            if (lower_ascii(trimmed((*track)->name)).find(needle) != std::string::npos) hits.emplace_back(id, *track);
        }
    }
    // Sorting needs no lock, since hits holds its own pointers. Names compare by character code
    // without folding case, so "Zolder" comes before "assen".
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return track_sort_name(a.second) < track_sort_name(b.second); });
    std::vector<std::string> out;
    for (const auto& hit : hits) out.push_back(hit.first);
    return out;
}

std::vector<std::string> TrackManager::filter_tracks_by_region(const std::optional<std::string>& region_name) {
    // One lock is held to the end because region points into regions_, which load_regions() may
    // replace. The list is cleared first, so an unknown name leaves it empty and not at the
    // previous filter's result.
    std::lock_guard lock(data_mutex_);
    track_ids_in_region_.clear();
    const Region* region = nullptr;
    if (region_name) {
        for (const Region& r : regions_) {
            if (r.name == *region_name) {
                region = &r;
                break;
            }
        }
        if (!region) return track_ids_in_region_;
    }
    std::vector<std::pair<std::string, TrackPtr>> hits;
    for (const auto& [id, track] : tracks_.items()) {
        if (region && !region->points.empty() && !region->withinRegion(track->centerpoint())) continue;
        hits.emplace_back(id, track);
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return track_sort_name(a.second) < track_sort_name(b.second); });
    for (const auto& hit : hits) track_ids_in_region_.push_back(hit.first);
    return track_ids_in_region_;
}

std::vector<std::string> TrackManager::track_ids_in_region() const {
    std::lock_guard lock(data_mutex_);
    return track_ids_in_region_;
}

std::vector<std::string> TrackManager::track_ids() const {
    std::lock_guard lock(data_mutex_);
    return tracks_.ids();
}

std::vector<Region> TrackManager::regions() const {
    std::lock_guard lock(data_mutex_);
    return regions_;
}

// Takes data_mutex_, so it must not be called with that lock held. The copy holds shared pointers,
// not track data, and keeps its tracks alive across a refresh.
std::vector<TrackPtr> TrackManager::tracks() const {
    std::lock_guard lock(data_mutex_);
    std::vector<TrackPtr> out;
    out.reserve(tracks_.size());
    for (const auto& item : tracks_.items()) out.push_back(item.second);
    return out;
}

// Scans a snapshot in catalogue order, so if two tracks share a short id the first one is
// returned.
TrackPtr TrackManager::find_track_by_short_id(long long short_id) const {
    for (const TrackPtr& track : tracks()) {
        if (track->short_id() == short_id) return track;
    }
    return nullptr;
}

}  // namespace velmor
