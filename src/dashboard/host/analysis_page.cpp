/*
 * Builds dashboard pages, keeps them fitted to their parent and routes lap events to their gauge
 * hosts. A page builds its view when first shown or entered, and waits for an open datastore
 * before doing so. Events from outside pass the collection's visibility test, then the page's test
 * for a recent gauge move, then reach the hosts; a gauge's own cursor move enters the same path
 * one step later, with the gauge named as origin. The loading flag holds back saves until the
 * layout calls finish_loading, after which changes meet in one delayed trigger. Hosts are tracked
 * through guarded pointers, because they are deleted later than they are removed.
 */
#include "dashboard/host/analysis_page.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/system_settings.h"
#include "core/threading.h"
#include "core/utils.h"
#include "gauges/framework/lap_cursors.h"
#include "gauges/video/video_gauge.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"
#include "uix/toast/toast.h"

#include <QQmlEngine>

#include <algorithm>

namespace velmor::dashboard {

namespace {

template <typename T>
bool page_contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Compares how many units of the ratio fit along each side and lets the tighter side decide. With
// parts 16 and 9 in 1000 x 600, 62.5 is less than 66.7, so the width stays and the height becomes
// 562.5. In 1200 x 600, 75 exceeds 66.7, so the height stays and the width becomes about 1066.7.
QSizeF fit_page_size(double width, double height, const std::string& ratio) {
    std::optional<std::pair<int, int>> parts;
    try {
        parts = AspectRatio::from_string(ratio).tuple();
    } catch (const std::exception&) {
        log_warning("AnalysisPage: unknown aspect ratio {}; the page fills its parent", log_payload(ratio));
    }
    // Zero or negative parts are turned away here because both are divisors below.
    if (!parts || parts->first <= 0 || parts->second <= 0) return {width, height};
    const double w = parts->first, h = parts->second;
    if (width / w < height / h) return {width, width * h / w};
    return {height * w / h, height};
}

// ---- AnalysisPage ----

AnalysisPage::AnalysisPage(PageContext context, QQuickItem* parent) : AnalysisPage(parent) {
    // The delegated constructor has already run adjust_size by now, so sizing must not depend on
    // the context.
    context_ = std::move(context);
}

AnalysisPage::AnalysisPage(QQuickItem* parent) : QQuickItem(parent) {
    // The base constructor sets the parent while virtual calls still resolve to QQuickItem, so
    // this class's itemChange does not see that first parent. The connections and first fit are
    // therefore made here.
    if (parent) {
        watched_parent_ = parent;
        connect(parent, &QQuickItem::widthChanged, this, &AnalysisPage::adjust_size);
        connect(parent, &QQuickItem::heightChanged, this, &AnalysisPage::adjust_size);
        adjust_size();
    }
}

AnalysisPage::~AnalysisPage() {
    // The retry callback captures this page, so it must not fire after destruction.
    if (init_retry_) init_retry_->cancel();
}

void AnalysisPage::set_locked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    emit lockedChanged();
}

void AnalysisPage::set_dash_aspect_ratio(const QString& ratio) {
    if (ratio == dash_aspect_ratio_) return;
    dash_aspect_ratio_ = ratio;
    // The page is refitted before the signal, so listeners to the ratio change read the new size.
    adjust_size();
    emit dash_aspect_ratioChanged();
}

void AnalysisPage::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A page first shown as it slides into view is built then, not once the slide has ended:
    // it slides in with its gauges, which ask for their data that much sooner.
    if (change == ItemVisibleHasChanged && value.boolValue && parentItem() && !is_initialized_) {
        guarded([&] { initialize(); }, "AnalysisPage");
        return;
    }
    if (change != ItemParentHasChanged) return;
    // Drops the old parent's size connections, or its resizes would go on refitting a page that
    // has moved elsewhere. A parent already destroyed reads as null here and needs no disconnect.
    if (watched_parent_) disconnect(watched_parent_, nullptr, this, nullptr);
    watched_parent_ = value.item;
    if (value.item) {
        connect(value.item, &QQuickItem::widthChanged, this, &AnalysisPage::adjust_size);
        connect(value.item, &QQuickItem::heightChanged, this, &AnalysisPage::adjust_size);
    }
    adjust_size();
}

