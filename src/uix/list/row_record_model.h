#pragma once
// The records of a recycling list: one map of property values per row, each naming the row
// class that shows it under "viewclass" (the list's own row class when it names none). Rows are
// made only for the records on screen; the model hands each row its record as a whole
// ("record"), its class ("viewclass") and its index.

#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class RowRecordModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The class of records that name none.
    Q_PROPERTY(QString viewclass READ viewclass WRITE set_viewclass NOTIFY viewclassChanged)

public:
    enum Role { RecordRole = Qt::UserRole + 1, ViewClassRole };

    explicit RowRecordModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(records_.size()); }
    QString viewclass() const { return viewclass_; }
    void set_viewclass(const QString& viewclass);

    // Replaces every record (a model reset).
    void set_records(QVariantList records);
    const QVariantList& records() const { return records_; }
    // Adds records at the end (a page that arrived); rows on screen stay as they are.
    Q_INVOKABLE void append_records(const QVariantList& records);
    // One record changed in place.
    Q_INVOKABLE void set_record(int index, const QVariantMap& record);
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE void clear() { set_records({}); }

signals:
    void countChanged();
    void viewclassChanged();
    void recordsReset();

private:
    QVariantList records_;
    QString viewclass_;
};

}  // namespace velmor::uix
