/*
 * Keeps each gauge panel's place as a cell placement and derives its pixel geometry from that. A
 * press on a panel records the starting state; each move turns the distance from the press into a
 * new placement, which the grid applies before it resolves overlaps and asks for a layout on the
 * next frame. That layout sets the panel's geometry, which in turn redraws the ghost under the
 * finger. The page builds the panels from its JSON configuration, writes their placements back to
 * it, and schedules a save when an edit ends. The grid holds panels through QPointer, so walks
 * over them skip the deleted ones.
 */
#include "dashboard/layouts/flow_gauge_view.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>

namespace velmor::dashboard {

namespace {

// The panels still there, in the order they were added; their placements in placements.
std::vector<FlowGaugeGridPanel*> live_panels(const std::vector<QPointer<FlowGaugeGridPanel>>& panels,
                                             std::vector<GridPlacement>& placements) {
    // The result and placements are filled in step, so one index names a panel and its placement.
    // Placements are appended, so the caller passes an empty vector.
    std::vector<FlowGaugeGridPanel*> live;
    for (const auto& p : panels)
        if (p) {
            live.push_back(p.data());
            placements.push_back(p->placement());
        }
    return live;
}

}  // namespace

// ---- FlowGaugeGridPanel ----------------------------------------------------------------

FlowGaugeGridPanel::FlowGaugeGridPanel(QQuickItem* parent) : GaugeCell(false, parent) {}

void FlowGaugeGridPanel::set_placement(const GridPlacement& p) {
    // The grid answers grid_configChanged with a layout refresh, so setting an equal placement
    // must stay silent.
    if (placement_ == p) return;
    placement_ = p;
    emit grid_configChanged();
}

QVariantMap FlowGaugeGridPanel::grid_config() const {
    return {{"x", placement_.x}, {"y", placement_.y}, {"w", placement_.w}, {"h", placement_.h}};
}

void FlowGaugeGridPanel::lock_changed(bool changed) {
    Q_UNUSED(changed);
    refresh_handle_alpha();
}

void FlowGaugeGridPanel::add_gauge_widget(ChannelAnalysisWidget* widget) {
    if (!widget) return;
    hold_gauge_widget(widget);
    widget->set_locked(locked());
}

FlowGaugeGrid* FlowGaugeGridPanel::grid() const { return qobject_cast<FlowGaugeGrid*>(parentItem()); }

FlowEditMode FlowGaugeGridPanel::mode_at(QPointF pos) const {
    // Corners are tested before the bar, so they win where a low panel makes them overlap. With a
    // handle size of 28, a 300 by 200 panel resizes from x 0 to 28 or 272 to 300 at y 172 to 200,
    // and drags from y 0 to 28. In phone mode either corner gives PhoneResize and the bar gives
    // nothing.
    if (locked() || !QRectF(0, 0, width(), height()).contains(pos)) return FlowEditMode::None;
    const FlowGaugeGrid* g = grid();
    const bool phone = g && g->is_narrow_screen();
    const double hs = handle_size_;
    const QRectF bl(0, height() - hs, hs, hs);
    const QRectF br(width() - hs, height() - hs, hs, hs);
    if (phone && (bl.contains(pos) || br.contains(pos))) return FlowEditMode::PhoneResize;
    if (bl.contains(pos)) return FlowEditMode::ResizeLeft;
    if (br.contains(pos)) return FlowEditMode::ResizeRight;
    if (!phone && pos.y() <= hs) return FlowEditMode::Drag;
    return FlowEditMode::None;
}

void FlowGaugeGridPanel::refresh_handle_alpha() {
    const FlowGaugeGrid* g = grid();
    const bool phone = g && g->is_narrow_screen();
    const FlowHandleAlphas a = handle_alphas(locked(), editing(), phone);
    // The phone flag is compared as well, because handlesChanged also notifies phone_layout, which
    // can change while the alphas stay equal.
    if (a == alphas_ && phone == phone_layout_) return;
    alphas_ = a;
    phone_layout_ = phone;
    emit handlesChanged();
}

GaugeCell::Press FlowGaugeGridPanel::press_at(QPointF scene_pos) {
    FlowGaugeGrid* g = grid();
    if (!g) return Press::Pass;
    const FlowEditMode mode = mode_at(mapFromScene(scene_pos));
    if (mode == FlowEditMode::None) return Press::Pass;
    mode_ = mode;
    last_scene_ = scene_pos;
    start_placement_ = placement_;
    start_rect_ = QRectF(x(), y(), width(), height());
    // The placements of the whole grid at the press; every move starts again from these and not
    // from the result of the move before.
    baseline_.clear();
    for (const auto& p : g->panels())
        if (p) baseline_[p.data()] = p->placement();
    column_delta_ = row_delta_ = 0;
    // The editing property is notified by ghostChanged, which the alpha's step from 0 to 1 sets
    // off here, so mode_ has to be set before this call.
    set_ghost(1.0, start_rect_);
    refresh_handle_alpha();
    emit g->editingChanged();
    return mode == FlowEditMode::Drag ? Press::Watch : Press::Take;
}

void FlowGaugeGridPanel::press_moved(QPointF scene_pos) {
    FlowGaugeGrid* g = grid();
    if (!g) return;
    last_scene_ = scene_pos;
    // Measured from the press and not from the last move, so the deltas are totals to add to
    // start_placement_. The previous deltas go back into snap_delta for its hysteresis.
    const QPointF d = scene_pos - press_scene();
    const FlowGridMetrics m = g->metrics();
    // Rows grow downwards here, so a finger moving down is a positive row delta.
    column_delta_ = snap_delta(d.x() / m.column_step(), column_delta_);
    row_delta_ = snap_delta(d.y() / m.row_step(), row_delta_);
    const GridPlacement p = edited_placement(mode_, start_placement_, column_delta_, row_delta_, g->columns());
    g->update_panel_grid(this, p, baseline_);
    update_ghost();
}

void FlowGaugeGridPanel::press_ended(bool taken) {
    FlowGaugeGrid* g = grid();
    // Cleared first, because editing() reads it and both the handle alphas and the grid's editing
    // state depend on the answer.
    mode_ = FlowEditMode::None;
    baseline_.clear();
    set_ghost(0.0, ghost_rect_);
    refresh_handle_alpha();
    if (g) {
        g->resolve_overlaps(this);
        g->request_refresh();
        emit g->editingChanged();
    }
    if (taken) emit on_grid_updated();  // a tap left the layout as it was
}

void FlowGaugeGridPanel::update_ghost() {
    if (!editing()) return;
    // Uses the stored finger position, so the ghost can also be recomputed when the panel's
    // geometry changes without a new move.
    const QPointF d = last_scene_ - press_scene();
    const QRectF current(x(), y(), width(), height());
    const QRectF r = dashboard::ghost_rect(mode_, start_rect_, current, d.x(), d.y());
    set_ghost(ghost_alpha_, r);
}

void FlowGaugeGridPanel::set_ghost(double alpha, const QRectF& grid_rect) {
    // Kept in the panel's own coordinates, where the look draws it.
    const QRectF r = grid_rect.translated(-x(), -y());
    if (alpha == ghost_alpha_ && r == ghost_rect_) return;
    ghost_alpha_ = alpha;
    ghost_rect_ = r;
    emit ghostChanged();
}

void FlowGaugeGridPanel::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    GaugeCell::geometryChange(new_geometry, old_geometry);
    // The ghost is kept relative to the panel, so a layout that moves the panel during an edit
    // would carry the ghost along if it were not computed again.
    if (editing()) update_ghost();
}