void AnalysisPage::adjust_size() {
    QQuickItem* p = parentItem();
    if (!p) return;
    const QSizeF s = fit_page_size(p->width(), p->height(), dash_aspect_ratio_.toStdString());
    setSize(s);
    // Half of the unused space goes on each side: a height of 562.5 in a parent of 600 puts the
    // page at y 18.75.
    setPosition({(p->width() - s.width()) / 2, (p->height() - s.height()) / 2});
}

void AnalysisPage::on_enter() {
    // Initialising comes before show_cursors, since the hosts must exist to receive the cursors.
    // If the datastore is not open yet, the page still becomes visible and the build follows from
    // the retry.
    if (!is_initialized_) initialize();
    if (!is_visible_) {
        is_visible_ = true;
        emit is_visibleChanged();
    }
    show_cursors();
}

void AnalysisPage::on_exit() {
    if (!is_visible_) return;
    is_visible_ = false;
    emit is_visibleChanged();
}

void AnalysisPage::initialize() {
    // Showing, entering and the retry timer can each get here, so a late retry must find nothing
    // left to do.
    if (is_initialized_) return;
    if (!context_.datastore || !context_.datastore->is_open()) {
        // An active retry is kept, so repeated calls while the datastore is closed do not stack up
        // timers.
        if (!init_retry_ || !init_retry_->is_active())
            init_retry_ = Clock::instance().schedule_once(this, 0.1, [this] { initialize(); });
        return;
    }
    init_view();
    // Set only after init_view returns: if that throws, the page stays uninitialised and a later
    // call tries again.
    is_initialized_ = true;
}

// ---- BaseConfigurableAnalysisPage ----

void BaseConfigurableAnalysisPage::show_cursors() {
    // Cursor moves reach the visible page only: the page comes into view at the dashboard's
    // cursor, whoever moved it while the page was hidden.
    const gauges::LapCursors* cursors = context().gauges.cursors;
    if (!cursors) return;
    // Laps without a cursor are skipped below. The on_show flag takes these events past the
    // interaction delay in lap_event, which would otherwise drop them on a page whose gauge has
    // just moved.
    const std::vector<SourceRef> shown = cursors->laps();
    // A live lap's last, as the dashboard moves them: a chart's one cursor then follows it.
    for (const bool live : {false, true})
        for (const SourceRef& lap : shown)
            if (lap.is_live() == live)
                if (const std::optional<long long> at = cursors->cursor(lap))
                    lap_event({.kind = gauges::LapEventKind::index_moved, .lap = lap, .index = at, .on_show = true});
}

// Starting the timestamp at the present means that a new page also ignores outside cursor moves
// for its first USER_INTERACTION_DELAY.
BaseConfigurableAnalysisPage::BaseConfigurableAnalysisPage(QQuickItem* parent)
    : AnalysisPage(parent), last_gauge_cursor_move_(Clock::instance().now()) {}

BaseConfigurableAnalysisPage::BaseConfigurableAnalysisPage(PageContext context, QQuickItem* parent)
    : AnalysisPage(std::move(context), parent), last_gauge_cursor_move_(Clock::instance().now()) {}

BaseConfigurableAnalysisPage::~BaseConfigurableAnalysisPage() {
    // The trigger would call the virtual save_config on this object, whose derived part is already
    // gone at this point.
    if (pending_save_) pending_save_->cancel();
}

// Returns a snapshot, so callers may remove hosts while looping over it. Hosts already deleted
// read as null and are left out, and a host listed under two channels appears once.
std::vector<ChannelAnalysisWidget*> BaseConfigurableAnalysisPage::hosts() const {
    std::vector<ChannelAnalysisWidget*> out;
    const auto add = [&out](const QPointer<ChannelAnalysisWidget>& h) {
        if (h && !page_contains(out, h.data())) out.push_back(h.data());
    };
    for (const auto& h : created_) add(h);
    for (const auto& [channel, list] : channel_widgets_)
        for (const auto& h : list) add(h);
    return out;
}

