/*
 * Turns a preset entry, either an online one from the service or a system one from the catalogue,
 * into the values a list shows, and serves those values to QML. PresetListOwner holds a
 * PresetListModel, whose data() looks up the row's entry and asks its accessors for the role's
 * value. Row actions travel the other way: the owner's methods look the row up in the same model
 * and hand the entry to a callback, if one is set. A row outside the list is ignored on both
 * paths.
 */
#include "gauges/presets/preset_list.h"

#include "core/log.h"
#include "service/api/api.h"
#include "uix/host/picture_network.h"

namespace velmor::gauges {

// System leaves the switch and shares the final return, so a value outside the enum also reads as
// "system".
QString preset_owner_type_text(PresetOwnerType type) {
    switch (type) {
    case PresetOwnerType::User:
        return QStringLiteral("user");
    case PresetOwnerType::Other:
        return QStringLiteral("other");
    case PresetOwnerType::System:
        break;
    }
    return QStringLiteral("system");
}

// The online preset wins when both are set; an entry with neither gives an empty name.
QString PresetEntry::name() const {
    if (online) return QString::fromStdString(online->name.value_or(std::string()));
    return system ? QString::fromStdString(system->name) : QString();
}

QString PresetEntry::notes() const {
    if (online) return QString::fromStdString(online->notes.value_or(std::string()));
    return system ? QString::fromStdString(system->notes.value_or(std::string())) : QString();
}

// An entry that is not online rates 5 with a count of 0, while an online one without a rating
// gives 0.
double PresetEntry::rating() const { return online ? online->rating.value_or(0) : 5; }

double PresetEntry::rating_count() const { return online ? online->rating_count.value_or(0) : 0; }

QString PresetEntry::preview_image_path() const {
    if (online) return QString::fromStdString(online->preview_image_url.value_or(std::string()));
    return system && system->local_image_path ? QString::fromStdString(*system->local_image_path) : QString();
}

QUrl PresetEntry::preview_image_source() const {
    if (online) return uix::picture_source(QString::fromStdString(online->preview_image_url.value_or(std::string())));
    // The catalogue's cache file, named by the catalogue from the preset's checked id.
    return system && system->local_image_path ? QUrl::fromLocalFile(QString::fromStdString(*system->local_image_path))
                                              : QUrl();
}

// Unlike the accessors above, this looks at the system preset first. Online data is stored as text
// and parsed on every call; missing or malformed text gives null, so callers must check the type
// before reading keys.
Json PresetEntry::data() const {
    if (system) return system->mapping;
    if (!online || !online->preset_data) return nullptr;
    try {
        return parse_json(*online->preset_data);
    } catch (const std::exception&) {
        return nullptr;
    }
}

QString preset_highlight_text(const PresetEntry& entry) {
    const Json data = entry.data();
    if (!data.is_object()) return {};
    const auto it = data.find("dash_aspect_ratio");
    if (it == data.end() || !it->is_string()) return {};
    // At most 16 characters are kept: a 20-character value loses its last 4.
    return QString::fromStdString(it->get<std::string>()).left(16);
}

bool is_current_user_preset(const VelmorAPI* velmor, const VelmorPreset& preset) {
    if (!velmor) return false;
    const Json user_id = velmor->velmor_user ? velmor->velmor_user->user_id : Json();
    // Strings are taken raw because dump() would add quotes; this way the number 42 and the string
    // "42" match.
    auto text = [](const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); };
    // When both ids are present they alone decide. The URIs are compared only if an id is null,
    // and a URI absent on either side means no match.
    if (!user_id.is_null() && !preset.user_id.is_null()) return text(user_id) == text(preset.user_id);
    return velmor->velmor_account && velmor->velmor_account->user_uri && preset.user_uri &&
           *velmor->velmor_account->user_uri == *preset.user_uri;
}

// ---- the list model ----

PresetListModel::PresetListModel(PresetListOwner* owner) : owner_(owner) {}

// A flat list: rows have no children, so a valid parent reports 0.
int PresetListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant PresetListModel::data(const QModelIndex& index, int role) const {
    const PresetEntry* e = entry(index.row());
    if (!e) return {};
    switch (role) {
    case NameRole:
        return e->name();
    case HighlightTextRole:
        return preset_highlight_text(*e);
    case NotesRole:
        return e->notes();
    case RatingRole:
        return e->rating();
    case RatingCountRole:
        return e->rating_count();
    case PreviewImageSourceRole:
        return e->preview_image_source();
    case OwnerTypeRole:
        return preset_owner_type_text(e->owner_type);
    case OnlineRole:
        return e->is_online();
    default:
        return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const {
    // QML delegates bind to these names, so renaming one breaks its bindings.
    return {{NameRole, "name"},
            {HighlightTextRole, "highlight_text"},
            {NotesRole, "notes"},
            {RatingRole, "rating"},
            {RatingCountRole, "rating_count"},
            {PreviewImageSourceRole, "preview_image_source"},
            {OwnerTypeRole, "preset_owner_type"},
            {OnlineRole, "online"}};
}

// The pointer aims into entries_, so it must not be kept across append() or reset().
const PresetEntry* PresetListModel::entry(int row) const {
    return row >= 0 && row < count() ? &entries_[size_t(row)] : nullptr;
}

void PresetListModel::append(std::vector<PresetEntry> entries) {
    // An empty batch would announce a last row before the first, a range beginInsertRows does not
    // accept.
    if (entries.empty()) return;
    // Both ends are inclusive: 3 entries added to 10 announce rows 10 to 12.
    beginInsertRows({}, count(), count() + int(entries.size()) - 1);
    for (PresetEntry& e : entries) entries_.push_back(std::move(e));
    endInsertRows();
    emit countChanged();
}

void PresetListModel::reset(std::vector<PresetEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
    emit countChanged();
}

// ---- the owner ----

PresetListOwner::PresetListOwner(QQuickItem* parent) : QQuickItem(parent), model_(this) {}

void PresetListOwner::select_row(int row) {
    if (const PresetEntry* e = model_.entry(row); e && on_preset_selected) on_preset_selected(*e);
}

// Only presets of owner type Other can be rated; for the user's own and system rows the call does
// nothing.
void PresetListOwner::rate_row(int row) {
    const PresetEntry* e = model_.entry(row);
    if (e && e->owner_type == PresetOwnerType::Other && on_rate_requested) on_rate_requested(*e);
}

void PresetListOwner::report_row(int row, QQuickItem* anchor) {
    const PresetEntry* e = model_.entry(row);
    if (e && e->owner_type == PresetOwnerType::Other && on_report_requested) on_report_requested(anchor, *e);
}

}  // namespace velmor::gauges
