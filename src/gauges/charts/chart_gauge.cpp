/*
 * Turns hover, mouse, wheel and touch input into cursor moves and window changes, and keeps the
 * value box's rows as a list model. The event handlers feed pointer_at, wheel_notch, drag_to and
 * pinch, which end in place_cursor or set_window. The cursor is held as a data x, so after a
 * change of window, size or labels the box is placed again from cursor_x_. Rows are found by
 * channel and lap together, and derived charts supply the x text and the cursor report.
 */
#include "gauges/charts/chart_gauge.h"

#include "core/color_scheme.h"
#include "core/utils.h"
#include "uix/color/qt_color.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

// ---- the value box's rows

int LineChartMarkerValueView::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant LineChartMarkerValueView::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Row& r = rows_[size_t(index.row())];
    switch (role) {
        case NameRole: return r.name;
        case ValueRole: return r.value;
        case ColorRole: return r.color;
        default: return {};
    }
}

QHash<int, QByteArray> LineChartMarkerValueView::roleNames() const {
    return {{NameRole, "name"}, {ValueRole, "value"}, {ColorRole, "row_color"}};
}

int LineChartMarkerValueView::find(const std::string& channel, const SourceRef& lap) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].channel == channel && rows_[i].lap == lap) return int(i);
    return -1;
}

// A known channel and lap just gets its name refreshed, keeping place, value and colour. A new one
// is grouped with its lap: with rows A/speed and B/speed, adding A/rpm finds B/speed as the first
// row of a higher rank and inserts at index 1.
void LineChartMarkerValueView::add_marker(const ChannelData& data, const std::string& channel) {
    const QString name = QString::fromStdString(" " + channel + " " + data.source.lap + ":" + data.name);
    if (const int i = find(channel, data.source); i >= 0) {
        rows_[size_t(i)].name = name;
        emit dataChanged(index(i), index(i), {NameRole});
        return;
    }
    // Must come before ranking, because a lap not in the list would rank past the last one.
    if (std::find(lap_order_.begin(), lap_order_.end(), data.source) == lap_order_.end()) lap_order_.push_back(data.source);
    // After the last row of the same lap, else before the first row of a later lap.
    const auto lap_rank = [this](const SourceRef& lap) {
        return size_t(std::find(lap_order_.begin(), lap_order_.end(), lap) - lap_order_.begin());
    };
    const size_t rank = lap_rank(data.source);
    size_t at = rows_.size();
    for (size_t i = 0; i < rows_.size(); ++i)
        if (lap_rank(rows_[i].lap) > rank) {
            at = i;
            break;
        }
    // The model must announce the insertion before rows_ changes, or attached views lose track of
    // their rows.
    beginInsertRows({}, int(at), int(at));
    Row row;
    row.lap = data.source;
    row.channel = channel;
    row.name = name;
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), std::move(row));
    endInsertRows();
}

void LineChartMarkerValueView::remove_marker(const std::string& channel, const SourceRef& lap) {
    const int i = find(channel, lap);
    if (i < 0) return;
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
    // With its last row gone the lap loses its rank; added again later, it goes to the end.
    if (std::none_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.lap == lap; }))
        lap_order_.erase(std::remove(lap_order_.begin(), lap_order_.end(), lap), lap_order_.end());
}

void LineChartMarkerValueView::clear() {
    beginResetModel();
    rows_.clear();
    lap_order_.clear();
    endResetModel();
}

void LineChartMarkerValueView::update_color(const std::string& channel, const SourceRef& lap, const Rgba& color) {
    const int i = find(channel, lap);
    if (i < 0) return;
    const QColor c = uix::to_qcolor(color);
    // An equal colour emits nothing, which spares the views a needless update.
    if (rows_[size_t(i)].color == c) return;
    rows_[size_t(i)].color = c;
    emit dataChanged(index(i), index(i), {ColorRole});
}

void LineChartMarkerValueView::set_value(const std::string& channel, const SourceRef& lap, const QString& text) {
    const int i = find(channel, lap);
    // Unknown rows are ignored, so a value may arrive for a marker that was already removed.
    if (i < 0 || rows_[size_t(i)].value == text) return;
    rows_[size_t(i)].value = text;
    emit dataChanged(index(i), index(i), {ValueRole});
}

// ---- the chart base