ChannelAnalysisWidget* BaseConfigurableAnalysisPage::create_analysis_widget() {
    QQmlEngine* eng = context().gauges.engine ? context().gauges.engine : qmlEngine(this);
    auto* host = make_with_context<ChannelAnalysisWidget>(eng, QStringLiteral("ChannelAnalysisWidget"), context());
    // Removing and restacking are bound only here; a static host's signals for them do not reach
    // the page.
    connect(host, &ChannelAnalysisWidget::on_remove, this, &BaseConfigurableAnalysisPage::on_remove_analysis_widget);
    connect(host, &ChannelAnalysisWidget::on_update_z_index, this, &BaseConfigurableAnalysisPage::update_z_index);
    adopt_host(host);
    return host;
}

StaticChannelAnalysisWidget* BaseConfigurableAnalysisPage::create_static_analysis_widget() {
    QQmlEngine* eng = context().gauges.engine ? context().gauges.engine : qmlEngine(this);
    auto* host =
        make_with_context<StaticChannelAnalysisWidget>(eng, QStringLiteral("StaticChannelAnalysisWidget"), context());
    adopt_host(host);
    return host;
}

void BaseConfigurableAnalysisPage::adopt_host(ChannelAnalysisWidget* host) {
    // This is QObject ownership by the page. The visual parent is set separately when the host is
    // placed, so deleting a cell does not delete its host.
    host->setParent(this);
    // Applied before the signals below are connected, so nothing it emits can register channels or
    // schedule a save.
    host->set_gauge_config(gauges::make_gauge_config());  // an empty host
    connect(host, &ChannelAnalysisWidget::on_gauge_data_index, this, &BaseConfigurableAnalysisPage::on_gauge_data_index);
    connect(host, &ChannelAnalysisWidget::on_gauge_updated, this, &BaseConfigurableAnalysisPage::on_gauge_updated);
    host->set_locked(locked());
    created_.push_back(host);
}

void BaseConfigurableAnalysisPage::update_gauge_state(const QString& state) {
    // An empty host has a null gauge, which the cast passes through as null, so it is skipped like
    // any other kind of gauge.
    for (ChannelAnalysisWidget* h : hosts())
        if (auto* video = qobject_cast<gauges::VideoGauge*>(h->gauge())) video->set_state(state);
}

ChannelAnalysisWidget* BaseConfigurableAnalysisPage::add_gauge_from_config(const Json& config) {
    ChannelAnalysisWidget* host = create_analysis_widget();
    // Placing comes first, so in the base arrangement the host already has its cell's size when
    // the gauge configuration is applied.
    place_analysis_widget(host);
    host->update_gauge(config);
    return host;
}

void BaseConfigurableAnalysisPage::place_analysis_widget(ChannelAnalysisWidget* host) {
    if (!cells_) {
        cells_ = new QQuickItem(this);
        cells_->setObjectName(QStringLiteral("page_cells"));
    }
    auto* cell = new QQuickItem(cells_);
    cell->setObjectName(QStringLiteral("page_cell"));
    host->setParentItem(cell);
    layout_cells();
}

void BaseConfigurableAnalysisPage::layout_cells() {
    if (!cells_) return;
    cells_->setSize(size());
    const auto cells = cells_->childItems();
    // Leaves before the cell count is used as a divisor. With three cells on a page 900 wide, each
    // is 300 wide, at x 0, 300 and 600.
    if (cells.isEmpty()) return;
    const double w = width() / cells.size();
    for (int i = 0; i < cells.size(); ++i) {
        cells[i]->setPosition({i * w, 0});
        cells[i]->setSize({w, height()});
        for (QQuickItem* child : cells[i]->childItems()) child->setSize(cells[i]->size());
    }
}

void BaseConfigurableAnalysisPage::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    AnalysisPage::geometryChange(new_geometry, old_geometry);
    layout_cells();
}

void BaseConfigurableAnalysisPage::set_locked(bool locked) {
    // An unchanged lock must not cause a save.
    if (locked == this->locked()) return;
    // The base stores the new value first, because locked_changed reads it back through locked().
    AnalysisPage::set_locked(locked);
    locked_changed();
    schedule_save_config();
}

void BaseConfigurableAnalysisPage::locked_changed() {
    for (ChannelAnalysisWidget* h : hosts()) h->set_locked(locked());
}

UserPrefs* BaseConfigurableAnalysisPage::prefs() const {
    if (context().prefs) return context().prefs;
    return context().gauges.settings ? context().gauges.settings->user_prefs() : nullptr;
}

