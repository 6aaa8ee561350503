#pragma once
// The catalogue of all venues (tracks) of the service, kept on the local disk as one JSON file
// per track ({data dir}/venues/{id}.json, the track record's dictionary form), so that map
// gauges, track lists, the track browser and the lap recalculation find track geometry without
// a service call. It starts from the default archive shipped with the application
// (defaults/default_tracks.zip), is refreshed from the service in full or incrementally, clears
// the REST form's files when the service runs on the GraphQL form (whose venue ids are UUIDs)
// and answers lookups by id, venue address, nearness, name and region (regions from
// resource/settings/geo_regions.json).
//
// Threads: loads and threaded refreshes run on the catalogue's worker, one at a time under the
// update lock; their progress, success and failure callbacks are called there (the first
// progress report of a refresh on the calling thread), and callers move them to the GUI thread.
// Lookups may come from any thread while a refresh runs: every change to the catalogue and
// every lookup takes a short lock of its own, and a full load or download is swapped in whole.
// A service document is never waited for on the GUI thread: get_track_by_venue_uri there
// answers from the catalogue at once and fetches a missing track on the worker (see there).
//
// Start on the GraphQL form: when the folder holds no UUID-named track (or still a REST-form
// file), the catalogue needs a full download; init() without a token defers it until
// set_velmor_token() gives one, and a second token does not start a second download while the
// first runs.

#include "racecalc/geo/geo_point.h"
#include "racecalc/track/track_map.h"
#include "service/util/catalogue_base.h"

#include <QRegularExpression>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmor {

using TrackPtr = std::shared_ptr<const TrackMap>;

class TrackManager : public CatalogueBase {
    Q_OBJECT
public:
    static constexpr int TRACK_DEFAULT_SEARCH_RADIUS_METERS = 10000;
    static constexpr int TRACK_DEFAULT_SEARCH_BEARING_DEGREES = 360;
    // Decimal digits only, or exactly 24 hexadecimal digits, then ".json".
    static const QRegularExpression& LEGACY_TRACK_FILENAME_RE();
    // A UUID (8-4-4-4-12 hexadecimal digits, either case), then ".json".
    static const QRegularExpression& UUID_TRACK_FILENAME_RE();
    // The venue list of the REST form: the registered service's address and /api/v1/venues.
    static std::string VXP_VENUE_URL();

    // The cache folder is user_dir + "/venues" (made with its parents); base_dir holds
    // defaults/ and resource/.
    explicit TrackManager(QString user_dir = QStringLiteral("."), QString base_dir = {}, TokenHolderPtr token = {},
                          CatalogueOptions options = {}, QObject* parent = nullptr);
    ~TrackManager() override;

    const QString& tracks_user_dir() const { return cache_dir(); }

    // ---- Start and refresh -------------------------------------------------------------------
    // Loads the regions, prepares the cache, then either loads it or starts (or, without a
    // token, defers) a full GraphQL download. The callbacks are kept for a later download.
    virtual void init(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                      CatalogueFailureCallback fail_cb);
    // Stores the login token (null at logout) and starts a download that waited for it.
    void set_velmor_token(TokenHolderPtr token) override;
    // Updates the catalogue from the service: on the worker when both success_cb and fail_cb are
    // given, else on the calling thread (never the GUI thread: the reads fail there).
    void refresh(CatalogueProgressCallback progress_cb = {}, CatalogueDoneCallback success_cb = {},
                 CatalogueFailureCallback fail_cb = {}, bool force_full_download = false);

    // ---- Cache migration ---------------------------------------------------------------------
    virtual bool needs_graphql_full_download();
    bool has_graphql_track_cache() const { return has_uuid_cache(); }
    // GraphQL form: deletes the REST form's files; when any went, empties the catalogue and the
    // region list and reports true.
    bool delete_legacy_tracks_for_graphql();
    // At most once: legacy files go, an empty folder is filled from the default archive,
    // legacy files go again.
    void prepare_local_cache();