ChartGauge::ChartGauge(QQuickItem* parent) : BaseGauge(parent) {
    // The gauge paints nothing itself; the graph child does.
    setFlag(ItemHasContents, false);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    graph_ = new Graph(this);
    // Puts the graph behind the other children, such as the value box the look adds.
    graph_->setZ(-1);
    graph_->set_padding(1);
    graph_->set_y_range(0, 100);
    graph_->set_y_ticks(10);
    graph_->set_grid(true, true);
    const Rgba grid = ColorScheme::get_medium_background();
    graph_->set_colors(grid, grid);
    // Labels (once the look turns them on) at the x grid lines, in the x text's two decimals.
    graph_->set_label_style(15, QColor::fromRgbF(0.7f, 0.7f, 0.7f), true);
    graph_->set_label_format("%.2f");
    connect(graph_, &Graph::plot_areaChanged, this, &ChartGauge::plot_areaChanged);
    // The look lays the box out after its rows change, and the plot it keeps to moves with the
    // labels: it is placed again.
    const auto place_again = [this] {
        // NaN means there is no cursor, and a window without width would divide by zero. For a
        // width of 400, a window of 10 to 30 and a cursor at 15, the box goes beside item x 100.
        if (std::isfinite(cursor_x_) && window_.width() > 0)
            place_box(width() * (cursor_x_ - window_.left) / window_.width(), std::nullopt);
    };
    connect(this, &ChartGauge::box_sizeChanged, this, place_again);
    connect(this, &ChartGauge::plot_areaChanged, this, place_again);
}

void ChartGauge::set_axis_labels(bool on) {
    if (on == axis_labels_) return;
    axis_labels_ = on;
    show_axis_labels();
    emit axis_labelsChanged();
}

void ChartGauge::show_axis_labels() { graph_->set_grid_labels(axis_labels_, false); }

void ChartGauge::geometryChange(const QRectF& now, const QRectF& before) {
    BaseGauge::geometryChange(now, before);
    graph_->setSize(now.size());
    if (now.size() != before.size() && std::isfinite(cursor_x_) && window_.width() > 0)
        place_box(width() * (cursor_x_ - window_.left) / window_.width(), std::nullopt);
}

// cursor_x_ stays, so the box moves on screen: at width 400 and cursor 25, going from a window of
// 0 to 100 to one of 0 to 50 takes it from item x 100 to 200.
void ChartGauge::set_window(const XWindow& w) {
    window_ = w;
    graph_->set_x_window(w.left, w.right);
    if (std::isfinite(cursor_x_) && w.width() > 0) place_box(width() * (cursor_x_ - w.left) / w.width(), std::nullopt);
}

void ChartGauge::set_x_value_text(const QString& text) {
    if (text == x_value_text_) return;
    x_value_text_ = text;
    emit x_value_textChanged();
}

// NaN hides the box and clears the text. This does not position the box; callers that move the
// cursor on screen call place_box as well.
void ChartGauge::set_cursor_data_x(double x) {
    cursor_x_ = x;
    graph_->set_marker_x(x);
    const bool shown = std::isfinite(x);
    set_x_value_text(shown ? format_x(x) : QString());
    if (shown != box_visible_) {
        box_visible_ = shown;
        emit boxChanged();
    }
}

// A fraction of 0.25 in a window of 10 to 30 gives data x 15. With report false the cursor moves
// without a call to report_cursor.
void ChartGauge::place_cursor(double f, bool report) {
    marker_pct_ = f;
    const double x = window_.left + f * window_.width();
    set_cursor_data_x(x);
    if (report) report_cursor(x);
}

void ChartGauge::place_box(double item_x, std::optional<double> pointer_y) {
    // The graph's area is in its own coordinates, while the box is placed in the gauge's.
    const QRectF plot = graph_->laid_out_area().translated(graph_->position());
    const BoxRoom plot_room{plot.left(), plot.right(), plot.top(), plot.bottom()};
    const BoxPlacement p =
        place_value_box(width(), height(), box_width_, box_height_, item_x, pointer_y, box_.y,
                                             is_mobile_platform(), SETTINGS_BUTTON, plot_room);
    // An unchanged placement emits nothing, so the repeated calls from layout changes do not keep
    // triggering the look.
    if (p == box_) return;
    box_ = p;
    emit boxChanged();
}

void ChartGauge::pointer_at(QPointF pos) {
    // Written as a negation so that a NaN width is refused along with zero. Positions outside the
    // gauge are dropped, not clamped.
    if (!(width() > 0) || pos.x() < 0 || pos.x() > width() || pos.y() < 0 || pos.y() > height()) return;
    const double f = pos.x() / width();
    // The box is placed first because place_cursor may make it visible, and it would otherwise
    // show at its old position.
    place_box(pos.x(), pos.y());
    place_cursor(f, true);
}