Json BaseConfigurableAnalysisPage::read_page_config() {
    // Blocks saving while the layout builds its hosts, so a half-built page cannot overwrite the
    // stored configuration. finish_loading lifts it.
    set_is_loading(true);
    Json config = Json::object();
    // A preset takes precedence over the stored configuration, which is then not read at all.
    if (context().preset_config) config = *context().preset_config;
    else if (UserPrefs* p = prefs()) config = p->get_pref_dict(context().prefs_section, page_key());
    // Stored data may be null or an array; replacing it with an empty object lets callers look up
    // keys without checking the type.
    if (!config.is_object()) config = Json::object();
    if (auto it = config.find("dash_aspect_ratio"); it != config.end() && it->is_string())
        set_dash_aspect_ratio(QString::fromStdString(it->get<std::string>()));
    return config;
}

void BaseConfigurableAnalysisPage::store_page_config() {
    if (UserPrefs* p = prefs()) p->set_pref_dict(context().prefs_section, page_key(), get_page_config());
    emit config_saved();
}

Json BaseConfigurableAnalysisPage::page_envelope() const {
    Json config = Json::object();
    config["locked"] = locked();
    config["dash_type"] = dash_type().toStdString();
    config["dash_name"] = dash_name().toStdString();
    // Leaving the key out loses nothing: read_page_config then keeps the page's ratio, which
    // starts as unconstrained.
    if (dash_aspect_ratio() != QLatin1String("unconstrained")) config["dash_aspect_ratio"] = dash_aspect_ratio().toStdString();
    return config;
}

void BaseConfigurableAnalysisPage::show_toast(const QString& text) {
    last_toast_ = text;
    if (window()) uix::toast(text, uix::Toast::kDefaultDuration, window());
}

void BaseConfigurableAnalysisPage::add_new_gauge() {
    guarded([&] {
        if (locked()) {
            show_toast(DASHBOARD_LOCKED_MSG);
            return;
        }
        ChannelAnalysisWidget* host = create_analysis_widget();
        place_analysis_widget(host);
        schedule_save_config();
        // The host may be removed before the next frame, in which case this pointer reads null and
        // the dialog is not opened.
        QPointer<ChannelAnalysisWidget> h(host);
        Clock::instance().next_frame(this, [this, h] {
            if (!h) return;
            bring_into_view(h);
            h->show_customize_dialog();
        });
    });
}

void BaseConfigurableAnalysisPage::finish_loading() {
    // Must come before the save request, which is ignored while the page is loading.
    set_is_loading(false);
    schedule_save_config();
}

void BaseConfigurableAnalysisPage::schedule_save_config() {
    if (is_loading()) return;
    // One trigger is created on first use and restarted by each request, so a burst ends in a
    // single save: requests at 0, 0.05 and 0.09 s save once, at about 0.19 s.
    if (!pending_save_) pending_save_ = Clock::instance().create_trigger(this, UPDATE_CONFIG_DELAY, [this] { save_config(); });
    pending_save_->restart();
}

void BaseConfigurableAnalysisPage::remove_all_gauges() {
    // No save is requested, so emptying a page that is being taken down does not replace its
    // stored configuration with an empty one.
    for (ChannelAnalysisWidget* h : hosts()) remove_analysis_widget(h, false);
}

void BaseConfigurableAnalysisPage::lap_event(const gauges::LapEvent& event) {
    switch (event.kind) {
        case gauges::LapEventKind::index_moved:
            // A move with an origin must pass, because on_gauge_data_index has stamped the time
            // just before sending it. For a gauge move at 10.0 s, an outside move at 10.4 s is
            // dropped and one at 11.0 s goes through. Other kinds of event are not held back.
            if (!event.origin && !event.on_show && Clock::instance().now() - last_gauge_cursor_move_ < USER_INTERACTION_DELAY)
                return;
            break;
        default:
            break;
    }
    // The host of the originating gauge is not skipped; the event carries the origin, so a
    // receiver can recognise its own move.
    for (ChannelAnalysisWidget* h : hosts()) h->lap_event(event);
}

