/*
 * Turns a gauge configuration into a live gauge and keeps it supplied with data. update_gauge
 * builds the gauge and announces its channels; select_channels and lap_event lead to
 * request_channels, which waits on the clock before asking the data store, and on_channel_data
 * passes the answer to the gauge. gauge_generation_ ties an answer to the gauge it was requested
 * for, and pending_ holds clock events for the destructor to cancel. Panel, menu and editor run
 * beside this flow and rejoin it when editor_save calls update_gauge. Laps are read from the
 * context's cursors, which must change before a lap event is sent.
 */
#include "dashboard/host/channel_analysis_widget.h"

#include "core/log.h"
#include "gauges/editor/gauge_editor_view.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/framework/lap_cursors.h"
#include "uix/color/color_sequence.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"
#include "uix/toast/toast.h"

#include <QQmlEngine>
#include <algorithm>

namespace velmor::dashboard {

namespace {

bool host_contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

AnalysisWidget::AnalysisWidget(QQuickItem* parent) : QQuickItem(parent) {}

void AnalysisWidget::set_gauge_config(gauges::GaugeConfigRef config) {
    // A null config becomes a new default one, because the code below dereferences gauge_config()
    // without a check.
    gauge_config_ = config ? std::move(config) : gauges::make_gauge_config();
    gauges::migrate_gauge_config(*gauge_config_);
}

ChannelAnalysisWidget::ChannelAnalysisWidget(QQuickItem* parent) : AnalysisWidget(parent) {
    setFlag(ItemHasContents, false);
    setAcceptedMouseButtons(Qt::NoButton);
    // The panel starts hidden and takes the lock's state a second after the host appears.
    pending_.push_back(Clock::instance().schedule_once(this, 1.0, [this] { locked_ ? fade() : brighten(); }));
    adopt_context({});
}

// Delegates first, so the start-up timer is set once and the empty context adopted there is then
// overwritten by the page's.
ChannelAnalysisWidget::ChannelAnalysisWidget(const PageContext& context, QQuickItem* parent)
    : ChannelAnalysisWidget(parent) {
    adopt_context(context);
}

void ChannelAnalysisWidget::adopt_context(const PageContext& context) {
    gauge_context_ = context.gauges;
    datastore_ = context.datastore;
    gauge_maker_ = context.gauge_maker;
    // The callback is copied into the context of each gauge built and can outlive the host, hence
    // the guarded pointer instead of a plain this.
    QPointer<ChannelAnalysisWidget> self(this);
    gauge_context_.data_index_callback = [self](gauges::BaseGauge* gauge, const std::vector<MarkerEvent>& markers) {
        if (self) emit self->on_gauge_data_index(gauge, markers);
    };
}

ChannelAnalysisWidget::~ChannelAnalysisWidget() {
    // The lambdas of these events capture a plain this, so none may fire once the host is gone.
    for (const auto& e : pending_)
        if (e) e->cancel();
    if (dialog_) dialog_->dismiss();
}

bool ChannelAnalysisWidget::update_gauge(gauges::GaugeConfigRef config) {
    set_gauge_config(std::move(config));
    // The old gauge goes before the new type is even read, so a false result leaves the host
    // without a gauge.
    remove_gauge();
    const bool had_unknown = !unknown_type_.isEmpty();
    unknown_type_.clear();

    const Json& cfg = *gauge_config();
    const Json& type = gauges::config_at(cfg, {"Gauge Type", "gauge"});
    if (!type.is_string()) {
        uix::toast(QStringLiteral("Please select a gauge type"));
        // unknown_gauge_type shares this notify signal, and remove_gauge emits nothing when there
        // was no gauge, so the cleared name has to be announced here.
        if (had_unknown) emit gaugeChanged();
        return false;
    }
    const std::string type_key = type.get<std::string>();
    // Works on a copy, so the engine and the rebuild callback filled in below belong to this build
    // and gauge_context_ stays as the page gave it.
    gauges::GaugeContext context = gauge_context_;
    if (!context.engine) context.engine = qmlEngine(this);
    context.request_rebuild_cb = [self = QPointer<ChannelAnalysisWidget>(this)](const Json& rewritten) {
        if (self) self->update_gauge(rewritten);
    };
    gauges::BaseGauge* g = gauge_maker_ ? gauge_maker_(type_key, context, this, &cfg)
                                        : gauges::gauge_factory_create(type_key, context, this, &cfg);
    if (!g) {
        // Left as an empty cell that names the type, so that the rest of the page still loads.
        log_warning("ChannelAnalysisWidget: cannot build gauge type {}; the cell stays empty", log_payload(type_key));
        unknown_type_ = QString::fromStdString(type_key);
        emit gaugeChanged();
        return false;
    }
    g->set_gauge_config(gauge_config());
    add_gauge(g);

    // Sent after add_gauge, so that a slot which reacts at once finds the new gauge in place.
    emit on_gauge_updated(this, gauges::gauge_channels(cfg));
    return true;
}

void ChannelAnalysisWidget::add_gauge(gauges::BaseGauge* g) {
    // The parent item places the gauge in the scene, while the QObject parent below makes the host
    // its owner.
    g->setParentItem(this);
    g->setParent(this);
    g->setPosition({0, 0});
    g->setSize(size());
    g->setZ(0);
    g->setProperty("locked", locked_);
    gauge_ = g;
    ++gauge_generation_;
    connect(g, &gauges::BaseGauge::on_reload_data, this, &ChannelAnalysisWidget::reload_data);
    connect(g, &gauges::BaseGauge::option_buttons_changed, this, &ChannelAnalysisWidget::rebuild_option_buttons);
    emit gaugeChanged();
    const unsigned generation = gauge_generation_;
    pending_.push_back(Clock::instance().next_frame(this, [this, generation] {
        // The gauge may have been replaced before this frame. The first gauge is generation 1;
        // removing it gives 2 and its successor 3, so the callback queued for 1 stops here and
        // only the one for 3 goes on.
        if (generation != gauge_generation_ || !gauge_) return;
        rebuild_option_buttons();
        pending_.push_back(Clock::instance().next_frame(this, [this] { fade(); }));
    }));
}

void ChannelAnalysisWidget::remove_gauge() {
    if (!gauge_) return;
    gauges::BaseGauge* g = gauge_;
    // Cleared, counted and disconnected before the teardown, so that signals the gauge emits while
    // it is destroyed no longer reach the host. selected_channels_ and channel_data_ are left as
    // they are.
    gauge_ = nullptr;
    ++gauge_generation_;
    disconnect(g, nullptr, this, nullptr);
    g->destroy_gauge();
    g->setParentItem(nullptr);
    // Deletion is deferred because the gauge may have asked for its own rebuild through
    // request_rebuild_cb and still be running further up the call stack.
    g->deleteLater();
    if (!buttons_.empty()) {
        buttons_.clear();
        emit option_buttonsChanged();
    }
    emit gaugeChanged();
}

void ChannelAnalysisWidget::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (gauge_) gauge_->setSize(new_geometry.size());
}

// Channels that stay keep their old order and new ones follow, without duplicates: with A, B, C
// selected, a call with D, C, A drops B and leaves A, C, D.
void ChannelAnalysisWidget::select_channels(const std::vector<std::string>& channels) {
    std::vector<std::string> kept;
    for (const std::string& ch : selected_channels_) {
        if (host_contains(channels, ch)) {
            kept.push_back(ch);
            continue;
        }
        for (const SourceRef& lap : selected_laps()) remove_channel(ch, lap);
        if (gauge_ && gauge_->color_sequence()) gauge_->color_sequence()->release_color(ch);
    }
    for (const std::string& ch : channels)
        if (!host_contains(kept, ch)) kept.push_back(ch);
    // Read before the list is replaced, because the signal is due only when the selection turns
    // from empty to filled or back.
    const bool had = channels_selected();
    selected_channels_ = std::move(kept);
    // Asks for the whole list, kept channels included, so a repeated call with the same channels
    // also fills a newly built gauge.
    for (const SourceRef& lap : selected_laps()) request_channels(selected_channels_, lap);
    if (had != channels_selected()) emit channels_selectedChanged();
}

void ChannelAnalysisWidget::lap_event(const gauges::LapEvent& event) {
    switch (event.kind) {
        case gauges::LapEventKind::lap_added:
            add_selected_lap(event.lap);
            return;
        case gauges::LapEventKind::lap_removed:
            remove_selected_lap(event.lap);
            return;
        case gauges::LapEventKind::index_moved:
            // The host's own gauge has already moved its cursor, and sending the event back would
            // echo it. An index of 0 still passes, since the test is for presence and not for
            // value.
            if (!event.index || (event.origin && event.origin == gauge_)) return;
            break;
        default:
            break;
    }
    if (gauge_) gauge_->lap_event(event);
}

std::vector<SourceRef> ChannelAnalysisWidget::selected_laps() const {
    return gauge_context_.cursors ? gauge_context_.cursors->laps() : std::vector<SourceRef>{};
}

void ChannelAnalysisWidget::add_selected_lap(const SourceRef& lap) {
    const std::vector<SourceRef> laps = selected_laps();
    if (std::find(laps.begin(), laps.end(), lap) == laps.end()) return;
    // The cursors already contain the new lap here, so a count of one means that it is the first
    // and laps_selected has just become true.
    if (laps.size() == 1) emit laps_selectedChanged();
    if (!selected_channels_.empty()) request_channels(selected_channels_, lap);
}

void ChannelAnalysisWidget::remove_selected_lap(const SourceRef& lap) {
    for (const std::string& ch : selected_channels_) remove_channel(ch, lap);
    // Relies on the cursors having dropped the lap already; if it were still listed, the change of
    // laps_selected would go unannounced.
    if (selected_laps().empty()) emit laps_selectedChanged();
}

void ChannelAnalysisWidget::remove_channel(const std::string& channel, const SourceRef& lap) {
    for (auto it = channel_data_.begin(); it != channel_data_.end();) {
        const auto& [key, data] = *it;
        if (key.second == lap && (channel == "*" || key.first == channel)) {
            // The event goes out before the erase because key refers into the entry that is about
            // to disappear. A channel without an entry for this lap produces no event.
            if (gauge_) gauge_->lap_event({.kind = gauges::LapEventKind::channel_removed, .lap = lap, .channel = key.first});
            it = channel_data_.erase(it);
        } else {
            ++it;
        }
    }
}

void ChannelAnalysisWidget::request_channels(const std::vector<std::string>& channels, const SourceRef& lap) {
    if (channels.empty()) return;
    pending_.push_back(Clock::instance().schedule_once(this, ADD_LIVE_LAP_DELAY, [this, channels, lap] {
        // Read when the timer fires, not when the request is queued. A request queued under
        // generation 1 still serves the gauge of generation 3 if the rebuild falls within the
        // delay, whereas a rebuild after this point makes the answer stale.
        const unsigned generation = gauge_generation_;
        QPointer<ChannelAnalysisWidget> self(this);
        on_request_data(channels, lap, [self, generation, channels, lap](const ChannelDataAnswer& answer) {
            if (!self || generation != self->gauge_generation_) return;  // the gauge it was for is gone
            self->on_channel_data(channels, lap, answer);
        });
    }));
    // Drop the finished events now and then so the list does not grow without end.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const ClockEventPtr& e) { return !e || !e->is_active(); }),
                   pending_.end());
}