// ---- FlowGaugeGrid ------------------------------------------------------------------------

FlowGaugeGrid::FlowGaugeGrid(QQuickItem* parent) : QQuickItem(parent) {}

void FlowGaugeGrid::set_columns(int columns) {
    // Zero or negative columns become 1; the two setters below hold the row height at 1.0 or more
    // and the gap at 0 or more. A value that changes nothing asks for no refresh.
    if (set_property(this, metrics_.columns, std::max(1, columns), &FlowGaugeGrid::metricsChanged)) request_refresh();
}

void FlowGaugeGrid::set_row_height(double h) {
    if (set_property(this, metrics_.row_height, std::max(1.0, h), &FlowGaugeGrid::metricsChanged)) request_refresh();
}

void FlowGaugeGrid::set_gap(double g) {
    if (set_property(this, metrics_.gap, std::max(0.0, g), &FlowGaugeGrid::metricsChanged)) request_refresh();
}

void FlowGaugeGrid::set_visible_height(double h) {
    if (set_property(this, visible_height_, std::max(1.0, h), &FlowGaugeGrid::visible_heightChanged)) {
        // The height follows at once; the panels wait for the next frame.
        update_height();
        request_refresh();
    }
}

bool FlowGaugeGrid::editing() const {
    return std::any_of(panels_.begin(), panels_.end(), [](const auto& p) { return p && p->editing(); });
}

FlowGridMetrics FlowGaugeGrid::metrics() const {
    // The stored metrics leave the width out; it is read from the item on each call, so layouts
    // and gestures work with the current width.
    FlowGridMetrics m = metrics_;
    m.width = width();
    return m;
}

