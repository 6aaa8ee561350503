#pragma once
// A plain item hosting the plot node tree: x and y windows, grid steps, a cursor and any number
// of series over shared sample buffers. What changed between two frames is kept as dirty flags
// (window, grid, cursor, style, and per series appended / dropped / reset), so several changes
// in one frame make one update, and updatePaintNode hands the tree only those.

#include "core/color.h"
#include "uix/kit/plot_nodes.h"

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velmor::uix {

class PlotView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal x_min READ x_min WRITE set_x_min NOTIFY windowChanged)
    Q_PROPERTY(qreal x_max READ x_max WRITE set_x_max NOTIFY windowChanged)
    Q_PROPERTY(qreal y_min READ y_min WRITE set_y_min NOTIFY windowChanged)
    Q_PROPERTY(qreal y_max READ y_max WRITE set_y_max NOTIFY windowChanged)
    // Grid lines at the multiples of each step (0: none).
    Q_PROPERTY(qreal x_grid_step READ x_grid_step WRITE set_x_grid_step NOTIFY gridChanged)
    Q_PROPERTY(qreal y_grid_step READ y_grid_step WRITE set_y_grid_step NOTIFY gridChanged)
    Q_PROPERTY(QColor grid_color READ grid_color WRITE set_grid_color NOTIFY gridChanged)
    // The cursor's x (NaN: no cursor).
    Q_PROPERTY(qreal cursor_x READ cursor_x WRITE set_cursor_x NOTIFY cursorChanged)
    Q_PROPERTY(QColor cursor_color READ cursor_color WRITE set_cursor_color NOTIFY cursorChanged)

public:
    explicit PlotView(QQuickItem* parent = nullptr);

    qreal x_min() const { return frame_.window.x_min; }
    qreal x_max() const { return frame_.window.x_max; }
    qreal y_min() const { return frame_.window.y_min; }
    qreal y_max() const { return frame_.window.y_max; }
    void set_x_min(qreal v);
    void set_x_max(qreal v);
    void set_y_min(qreal v);
    void set_y_max(qreal v);
    // Both ends of the x window at once (a pan or a zoom).
    void set_x_window(double x_min, double x_max);
    qreal x_grid_step() const { return x_grid_step_; }
    qreal y_grid_step() const { return y_grid_step_; }
    void set_x_grid_step(qreal v);
    void set_y_grid_step(qreal v);
    QColor grid_color() const;
    void set_grid_color(const QColor& c);
    qreal cursor_x() const { return frame_.cursor_x; }
    void set_cursor_x(qreal x);
    QColor cursor_color() const;
    void set_cursor_color(const QColor& c);

    // Series, drawn in the order added; the index is the series' number.
    int add_series(SeriesSamples samples, const Rgba& color, double line_width = 1.5);
    // The series' samples grew at the end / lost count samples at the front (with x by index,
    // its index_base rises by count) / changed otherwise.
    void series_appended(int i);
    void series_dropped(int i, int count);
    void series_reset(int i);
    void clear_series();
    int series_count() const { return int(series_.size()); }
    const SeriesSamples& series_samples(int i) const { return series_.at(size_t(i)).samples; }

    // The scene-graph update outside a window (tests and benchmarks); the caller owns the node.
    QSGNode* update_nodes_for_test(QSGNode* old_node) { return updatePaintNode(old_node, nullptr); }

signals:
    void windowChanged();
    void gridChanged();
    void cursorChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

private:
    void touch(unsigned dirty);
    void fill_grid_lines();

    PlotFrame frame_;
    double x_grid_step_ = 0;
    double y_grid_step_ = 0;
    std::vector<PlotSeries> series_;
    unsigned dirty_ = PlotAllChanged;
};

}  // namespace velmor::uix