void ChannelAnalysisWidget::on_request_data(const std::vector<std::string>& channels, const SourceRef& lap,
                                            ChannelDataCallback callback) {
    if (datastore_) datastore_->get_channel_data(lap, channels, std::move(callback));
}

void ChannelAnalysisWidget::on_channel_data(const std::vector<std::string>& requested, const SourceRef& lap,
                                            const ChannelDataAnswer& answer) {
    if (!gauge_) return;
    std::vector<std::string> channels;
    if (requested.size() == 1 && requested.front() == "*") {
        for (const auto& [name, data] : answer) channels.push_back(name);
    } else {
        // Uses the requested names rather than the answered ones, so that a channel the lap lacks
        // gets an entry too. If A and B are requested and only A is answered, B is stored with
        // null data.
        channels = requested;
    }
    // The event points at the local channel list and at the answer, so both are valid only during
    // this call.
    gauge_->lap_event({.kind = gauges::LapEventKind::results_added, .lap = lap, .channels = &channels, .results = &answer});
    // Handling the event can run gauge code that calls back into the host and has the gauge
    // removed, so the pointer is checked again.
    if (!gauge_) return;
    for (const std::string& ch : channels) {
        ChannelDataPtr data;
        for (const auto& [name, d] : answer)
            if (name == ch) data = d;
        const auto key = std::make_pair(ch, lap);
        const auto it = std::find_if(channel_data_.begin(), channel_data_.end(), [&](const auto& e) { return e.first == key; });
        if (it != channel_data_.end())
            it->second = data;
        else
            channel_data_.emplace_back(key, data);
    }
    gauge_->widen_range(answer);
    // Data that arrives after the cursor moved (a page shown or a gauge added while paused) is
    // shown at the dashboard's cursor.
    if (!gauge_ || !gauge_context_.cursors) return;
    if (const std::optional<long long> at = gauge_context_.cursors->cursor(lap))
        gauge_->lap_event({.kind = gauges::LapEventKind::index_moved, .lap = lap, .index = at});
}

