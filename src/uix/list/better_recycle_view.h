#pragma once
// The recycling list of the toolkit: rows are made only for the records on screen and reused as
// the list scrolls. The C++ type holds the records (a RowRecordModel), the default row class,
// the selection layout and the flickable of its look (a ListView whose delegate is a
// RecycleRow), and reads the scroll state from it.
//
// Scroll positions here are in dp from the top of the content: 0 at the top, negative while
// the content is pulled down beyond its top, content height less view height at the bottom.

#include "uix/list/row_record_model.h"
#include "uix/list/selection_model.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class BetterRecycleView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::uix::RowRecordModel* model READ model CONSTANT)
    // The records, one map of row properties each (the list's data).
    Q_PROPERTY(QVariantList records READ records WRITE set_records NOTIFY recordsChanged)
    // The row class of records that name none.
    Q_PROPERTY(QString viewclass READ viewclass WRITE set_viewclass NOTIFY viewclassChanged)
    // The selection layout the rows ask (none for lists without selection).
    Q_PROPERTY(velmor::uix::SelectionModel* layout_manager READ layout_manager WRITE set_layout_manager NOTIFY layout_managerChanged)
    // The height of a row whose class gives none.
    Q_PROPERTY(qreal default_row_height MEMBER default_row_height_ NOTIFY default_row_heightChanged)
    // Set by the look: the flickable that scrolls the rows.
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE set_flickable NOTIFY flickableChanged)

public:
    explicit BetterRecycleView(QQuickItem* parent = nullptr);
    ~BetterRecycleView() override;

    RowRecordModel* model() const { return model_; }
    QVariantList records() const { return model_->records(); }
    // Replaces the records and refreshes the rows (refresh_from_data).
    void set_records(const QVariantList& records);
    QString viewclass() const { return model_->viewclass(); }
    void set_viewclass(const QString& viewclass);
    SelectionModel* layout_manager() const { return layout_; }
    void set_layout_manager(SelectionModel* layout);
    qreal default_row_height() const { return default_row_height_; }
    void set_default_row_height(qreal height) { setProperty("default_row_height", height); }
    QQuickItem* flickable() const { return flickable_; }
    void set_flickable(QQuickItem* flickable);

    // Shows the rows anew from the records.
    Q_INVOKABLE void refresh_from_data();
    Q_INVOKABLE void scroll_to_top();

    // The scroll state of the flickable (0 without one).
    double scroll_position() const;
    void set_scroll_position(double position);
    double content_height() const;
    double view_height() const;

signals:
    void recordsChanged();
    void viewclassChanged();
    void layout_managerChanged();
    void default_row_heightChanged();
    void flickableChanged();

protected:
    // Before the rows are refreshed from the records.
    virtual void before_refresh() {}
    // The flickable's scroll position, content height or dragging changed.
    virtual void scroll_changed() {}
    virtual void content_height_changed() {}
    virtual void dragging_changed(bool) {}
    bool dragging() const;

private slots:
    void on_flickable_scrolled();
    void on_flickable_content_height();
    void on_flickable_dragging();

private:
    void connect_flickable();

    RowRecordModel* model_;
    QPointer<SelectionModel> layout_;
    qreal default_row_height_ = 48;
    QPointer<QQuickItem> flickable_;
    QList<QMetaObject::Connection> flickable_connections_;
};

}  // namespace velmor::uix
