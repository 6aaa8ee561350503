#pragma once
// The delegate of the recycling lists: holds one row of the record's class and binds it to the
// record. The list reuses delegates as it scrolls; a delegate keeps its row while the class
// stays the same and only applies the next record's values, so scrolling makes no rows once the
// screen is filled. A selectable row (SelectableRecycleDataViewBase) gets refresh_view_attrs
// and apply_selection; any other row gets the record's values as its properties. A row of
// another base that declares on_toggle_selection(int index, bool select) follows the selection
// too: its `selected` shows the layout's, and the signal selects or deselects in the layout.

#include "uix/list/better_recycle_view.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class SelectableRecycleDataViewBase;

class RecycleRow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap record READ record WRITE set_record NOTIFY recordChanged)
    Q_PROPERTY(QString viewclass READ viewclass WRITE set_viewclass NOTIFY viewclassChanged)
    Q_PROPERTY(int index READ index WRITE set_index NOTIFY indexChanged)
    Q_PROPERTY(velmor::uix::BetterRecycleView* view READ view WRITE set_view NOTIFY viewChanged)
    // The row made for the record's class.
    Q_PROPERTY(QQuickItem* row READ row NOTIFY rowChanged)

public:
    explicit RecycleRow(QQuickItem* parent = nullptr);

    QVariantMap record() const { return record_; }
    void set_record(const QVariantMap& record);
    QString viewclass() const { return viewclass_; }
    void set_viewclass(const QString& viewclass);
    int index() const { return index_; }
    void set_index(int index);
    BetterRecycleView* view() const { return view_; }
    void set_view(BetterRecycleView* view);
    QQuickItem* row() const { return row_; }

signals:
    void recordChanged();
    void viewclassChanged();
    void indexChanged();
    void viewChanged();
    void rowChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private slots:
    void row_toggled_selection(int index, bool select);

private:
    // Shows the layout's selection on a row that follows it through on_toggle_selection.
    void show_row_selection();
    void make_row();
    void bind_record();
    void bind_index();
    void follow_row_height();
    void follow_selection();

    QVariantMap record_;
    QString viewclass_;
    int index_ = -1;
    QPointer<BetterRecycleView> view_;
    QPointer<QQuickItem> row_;
    QString row_class_;
    SelectableRecycleDataViewBase* selectable_ = nullptr;
    QMetaObject::Connection row_height_;
    QMetaObject::Connection selection_;
    QMetaObject::Connection view_layout_;
    bool complete_ = false;
    bool row_follows_selection_ = false;
};

}  // namespace velmor::uix