void ChannelAnalysisWidget::reload_data() {
    // The names are collected before remove_channel empties the entries they come from. Entries
    // for A in two laps and B in one give the list A, B, which is then requested once for each
    // shown lap.
    std::vector<std::string> channels;
    for (const auto& [key, data] : channel_data_)
        if (!host_contains(channels, key.first)) channels.push_back(key.first);
    const std::vector<SourceRef> laps = selected_laps();
    for (const SourceRef& lap : laps)
        for (const std::string& ch : channels) remove_channel(ch, lap);
    for (const SourceRef& lap : laps) request_channels(channels, lap);
}

// ---- the cog panel, the options bar and the menu ----

void ChannelAnalysisWidget::set_locked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    locked_ ? fade() : brighten();
    if (gauge_) gauge_->setProperty("locked", locked_);
    // Announced last, when the panel and the gauge have already taken the new state.
    emit lockedChanged();
}

void ChannelAnalysisWidget::touch_down() {
    if (!locked_ && !is_static_host()) brighten();
    if (!options_shown_) {
        options_shown_ = true;
        // options_visible is already true while the panel shows, and set_panel_visible has
        // announced it, so a signal is needed only when the panel is hidden.
        if (!panel_visible_) emit options_visibleChanged();
    }
    if (!options_hide_)
        options_hide_ = Clock::instance().create_trigger(this, OPTIONS_SHOWN_TIME, [this] {
            options_shown_ = false;
            if (!panel_visible_) emit options_visibleChanged();
        });
    // Each touch starts the time afresh: with touches at 0 and 3 seconds, the bar's own flag drops
    // at 8.
    options_hide_->restart();
}