    // ---- Lookups (any thread) ----------------------------------------------------------------
    TrackPtr get_track_by_id(const std::string& track_id) const;
    // The track of a venue address (its id is the text after the last "/"). A cached track is
    // returned at once. A missing one is downloaded (three attempts), saved and cached: on a
    // worker thread the call waits for it and returns it (null when no record could be built;
    // RuntimeError when every attempt failed); on the GUI thread the call returns null at once,
    // the download runs on the catalogue's worker and track_downloaded() tells when it is in.
    TrackPtr get_track_by_venue_uri(const std::string& venue_uri);
    // The same without waiting anywhere: done (on the GUI thread) receives the track, or null
    // when it could not be downloaded.
    void fetch_track_by_venue_uri(const std::string& venue_uri, std::function<void(TrackPtr)> done);
    // Tracks whose first map point lies within the radius (converted to degrees at the bearing)
    // of point, newest first (by short id; equal ones in catalogue order).
    std::vector<TrackPtr> find_nearby_tracks(const GeoPoint& point,
                                             double search_radius = TRACK_DEFAULT_SEARCH_RADIUS_METERS,
                                             double search_bearing = TRACK_DEFAULT_SEARCH_BEARING_DEGREES) const;
    // The ids (of track_ids, default all) whose trimmed lower-case name contains the trimmed
    // lower-case text, sorted by name (ties in input order).
    std::vector<std::string> filter_tracks_by_name(
        const std::string& name, const std::optional<std::vector<std::string>>& track_ids = std::nullopt) const;
    // Refills the region list: none gives every id; a region with points the ids whose first
    // map point lies inside it; a region without points every id; an unknown name none. Sorted
    // by name. Returns the list.
    std::vector<std::string> filter_tracks_by_region(const std::optional<std::string>& region_name);
    // The ids of the current region filter (the last filter_tracks_by_region, every id after a
    // load), as a copy: the list is refilled in place under the catalogue's lock, which a caller
    // holding the list itself would not take.
    std::vector<std::string> track_ids_in_region() const;
    std::vector<std::string> get_track_ids_in_region() const { return track_ids_in_region(); }
    std::vector<std::string> track_ids() const;
    std::vector<Region> regions() const;
    std::vector<TrackPtr> tracks() const;
    TrackPtr find_track_by_short_id(long long short_id) const;
    // Saves and caches one track.
    void add_track(const TrackMap& track);

    // ---- Steps -------------------------------------------------------------------------------
    // The local load: on the worker when both callbacks are given, else on the calling thread.
    void load_tracks(CatalogueProgressCallback progress_cb = {}, CatalogueDoneCallback success_cb = {},
                     CatalogueFailureCallback fail_cb = {});
    void load_regions();
    // Writes the track's file (ValueError for an id that cannot name a file).
    void save_track(const TrackMap& track) const;
    std::vector<TrackMap> download_all_tracks(const CatalogueProgressCallback& progress_cb = {});
    std::vector<Json> fetch_venue_list(bool full_response, const CatalogueProgressCallback& progress_cb = {});
    std::optional<TrackMap> download_track(const std::string& track_id);
    std::optional<TrackMap> download_track_uri(const std::string& uri);
    // "velmor://venues" on the GraphQL form, VXP_VENUE_URL() on the REST form.
    std::string venue_list_url() const;
    // A venue's address as this form reads it. The shipped catalogue carries the GraphQL form's
    // addresses (velmor://venues/{id}): on the REST form such an address is read at
    // VXP_VENUE_URL()/{id}, and a REST venue address on the GraphQL form at velmor://venues/{id}.
    // Any other address is returned as it is.
    std::string venue_address(const std::string& venue_uri) const;

signals:
    // A track that get_track_by_venue_uri() fetched for the GUI thread is in the catalogue.
    void track_downloaded(const QString& track_id);

private:
    struct Callbacks {
        CatalogueProgressCallback progress;
        CatalogueDoneCallback success;
        CatalogueFailureCallback failure;
    };

    void refresh_now(const CatalogueProgressCallback& progress_cb, bool force_full_download, bool report_start);
    void full_refresh(const CatalogueProgressCallback& progress_cb, bool forced);
    void incremental_refresh(const CatalogueProgressCallback& progress_cb);
    void load_now(const CatalogueProgressCallback& progress_cb);
    void request_full_download(const Callbacks& callbacks);
    // GraphQL form: deletes the UUID-named files whose id is not in keep, and drops them.
    void remove_stale_tracks(const std::vector<std::string>& keep);
    void store_track(TrackPtr track);
    std::optional<TrackMap> download_and_store(const std::string& url);
    std::string download_address(const std::string& venue_uri) const;
    static std::string id_of_venue_uri(const std::string& venue_uri);

    mutable std::mutex data_mutex_;
    OrderedRecords<TrackPtr> tracks_;
    std::vector<std::string> track_ids_in_region_;
    std::vector<Region> regions_;

    std::mutex state_mutex_;
    bool initialised_ = false;
    bool download_pending_ = false;
    bool download_in_progress_ = false;
    Callbacks init_callbacks_;
    Callbacks pending_callbacks_;
    std::vector<std::string> fetching_ids_;  // tracks fetched for the GUI thread
};

}  // namespace velmor
