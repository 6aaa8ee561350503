/*
 * Serves a flat list of property maps to a QML view through two roles, the whole record and its
 * row class. Replacing the list resets the model, while appending and changing a single record
 * send narrower notifications, so the view can keep the other rows.
 */
#include "uix/list/row_record_model.h"

#include "core/property.h"

namespace velmor::uix {

RowRecordModel::RowRecordModel(QObject* parent) : QAbstractListModel(parent) {}

// A flat list has no children, so a valid parent has 0 rows.
int RowRecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowRecordModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const QVariant& record = records_.at(index.row());
    switch (role) {
    case RecordRole:
        return record;
    case ViewClassRole: {
        const QString named = record.toMap().value(QStringLiteral("viewclass")).toString();
        // The record's own class goes before the default.
        return named.isEmpty() ? viewclass_ : named;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> RowRecordModel::roleNames() const {
    return {{RecordRole, "record"}, {ViewClassRole, "viewclass"}};
}

// Side effect: the rows that name no class of their own change class.
void RowRecordModel::set_viewclass(const QString& viewclass) {
    if (!set_property(this, viewclass_, viewclass, &RowRecordModel::viewclassChanged)) return;
    // An empty list has no first and last index to report. The range also covers rows with their
    // own class, whose value stays the same.
    if (!records_.isEmpty()) emit dataChanged(index(0), index(count() - 1), {ViewClassRole});
}

void RowRecordModel::set_records(QVariantList records) {
    const int before = count();
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
    // Emitted after the reset has ended, so that listeners find the new list; equal counts emit
    // only recordsReset.
    if (before != count()) emit countChanged();
    emit recordsReset();
}

void RowRecordModel::append_records(const QVariantList& records) {
    if (records.isEmpty()) return;
    // The last row is inclusive: 10 records added to 20 are rows 20 to 29.
    beginInsertRows({}, count(), count() + int(records.size()) - 1);
    records_.append(records);
    endInsertRows();
    emit countChanged();
}

void RowRecordModel::set_record(int row, const QVariantMap& record) {
    if (row < 0 || row >= count()) return;
    records_[row] = record;
    // The new map may name another class, so both roles are reported.
    emit dataChanged(index(row), index(row), {RecordRole, ViewClassRole});
}

QVariantMap RowRecordModel::get(int row) const {
    return row >= 0 && row < count() ? records_.at(row).toMap() : QVariantMap();
}

}  // namespace velmor::uix