void ChannelAnalysisWidget::brighten() { set_panel_visible(!is_static_host()); }
void ChannelAnalysisWidget::fade() { set_panel_visible(false); }

QRectF ChannelAnalysisWidget::cog_box(int place) const {
    constexpr double side = 50;
    // For a width of 400 the box starts at 0, 175 or 350. A host narrower than the box gives a
    // negative start: at a width of 40 the middle is -5.
    const double x = place < 0 ? 0 : place > 0 ? width() - side : (width() - side) / 2;
    return {x, 0, side, side};
}

bool ChannelAnalysisWidget::cog_covers_value(int place) const {
    if (!gauge_) return false;
    const QRectF box = cog_box(place).adjusted(5, 5, -5, -5);
    // The values are glyph texts, painted at their implicit size around their box's centre.
    std::vector<const QQuickItem*> todo{gauge_};
    while (!todo.empty()) {
        const QQuickItem* item = todo.back();
        todo.pop_back();
        // Skips the whole subtree, since children of a hidden or transparent item are not seen
        // either.
        if (!item->isVisible() || item->opacity() <= 0.01) continue;
        if (item->inherits("velmor::uix::GlyphText") && item->implicitWidth() > 0) {
            const QSizeF painted(item->implicitWidth(), item->implicitHeight());
            // A text wider than its item sticks out on both sides: an implicit width of 140 in an
            // item 100 wide starts at -20, so the item's own rectangle would be too small for the
            // test.
            const QRectF at((item->width() - painted.width()) / 2, (item->height() - painted.height()) / 2,
                            painted.width(), painted.height());
            if (item->mapRectToItem(this, at).intersects(box)) return true;
        }
        for (const QQuickItem* child : item->childItems()) todo.push_back(child);
    }
    return false;
}

