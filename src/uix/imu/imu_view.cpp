/*
 * Turns parsed OBJ objects into vertex buffers for Qt Quick 3D and keeps the pose of the last
 * object in step with sensor values and gestures. Property writes, drags, pinches and wheel steps
 * all end in set_input, which stores the value, signals a change and lets move_model recompute one
 * component of the pose. Mouse and touch events share touch_down, touch_move and touch_up, the
 * mouse being point -1. A load replaces the whole scene: the old objects are withdrawn first, then
 * the file is read, and the new objects are announced only once the pose is set.
 */
#include "uix/imu/imu_view.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "core/utils.h"

#include <QQuickWindow>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>
#include <cstring>

namespace velmor::uix {

// ---- geometry ----

ImuModelGeometry::ImuModelGeometry(const ObjObject& object)
    : name_(QString::fromStdString(object.name)), has_colors_(!object.colors.empty()),
      triangles_(int(object.triangle_count())) {
    const int floats = has_colors_ ? 10 : 6;  // position, normal[, colour rgba]
    // 24 bytes a vertex without colours, 40 with them. The attribute offsets 0, 12 and 24 below
    // depend on the order in which the loop writes.
    const int stride = floats * int(sizeof(float));
    // The buffer starts uninitialised, so the loop must fill every float. That needs normals, and
    // colours when present, to be as long as positions, as parse_obj leaves them.
    QByteArray data(qsizetype(object.positions.size()) * stride, Qt::Uninitialized);
    auto* out = reinterpret_cast<float*>(data.data());
    for (size_t i = 0; i < object.positions.size(); ++i) {
        const QVector3D& p = object.positions[i];
        const QVector3D& n = object.normals[i];
        *out++ = p.x(), *out++ = p.y(), *out++ = p.z();
        *out++ = n.x(), *out++ = n.y(), *out++ = n.z();
        if (has_colors_) {
            const QVector3D& c = object.colors[i];
            *out++ = c.x(), *out++ = c.y(), *out++ = c.z(), *out++ = 1.0f;
        }
    }
    setVertexData(data);
    setStride(stride);
    // No index attribute is added, so each three vertices in a row are one triangle.
    setPrimitiveType(QQuick3DGeometry::PrimitiveType::Triangles);
    setBounds(object.min, object.max);
    addAttribute(QQuick3DGeometry::Attribute::PositionSemantic, 0, QQuick3DGeometry::Attribute::F32Type);
    addAttribute(QQuick3DGeometry::Attribute::NormalSemantic, 3 * sizeof(float), QQuick3DGeometry::Attribute::F32Type);
    if (has_colors_)
        addAttribute(QQuick3DGeometry::Attribute::ColorSemantic, 6 * sizeof(float), QQuick3DGeometry::Attribute::F32Type);
}

// ---- the view ----

ImuView::ImuView(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    init_view();
}

// The objects are children of the view, so ~QObject deletes them right away although clear_scene
// has only scheduled them; Qt discards the pending deletion along with the object.
ImuView::~ImuView() { clear_scene(); }

// listening_ is read only by wheel_steps: after cleanup_view, drags, pinches and property writes
// still move the model.
void ImuView::init_view() { listening_ = true; }
void ImuView::cleanup_view() { listening_ = false; }

// What each assignment does to imu_obj:
//   position_x, _y, _z     position x, y, z = the value
//   rotation_x, _y, _z     rotation x, y, z = the value
//   accel_x                position z = position_z - accel_x * ACCELX_SCALING (depth)
//   accel_y                position x = position_x + accel_y * ACCELY_SCALING (sideways)
//   accel_z                position y = position_y - (accel_z - 1) * ACCELZ_SCALING (1 g: rest height)
//   gyro_yaw               rotation y = rotation_y - gyro_yaw * GYRO_SCALING
//   gyro_pitch             rotation x = rotation_x - gyro_pitch * GYRO_SCALING
//   gyro_roll              rotation z = rotation_z + gyro_roll * GYRO_SCALING
void ImuView::move_model(Input input) {
    // Without a scene the value is stored but the pose stays. load_model later starts from
    // position_ and rotation_; stored accelerations and rates count again only when they are next
    // assigned.
    if (objects_.empty()) return;
    QVector3D& p = model_position_;
    QVector3D& r = model_rotation_;
    // Each input recomputes one component from the stored base value, so offsets never pile up.
    // The last writer of a component wins: a drag that sets rotation_y drops the gyro_yaw offset
    // until gyro_yaw is assigned again.
    switch (input) {
        case Input::position_x: p.setX(float(position_[0])); break;
        case Input::position_y: p.setY(float(position_[1])); break;
        case Input::position_z: p.setZ(float(position_[2])); break;
        case Input::rotation_x: r.setX(float(rotation_[0])); break;
        case Input::rotation_y: r.setY(float(rotation_[1])); break;
        case Input::rotation_z: r.setZ(float(rotation_[2])); break;
        // With position_z -5 and accel_x 0.2 the depth becomes -5 - 0.2 * 5 = -6.
        case Input::accel_x: p.setZ(float(position_[2] - accel_[0] * ACCELX_SCALING)); break;
        case Input::accel_y: p.setX(float(position_[0] + accel_[1] * ACCELY_SCALING)); break;
        // With position_y -0.3, a reading of 1 keeps the height at -0.3 and a reading of 1.5 gives
        // -0.3 - 0.5 * 2 = -1.3.
        case Input::accel_z: p.setY(float(position_[1] - (accel_[2] - 1.0) * ACCELZ_SCALING)); break;
        case Input::gyro_yaw: r.setY(float(rotation_[1] - gyro_[0] * GYRO_SCALING)); break;
        case Input::gyro_pitch: r.setX(float(rotation_[0] - gyro_[1] * GYRO_SCALING)); break;
        case Input::gyro_roll: r.setZ(float(rotation_[2] + gyro_[2] * GYRO_SCALING)); break;
    }
    emit model_poseChanged();
}

// field must be the member that input stands for, because move_model reads the stored members and
// not v.
void ImuView::set_input(Input input, double& field, double v) {
    if (!std::isfinite(v)) return;  // a missing sample moves nothing
    const bool changed = field != v;
    field = v;
    if (changed) {
        switch (input) {
            case Input::position_x: emit position_xChanged(); break;
            case Input::position_y: emit position_yChanged(); break;
            case Input::position_z: emit position_zChanged(); break;
            case Input::rotation_x: emit rotation_xChanged(); break;
            case Input::rotation_y: emit rotation_yChanged(); break;
            case Input::rotation_z: emit rotation_zChanged(); break;
            case Input::accel_x:
            case Input::accel_y:
            case Input::accel_z: emit accelChanged(); break;
            case Input::gyro_yaw:
            case Input::gyro_pitch:
            case Input::gyro_roll: emit gyroChanged(); break;
        }
    }
    // Runs for an unchanged value too, since another input may have written the component
    // meanwhile: after accel_x has moved z to -6, assigning position_z -5 again brings it back to
    // -5.
    move_model(input);
}

void ImuView::set_position_x(double v) { set_input(Input::position_x, position_[0], v); }
void ImuView::set_position_y(double v) { set_input(Input::position_y, position_[1], v); }
void ImuView::set_position_z(double v) { set_input(Input::position_z, position_[2], v); }
void ImuView::set_rotation_x(double v) { set_input(Input::rotation_x, rotation_[0], v); }
void ImuView::set_rotation_y(double v) { set_input(Input::rotation_y, rotation_[1], v); }
void ImuView::set_rotation_z(double v) { set_input(Input::rotation_z, rotation_[2], v); }
void ImuView::set_accel_x(double v) { set_input(Input::accel_x, accel_[0], v); }
void ImuView::set_accel_y(double v) { set_input(Input::accel_y, accel_[1], v); }
void ImuView::set_accel_z(double v) { set_input(Input::accel_z, accel_[2], v); }
void ImuView::set_gyro_yaw(double v) { set_input(Input::gyro_yaw, gyro_[0], v); }
void ImuView::set_gyro_pitch(double v) { set_input(Input::gyro_pitch, gyro_[1], v); }
void ImuView::set_gyro_roll(double v) { set_input(Input::gyro_roll, gyro_[2], v); }

// ---- the scene ----

void ImuView::clear_scene() {
    if (objects_.empty()) return;
    std::vector<ImuModelGeometry*> old;
    // objects_ is emptied before the signal, so bindings that run during it read an empty list and
    // a null imu_obj.
    old.swap(objects_);
    emit objectsChanged();  // the look lets go of the old objects first
    // Deletion waits for the event loop, so code still running in the current event can finish
    // with the old objects.
    for (ImuModelGeometry* g : old) g->deleteLater();
}

void ImuView::set_error(const QString& text) { set_property(this, error_message_, text, &ImuView::error_messageChanged); }

void ImuView::load_model(const QString& path) {
    // The path is stored even if the load fails, which lets set_model_path recognise a repeated
    // bad path. Its signal goes out last on both ways out, when the scene or the error is already
    // in place.
    const bool path_changed = model_path_ != path;
    model_path_ = path;
    clear_scene();
    try {
        const ObjModel model = read_obj_file(path);
        for (const ObjObject& o : model.objects) {
            auto* g = new ImuModelGeometry(o);
            // The view owns the object from here until clear_scene or its own end.
            g->setParent(this);
            objects_.push_back(g);
        }
    } catch (const std::exception& e) {
        set_error(QString::fromUtf8(e.what()));
        log_warning("ImuView: {}", e.what());
        if (path_changed) emit model_pathChanged();
        throw;
    }
    // The rest pose is a copy of the position and rotation in force at load time. Later writes
    // change model_position_ and model_rotation_ only, so the other objects stay where this load
    // put them.
    rest_position_ = QVector3D(float(position_[0]), float(position_[1]), float(position_[2]));
    rest_rotation_ = QVector3D(float(rotation_[0]), float(rotation_[1]), float(rotation_[2]));
    model_position_ = rest_position_;
    model_rotation_ = rest_rotation_;
    set_error({});
    // Sent after the poses and the error are settled, because rest_position and rest_rotation are
    // announced by this signal as well.
    emit objectsChanged();
    emit model_poseChanged();
    if (path_changed) emit model_pathChanged();
}

void ImuView::set_model_path(const QString& path) {
    // A path that is already shown or has already failed is not read again; load_model does read
    // it again. Before the first load there is neither object nor error, so even an empty path
    // goes through to the reader, which refuses it.
    if (path == model_path_ && (!objects_.empty() || !error_message_.isEmpty())) return;
    try {
        load_model(path);
    } catch (const std::exception&) {
        // shown in error_message and logged
    }
}

QQmlListProperty<ImuModelGeometry> ImuView::objects_list() {
    // Only count and at are supplied, so QML can read the list but not append to it or clear it.
    // The data pointer is the address of objects_, so both functions see the current vector.
    return {this, &objects_,
            [](QQmlListProperty<ImuModelGeometry>* l) -> qsizetype {
                return qsizetype(static_cast<std::vector<ImuModelGeometry*>*>(l->data)->size());
            },
            [](QQmlListProperty<ImuModelGeometry>* l, qsizetype i) -> ImuModelGeometry* {
                return static_cast<std::vector<ImuModelGeometry*>*>(l->data)->at(size_t(i));
            }};
}

void ImuView::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    update_size_scaling();
}

