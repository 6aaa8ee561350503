#pragma once
// The grouped grid page: panels on a grid of columns and rows of fixed height, each holding
// one gauge host. An unlocked panel is dragged by the bar along its top and resized by the
// triangles in its bottom corners (a touch on the bar that never moves past the platform's drag
// threshold is a tap and reaches what lies under it, the host's cog); placements snap to whole cells with hysteresis, the edited
// panel keeps its place and the others are pushed down out of its way. Below 600 dp of window
// width (phone mode) the panels stack in one column and only their heights change. The
// arithmetic is flow_grid_math.h, where a press goes gauge_cell.h; these items hold the state,
// the gestures and the layout.

#include "dashboard/layouts/flow_grid_math.h"
#include "dashboard/layouts/gauge_cell.h"
#include "dashboard/host/analysis_page.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <map>

namespace velmor::dashboard {

class FlowGaugeGrid;

class FlowGaugeGridPanel : public velmor::dashboard::GaugeCell {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap grid_config READ grid_config NOTIFY grid_configChanged)
    Q_PROPERTY(double drag_handle_alpha READ drag_handle_alpha NOTIFY handlesChanged)
    Q_PROPERTY(double drag_handle_grip_alpha READ drag_handle_grip_alpha NOTIFY handlesChanged)
    Q_PROPERTY(double resize_handle_alpha READ resize_handle_alpha NOTIFY handlesChanged)
    Q_PROPERTY(double handle_size MEMBER handle_size_ NOTIFY handle_sizeChanged)
    Q_PROPERTY(bool phone_layout READ phone_layout NOTIFY handlesChanged)
    Q_PROPERTY(double ghost_alpha READ ghost_alpha NOTIFY ghostChanged)
    Q_PROPERTY(QRectF ghost_rect READ ghost_rect NOTIFY ghostChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY ghostChanged)

public:
    static constexpr double SNAP_HYSTERESIS = FLOW_SNAP_HYSTERESIS;
    static constexpr double DEFAULT_HANDLE_SIZE = 28;

    explicit FlowGaugeGridPanel(QQuickItem* parent = nullptr);

    const GridPlacement& placement() const { return placement_; }
    void set_placement(const GridPlacement& p);
    QVariantMap grid_config() const;
    double drag_handle_alpha() const { return alphas_.drag; }
    double drag_handle_grip_alpha() const { return alphas_.grip; }
    double resize_handle_alpha() const { return alphas_.corners; }
    bool phone_layout() const { return phone_layout_; }
    double ghost_alpha() const { return ghost_alpha_; }
    QRectF ghost_rect() const { return ghost_rect_; }
    bool editing() const { return mode_ != FlowEditMode::None; }
    FlowEditMode edit_mode() const { return mode_; }

    // Stretches the host over the panel, under the handles, and gives it the panel's lock.
    void add_gauge_widget(ChannelAnalysisWidget* widget);

    // The mode a touch down at pos (panel coordinates) starts; None passes the touch on.
    FlowEditMode mode_at(QPointF pos) const;
    void refresh_handle_alpha();

signals:
    void on_grid_updated();
    void grid_configChanged();
    void handlesChanged();
    void handle_sizeChanged();
    void ghostChanged();

protected:
    // A resize takes the press at once; a drag by the bar watches it, so that a tap there
    // reaches the cog or the option button under the bar.
    Press press_at(QPointF scene_pos) override;
    void press_moved(QPointF scene_pos) override;
    void press_ended(bool taken) override;
    void lock_changed(bool changed) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    FlowGaugeGrid* grid() const;
    void update_ghost();
    void set_ghost(double alpha, const QRectF& rect);

    GridPlacement placement_;
    double handle_size_ = DEFAULT_HANDLE_SIZE;
    bool phone_layout_ = false;
    FlowHandleAlphas alphas_;
    double ghost_alpha_ = 0;
    QRectF ghost_rect_;

    // The gesture.
    FlowEditMode mode_ = FlowEditMode::None;
    QPointF last_scene_;
    GridPlacement start_placement_;
    QRectF start_rect_;
    std::map<FlowGaugeGridPanel*, GridPlacement> baseline_;
    int column_delta_ = 0;
    int row_delta_ = 0;
};

class FlowGaugeGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int columns READ columns WRITE set_columns NOTIFY metricsChanged)
    Q_PROPERTY(double row_height READ row_height WRITE set_row_height NOTIFY metricsChanged)
    Q_PROPERTY(double gap READ gap WRITE set_gap NOTIFY metricsChanged)
    Q_PROPERTY(double minimum_content_height READ minimum_content_height NOTIFY minimum_content_heightChanged)
    Q_PROPERTY(double visible_height READ visible_height WRITE set_visible_height NOTIFY visible_heightChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)