FlowGaugeGridPanel* FlowGaugeGrid::create_panel(const RawPlacement& placement) {
    FlowGaugeGridPanel* panel = uix::make_with_look<FlowGaugeGridPanel>(qmlEngine(this), QStringLiteral("Velmor.Dashboard"),
                                                                         QStringLiteral("FlowGaugeGridPanel"), this);
    // Placed before add_panel connects grid_configChanged; add_panel asks for the refresh itself.
    panel->set_placement(normalize_stored_grid_config(placement, columns()));
    add_panel(panel);
    return panel;
}

void FlowGaugeGrid::add_panel(FlowGaugeGridPanel* panel) {
    if (!panel) return;
    panel->setParentItem(this);
    // setParentItem sets only the visual parent. The grid becomes the QObject owner as well,
    // unless the panel already has one.
    if (!panel->parent()) panel->setParent(this);
    if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) panels_.emplace_back(panel);
    // Adding a panel twice keeps one list entry and, through UniqueConnection, one connection.
    connect(panel, &FlowGaugeGridPanel::grid_configChanged, this, &FlowGaugeGrid::request_refresh, Qt::UniqueConnection);
    // Needs the parent item set above, since the panel finds its grid, and so phone mode, through
    // it.
    panel->refresh_handle_alpha();
    emit panelsChanged();
    request_refresh();
}

void FlowGaugeGrid::remove_panel(FlowGaugeGridPanel* panel) {
    auto it = std::find(panels_.begin(), panels_.end(), panel);
    if (it == panels_.end()) return;
    panels_.erase(it);
    // Leaves the QObject parent in place and deletes nothing; the page calls deleteLater on the
    // panel afterwards.
    panel->setParentItem(nullptr);
    emit panelsChanged();
    request_refresh();
}

std::vector<FlowGaugeGridPanel*> FlowGaugeGrid::ordered_panels() const {
    std::vector<GridPlacement> placements;
    const std::vector<FlowGaugeGridPanel*> live = live_panels(panels_, placements);
    std::vector<FlowGaugeGridPanel*> out;
    for (size_t i : ordered_indexes(placements)) out.push_back(live[i]);
    return out;
}

GridPlacement FlowGaugeGrid::next_grid_config() const {
    std::vector<GridPlacement> placements;
    for (const auto& p : panels_)
        if (p) placements.push_back(p->placement());
    return dashboard::next_grid_config(placements, columns());
}

GridPlacement FlowGaugeGrid::normalize_grid_config(const RawPlacement& raw) const {
    return dashboard::normalize_grid_config(raw, columns());
}

void FlowGaugeGrid::update_panel_grid(FlowGaugeGridPanel* panel, const GridPlacement& placement,
                                      const std::map<FlowGaugeGridPanel*, GridPlacement>& baseline) {
    // Undoes the pushes of the previous step. A panel pushed from row 2 to row 4 is back at row 2
    // before overlaps are resolved again, so it returns once the edited panel has moved away. A
    // panel missing from the baseline keeps its present placement.
    for (const auto& p : panels_) {
        if (!p || p == panel) continue;
        if (auto it = baseline.find(p.data()); it != baseline.end()) p->set_placement(it->second);
    }
    if (panel) panel->set_placement(normalize_grid_config(RawPlacement::of(placement)));
    resolve_overlaps(panel);
    request_refresh();
}

void FlowGaugeGrid::resolve_overlaps(FlowGaugeGridPanel* active) {
    std::vector<FlowGaugeGridPanel*> live;
    std::vector<GridPlacement> placements;
    std::optional<size_t> active_index;
    for (const auto& p : panels_)
        if (p) {
            // An index into live, not panels_: the two differ once a deleted panel has been
            // skipped. With a null active no index is set and no panel has priority.
            if (p == active) active_index = live.size();
            live.push_back(p.data());
            placements.push_back(p->placement());
        }
    const auto resolved = dashboard::resolve_overlaps(placements, columns(), active_index);
    for (size_t i = 0; i < live.size(); ++i) live[i]->set_placement(resolved[i]);
}

bool FlowGaugeGrid::is_narrow_screen() const {
    const QQuickWindow* w = window();
    // A grid outside a window counts as wide.
    return w && w->width() < FLOWGAUGE_COMPACT_MAX_WIDTH;
}

void FlowGaugeGrid::request_refresh() {
    // One pending event serves all requests until it runs, so a step that changes many placements
    // costs one layout.
    if (refresh_event_ && refresh_event_->is_active()) return;
    refresh_event_ = Clock::instance().next_frame(this, [this] { refresh_layout(); });
}