void ImuView::update_size_scaling() {
    // One density-independent pixel is one logical pixel, the window's pixel ratio physical
    // pixels: the zoom step shrinks on a denser display.
    const double density = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A ratio of 2 gives 0.5 and so a zoom step of 0.1 where a ratio of 1 gives 0.2.
    size_scaling_ = density > 0 ? 1.0 / density : 1.0;
}

// ---- gestures ----

bool ImuView::inside(QPointF pos) const { return pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height(); }

bool ImuView::touch_down(int id, QPointF pos, Button button) {
    // A left press or a touch, which arrives as none, starts the tap measure afresh; a right or
    // middle press leaves the total as it was.
    if (button == Button::left || button == Button::none) total_drag_ = 0;
    last_button_ = button;
    // A point that goes down outside is not held, so touch_move refuses its later moves.
    if (!inside(pos)) return false;
    touches_[id] = pos;
    return true;
}

bool ImuView::touch_move(int id, QPointF pos) {
    const auto held = touches_.find(id);
    if (held == touches_.end()) return false;
    const QPointF before = held->second;
    const double dx = pos.x() - before.x(), dy = pos.y() - before.y();
    // This sums the path and not the distance from the start: 6 to the right and 6 back make 12,
    // which is over the tap threshold of 10. Both fingers of a pinch add to it.
    total_drag_ += std::fabs(dx) + std::fabs(dy);
    if (touches_.size() == 1) {
        // Item y grows downwards: a drag down tips the nose down, a drag right turns it right.
        const double x_angle = dx / std::max(1.0, width()) * 360.0;
        const double y_angle = dy / std::max(1.0, height()) * 360.0;
        // The held point advances with every move, so dx and dy are one step and not the way since
        // the press.
        held->second = pos;
        set_rotation_x(rotation_[0] - y_angle * ROTATION_SCALING);
        // In a view 400 wide, a step of 40 to the right is 36 degrees, scaled by 0.2 to a turn of
        // 7.2.
        set_rotation_y(rotation_[1] + x_angle * ROTATION_SCALING);
    } else if (touches_.size() == 2) {
        // The map has exactly two entries here, so the other finger is the first one if id is the
        // second, and otherwise the second.
        const QPointF other = std::next(touches_.begin())->first == id ? touches_.begin()->second
                                                                       : std::next(touches_.begin())->second;
        auto squared = [](QPointF a, QPointF b) { return (a.x() - b.x()) * (a.x() - b.x()) + (a.y() - b.y()) * (a.y() - b.y()); };
        const double was = squared(before, other), now = squared(pos, other);
        held->second = pos;
        // The change in spread only chooses the direction; each move event zooms by one fixed
        // step, from -5 to -4.8 at a size scaling of 1. An equal distance does nothing.
        if (now > was) set_position_z(position_[2] + zoom_step());
        else if (now < was) set_position_z(position_[2] - zoom_step());
    } else {
        // Three or more points neither turn nor zoom, but they are tracked so that the model does
        // not jump once fingers lift and two or one remain.
        held->second = pos;
    }
    return true;
}

