#pragma once
// The frame of every paged list of service records (events, live events, competitors, the
// user's devices, tracks, followed users): a loading state that is null before the first load,
// true while a page is fetched and false once a load has ended; an error flag; whether a further
// page exists; the empty-list notice; and the rows, handed to the recycling list of the look
// (ListViewBaseFrame.qml) once it is there.
//
// A subclass gives its row class, default row height (none when every record carries its own
// "height"), empty notice and spacing to the constructor; an empty row class fails the
// construction. It overrides _reload (pull to reload) and _load_more (the list scrolled to its
// end) and says through records_empty() whether it has records, which drives the notice: it
// shows only when there are none and loading is exactly false.

#include "uix/list/hover_dynamic_reload_recycle_view.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor::screens {

// Names this layer's row classes to the row registry (uix/list/view_class_registry.h); every
// list that shows them calls it before its first row.
void register_screens_row_classes();

struct ListViewSettings {
    QString row_class;
    std::optional<qreal> default_row_height;   // none: each record's "height"
    QString empty_notice;
    qreal spacing = 5;
};

class ListViewBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ListViewBase is the base of the service lists")
    // null, true or false (hand-written setter: true also clears loading_error).
    Q_PROPERTY(QVariant loading READ loading WRITE set_loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loading_error READ loading_error WRITE set_loading_error NOTIFY loading_errorChanged)
    Q_PROPERTY(bool more_content_to_load READ more_content_to_load NOTIFY more_content_to_loadChanged)
    Q_PROPERTY(bool show_empty_list_notice READ show_empty_list_notice NOTIFY show_empty_list_noticeChanged)
    // What the notice label shows and whether it shows.
    Q_PROPERTY(QString notice_text READ notice_text NOTIFY notice_textChanged)
    Q_PROPERTY(bool notice_visible READ notice_visible NOTIFY notice_textChanged)
    Q_PROPERTY(bool spinning READ spinning NOTIFY loadingChanged)
    // Padding inside the list: left, top, right, bottom.
    Q_PROPERTY(QList<qreal> padding READ padding CONSTANT)
    Q_PROPERTY(qreal spacing READ spacing CONSTANT)
    Q_PROPERTY(QString row_class READ row_class CONSTANT)
    Q_PROPERTY(qreal default_row_height READ default_row_height CONSTANT)
    Q_PROPERTY(QString empty_notice READ empty_notice NOTIFY notice_textChanged)
    // Set by the look: the recycling list that shows the rows.
    Q_PROPERTY(velmor::uix::HoverDynamicReloadRecycleView* list_items_recycleview READ list_items_recycleview WRITE set_list_items_recycleview NOTIFY list_items_recycleviewChanged)

public:
    static inline const QString LOADING_ERROR_MESSAGE =
        QStringLiteral("Oops! Something went wrong...\nPull down to refresh and try again");

    ListViewBase(ListViewSettings settings, QQuickItem* parent);
    ~ListViewBase() override;

    QVariant loading() const { return loading_; }
    // True only while loading is exactly true.
    bool is_loading() const { return loading_.isValid() && loading_.toBool(); }
    bool loading_finished() const { return loading_.isValid() && !loading_.toBool(); }
    void set_loading(const QVariant& loading);
    void set_loading(bool loading) { set_loading(QVariant(loading)); }
    bool loading_error() const { return loading_error_; }
    void set_loading_error(bool on);
    bool more_content_to_load() const { return more_content_to_load_; }
    bool show_empty_list_notice() const { return show_empty_; }
    QString notice_text() const;
    bool notice_visible() const { return show_empty_ || loading_error_; }
    bool spinning() const { return is_loading(); }
    QList<qreal> padding() const { return padding_; }
    qreal spacing() const { return settings_.spacing; }
    QString row_class() const { return settings_.row_class; }
    qreal default_row_height() const { return settings_.default_row_height.value_or(-1); }
    QString empty_notice() const { return settings_.empty_notice; }

    uix::HoverDynamicReloadRecycleView* list_items_recycleview() const { return recycle_; }
    void set_list_items_recycleview(uix::HoverDynamicReloadRecycleView* view);

    // The rows (one map of row properties each), also without a look.
    const QVariantList& rows() const { return rows_; }

    // The start-up poll by which the list waits for its owner's collaborators (OwnerPoll); a
    // list whose owner hands it everything has none.
    Q_INVOKABLE virtual void request_attr_ev() {}

    // Hooks of the recycling list.
    Q_INVOKABLE void reload_requested();
    Q_INVOKABLE void load_more_requested();

signals:
    void loadingChanged();
    void loading_errorChanged();
    void more_content_to_loadChanged();
    void show_empty_list_noticeChanged();
    void notice_textChanged();
    void list_items_recycleviewChanged();

protected:
    virtual void _reload() {}
    virtual void _load_more() {}
    virtual bool records_empty() const = 0;

    void set_rows(QVariantList rows);
    void append_rows(const QVariantList& rows);
    void clear_rows() { set_rows({}); }
    void update_row(int index, const QVariantMap& row);
    void set_more_content_to_load(bool on);
    void set_empty_notice(const QString& text);
    void set_padding(QList<qreal> padding) { padding_ = std::move(padding); }
    // Recomputes show_empty_list_notice; subclasses call it when their records change.
    void update_notice();

private:
    ListViewSettings settings_;
    QVariant loading_;
    bool loading_error_ = false;
    bool more_content_to_load_ = false;
    bool show_empty_ = false;
    QList<qreal> padding_;
    QVariantList rows_;
    QPointer<uix::HoverDynamicReloadRecycleView> recycle_;
    QMetaObject::Connection reload_connection_;
};

}  // namespace velmor::screens