void FlowGaugeGrid::refresh_layout() {
    // A direct call does the work of a pending refresh, so that one is dropped.
    if (refresh_event_) refresh_event_->cancel();
    std::vector<GridPlacement> placements;
    const std::vector<FlowGaugeGridPanel*> live = live_panels(panels_, placements);
    // The content height of a grid without panels.
    double content = 1;
    if (!live.empty()) {
        const FlowGridMetrics m = metrics();
        const FlowGridLayout layout = is_narrow_screen() ? layout_phone(placements, m) : layout_wide(placements, m);
        for (size_t i = 0; i < live.size(); ++i) {
            live[i]->setPosition(layout.rects[i].topLeft());
            live[i]->setSize(layout.rects[i].size());
            live[i]->refresh_handle_alpha();
        }
        content = layout.content_height;
    }
    set_property(this, minimum_content_height_, content, &FlowGaugeGrid::minimum_content_heightChanged);
    update_height();
}

void FlowGaugeGrid::update_height() {
    // Fills at least the visible area: content of 300 in a visible height of 700 gives 700,
    // content of 900 gives 900.
    setHeight(std::max({minimum_content_height_, visible_height_, 1.0}));
}

void FlowGaugeGrid::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    // Only the width counts, because refresh_layout sets the height itself and would otherwise ask
    // for another layout each time the height changed.
    if (new_geometry.width() != old_geometry.width()) request_refresh();
}

void FlowGaugeGrid::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Drops the old window's width signal, so only the present window can trigger a refresh.
        // The new window is null when the grid leaves its scene.
        disconnect(window_width_connection_);
        if (value.window)
            window_width_connection_ = connect(value.window, &QWindow::widthChanged, this, &FlowGaugeGrid::request_refresh);
        request_refresh();
    }
}

// ---- FlowGaugeView ------------------------------------------------------------------------

FlowGaugeView::FlowGaugeView(QQuickItem* parent) : BaseConfigurableAnalysisPage(parent) {
    set_dash_type(QStringLiteral("flowgauge"));
}

FlowGaugeView::FlowGaugeView(PageContext context, QQuickItem* parent) : BaseConfigurableAnalysisPage(std::move(context), parent) {
    set_dash_type(QStringLiteral("flowgauge"));
}

FlowGaugeGrid* FlowGaugeView::grid() {
    if (!grid_) set_grid(new FlowGaugeGrid(this));  // a page without a look
    return grid_;
}

void FlowGaugeView::set_grid(FlowGaugeGrid* grid) {
    if (grid_ == grid) return;
    grid_ = grid;
    emit gridChanged();
}

FlowGaugeGridPanel* FlowGaugeView::add_widget_panel(ChannelAnalysisWidget* host, const RawPlacement& placement) {
    FlowGaugeGridPanel* panel = grid()->create_panel(placement);
    panel->add_gauge_widget(host);
    panel->set_locked(locked());
    // on_grid_updated comes only from a press that was taken, so a tap on the bar schedules no
    // save.
    connect(panel, &FlowGaugeGridPanel::on_grid_updated, this, &BaseConfigurableAnalysisPage::schedule_save_config);
    return panel;
}

void FlowGaugeView::clear_panels() {
    FlowGaugeGrid* g = grid();
    // Both loops walk copies, since remove_panel erases from the grid's own vector. The first
    // removes the hosts through the page; the second clears the panels still left, such as those
    // without a host.
    for (const auto& p : std::vector<QPointer<FlowGaugeGridPanel>>(g->panels()))
        if (p && p->get_gauge_widget()) remove_analysis_widget(p->get_gauge_widget(), false);
    for (const auto& p : std::vector<QPointer<FlowGaugeGridPanel>>(g->panels()))
        if (p) {
            g->remove_panel(p);
            p->deleteLater();
        }
}