bool ImuView::touch_up(int id, QPointF pos) {
    // The point is released before the inside test; one left behind by a release outside would
    // make the next one-finger drag look like a pinch.
    const bool held = touches_.erase(id) > 0;
    if (!inside(pos)) return held;
    if (total_drag_ < DRAG_CUSTOMIZE_THRESHOLD) {
        total_drag_ = DRAG_CUSTOMIZE_THRESHOLD;  // a second release without a new press taps nothing
        emit on_customize();
    }
    return true;
}

void ImuView::wheel_steps(int steps, QPointF pos) {
    if (!listening_ || is_mobile_platform() || !inside(pos) || steps == 0) return;
    // Steps are applied one by one, so a jump of three notches writes position_z three times.
    for (int k = 0; k < std::abs(steps); ++k) {
        if (steps > 0) {
            set_position_z(position_[2] + TOUCHWHEEL_ZOOM_MULTIPLIER * zoom_step());
            total_drag_ += 100;
        } else {
            set_position_z(position_[2] - TOUCHWHEEL_ZOOM_MULTIPLIER * zoom_step());
        }
    }
}

namespace {
ImuView::Button button_of(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return ImuView::Button::left;
        case Qt::RightButton: return ImuView::Button::right;
        case Qt::MiddleButton: return ImuView::Button::middle;
        // Further buttons, such as back and forward, become none and so restart the tap measure
        // like a touch.
        default: return ImuView::Button::none;
    }
}
}  // namespace