void ChartGauge::wheel_notch(double x, bool zoom_in) {
    if (is_mobile_platform() || !(width() > 0)) return;
    const XWindow w = wheel_zoom(window_, x / width(), zoom_in, zoom_scaling());
    if (w == window_) return;
    set_window(w);
}

void ChartGauge::drag_to(double x, bool begin) {
    // A first position has nothing to be compared with, so it is just remembered.
    if (begin || !last_drag_x_) {
        last_drag_x_ = x;
        return;
    }
    const double plot_width = graph_->plot_area().width();
    if (plot_width > 0 && window_.width() > 0) {
        // The content follows the pointer: dragging left shows later data.
        const double step = (*last_drag_x_ - x) / plot_width * window_.width();
        const XWindow w = pan_window(window_, step);
        if (!(w == window_)) set_window(w);
    }
    // Stored even when the window did not change, so the next step is measured from here.
    last_drag_x_ = x;
}

void ChartGauge::pinch(QPointF a, QPointF b, bool begin) {
    const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
    if (begin) {
        pinch_start_distance_ = distance;
        pinch_start_ = window_;
        pinch_moves_ = 0;
        return;
    }
    // With the default delay of 5 the sixth move is the first to zoom. It works from the starting
    // window and the whole change in distance, so rounding does not build up between moves.
    if (++pinch_moves_ <= pinch_delay() || !(width() > 0)) return;
    const double f = (a.x() + b.x()) / 2 / width();
    const XWindow w = pinch_zoom(pinch_start_, distance - pinch_start_distance_, width(), f, touch_zoom_scaling());
    if (!(w == window_)) set_window(w);
}

void ChartGauge::hoverMoveEvent(QHoverEvent* event) {
    // Only a pointer that moved moves the cursor. The window repeats a resting pointer's hover
    // every frame the scene changes (its last position is its position then): also when a chart
    // comes out from under a panel or slides in under the pointer, which must not claim the
    // cursor from the playback and the other gauges.
    const QEventPoint& point = event->point(0);
    if (point.sceneLastPosition() != point.scenePosition()) pointer_at(event->position());
    // Left unaccepted so that the hover can go on to other items.
    event->ignore();
}

void ChartGauge::wheelEvent(QWheelEvent* event) {
    wheel_accumulated_ += event->angleDelta().y();
    // Qt reports 120 for a usual wheel notch, and finer devices send less. Deltas of 50, 50 and 50
    // make one notch and carry 30 over; the sign gives the direction.
    while (std::abs(wheel_accumulated_) >= 120) {
        const bool in = wheel_accumulated_ > 0;
        wheel_accumulated_ += in ? -120 : 120;
        wheel_notch(event->position().x(), in);
    }
    event->accept();
}

void ChartGauge::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The press either starts a pan or moves the cursor at once, as the chart's drag_pans says.
    if (drag_pans()) drag_to(event->position().x(), true);
    else pointer_at(event->position());
    event->accept();
}

void ChartGauge::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (drag_pans()) drag_to(event->position().x(), false);
    else pointer_at(event->position());
}

// Forgetting the position keeps the next drag from jumping by the distance between the two.
void ChartGauge::mouseReleaseEvent(QMouseEvent*) { last_drag_x_.reset(); }

void ChartGauge::touchEvent(QTouchEvent* event) {
    const auto& points = event->points();
    std::vector<QPointF> held;
    bool pressed = false;
    for (const auto& p : points) {
        if (p.state() == QEventPoint::Pressed) pressed = true;
        // Lifted fingers are still listed in the event but do not count towards the gesture.
        if (p.state() != QEventPoint::Released) held.push_back(p.position());
    }
    if (held.size() == 1) {
        pointer_at(held[0]);
    } else if (held.size() == 2) {
        // A finger landing in this event restarts the pinch from the present distance and window.
        pinch(held[0], held[1], pressed);
    } else if (held.size() == 3 && drag_pans()) {
        // The mean x of the three fingers acts as a single drag position.
        drag_to((held[0].x() + held[1].x() + held[2].x()) / 3, pressed);
    }
    // Once a finger lifts, the drag position is stale and the pinch delay starts over.
    if (qsizetype(held.size()) < points.size() || event->type() == QEvent::TouchEnd) {
        last_drag_x_.reset();
        pinch_moves_ = 0;
    }
    // Qt stops sending updates for a touch whose begin event was not accepted.
    event->accept();
}

}  // namespace velmor::gauges
