#pragma once
// The free-form page: each gauge host in a frame (FreeScatter) placed anywhere in the gauge
// area by its centre and size as fractions of the area, so the layout follows the area's size;
// frames overlap and their order is the drawing order. An unlocked frame is moved by dragging
// it (a tap inside it is the host's: its cog) and resized by its four corners; an optional snap
// grid of 1, 2, 5 or 10 percent pulls the edges onto grid lines and keeps the frame inside the
// area. The arithmetic is freeform_math.h; where a press goes, gauge_cell.h.

#include "dashboard/layouts/freeform_math.h"
#include "dashboard/layouts/gauge_cell.h"
#include "dashboard/host/analysis_page.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmor::dashboard {

class FreeformView;

class FreeScatter : public velmor::dashboard::GaugeCell {
    Q_OBJECT
    QML_ELEMENT
    // Targets; the look animates towards them in ALPHA_DURATION.
    Q_PROPERTY(double background_alpha READ background_alpha NOTIFY background_alphaChanged)
    Q_PROPERTY(double handle_alpha READ handle_alpha NOTIFY handle_alphaChanged)
    Q_PROPERTY(double corner_size READ corner_size CONSTANT)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)

public:
    static constexpr double ALPHA_DURATION = 0.5;
    static constexpr double UNLOCKED_ALPHA = 0.7;
    static constexpr double LOCKED_ALPHA = 0.0;
    static constexpr double DRAG_MOVE_ALPHA = 1.0;
    static constexpr double HANDLE_ACTIVE_ALPHA = 1.0;
    static constexpr double HANDLE_INACTIVE_ALPHA = 0.0;
    static constexpr double HANDLE_SHOW_DELAY = 0.1;
    static constexpr double HANDLE_HIDE_DELAY = 2.0;

    explicit FreeScatter(QQuickItem* parent = nullptr);

    double background_alpha() const { return background_alpha_; }
    double handle_alpha() const { return handle_alpha_; }
    bool editing() const { return editing_; }
    // DragCorner's size: 30 dp on a phone or a small screen, else 20 dp.
    double corner_size() const;
    double min_size() const { return std::max(50.0, 2 * corner_size()); }

    void set_view_parent(FreeformView* view) { view_ = view; }
    // Stretches the host over the frame, under the corner handles.
    void add_gauge(ChannelAnalysisWidget* widget);
    ChannelAnalysisWidget* get_gauge() const { return get_gauge_widget(); }

    // Relative placement: the frame follows the area's size.
    void set_placement(const FreePlacement& p);
    const FreePlacement& placement() const { return placement_; }
    bool is_relative() const { return relative_; }
    // Makes the frame relative again from where it stands (centres clamped into the area).
    void convert_to_scaled_position();
    // The frame in area coordinates (y up), and placing it so (absolute until converted).
    FreeRect area_rect() const;
    void set_area_rect(const FreeRect& r);
    // Lays a relative frame out in its area.
    void relayout();

signals:
    void on_position_updated();
    void background_alphaChanged();
    void handle_alphaChanged();
    void editingChanged();

protected:
    // Inside an unlocked frame a press on a corner resizes it at once; elsewhere it goes on to
    // the host as well (a tap reaches the cog, the gauge's buttons) and moves the frame once it
    // passes the drag threshold. While another frame is edited, a press is swallowed.
    Press press_at(QPointF scene_pos) override;
    void press_moved(QPointF scene_pos) override;
    void press_ended(bool taken) override;
    void lock_changed(bool changed) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    QSizeF area_size() const;
    void set_background_alpha(double a);
    void set_handle_alpha(double a);
    void handles_in();
    void handles_out();

    double background_alpha_ = 0;
    double handle_alpha_ = 0;
    FreePlacement placement_;
    bool relative_ = true;
    QPointer<FreeformView> view_;
    QPointer<QQuickItem> area_;
    QMetaObject::Connection area_w_, area_h_;

    bool editing_ = false;
    FreeHandle handle_ = FreeHandle::None;
    QPointF start_area_;  // touch down, area coordinates (y up)
    QPointF offset_;      // from the frame's lower left corner
    FreeRect start_rect_;
    ClockEventPtr show_event_, hide_event_;
};

class FreeformView : public velmor::dashboard::BaseConfigurableAnalysisPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty_gauges READ empty_gauges NOTIFY empty_gaugesChanged)
    Q_PROPERTY(bool gauge_editing READ gauge_editing NOTIFY gauge_editingChanged)
    Q_PROPERTY(int snap_grid_percent READ snap_grid_percent WRITE set_snap_grid_percent NOTIFY snap_grid_percentChanged)
    Q_PROPERTY(QString snap_grid_label READ snap_grid_label NOTIFY snap_grid_percentChanged)
    Q_PROPERTY(QVariantList snap_options READ snap_options CONSTANT)
    // The area the frames sit in (the look's; a page without a look makes one).
    Q_PROPERTY(QQuickItem* gauge_container READ gauge_container WRITE set_gauge_container NOTIFY gauge_containerChanged)

public:
    explicit FreeformView(QQuickItem* parent = nullptr);
    explicit FreeformView(PageContext context, QQuickItem* parent = nullptr);

    bool empty_gauges() const { return empty_gauges_; }
    bool gauge_editing() const { return gauge_editing_; }
    void set_gauge_editing(bool on);
    int snap_grid_percent() const { return snap_grid_percent_; }
    void set_snap_grid_percent(int percent);
    QString snap_grid_label() const { return QString::fromStdString(dashboard::snap_grid_label(snap_grid_percent_)); }
    QVariantList snap_options() const;
    QQuickItem* gauge_container() const override { return gauge_container_; }
    void set_gauge_container(QQuickItem* area);

    // Frames from the bottom-most to the top-most.
    const std::vector<QPointer<FreeScatter>>& frames() const { return frames_; }
    // Builds the page from its preset or stored configuration.
    void init_view() override;
    Json get_page_config() const override;
    void save_config() override;
    void restore_gauge_widgets(const Json& entries) override;
    // A new gauge: a new top-most frame centred on the area at half its width and height.
    void place_analysis_widget(ChannelAnalysisWidget* host) override;
    void snap_scatter_to_grid(FreeScatter* frame, FreeHandle handle);
    // "RAISE", "LOWER", "RAISE TO TOP", "LOWER TO BOTTOM".
    void update_z_index(ChannelAnalysisWidget* host, const QString& mode) override;

signals:
    void empty_gaugesChanged();
    void gauge_editingChanged();
    void snap_grid_percentChanged();
    void gauge_containerChanged();

protected:
    void remove_cell_of(ChannelAnalysisWidget* host) override;
    void locked_changed() override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    // The look's area, or one of the page's own for a page without a look.
    QQuickItem* area();
    FreeScatter* add_frame(ChannelAnalysisWidget* host, const FreePlacement& placement);
    void restack();

    bool empty_gauges_ = false;
    bool gauge_editing_ = false;
    int snap_grid_percent_ = 0;
    QPointer<QQuickItem> gauge_container_;
    std::vector<QPointer<FreeScatter>> frames_;
};

}  // namespace velmor::dashboard