void ChannelAnalysisWidget::set_panel_visible(bool visible) {
    if (visible == panel_visible_) return;
    if (visible) {
        // Tries the middle, then the right corner, then the left, and falls back to the middle
        // when all three cover a value. The place is settled before the panel is announced as
        // visible.
        int place = 0;
        if (cog_covers_value(0)) {
            if (!cog_covers_value(1)) place = 1;
            else if (!cog_covers_value(-1)) place = -1;
        }
        if (place != cog_place_) {
            cog_place_ = place;
            emit cog_placeChanged();
        }
    }
    // The bar depends on two flags, so its value is compared before and after. Fading the panel
    // while options_shown_ still holds changes nothing and sends no signal.
    const bool options_before = options_visible();
    panel_visible_ = visible;
    emit panel_visibleChanged();
    if (options_visible() != options_before) emit options_visibleChanged();
}

void ChannelAnalysisWidget::rebuild_option_buttons() {
    buttons_ = gauge_ ? gauge_->create_option_buttons() : std::vector<gauges::GaugeOptionButton>{};
    emit option_buttonsChanged();
}

QVariantList ChannelAnalysisWidget::option_buttons() const {
    QVariantList list;
    for (const auto& b : buttons_)
        list.push_back(QVariantMap{{QStringLiteral("icon"), b.icon}, {QStringLiteral("enabled"), b.enabled}});
    return list;
}

void ChannelAnalysisWidget::press_option_button(int index) {
    if (index < 0 || size_t(index) >= buttons_.size() || !buttons_[size_t(index)].enabled) return;
    // Copied because the press may make the gauge send option_buttons_changed, which replaces
    // buttons_ and would destroy the function while it runs.
    const auto fn = buttons_[size_t(index)].on_press;
    if (fn) fn();
}

bool ChannelAnalysisWidget::in_free_form_cell() const {
    // The free-form layout's frames are FreeScatter items (of whatever namespace).
    for (const QMetaObject* mo = parentItem() ? parentItem()->metaObject() : nullptr; mo; mo = mo->superClass()) {
        const QByteArray name(mo->className());
        // Accepts the bare name or one behind a namespace; a class called MyFreeScatter does not
        // match by its own name, only through a base class that does.
        if (name == "FreeScatter" || name.endsWith("::FreeScatter")) return true;
    }
    return false;
}

const ChannelAnalysisWidget::MenuRows& ChannelAnalysisWidget::customize_menu() {
    // The rows are kept after the first call, so the host must already sit in its cell by then:
    // without a parent item the stacking rows are left out and do not appear later.
    if (!menu_) {
        MenuRows rows{{QStringLiteral("EDIT"), QStringLiteral("square-edit-outline")},
                      {QStringLiteral("DELETE"), QStringLiteral("trash-can-outline")}};
        if (in_free_form_cell()) {
            rows.push_back({QStringLiteral("RAISE"), QStringLiteral("arrow-up")});
            rows.push_back({QStringLiteral("LOWER"), QStringLiteral("arrow-down")});
            rows.push_back({QStringLiteral("RAISE TO TOP"), QStringLiteral("format-vertical-align-top")});
            rows.push_back({QStringLiteral("LOWER TO BOTTOM"), QStringLiteral("format-vertical-align-bottom")});
        }
        menu_ = std::move(rows);
    }
    return *menu_;
}

QVariantList ChannelAnalysisWidget::menu_rows() {
    QVariantList list;
    if (locked_ || is_static_host()) return list;  // the cog does nothing while locked
    for (const auto& [text, icon] : customize_menu())
        list.push_back(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("icon"), icon}});
    return list;
}

