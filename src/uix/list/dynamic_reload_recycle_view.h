#pragma once
// The paged list: it asks for the next page (load_more_callback) when the user scrolls within
// load_more_distance_threshold of the content's bottom, while the owner says that more content
// is there and nothing is loading. The check runs at most every 0.1 s, however fast the list
// scrolls. Content counts from its top, so a page appended at the bottom leaves the rows on
// screen where they are.
//
// A list whose content is not taller than the view cannot be scrolled, so its check also runs
// when the content height changes, and it is not held back at the top: a first page that does
// not fill the list still brings the next one.

#include "uix/list/reload_recycle_view.h"

#include <QJSValue>
#include <functional>

namespace velmor::uix {

class DynamicReloadRecycleView : public velmor::uix::ReloadRecycleView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal load_more_distance_threshold MEMBER load_more_distance_threshold_ NOTIFY load_more_distance_thresholdChanged)
    Q_PROPERTY(bool loading MEMBER loading_ NOTIFY loadingChanged)
    Q_PROPERTY(bool more_content_to_load MEMBER more_content_to_load_ NOTIFY more_content_to_loadChanged)
    // A function without arguments (from QML); C++ owners use set_load_more_callback.
    Q_PROPERTY(QJSValue load_more_callback READ load_more_callback WRITE set_load_more_callback_js NOTIFY load_more_callbackChanged)

public:
    static constexpr double kCheckInterval = 0.1;

    explicit DynamicReloadRecycleView(QQuickItem* parent = nullptr);

    bool loading() const { return loading_; }
    void set_loading(bool on) { setProperty("loading", on); }
    bool more_content_to_load() const { return more_content_to_load_; }
    void set_more_content_to_load(bool on) { setProperty("more_content_to_load", on); }
    void set_load_more_callback(std::function<void()> callback);
    QJSValue load_more_callback() const { return js_callback_; }
    void set_load_more_callback_js(const QJSValue& callback);

    // The check the trigger runs.
    void check_load_more();

signals:
    void load_more_distance_thresholdChanged();
    void loadingChanged();
    void more_content_to_loadChanged();
    void load_more_callbackChanged();

protected:
    void scroll_changed() override;
    void content_height_changed() override;

private:
    void arm_check();

    qreal load_more_distance_threshold_ = 400;
    bool loading_ = false;
    bool more_content_to_load_ = false;
    std::function<void()> callback_;
    QJSValue js_callback_;
    ClockEventPtr check_;
};

}  // namespace velmor::uix
