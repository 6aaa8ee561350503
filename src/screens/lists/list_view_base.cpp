/*
 * Keeps the loading state, rows and notice of a list and mirrors them to a recycling view that may
 * be attached late, swapped or absent. The setters store a value first and then pass it to the
 * view if there is one; set_list_items_recycleview replays the stored state to a new view. Pull to
 * reload and scrolling to the end come back from the view and reach the subclass through _reload
 * and _load_more.
 */
#include "screens/lists/list_view_base.h"

#include "core/errors.h"
#include "core/threading.h"
#include "core/utils.h"
#include "uix/list/view_class_registry.h"

namespace velmor::screens {

namespace {

// The looks of Velmor.Screens that the service lists and the home feed name as their rows.
constexpr const char* kScreensRowClasses[] = {
    "EventViewItem", "LiveEventViewItem", "UploadableDeviceViewItem", "DeviceViewItem", "UserViewItem",
    "MoreSelectableItem",
};

}  // namespace

void register_screens_row_classes() { uix::register_view_classes(QStringLiteral("Velmor.Screens"), kScreensRowClasses); }

ListViewBase::ListViewBase(ListViewSettings settings, QQuickItem* parent)
    : QQuickItem(parent), settings_(std::move(settings)) {
    if (settings_.row_class.isEmpty()) {
        throw ValueError("ListViewBase: the list gives no row class");
    }
    if (is_mobile_platform()) padding_ = {10, 10, 10, 10};
    else padding_ = {15, 10, 15, 10};
    register_screens_row_classes();
}

ListViewBase::~ListViewBase() {
    // Cut here, while the members still exist; QObject's own destructor would drop the connection
    // only after they are gone.
    disconnect(reload_connection_);
}

void ListViewBase::set_loading(const QVariant& loading) {
    const QVariant value = loading.isValid() && !loading.isNull() ? QVariant(loading.toBool()) : QVariant();
    // Comes before the unchanged check, so a second true still clears an error set while loading
    // was already true.
    if (value.isValid() && value.toBool()) set_loading_error(false);
    // Validity is compared as well, to keep null (nothing loaded yet) apart from false (a load has
    // ended).
    if (value == loading_ && value.isValid() == loading_.isValid()) return;
    loading_ = value;
    if (recycle_) recycle_->set_loading(is_loading());
    emit loadingChanged();
    update_notice();
}

void ListViewBase::set_loading_error(bool on) {
    if (on == loading_error_) return;
    loading_error_ = on;
    emit loading_errorChanged();
    // Both notice_text and notice_visible depend on the error flag and share this signal.
    emit notice_textChanged();
}

QString ListViewBase::notice_text() const {
    return loading_error_ ? LOADING_ERROR_MESSAGE : settings_.empty_notice;
}

void ListViewBase::set_more_content_to_load(bool on) {
    if (on == more_content_to_load_) return;
    more_content_to_load_ = on;
    if (recycle_) recycle_->set_more_content_to_load(on);
    emit more_content_to_loadChanged();
}

void ListViewBase::set_empty_notice(const QString& text) {
    if (text == settings_.empty_notice) return;
    settings_.empty_notice = text;
    emit notice_textChanged();
}

void ListViewBase::update_notice() {
    // With no records, loading null or true hides the notice and false shows it. The records are
    // looked at only here, so a change to them alone does not move the notice until this is
    // called.
    const bool show = records_empty() && loading_finished();
    if (show == show_empty_) return;
    show_empty_ = show;
    emit show_empty_list_noticeChanged();
    emit notice_textChanged();
}

void ListViewBase::set_list_items_recycleview(uix::HoverDynamicReloadRecycleView* view) {
    if (view == recycle_) return;
    disconnect(reload_connection_);
    recycle_ = view;
    if (view) {
        view->set_viewclass(settings_.row_class);
        if (settings_.default_row_height) view->set_default_row_height(*settings_.default_row_height);
        view->set_loading(is_loading());
        view->set_more_content_to_load(more_content_to_load_);
        // The view keeps the callback and may outlive this list, so the lambda holds a guarded
        // pointer instead of this.
        QPointer<ListViewBase> self(this);
        view->set_load_more_callback([self] {
            if (self) self->load_more_requested();
        });
        reload_connection_ = connect(view, &uix::ReloadRecycleView::on_reload, this,
                                     &ListViewBase::reload_requested);
        // The rows go in last, once the row class, height and loading state they are shown with
        // are set.
        view->set_records(rows_);
    }
    emit list_items_recycleviewChanged();
}

void ListViewBase::reload_requested() {
    guarded([this] { _reload(); }, "ListViewBase");
}

void ListViewBase::load_more_requested() {
    guarded([this] { _load_more(); }, "ListViewBase");
}

void ListViewBase::set_rows(QVariantList rows) {
    rows_ = std::move(rows);
    if (recycle_) recycle_->set_records(rows_);
}

void ListViewBase::append_rows(const QVariantList& rows) {
    if (rows.isEmpty()) return;
    rows_ += rows;
    // Only the new rows go to the model, while rows_ keeps the full list for a view attached
    // later.
    if (recycle_) recycle_->model()->append_records(rows);
}

void ListViewBase::update_row(int index, const QVariantMap& row) {
    // An index outside the rows is ignored; a valid one addresses the same row in rows_ and in the
    // model.
    if (index < 0 || index >= rows_.size()) return;
    rows_[index] = row;
    if (recycle_) recycle_->model()->set_record(index, row);
}

}  // namespace velmor::screens
