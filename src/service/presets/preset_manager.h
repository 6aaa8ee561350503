#pragma once
// The catalogue of system presets (the service calls them mappings): ready-made dashboard
// layouts and gauge styles that ship with the application (defaults/default_mappings.zip) and
// are refreshed from the service. Each preset is one JSON file of the cache folder
// ({data dir}/presets/{id}.json) with its preview image beside it ({id}.jpg or {id}.png).
//
// It shares its design with the track catalogue (service/tracks/track_manager.h), except:
//   - init() loads the files on disk even while a GraphQL download waits for the login, so
//     success_cb runs for the local load and once more when the deferred download ends;
//   - set_velmor_token() starts a download only when one is pending;
//   - refresh() needs a login on the GraphQL form (PresetAuthenticationRequired, raised to the
//     caller before anything else);
//   - presets the service no longer lists keep their files; the listing reports no progress;
//   - preview images are downloaded with each preset, and a failed image fails the refresh.
// One unreadable cache file is logged and skipped; the other presets still load.
//
// Threads: the local load and every threaded refresh run on the catalogue's worker under the
// update lock and call back there; lookups may come from any thread.

#include "core/errors.h"
#include "core/json.h"
#include "service/util/catalogue_base.h"

#include <QRegularExpression>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor {

// One system preset.
class Preset {
public:
    std::optional<std::string> mapping_id;  // "id", kept in its text form
    std::optional<std::string> uri;         // "URI"
    std::string name;                       // "name" (an absent key keeps the value)
    std::optional<std::string> notes = std::string();
    std::optional<std::string> created;
    std::optional<std::string> updated;
    std::optional<std::string> more_info_url;
    std::optional<std::string> image_url;
    // Not stored: {cache folder}/{id}.png or .jpg, from the image address.
    std::optional<std::string> local_image_path;
    Json mapping;  // the payload: a dashboard page configuration, a gauge style, ...
    Json mapping_type_id;
    std::optional<std::string> mapping_type;  // "velmor_dash", "analog_gauge", ...

    // Reads every stored key: a missing key gives none, except "name", which keeps the value.
    // A value of the wrong kind raises ValueError.
    void from_dict(const Json& dict);
    static Preset from_json(const Json& dict);
    // The eleven stored keys.
    Json to_dict() const;

    friend bool operator==(const Preset& a, const Preset& b) { return a.mapping_id == b.mapping_id; }
};
using PresetPtr = std::shared_ptr<const Preset>;

// refresh() on the GraphQL form without a login.
class PresetAuthenticationRequired : public Error {
public:
    PresetAuthenticationRequired() : Error("Please log in to update system presets") {}
    const char* kind() const noexcept override { return "PresetAuthenticationRequired"; }
};

class PresetManager : public CatalogueBase {
    Q_OBJECT
public:
    // Decimal digits only or exactly 24 hexadecimal digits, then ".json", ".jpg" or ".png".
    static const QRegularExpression& LEGACY_PRESET_FILENAME_RE();
    // A UUID (8-4-4-4-12 hexadecimal digits), then ".json".
    static const QRegularExpression& UUID_PRESET_FILENAME_RE();
    // The list of the REST form: the registered service's address and /api/v1/mappings.
    static std::string PRESET_URL();
    static constexpr const char* IMAGE_USER_AGENT = "QVN mapping builder";

    // The cache folder is user_dir + "/presets" (made with its parents).
    explicit PresetManager(QString user_dir = QStringLiteral("."), QString base_dir = {}, TokenHolderPtr token = {},
                           CatalogueOptions options = {}, QObject* parent = nullptr);
    ~PresetManager() override;

    const QString& presets_user_dir() const { return cache_dir(); }

    // Prepares the cache, loads it, and starts (with a token) or defers a full GraphQL
    // download when one is needed.
    virtual void init(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                      CatalogueFailureCallback fail_cb);
    void set_velmor_token(TokenHolderPtr token) override;
    // Raises PresetAuthenticationRequired on the GraphQL form without a token; then as the track
    // catalogue's refresh.
    void refresh(CatalogueProgressCallback progress_cb = {}, CatalogueDoneCallback success_cb = {},
                 CatalogueFailureCallback fail_cb = {}, bool force_full_download = false);
    bool requires_login_for_update() const;

    PresetPtr get_preset_by_id(const Json& preset_id) const;
    // (id, preset) pairs of that mapping type, in catalogue order.
    std::vector<std::pair<std::string, PresetPtr>> get_presets_by_type(const std::string& mapping_type) const;
    std::vector<PresetPtr> presets() const;

    bool needs_graphql_full_download();
    bool has_graphql_preset_cache() const { return has_uuid_cache(); }
    bool delete_legacy_presets_for_graphql();
    void prepare_local_cache();
    void add_preset(const Preset& preset);

    // ---- Steps -------------------------------------------------------------------------------
    void _load_presets(CatalogueProgressCallback progress_cb = {}, CatalogueDoneCallback success_cb = {},
                       CatalogueFailureCallback fail_cb = {});
    std::vector<Json> fetch_preset_list(bool full_response);
    std::vector<Preset> download_all_presets();
    Preset download_preset(const std::string& preset_id);
    void _download_preset_image(const Preset& preset);
    // {cache folder}/{id}{.png or .jpg} from the image address ("png" wins), or none.
    std::optional<std::string> local_image_path_of(const Preset& preset) const;
    // "velmor://mappings" on the GraphQL form, PRESET_URL() on the REST form.
    std::string preset_list_url() const;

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
    void save_preset(const Preset& preset) const;
    // Saves the preset, fetches its image and gives it its local path.
    PresetPtr install(Preset preset);

    mutable std::mutex data_mutex_;
    OrderedRecords<PresetPtr> presets_;

    std::mutex state_mutex_;
    bool download_pending_ = false;
    Callbacks pending_callbacks_;
};

}  // namespace velmor
