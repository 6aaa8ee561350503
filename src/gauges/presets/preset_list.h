#pragma once
// The preset lists shared by the browser, the save view and the manage view: a preset of the
// service (VelmorPreset) or of the system catalogue (Preset) as one entry, the rows as a list
// model with roles, and PresetListOwner, the typed owner a row look calls with its own index.
//
// Preset names, notes, ratios and owner names come from other users: the looks show them as
// plain text only.

#include "core/json.h"
#include "service/api/types/records.h"
#include "service/presets/preset_manager.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

namespace velmor {
class VelmorAPI;
}

namespace velmor::gauges {

enum class PresetOwnerType { User, System, Other };
QString preset_owner_type_text(PresetOwnerType type);  // "user", "system", "other"

// One preset of a list: a service preset (online) or a catalogue preset.
struct PresetEntry {
    std::optional<VelmorPreset> online;
    PresetPtr system;
    PresetOwnerType owner_type = PresetOwnerType::System;

    bool is_online() const { return online.has_value(); }
    QString name() const;
    QString notes() const;
    double rating() const;        // a catalogue preset counts 5
    double rating_count() const;
    QString preview_image_path() const;  // the service's address or the catalogue's local file
    // What an Image loads for the picture: the service's address through the one picture rule
    // (uix::picture_source: never a local file it names), or the catalogue's own cached file.
    QUrl preview_image_source() const;
    // The decoded preset data (a service preset's "preset_data", a catalogue preset's mapping);
    // null when it is no JSON.
    Json data() const;
};

// The aspect ratio a dashboard preset carries ("dash_aspect_ratio" of its data), empty for
// none (gauge style presets have none). Plain text.
QString preset_highlight_text(const PresetEntry& entry);

// Whether a service preset is the signed-in user's: the user ids compared as text when both
// are known, else the preset's user address against the account's.
bool is_current_user_preset(const VelmorAPI* velmor, const VelmorPreset& preset);

class PresetListOwner;

class PresetListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of a preset list")
    Q_PROPERTY(velmor::gauges::PresetListOwner* owner READ owner CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        HighlightTextRole,
        NotesRole,
        RatingRole,
        RatingCountRole,
        PreviewImageSourceRole,
        OwnerTypeRole,
        OnlineRole,
    };

    explicit PresetListModel(PresetListOwner* owner);
    PresetListOwner* owner() const { return owner_; }
    int count() const { return int(entries_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const PresetEntry* entry(int row) const;
    const std::vector<PresetEntry>& entries() const { return entries_; }
    void append(std::vector<PresetEntry> entries);
    void reset(std::vector<PresetEntry> entries = {});

signals:
    void countChanged();

private:
    PresetListOwner* owner_;
    std::vector<PresetEntry> entries_;
};

// What a preset row acts on: the owner of the list. A row calls select, rate and report with
// its own index; the owner hands the preset to whoever hosts it.
class PresetListOwner : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the preset lists")
    Q_PROPERTY(velmor::gauges::PresetListModel* presets READ presets CONSTANT)

public:
    explicit PresetListOwner(QQuickItem* parent = nullptr);

    PresetListModel* presets() { return &model_; }
    const PresetListModel* presets() const { return &model_; }

    Q_INVOKABLE void select_row(int row);
    Q_INVOKABLE void rate_row(int row);
    Q_INVOKABLE void report_row(int row, QQuickItem* anchor);

    // The host's handlers (the browser, the save or manage view).
    std::function<void(const PresetEntry&)> on_preset_selected;
    std::function<void(const PresetEntry&)> on_rate_requested;
    std::function<void(QQuickItem* anchor, const PresetEntry&)> on_report_requested;

protected:
    PresetListModel model_;
};

}  // namespace velmor::gauges