void BaseConfigurableAnalysisPage::on_gauge_data_index(gauges::BaseGauge* gauge, const std::vector<MarkerEvent>& markers) {
    // Stamped before the loop, so outside moves that arrive while the markers are being passed on
    // are already held back.
    last_gauge_cursor_move_ = Clock::instance().now();
    for (const MarkerEvent& m : markers) {
        // A marker without an index still reaches the hosts, but the playback callback below needs
        // a real position.
        update_index_mark(m.sourceref, m.data_index, gauge);
        if (m.data_index && context().update_playback_progress_cb)
            context().update_playback_progress_cb(m.sourceref, *m.data_index);
    }
}

std::vector<SourceRef> BaseConfigurableAnalysisPage::laps() const {
    return context().gauges.cursors ? context().gauges.cursors->laps() : std::vector<SourceRef>{};
}

void BaseConfigurableAnalysisPage::session_updated() {
    for (ChannelAnalysisWidget* h : hosts())
        if (h->gauge()) h->gauge()->refresh_view();
}

std::vector<std::string> BaseConfigurableAnalysisPage::get_available_channels() const {
    std::vector<std::string> names;
    if (context().datastore)
        for (const ChannelMeta& m : context().datastore->get_channel_list()) names.push_back(m.name);
    return names;
}

void BaseConfigurableAnalysisPage::on_gauge_updated(ChannelAnalysisWidget* host, const std::vector<std::string>& channels) {
    for (const std::string& ch : channels) {
        auto it = std::find_if(channel_widgets_.begin(), channel_widgets_.end(), [&](const auto& e) { return e.first == ch; });
        // The iterator is taken from insert, since growing the vector invalidates the old one.
        // Channels stay in the order they were first seen.
        if (it == channel_widgets_.end()) it = channel_widgets_.insert(channel_widgets_.end(), {ch, {}});
        // Repeated entries are allowed here: hosts() returns each host once, and removal erases
        // all of its entries.
        it->second.push_back(host);
    }
    host->select_channels(channels);
    schedule_save_config();
}

void BaseConfigurableAnalysisPage::on_remove_analysis_widget(ChannelAnalysisWidget* host) {
    if (!host) return;
    if (!host->has_current_gauge()) {
        remove_analysis_widget(host);
        return;
    }
    // The answer may arrive after the page or the host has gone, so both are held by guarded
    // pointers and checked before removing.
    QPointer<ChannelAnalysisWidget> h(host);
    QPointer<BaseConfigurableAnalysisPage> self(this);
    auto answer = [self, h](bool yes) {
        if (yes && self && h) self->remove_analysis_widget(h);
    };
    // A confirm function in the context takes the place of the popup. The return matters, because
    // the answer has been moved away by then.
    if (context().confirm) {
        context().confirm(QStringLiteral("Confirm"), QStringLiteral("Remove gauge?"), std::move(answer));
        return;
    }
    uix::confirm_popup(
        QStringLiteral("Confirm"), QStringLiteral("Remove gauge?"),
        [answer](uix::ResponsiveDialog* dialog, bool yes) {
            dialog->dismiss();
            answer(yes);
        },
        {}, window());
}

void BaseConfigurableAnalysisPage::remove_analysis_widget(ChannelAnalysisWidget* host, bool save) {
    if (!host) return;
    QQuickItem* cell = host->parentItem();
    // A host that was not placed, or has already been removed, stops here. This makes a second
    // removal harmless while the deferred deletion is pending.
    if (!cell || !cell->parentItem()) return;
    // Runs while the host is still inside its cell, because remove_cell_of finds the cell through
    // the host's visual parent.
    remove_cell_of(host);
    host->remove_gauge();
    for (auto& [channel, list] : channel_widgets_)
        list.erase(std::remove(list.begin(), list.end(), QPointer<ChannelAnalysisWidget>(host)), list.end());
    // The guarded pointers stay valid until the deferred deletion happens, so without these
    // erasures hosts() would keep sending events to a removed host.
    created_.erase(std::remove(created_.begin(), created_.end(), QPointer<ChannelAnalysisWidget>(host)), created_.end());
    host->setParentItem(nullptr);
    // Removal can be running inside a signal sent by this very host, so it must not be deleted on
    // the spot.
    host->deleteLater();
    if (save) schedule_save_config();
}

