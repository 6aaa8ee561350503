/*
 * Keeps a catalogue of presets in step across three places: the service's list, one JSON file per
 * preset in the cache folder, and an in-memory table for lookups. A start either loads the files
 * on disk or, when a full GraphQL download is needed and a token is there, goes straight to a
 * forced refresh. A refresh lists the entries, installs each one it needs (record file, then
 * image) and publishes it as an immutable shared pointer. data_mutex_ guards the table and
 * state_mutex_ the deferred download; network and file work runs with neither held.
 */
#include "service/presets/preset_manager.h"

#include "core/fileio.h"
#include "core/log.h"
#include "core/text.h"
#include "core/time_limits.h"
#include "service/api/builders.h"

#include <QDir>

namespace velmor {

namespace {

// An absent key and a JSON null both read as none; a value of another kind, such as the number 5,
// throws and names the key.
std::optional<std::string> preset_text(const Json& dict, const char* key) {
    const auto it = dict.find(key);
    if (it == dict.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw ValueError(format("Preset: \"{}\" is not text: {}", key, log_json_payload(*it)));
    return it->get<std::string>();
}

// None is written as JSON null, which preset_text() reads back as none, so a saved record keeps
// the difference between none and an empty text.
Json preset_text_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

void report_preset_progress(const CatalogueProgressCallback& progress_cb, std::optional<long long> count,
                            std::optional<long long> total, const std::string& message = {}) {
    if (progress_cb) progress_cb(CatalogueProgress{count, total, QString::fromStdString(message)});
}

// Searches the whole address, not just its end, so "a.png?w=2" still gives ".png". The search is
// case-sensitive, and ".jpeg" or any other form gives none, which means no preview image is
// fetched.
std::optional<std::string> image_extension(const std::optional<std::string>& image_url) {
    if (!image_url) return std::nullopt;
    if (image_url->find(".png") != std::string::npos) return std::string(".png");
    if (image_url->find(".jpg") != std::string::npos) return std::string(".jpg");
    return std::nullopt;
}

// Turns a missing or unusable id, or an entry that is no object, into an empty text instead of an
// exception, so the caller can judge it with the same is_cache_file_id() check as other ids.
std::string entry_id_text(const Json& entry) {
    try {
        return id_text(entry.value("id", Json()));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// ---- Preset --------------------------------------------------------------------------------

void Preset::from_dict(const Json& dict) {
    if (!dict.is_object()) throw ValueError(format("Preset: not a dictionary: {}", log_json_payload(dict)));
    const auto id = dict.find("id");
    mapping_id = id == dict.end() || id->is_null() ? std::nullopt : std::optional<std::string>(id_text(*id));
    uri = preset_text(dict, "URI");
    // An absent "name" keeps the current value, but a null one sets it to the empty text.
    if (dict.contains("name")) name = preset_text(dict, "name").value_or("");
    notes = preset_text(dict, "notes");
    created = preset_text(dict, "created");
    updated = preset_text(dict, "updated");
    more_info_url = preset_text(dict, "more_info_url");
    image_url = preset_text(dict, "image_url");
    mapping = dict.value("mapping", Json());
    mapping_type_id = dict.value("mapping_type_id", Json());
    mapping_type = preset_text(dict, "mapping_type");
}

// Reading into a new Preset means a throw discards the half-read object, and an absent "name"
// gives the empty text.
Preset Preset::from_json(const Json& dict) {
    Preset preset;
    preset.from_dict(dict);
    return preset;
}

Json Preset::to_dict() const {
    Json out = Json::object();
    out["id"] = preset_text_json(mapping_id);
    out["URI"] = preset_text_json(uri);
    out["name"] = name;
    out["notes"] = preset_text_json(notes);
    out["created"] = preset_text_json(created);
    out["updated"] = preset_text_json(updated);
    out["more_info_url"] = preset_text_json(more_info_url);
    out["image_url"] = preset_text_json(image_url);
    out["mapping"] = mapping;
    out["mapping_type_id"] = mapping_type_id;
    out["mapping_type"] = preset_text_json(mapping_type);
    return out;
}

// ---- PresetManager -------------------------------------------------------------------------

const QRegularExpression& PresetManager::LEGACY_PRESET_FILENAME_RE() {
    // Built once and shared by later calls. The anchors make the whole name count: "12.json"
    // matches by its digits, while "12a.json" has neither digits only nor 24 hexadecimal ones.
    static const QRegularExpression re(QStringLiteral("^(?:[0-9]+|[0-9A-Fa-f]{24})\\.(?:json|jpg|png)$"));
    return re;
}

const QRegularExpression& PresetManager::UUID_PRESET_FILENAME_RE() {
    // Only ".json" is accepted here, so a preview image beside a UUID record does not match.
    static const QRegularExpression re(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\.json$"));
    return re;
}

std::string PresetManager::PRESET_URL() { return service_url("/api/v1/mappings"); }

// An empty user_dir stands for the working directory. base_dir is passed by copy because the path
// of the zip is built from it in the same argument list, where the order of evaluation is not
// fixed; moving it could leave that path empty.
PresetManager::PresetManager(QString user_dir, QString base_dir, TokenHolderPtr token, CatalogueOptions options,
                             QObject* parent)
    : CatalogueBase("PresetManager",
                    QDir(user_dir.isEmpty() ? QStringLiteral(".") : user_dir).filePath(QStringLiteral("presets")),
                    base_dir, QDir(base_dir).filePath(QStringLiteral("defaults/default_mappings.zip")),
                    Patterns{LEGACY_PRESET_FILENAME_RE(), UUID_PRESET_FILENAME_RE()}, std::move(options),
                    std::move(token), parent) {}

// Called here rather than left to the base destructor, since threaded work reaches presets_ and
// the mutexes through this, and those members are gone by the time the base is destroyed.
PresetManager::~PresetManager() { shutdown(); }

// With a token, a needed full download replaces the local load altogether. Without one, the
// callbacks are stored for set_velmor_token() and the files on disk are loaded meanwhile.
void PresetManager::init(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                         CatalogueFailureCallback fail_cb) {
    prepare_local_cache();
    if (needs_graphql_full_download()) {
        if (velmor_token()) {
            refresh(progress_cb, success_cb, fail_cb, true);
            return;
        }
        log_info("PresetManager: deferring full GraphQL preset download until authenticated");
        // Held only for this block, so it is released before the load starts and its callbacks can
        // run.
        std::lock_guard lock(state_mutex_);
        download_pending_ = true;
        pending_callbacks_ = Callbacks{progress_cb, success_cb, fail_cb};
    }
    _load_presets(std::move(progress_cb), std::move(success_cb), std::move(fail_cb));
}

// The token is handed to the base first, because the refresh() below checks for it. Clearing a
// token leaves a pending download pending.
void PresetManager::set_velmor_token(TokenHolderPtr token) {
    const bool given = token != nullptr;
    CatalogueBase::set_velmor_token(std::move(token));
    if (!given) return;
    Callbacks callbacks;
    {
        std::lock_guard lock(state_mutex_);
        if (!download_pending_) return;
        // The flag and the callbacks are taken together under the lock, so two tokens arriving at
        // once start one download, not two. refresh() then runs outside the lock, as it may call
        // back.
        download_pending_ = false;
        callbacks = std::move(pending_callbacks_);
        pending_callbacks_ = {};
    }
    refresh(callbacks.progress, callbacks.success, callbacks.failure, true);
}

bool PresetManager::requires_login_for_update() const { return graphql_form() && !velmor_token(); }

// The login check comes before any progress report or work, so the exception goes to the caller
// and not to fail_cb.
void PresetManager::refresh(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                            CatalogueFailureCallback fail_cb, bool force_full_download) {
    if (requires_login_for_update()) throw PresetAuthenticationRequired();
    report_preset_progress(progress_cb, std::nullopt, std::nullopt, "Fetching list of Presets...");
    // The threaded callable holds its own copy of progress_cb because it may run after this call
    // has returned. The second one captures by reference and is valid only during this call.
    run_threaded_or_here([this, progress_cb, force_full_download] { refresh_now(progress_cb, force_full_download, true); },
                         [&] { refresh_now(progress_cb, force_full_download, false); }, std::move(success_cb),
                         std::move(fail_cb));
}

void PresetManager::refresh_now(const CatalogueProgressCallback& progress_cb, bool force_full_download,
                                bool report_start) {
    if (report_start) {
        // The token may have been cleared between the request and this run, so a threaded refresh
        // checks again.
        if (requires_login_for_update()) throw PresetAuthenticationRequired();
        report_preset_progress(progress_cb, std::nullopt, std::nullopt, "Fetching list of Presets...");
    }
    bool empty = false;
    {
        // The lock covers just this look: both refresh paths lock data_mutex_ themselves, and
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(data_mutex_);
        empty = presets_.empty();
    }
    if (force_full_download || empty)
        full_refresh(progress_cb, force_full_download);
    else
        incremental_refresh(progress_cb);
}

void PresetManager::full_refresh(const CatalogueProgressCallback& progress_cb, bool forced) {
    if (forced)
        log_info("PresetManager: refreshing full preset cache");
    else
        log_info("PresetManager: No presets found locally, fetching all presets");
    // The download comes before the deletion, so if it throws, the old files and the presets in
    // use are still there. The deletion in turn comes before install() writes the new files.
    const std::vector<Preset> downloaded = download_all_presets();
    if (forced) delete_legacy_files();
    // The presets in use stay until every downloaded preset is in place.
    OrderedRecords<PresetPtr> fresh;
    const long long total = static_cast<long long>(downloaded.size());
    long long count = 0;
    for (const Preset& preset : downloaded) {
        ++count;
        report_preset_progress(progress_cb, count, total, preset.name);
        fresh.put(*preset.mapping_id, install(preset));
    }
    std::lock_guard lock(data_mutex_);
    // A forced refresh drops whatever the service no longer lists. An unforced one started from an
    // empty table but merges, so a preset added during the download is kept.
    if (forced)
        presets_ = std::move(fresh);
    else
        for (const auto& [id, preset] : fresh.items()) presets_.put(id, preset);
}

// Fetches only new or changed presets. Each is published as soon as it is installed, so if a later
// one throws and ends the refresh, the earlier ones stay updated.
void PresetManager::incremental_refresh(const CatalogueProgressCallback& progress_cb) {
    log_info("PresetManager: refreshing presets");
    const std::vector<Json> entries = fetch_preset_list(false);
    const long long total = static_cast<long long>(entries.size());
    long long count = 0;
    for (const Json& entry : entries) {
        // Skipped and unchanged entries count too, so a list of 3 reports 1, 2 and 3 of 3 whatever
        // was downloaded.
        ++count;
        const std::string id = entry_id_text(entry);
        if (!is_cache_file_id(QString::fromStdString(id))) {
            log_warning("PresetManager: skipping a preset whose id cannot name a cache file: {}", log_payload(id));
            report_preset_progress(progress_cb, count, total);
            continue;
        }
        const PresetPtr stored = get_preset_by_id(Json(id));
        const Json updated = entry.value("updated", Json());
        const std::optional<std::string> listed_updated =
            updated.is_string() ? std::optional<std::string>(updated.get<std::string>()) : std::nullopt;
        bool update = false;
        if (!stored) {
            log_info("PresetManager: new preset detected: {}", id);
            update = true;
        } else if (stored->updated != listed_updated) {
            log_info("PresetManager: existing preset changed: {}", id);
            update = true;
        }
        if (!update) {
            report_preset_progress(progress_cb, count, total);
            continue;
        }
        const PresetPtr installed = install(download_preset(id));
        {
            std::lock_guard lock(data_mutex_);
            presets_.put(*installed->mapping_id, installed);
        }
        report_preset_progress(progress_cb, count, total, installed->name);
    }
}

// A throw from the save or the image download reaches the caller before the preset is handed out.
// The result is const, so readers can use it without the lock; an update swaps the pointer and
// leaves the old object to its holders.
PresetPtr PresetManager::install(Preset preset) {
    save_preset(preset);
    _download_preset_image(preset);
    preset.local_image_path = local_image_path_of(preset);
    return std::make_shared<const Preset>(std::move(preset));
}

void PresetManager::_load_presets(CatalogueProgressCallback progress_cb, CatalogueDoneCallback success_cb,
                                  CatalogueFailureCallback fail_cb) {
    run_threaded_or_here([this, progress_cb] { load_now(progress_cb); }, [&] { load_now(progress_cb); },
                         std::move(success_cb), std::move(fail_cb));
}

// Builds the new table without the lock and swaps it in at the end, so lookups see the old set or
// the whole new one. Only loaded files are counted: with one unreadable file among 3, the last
// report is 2 of 3.
void PresetManager::load_now(const CatalogueProgressCallback& progress_cb) {
    const QStringList names = record_file_names();
    const long long total = names.size();
    OrderedRecords<PresetPtr> loaded;
    long long count = 0;
    for (const QString& name : names) {
        // One unreadable file is skipped: it must not hide the presets after it.
        try {
            const Json dict = parse_json(read_file(QDir(cache_dir()).filePath(name)).toStdString());
            if (dict.is_null()) continue;
            Preset preset = Preset::from_json(dict);
            if (!preset.mapping_id || !is_cache_file_id(QString::fromStdString(*preset.mapping_id)))
                throw ValueError("the preset has no id that can name a cache file");
            preset.local_image_path = local_image_path_of(preset);
            // Copied out first, because the preset is moved from on the way into the table and its
            // name is still needed for the report.
            const std::string id = *preset.mapping_id;
            const std::string preset_name = preset.name;
            loaded.put(id, std::make_shared<const Preset>(std::move(preset)));
            ++count;
            report_preset_progress(progress_cb, count, total, preset_name);
        } catch (const std::exception& e) {
            log_error("PresetManager: failed to read preset file {};\n{}", name.toStdString(), e.what());
        }
    }
    std::lock_guard lock(data_mutex_);
    presets_ = std::move(loaded);
}

std::string PresetManager::preset_list_url() const {
    return graphql_form() ? std::string("velmor://mappings") : PRESET_URL();
}

// download_all_presets() passes true, as it builds whole presets from the entries;
// incremental_refresh() passes false, as it reads just "id" and "updated".
std::vector<Json> PresetManager::fetch_preset_list(bool full_response) {
    static const ListTexts texts{"PresetManager: Fetching preset data: {}",
                                 "PresetManager: Malformed mapping JSON from url ",
                                 "Mapping list JSON: could not get preset list",
                                 "PresetManager: fetched list of ",
                                 " presets",
                                 "PresetManager: mappings list count does not reflect downloaded size "};
    return fetch_list(preset_list_url(), "mappings", full_response, texts, {});
}

std::vector<Preset> PresetManager::download_all_presets() {
    OrderedRecords<Preset> by_id;
    for (const Json& entry : fetch_preset_list(true)) {
        Preset preset;
        try {
            preset = Preset::from_json(entry);
        } catch (const std::exception& e) {
            // One entry the list cannot name (an id that is no text or number) costs that entry.
            log_warning("PresetManager: skipping a preset that cannot be read: {}", e.what());
            continue;
        }
        if (!preset.mapping_id || !is_cache_file_id(QString::fromStdString(*preset.mapping_id))) {
            log_warning("PresetManager: skipping a preset whose id cannot name a cache file: {}",
                        log_json_payload(entry.value("id", Json())));
            continue;
        }
        // The key must be a copy: a reference into the preset would refer to an object being moved
        // from.
        const std::string id = *preset.mapping_id;
        by_id.put(id, std::move(preset));
    }
    std::vector<Preset> out;
    for (const auto& item : by_id.items()) out.push_back(item.second);
    return out;
}

Preset PresetManager::download_preset(const std::string& preset_id) {
    const std::string url = preset_list_url() + "/" + preset_id;
    const Json doc = load_json(url);
    // Checked before doc["mapping"], since reading a missing key of a const object is undefined
    // behaviour.
    if (!doc.is_object() || !doc.contains("mapping"))
        throw ValueError(format("PresetManager: no mapping in the answer from {}", url));
    Preset preset = Preset::from_json(doc["mapping"]);
    if (!preset.mapping_id || !is_cache_file_id(QString::fromStdString(*preset.mapping_id)))
        throw ValueError(format("PresetManager: the preset from {} has no id that can name a cache file", url));
    return preset;
}

// Worked out from the id and the address alone, whether or not the file exists: id "12" with an
// address containing ".png" gives 12.png in the cache folder.
std::optional<std::string> PresetManager::local_image_path_of(const Preset& preset) const {
    const std::optional<std::string> extension = image_extension(preset.image_url);
    if (!extension || !preset.mapping_id) return std::nullopt;
    return QDir(cache_dir()).filePath(QString::fromStdString(*preset.mapping_id + *extension)).toStdString();
}

void PresetManager::_download_preset_image(const Preset& preset) {
    const std::optional<std::string> path = local_image_path_of(preset);
    // A path exists only when both mapping_id and image_url are set, which is what allows them to
    // be dereferenced here and below. A preset without a usable image address is simply left
    // without a preview.
    if (!path || !is_cache_file_id(QString::fromStdString(*preset.mapping_id))) return;
    const QByteArray bytes = options().fetch_bytes(*preset.image_url, Json{{"User-Agent", IMAGE_USER_AGENT}}, scaled_limit_s(READ_TIMEOUT));
    write_file_atomic(QString::fromStdString(*path), bytes);
}

void PresetManager::save_preset(const Preset& preset) const {
    write_record_file(QString::fromStdString(preset.mapping_id.value_or("")), preset.to_dict());
}

// The file is written first, so a failed write leaves the table unchanged. No image is downloaded
// here, though the local path is still set.
void PresetManager::add_preset(const Preset& preset) {
    save_preset(preset);
    Preset stored = preset;
    stored.local_image_path = local_image_path_of(stored);
    std::lock_guard lock(data_mutex_);
    const std::string id = stored.mapping_id.value_or("");
    presets_.put(id, std::make_shared<const Preset>(std::move(stored)));
}

PresetPtr PresetManager::get_preset_by_id(const Json& preset_id) const {
    std::lock_guard lock(data_mutex_);
    if (preset_id.is_string()) {
        if (const PresetPtr* preset = presets_.find(preset_id.get<std::string>())) return *preset;
        return nullptr;
    }
    // Other kinds go through id_text(), so the number 12 finds the preset stored as "12". An id
    // that has no text form is treated as not found.
    try {
        if (const PresetPtr* preset = presets_.find(id_text(preset_id))) return *preset;
    } catch (const std::exception&) {
    }
    return nullptr;
}

// A preset without a type matches nothing, not even an empty mapping_type.
std::vector<std::pair<std::string, PresetPtr>> PresetManager::get_presets_by_type(const std::string& mapping_type) const {
    std::lock_guard lock(data_mutex_);
    std::vector<std::pair<std::string, PresetPtr>> out;
    for (const auto& [id, preset] : presets_.items()) {
        if (preset->mapping_type && *preset->mapping_type == mapping_type) out.emplace_back(id, preset);
    }
    return out;
}

// Returns a copy of the pointers, so the caller can walk it without the lock while a refresh
// changes the table.
std::vector<PresetPtr> PresetManager::presets() const {
    std::lock_guard lock(data_mutex_);
    std::vector<PresetPtr> out;
    for (const auto& item : presets_.items()) out.push_back(item.second);
    return out;
}

// Prepares the cache before judging it, so it also works when called before init().
bool PresetManager::needs_graphql_full_download() {
    prepare_local_cache();
    return cache_needs_full_download();
}

bool PresetManager::delete_legacy_presets_for_graphql() {
    const int removed = delete_legacy_files();
    if (removed == 0) return false;
    log_info("PresetManager: removed {} legacy cached presets for GraphQL migration", removed);
    std::lock_guard lock(data_mutex_);
    // Empties the whole table, not only the presets whose files were removed; the next refresh()
    // then finds it empty and takes the full path. When no file was removed, the table is left
    // alone.
    presets_.clear();
    return true;
}

// init() comes through here twice, directly and by way of needs_graphql_full_download(), so the
// step has to bear repeated calls.
void PresetManager::prepare_local_cache() { prepare_cache_once(); }

}  // namespace velmor