void FlowGaugeView::init_view() {
    guarded([&] {
        // Read before clear_panels, so a read that throws leaves the present panels standing.
        const Json config = read_page_config();
        clear_panels();
        layout_config_ = normalize_layout(config.contains("layout") ? config["layout"] : Json());
        const int columns = layout_config_["columns"].get<int>();
        FlowGaugeGrid* g = grid();
        // Set before any panel is made, because create_panel fits each placement to the current
        // column count.
        g->set_columns(columns);
        g->set_row_height(layout_config_["row_height"].get<double>());
        g->set_gap(layout_config_["gap"].get<double>());

        Json gauges = config.contains("gauges") ? config["gauges"] : Json::array();
        // Legacy data is converted before the array test; anything that is still no array then
        // gives a page without gauges.
        if (is_legacy_gauges(gauges)) gauges = convert_legacy_gauges(gauges, columns);
        if (!gauges.is_array()) gauges = Json::array();
        for (const auto& entry : gauges) {
            if (!entry.is_object() || !entry.contains("config") || !entry["config"].is_object()) {
                log_warning("FlowGaugeView: skipping a gauge entry without a configuration in {}", page_key());
                continue;
            }
            ChannelAnalysisWidget* host = create_analysis_widget();
            add_widget_panel(host, RawPlacement::from_json(entry.contains("grid") ? entry["grid"] : Json()));
            host->update_gauge(entry["config"]);
        }
        const auto locked_it = config.find("locked");
        // Only a JSON true locks the page; a missing key, a number or a string leaves it unlocked.
        // The panels were added under the earlier lock state, so locked_changed hands them the new
        // one.
        setProperty("locked", locked_it != config.end() && locked_it->is_boolean() && locked_it->get<bool>());
        locked_changed();
        finish_loading();
    });
}

Json FlowGaugeView::get_page_config() const {
    Json config = page_envelope();
    config["layout"] = layout_config_;
    Json gauges = Json::array();
    // Reads grid_ directly, since grid() would create a missing one; without a grid the gauges are
    // saved as an empty array.
    if (grid_) {
        for (FlowGaugeGridPanel* panel : grid_->ordered_panels()) {
            const ChannelAnalysisWidget* host = panel->get_gauge_widget();
            // A panel without a host is saved with an empty object, which init_view accepts as a
            // configuration.
            Json gauge = host ? *host->gauge_config() : Json::object();
            if (gauge.is_object()) gauge.erase("Splitter height");
            const GridPlacement p = normalize_stored_grid_config(RawPlacement::of(panel->placement()), grid_->columns());
            gauges.push_back(Json{{"grid", p.to_json()}, {"config", std::move(gauge)}});
        }
    }
    config["gauges"] = std::move(gauges);
    return config;
}

void FlowGaugeView::save_config() {
    guarded([&] { store_page_config(); });
}

void FlowGaugeView::place_analysis_widget(ChannelAnalysisWidget* host) {
    add_widget_panel(host, RawPlacement::of(grid()->next_grid_config()));
}

void FlowGaugeView::bring_into_view(ChannelAnalysisWidget* host) {
    FlowGaugeGrid* g = grid();
    // Found by object name in the look; without it, or without its flickable, the call does
    // nothing.
    auto* scroll = findChild<QQuickItem*>(QStringLiteral("flow_scroll"));
    QQuickItem* flick = scroll ? scroll->property("flickable").value<QQuickItem*>() : nullptr;
    if (!g || !flick || !host) return;
    // The grid's layout is merged into the next frame: placed now, so the panel has its place.
    g->refresh_layout();
    for (const auto& p : g->panels()) {
        if (!p || p->get_gauge_widget() != host) continue;
        const QRectF r = p->mapRectToItem(g, QRectF(0, 0, p->width(), p->height()));
        const double view = flick->height(), top = flick->property("contentY").toDouble();
        const double content = flick->property("contentHeight").toDouble();
        double to = top;
        // With a view of 600 at 0 and content of 2000, a panel from 500 to 900 scrolls to 300. One
        // from 500 to 1300 would go to 700, but its top is above that, so it scrolls to 500: a
        // panel taller than the view shows its top.
        if (r.bottom() > top + view) to = r.bottom() - view;
        if (r.top() < to) to = r.top();
        to = std::clamp(to, 0.0, std::max(0.0, content - view));
        if (to != top) flick->setProperty("contentY", to);
        return;
    }
}

void FlowGaugeView::remove_cell_of(ChannelAnalysisWidget* host) {
    FlowGaugeGrid* g = grid();
    for (const auto& p : g->panels())
        if (p && p->get_gauge_widget() == host) {
            // Taken out first, because p refers to the vector element that remove_panel erases.
            // The return is needed for the same reason: the loop's iterator is no longer valid.
            FlowGaugeGridPanel* panel = p.data();
            g->remove_panel(panel);
            panel->deleteLater();
            return;
        }
}

void FlowGaugeView::locked_changed() {
    // Returns without a grid instead of making one through grid(); panels added later get the lock
    // in add_widget_panel.
    if (!grid_) return;
    for (const auto& p : grid_->panels())
        if (p) p->set_locked(locked());
}

}  // namespace velmor::dashboard