void BaseConfigurableAnalysisPage::remove_cell_of(ChannelAnalysisWidget* host) {
    QQuickItem* cell = host->parentItem();
    // Detached before the layout, so the remaining cells share the full width: on a page 900 wide,
    // three cells of 300 become two of 450.
    cell->setParentItem(nullptr);
    cell->deleteLater();
    layout_cells();
}

void BaseConfigurableAnalysisPage::update_z_index(ChannelAnalysisWidget* host, const QString& mode) {
    QQuickItem* container = gauge_container();
    if (!container || !host || !host->parentItem()) return;
    // Top-most first: the reverse of the paint order.
    QList<QQuickItem*> frames = container->childItems();
    // Take children A, B, C with C on top: reversed they read C, B, A. Raising B moves it from 1
    // to 0, giving B, C, A, and the loop below restacks the children as A, C, B.
    std::reverse(frames.begin(), frames.end());
    const qsizetype i = frames.indexOf(host->parentItem());
    // Only a direct child of the container can be restacked.
    if (i < 0) return;
    qsizetype to = -1;
    if (mode == QLatin1String("RAISE")) to = i - 1;
    else if (mode == QLatin1String("LOWER")) to = i + 1;
    else if (mode == QLatin1String("RAISE TO TOP")) to = 0;
    else if (mode == QLatin1String("LOWER TO BOTTOM")) to = frames.size() - 1;
    // An unknown mode leaves the target at -1, and raising the top frame or lowering the bottom
    // one falls outside the list; these end without a save.
    if (to < 0 || to >= frames.size() || to == i) return;
    QQuickItem* frame = frames.takeAt(i);
    // The target counts positions in the finished list. For the bottom of three frames it is 2,
    // which equals the length after the take, so the insert appends.
    frames.insert(to, frame);
    // Back to paint order: each frame above the one before it.
    for (qsizetype k = frames.size() - 1; k > 0; --k) frames[k - 1]->stackAfter(frames[k]);
    schedule_save_config();
}

// ---- AnalysisPageCollection ----

void AnalysisPageCollection::add_screen(AnalysisPage* page) {
    if (page) screens_.push_back(page);
}

void AnalysisPageCollection::remove_screen(AnalysisPage* page) {
    if (!page) return;
    // The page is emptied before it leaves the list. The page object itself is not deleted here.
    page->remove_all_gauges();
    screens_.erase(std::remove(screens_.begin(), screens_.end(), page), screens_.end());
}

void AnalysisPageCollection::lap_event(const gauges::LapEvent& event) {
    const bool hidden_too = gauges::reaches_hidden_pages(event.kind);
    // Cursor moves that a hidden page misses are made up by show_cursors when it is entered.
    for (AnalysisPage* p : screens_)
        if (hidden_too || p->is_visible()) p->lap_event(event);
}

AnalysisPage* AnalysisPageCollection::get_next_screen(const AnalysisPage* page) const {
    const auto it = std::find(screens_.begin(), screens_.end(), page);
    if (it == screens_.end()) return nullptr;
    // The end test keeps the iterator from being dereferenced past the last page. A lone page is
    // its own next page.
    return std::next(it) == screens_.end() ? screens_.front() : *std::next(it);
}

AnalysisPage* AnalysisPageCollection::get_previous_screen(const AnalysisPage* page) const {
    const auto it = std::find(screens_.begin(), screens_.end(), page);
    if (it == screens_.end()) return nullptr;
    // The first page is handled apart, because stepping back from begin is not allowed.
    return it == screens_.begin() ? screens_.back() : *std::prev(it);
}

AnalysisPage* AnalysisPageCollection::get_screen_by_key(const std::string& key) const {
    // If two pages share a key, the one added first is returned.
    for (AnalysisPage* p : screens_)
        if (p->page_key() == key) return p;
    return nullptr;
}

void AnalysisPageCollection::session_updated() {
    // Hidden pages are refreshed too, unlike with update_gauge_state.
    for (AnalysisPage* p : screens_) p->session_updated();
}

void AnalysisPageCollection::update_gauge_state(const QString& state) {
    for (AnalysisPage* p : screens_)
        if (auto* page = qobject_cast<BaseConfigurableAnalysisPage*>(p); page && page->is_visible())
            page->update_gauge_state(state);
}

}  // namespace velmor::dashboard