public:
    explicit FlowGaugeGrid(QQuickItem* parent = nullptr);

    int columns() const { return metrics_.columns; }
    void set_columns(int columns);
    double row_height() const { return metrics_.row_height; }
    void set_row_height(double h);
    double gap() const { return metrics_.gap; }
    void set_gap(double g);
    double minimum_content_height() const { return minimum_content_height_; }
    double visible_height() const { return visible_height_; }
    void set_visible_height(double h);
    bool editing() const;
    FlowGridMetrics metrics() const;

    // A new panel (with its look when the grid has a QML engine) at the placement under the
    // storage rule.
    FlowGaugeGridPanel* create_panel(const RawPlacement& placement);
    void add_panel(FlowGaugeGridPanel* panel);
    void remove_panel(FlowGaugeGridPanel* panel);
    const std::vector<QPointer<FlowGaugeGridPanel>>& panels() const { return panels_; }
    std::vector<FlowGaugeGridPanel*> ordered_panels() const;
    GridPlacement next_grid_config() const;
    GridPlacement normalize_grid_config(const RawPlacement& raw) const;

    // One edit step: the other panels back at their baseline, the panel at placement (editing
    // rule), overlaps resolved with it first, a layout refresh asked for.
    void update_panel_grid(FlowGaugeGridPanel* panel, const GridPlacement& placement,
                           const std::map<FlowGaugeGridPanel*, GridPlacement>& baseline);
    void resolve_overlaps(FlowGaugeGridPanel* active = nullptr);

    // Phone mode: the window is narrower than FLOWGAUGE_COMPACT_MAX_WIDTH.
    bool is_narrow_screen() const;
    // Asks for one layout refresh on the next frame (asks of one frame merged).
    void request_refresh();
    // Lays the panels out now.
    void refresh_layout();

signals:
    void metricsChanged();
    void minimum_content_heightChanged();
    void visible_heightChanged();
    void editingChanged();
    void panelsChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void update_height();

    FlowGridMetrics metrics_;
    double minimum_content_height_ = 1;
    double visible_height_ = 1;
    std::vector<QPointer<FlowGaugeGridPanel>> panels_;
    ClockEventPtr refresh_event_;
    QMetaObject::Connection window_width_connection_;
};

class FlowGaugeView : public velmor::dashboard::BaseConfigurableAnalysisPage {
    Q_OBJECT
    QML_ELEMENT
    // The grid the look holds.
    Q_PROPERTY(velmor::dashboard::FlowGaugeGrid* grid READ grid WRITE set_grid NOTIFY gridChanged)

public:
    static constexpr int LAYOUT_VERSION = FLOW_LAYOUT_VERSION;
    static constexpr int GRID_COLUMNS = FLOW_GRID_COLUMNS;
    static constexpr int GRID_ROW_HEIGHT = FLOW_GRID_ROW_HEIGHT;
    static constexpr int GRID_GAP = FLOW_GRID_GAP;
    static constexpr int DEFAULT_PANEL_HEIGHT = FLOW_DEFAULT_PANEL_HEIGHT;

    explicit FlowGaugeView(QQuickItem* parent = nullptr);
    explicit FlowGaugeView(PageContext context, QQuickItem* parent = nullptr);

    FlowGaugeGrid* grid();
    void set_grid(FlowGaugeGrid* grid);
    const Json& layout_config() const { return layout_config_; }

    // Builds the page from its preset or stored configuration (legacy rows converted).
    void init_view() override;
    Json get_page_config() const override;
    void save_config() override;
    // A new gauge: a panel at the grid's next placement (full width, one row, below the rest).
    void place_analysis_widget(ChannelAnalysisWidget* host) override;
    // The page's scroll view moved as little as shows the host's panel whole.
    void bring_into_view(ChannelAnalysisWidget* host) override;

signals:
    void gridChanged();

protected:
    void remove_cell_of(ChannelAnalysisWidget* host) override;
    void locked_changed() override;

private:
    FlowGaugeGridPanel* add_widget_panel(ChannelAnalysisWidget* host, const RawPlacement& placement);
    void clear_panels();

    QPointer<FlowGaugeGrid> grid_;
    Json layout_config_ = normalize_layout(Json());
};

}  // namespace velmor::dashboard