void ImuView::mousePressEvent(QMouseEvent* event) {
    guarded([&] { event->setAccepted(touch_down(-1, event->position(), button_of(event->button()))); });
}
void ImuView::mouseMoveEvent(QMouseEvent* event) {
    guarded([&] { event->setAccepted(touch_move(-1, event->position())); });
}
void ImuView::mouseReleaseEvent(QMouseEvent* event) {
    guarded([&] { event->setAccepted(touch_up(-1, event->position())); });
}

void ImuView::touchEvent(QTouchEvent* event) {
    guarded([&] {
        bool any = false;
        for (const QEventPoint& p : event->points()) {
            switch (p.state()) {
                case QEventPoint::Pressed: any |= touch_down(p.id(), p.position()); break;
                case QEventPoint::Updated: any |= touch_move(p.id(), p.position()); break;
                case QEventPoint::Released: any |= touch_up(p.id(), p.position()); break;
                // A finger that rests while another moves still counts as taken if the view holds
                // it.
                default: any |= touches_.count(p.id()) > 0; break;
            }
        }
        event->setAccepted(any);
    });
    // A cancelled sequence need not bring releases, so the held points are dropped here; otherwise
    // they would count as fingers in the next gesture.
    if (event->type() == QEvent::TouchCancel) touches_.clear();
}

void ImuView::wheelEvent(QWheelEvent* event) {
    guarded([&] {
        wheel_remainder_ += event->angleDelta().y();
        // Small deltas add up: three of 50 make 150, which is one step with 30 kept. Division
        // truncates towards zero, so -150 gives -1 and keeps -30.
        const int steps = wheel_remainder_ / 120;  // one notch of a common wheel
        wheel_remainder_ -= steps * 120;
        wheel_steps(steps, event->position());
        // Accepted even when wheel_steps ignored the steps, so the event does not go on to an item
        // below.
        event->accept();
    });
}

}  // namespace velmor::uix
