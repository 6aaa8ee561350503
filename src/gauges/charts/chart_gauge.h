#pragma once
// What the x-y charts share: the graph they draw on (their first child, filling them), the x
// window with its zoom, the cursor with its x text, and the value box beside the cursor (its
// rows are a list model the look draws; where it stands is computed here). Pointer input is
// turned into cursor moves, wheel notches, pinches and drags that each chart handles in its
// own way.

#include "core/channels.h"
#include "core/sourceref.h"
#include "gauges/charts/chart_math.h"
#include "gauges/charts/graph.h"
#include "gauges/framework/base_gauge.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPointF>
#include <optional>
#include <string>
#include <vector>

namespace velmor::gauges {

// The rows of the value box: per lap (in the order laps were first added) and per channel of
// that lap (in the order added), the name " {channel} {lap}:{lap name}" and the value at the
// cursor, shown heavy.
class LineChartMarkerValueView : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the rows of a chart's value box")
public:
    enum Role { NameRole = Qt::UserRole + 1, ValueRole, ColorRole };
    static constexpr const char* EMPTY_VALUE = " ----.-- ";

    struct Row {
        SourceRef lap;
        std::string channel;
        QString name;
        QString value = QString::fromLatin1(EMPTY_VALUE);
        QColor color = Qt::white;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of data's channel and lap; a channel of a lap added again keeps its place.
    void add_marker(const ChannelData& data, const std::string& channel);
    void remove_marker(const std::string& channel, const SourceRef& lap);
    void clear();
    void update_color(const std::string& channel, const SourceRef& lap, const Rgba& color);
    void set_value(const std::string& channel, const SourceRef& lap, const QString& text);
    const std::vector<Row>& rows() const { return rows_; }

private:
    int find(const std::string& channel, const SourceRef& lap) const;
    std::vector<Row> rows_;
    std::vector<SourceRef> lap_order_;
};

class ChartGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the x-y charts")
    Q_PROPERTY(velmor::gauges::LineChartMarkerValueView* marker_rows READ marker_rows CONSTANT)
    Q_PROPERTY(double box_x READ box_x NOTIFY boxChanged)
    Q_PROPERTY(double box_y READ box_y NOTIFY boxChanged)
    Q_PROPERTY(bool right_side READ right_side NOTIFY boxChanged)
    Q_PROPERTY(bool box_visible READ box_visible NOTIFY boxChanged)
    // The box's size, as its look lays it out.
    Q_PROPERTY(double box_width MEMBER box_width_ NOTIFY box_sizeChanged)
    Q_PROPERTY(double box_height MEMBER box_height_ NOTIFY box_sizeChanged)
    Q_PROPERTY(QString x_value_text READ x_value_text NOTIFY x_value_textChanged)
    Q_PROPERTY(bool axis_labels READ axis_labels WRITE set_axis_labels NOTIFY axis_labelsChanged)
    // Where the plot area begins inside the tick labels (the look puts its buttons there).
    Q_PROPERTY(double plot_left READ plot_left NOTIFY plot_areaChanged)
    // The widest the value box may be (its look shortens the row names to keep to it).
    Q_PROPERTY(double box_max_width READ box_max_width NOTIFY plot_areaChanged)

public:
    // The value box keeps this far above the finger on phones and tablets (dp).
    static constexpr double MARKER_POS_OFFSET_MOBILE = 60;
    // The settings buttons at the top centre and the top right, which the box keeps clear of (dp).
    static constexpr BoxKeepOut SETTINGS_BUTTON{50, 50};

    explicit ChartGauge(QQuickItem* parent = nullptr);

    Graph* graph() const { return graph_; }
    LineChartMarkerValueView* marker_rows() { return &rows_; }
    const XWindow& x_window() const { return window_; }
    double marker_pct() const { return marker_pct_; }
    // The cursor's data x (NaN before it was placed).
    double cursor_x() const { return cursor_x_; }
    double box_x() const { return box_.x; }
    double box_y() const { return box_.y; }
    bool right_side() const { return box_.right_side; }
    bool box_visible() const { return box_visible_; }
    QString x_value_text() const { return x_value_text_; }
    double plot_left() const { return graph_->laid_out_area().left(); }
    double box_max_width() const { return value_box_max_width(graph_->laid_out_area().width()); }
    // Tick labels and axis titles (the look turns them on; off, the plot fills the gauge).
    bool axis_labels() const { return axis_labels_; }
    void set_axis_labels(bool on);

    // ---- what the user does (item coordinates), also driven directly by tests ----
    // The pointer or one finger at pos: the cursor follows and is reported.
    void pointer_at(QPointF pos);
    // One wheel notch at item x (true: away from the user, zoom in).
    void wheel_notch(double x, bool zoom_in);
    // A drag with the left button or three fingers, at item x; begin forgets the last position.
    void drag_to(double x, bool begin);
    // Two fingers: begin keeps the distance and window as the start.
    void pinch(QPointF a, QPointF b, bool begin);

protected:
    // The window shown; the cursor keeps its data x.
    void set_window(const XWindow& w);
    // Places the cursor at data x without reporting (NaN hides it).
    void set_cursor_data_x(double x);
    // The cursor at fraction f of the gauge width; report: tell the page.
    void place_cursor(double f, bool report);
    // Places the box beside the cursor at item x; without pointer_y it keeps its height.
    void place_box(double item_x, std::optional<double> pointer_y);
    void set_x_value_text(const QString& text);

    // The chart's answers: the x text of the cursor, the report of a user's cursor move.
    virtual QString format_x(double x) const = 0;
    virtual void report_cursor(double x) = 0;
    // Shows or hides the chart's labels and titles as axis_labels says (the base: x tick labels).
    virtual void show_axis_labels();
    // What a left-button drag does: pan (the line chart) or move the cursor.
    virtual bool drag_pans() const { return true; }
    // The wheel's zoom step as a share of the full extent, and the pinch's factor.
    virtual double zoom_scaling() const { return 0.01; }
    virtual double touch_zoom_scaling() const { return 1e-07; }
    // Pinch moves ignored before zooming starts.
    virtual int pinch_delay() const { return 5; }

    void geometryChange(const QRectF& now, const QRectF& before) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

signals:
    void boxChanged();
    void box_sizeChanged();
    void x_value_textChanged();
    void plot_areaChanged();
    void axis_labelsChanged();

private:
    Graph* graph_ = nullptr;
    LineChartMarkerValueView rows_;
    XWindow window_;
    double marker_pct_ = 0;
    double cursor_x_ = std::nan("");
    BoxPlacement box_;
    bool box_visible_ = false;
    double box_width_ = 0, box_height_ = 0;
    QString x_value_text_;
    std::optional<double> last_drag_x_;
    double pinch_start_distance_ = 0;
    XWindow pinch_start_;
    int pinch_moves_ = 0;
    int wheel_accumulated_ = 0;
    bool axis_labels_ = false;
};

}  // namespace velmor::gauges