void ChannelAnalysisWidget::choose_menu_row(const QString& text) {
    if (is_static_host()) return;
    if (text == QLatin1String("EDIT")) {
        show_customize_dialog();
        return;
    }
    if (locked_) return;
    if (text == QLatin1String("DELETE")) {
        // Returns straight after the signal, because a slot may take the host away.
        emit on_remove(this);
        return;
    }
    // The text must match a row of this host's menu, so a stacking command outside a free-form
    // cell does nothing.
    for (const auto& [row, icon] : customize_menu())
        if (row == text && row != QLatin1String("EDIT")) emit on_update_z_index(this, text);
}

// ---- the editor dialog ----

QString ChannelAnalysisWidget::customize_dialog_title() const {
    return gauge_ ? QStringLiteral("Customize Gauge") : QStringLiteral("Add Gauge");
}

void ChannelAnalysisWidget::show_customize_dialog() {
    if (dialog_) return;  // one editor per host at a time
    // Edits go into this copy, so the host's stored configuration and the running gauge stay
    // unchanged until SAVE.
    editor_copy_ = gauges::make_gauge_config(*gauge_config());
    // The channels of the host's laps, as the data store lists them now.
    std::vector<ChannelMeta> channels = channel_list_of(datastore_, selected_laps());

    QQmlEngine* eng = gauge_context_.engine ? gauge_context_.engine : qmlEngine(this);
    if (!eng || !window()) {
        log_warning("ChannelAnalysisWidget: no window to open the gauge editor in");
        return;
    }
    gauges::EditorContext context{.gauge = gauge_context_,
                                  .selected_gauge = gauge_,
                                  .channels = [channels = std::move(channels)] { return channels; },
                                  .static_gauge = is_static_host()};
    context.gauge.engine = eng;
    auto* editor = gauges::GaugeEditorView::make(std::move(context));
    if (!editor) return;
    editor->set_gauge_config(editor_copy_);

    uix::EditorOptions options;
    options.size = {500, 600};
    options.ok_label = QStringLiteral("SAVE");
    QPointer<ChannelAnalysisWidget> self(this);
    // The editor and the callback refer to the same copy, so on SAVE the callback sees what the
    // editor wrote.
    const gauges::GaugeConfigRef copy = editor_copy_;
    dialog_ = uix::editor_popup(
        customize_dialog_title(), editor,
        [self, copy](uix::ResponsiveDialog* dialog, bool save) {
            if (!self) {
                dialog->dismiss();
                return;
            }
            if (save) {
                // A failed save, with no gauge type or one that cannot be built, keeps the dialog
                // open for another choice.
                if (self->editor_save(copy)) dialog->dismiss();
            } else {
                self->editor_cancel();
                dialog->dismiss();
            }
        },
        options, window());
}

bool ChannelAnalysisWidget::editor_save(gauges::GaugeConfigRef edited) {
    if (!edited) return false;
    // A type change without a style change starts from the new type's own style.
    const Json& current = *gauge_config();
    Json& copy = *edited;
    if (gauges::config_gauge_type(copy) != gauges::config_gauge_type(current)) {
        const Json& old_style = gauges::config_at(current, {"Settings", "visual_settings"});
        const Json& new_style = gauges::config_at(copy, {"Settings", "visual_settings"});
        // Nothing needs erasing when the style is absent or empty, and past this test
        // copy["Settings"] is known to exist, so the lookup does not create it.
        const bool empty = new_style.is_null() || (new_style.is_structured() && new_style.empty());
        // An untouched style is dropped on a type change: if the old gauge had a size of 2 and the
        // copy still says 2, it goes; if the user made it 3, it stays.
        if (!empty && new_style == old_style) copy["Settings"].erase("visual_settings");
    }
    // Must follow the comparison, since update_gauge replaces the configuration that current
    // refers to.
    return update_gauge(std::move(edited));
}

// A host with a gauge needs nothing undone, because the editor wrote only to the copy.
void ChannelAnalysisWidget::editor_cancel() {
    // A new empty host goes; a stored cell of an unknown type stays as it was.
    if (!gauge_ && unknown_type_.isEmpty() && !is_static_host()) emit on_remove(this);
}

}  // namespace velmor::dashboard
