#pragma once
// ImuView: a vehicle model read from an OBJ file, shown in a perspective scene (its look holds
// the View3D, the camera of 15 degrees, near 1, far 1000, and the lights) and moved by the values
// of an inertial measurement unit: three accelerations shift the model, three rotation rates turn
// it, each relative to the rest pose. A one-finger drag turns the model, a pinch or the mouse
// wheel zooms (moves it along the depth axis), and a tap asks for another model (on_customize).
//
// Every object of the file starts at the rest pose; only the last one (imu_obj) follows the
// values. Values set while no model is loaded are kept and move nothing. A model that cannot be
// read leaves an empty scene and says why in error_message.

#include "uix/imu/obj_model.h"

#include <QPointF>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

#include <map>
#include <vector>

namespace velmor::uix {

// One object of a model as the scene draws it: positions, normals and, when the file has them,
// vertex colours, as one interleaved triangle list.
class ImuModelGeometry : public QQuick3DGeometry {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ImuView from its model file")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool has_colors READ has_colors CONSTANT)
    Q_PROPERTY(int triangle_count READ triangle_count CONSTANT)

public:
    explicit ImuModelGeometry(const ObjObject& object);
    QString name() const { return name_; }
    bool has_colors() const { return has_colors_; }
    int triangle_count() const { return triangles_; }

private:
    QString name_;
    bool has_colors_ = false;
    int triangles_ = 0;
};

class ImuView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double position_x READ position_x WRITE set_position_x NOTIFY position_xChanged)
    Q_PROPERTY(double position_y READ position_y WRITE set_position_y NOTIFY position_yChanged)
    Q_PROPERTY(double position_z READ position_z WRITE set_position_z NOTIFY position_zChanged)
    Q_PROPERTY(double rotation_x READ rotation_x WRITE set_rotation_x NOTIFY rotation_xChanged)
    Q_PROPERTY(double rotation_y READ rotation_y WRITE set_rotation_y NOTIFY rotation_yChanged)
    Q_PROPERTY(double rotation_z READ rotation_z WRITE set_rotation_z NOTIFY rotation_zChanged)
    Q_PROPERTY(double accel_x READ accel_x WRITE set_accel_x NOTIFY accelChanged)
    Q_PROPERTY(double accel_y READ accel_y WRITE set_accel_y NOTIFY accelChanged)
    Q_PROPERTY(double accel_z READ accel_z WRITE set_accel_z NOTIFY accelChanged)
    Q_PROPERTY(QVector3D accel READ accel NOTIFY accelChanged)
    Q_PROPERTY(double gyro_yaw READ gyro_yaw WRITE set_gyro_yaw NOTIFY gyroChanged)
    Q_PROPERTY(double gyro_pitch READ gyro_pitch WRITE set_gyro_pitch NOTIFY gyroChanged)
    Q_PROPERTY(double gyro_roll READ gyro_roll WRITE set_gyro_roll NOTIFY gyroChanged)
    Q_PROPERTY(QVector3D gyro READ gyro NOTIFY gyroChanged)
    // Assigning builds the scene for that file (a failure leaves it empty, see error_message).
    Q_PROPERTY(QString model_path READ model_path WRITE set_model_path NOTIFY model_pathChanged)
    Q_PROPERTY(QString error_message READ error_message NOTIFY error_messageChanged)
    Q_PROPERTY(QQmlListProperty<velmor::uix::ImuModelGeometry> objects READ objects_list NOTIFY objectsChanged)
    Q_PROPERTY(velmor::uix::ImuModelGeometry* imu_obj READ imu_obj NOTIFY objectsChanged)
    // The pose of imu_obj, and the pose the other objects were given when the scene was built.
    Q_PROPERTY(QVector3D model_position READ model_position NOTIFY model_poseChanged)
    Q_PROPERTY(QVector3D model_rotation READ model_rotation NOTIFY model_poseChanged)
    Q_PROPERTY(QVector3D rest_position READ rest_position NOTIFY objectsChanged)
    Q_PROPERTY(QVector3D rest_rotation READ rest_rotation NOTIFY objectsChanged)
    // The camera of the look.
    Q_PROPERTY(double field_of_view READ field_of_view CONSTANT)
    Q_PROPERTY(double clip_near READ clip_near CONSTANT)
    Q_PROPERTY(double clip_far READ clip_far CONSTANT)

public:
    static constexpr double ACCELX_SCALING = 5.0;
    static constexpr double ACCELY_SCALING = 1.0;
    static constexpr double ACCELZ_SCALING = 2.0;
    static constexpr double GYRO_SCALING = 1.0;
    static constexpr double ZOOM_SCALING = 0.2;
    static constexpr int TOUCHWHEEL_ZOOM_MULTIPLIER = 1;
    static constexpr double ROTATION_SCALING = 0.2;
    static constexpr double DRAG_CUSTOMIZE_THRESHOLD = 10;
    // The camera of the look.
    static constexpr double FIELD_OF_VIEW = 15, CLIP_NEAR = 1, CLIP_FAR = 1000;

    enum class Button { none, left, right, middle };

    explicit ImuView(QQuickItem* parent = nullptr);
    ~ImuView() override;

    double position_x() const { return position_[0]; }
    double position_y() const { return position_[1]; }
    double position_z() const { return position_[2]; }
    double rotation_x() const { return rotation_[0]; }
    double rotation_y() const { return rotation_[1]; }
    double rotation_z() const { return rotation_[2]; }
    double accel_x() const { return accel_[0]; }
    double accel_y() const { return accel_[1]; }
    double accel_z() const { return accel_[2]; }
    double gyro_yaw() const { return gyro_[0]; }
    double gyro_pitch() const { return gyro_[1]; }
    double gyro_roll() const { return gyro_[2]; }
    QVector3D accel() const { return QVector3D(float(accel_[0]), float(accel_[1]), float(accel_[2])); }
    QVector3D gyro() const { return QVector3D(float(gyro_[0]), float(gyro_[1]), float(gyro_[2])); }

    // Each moves imu_obj at once (see the table in imu_view.cpp).
    void set_position_x(double v);
    void set_position_y(double v);
    void set_position_z(double v);
    void set_rotation_x(double v);
    void set_rotation_y(double v);
    void set_rotation_z(double v);
    void set_accel_x(double v);
    void set_accel_y(double v);
    void set_accel_z(double v);
    void set_gyro_yaw(double v);
    void set_gyro_pitch(double v);
    void set_gyro_roll(double v);

    QString model_path() const { return model_path_; }
    // The property's write: a failure is shown, not raised.
    void set_model_path(const QString& path);
    // Builds the scene for path; raises the reader's error (the scene is then empty and
    // error_message says why), so a caller can fall back to another model.
    void load_model(const QString& path);
    QString error_message() const { return error_message_; }

    const std::vector<ImuModelGeometry*>& objects() const { return objects_; }
    ImuModelGeometry* imu_obj() const { return objects_.empty() ? nullptr : objects_.back(); }
    QVector3D model_position() const { return model_position_; }
    QVector3D model_rotation() const { return model_rotation_; }
    QVector3D rest_position() const { return rest_position_; }
    QVector3D rest_rotation() const { return rest_rotation_; }

    double field_of_view() const { return FIELD_OF_VIEW; }
    double clip_near() const { return CLIP_NEAR; }
    double clip_far() const { return CLIP_FAR; }
    double size_scaling() const { return size_scaling_; }
    double zoom_step() const { return size_scaling_ * ZOOM_SCALING; }
    // The size scaling from the window's density (1 / physical pixels per dp); on every size change.
    void update_size_scaling();
    double total_drag() const { return total_drag_; }

    // Starts and stops taking wheel steps (listening from construction).
    Q_INVOKABLE void init_view();
    Q_INVOKABLE void cleanup_view();

    // ---- the gestures, as the item's mouse, touch and wheel events give them ----
    // Each answers whether the view took the point. Positions are in item coordinates.
    bool touch_down(int id, QPointF pos, Button button = Button::none);
    bool touch_move(int id, QPointF pos);
    bool touch_up(int id, QPointF pos);
    // Wheel steps: positive away from the user ("scroll up": the model comes nearer).
    void wheel_steps(int steps, QPointF pos);

signals:
    void on_customize();
    void position_xChanged();
    void position_yChanged();
    void position_zChanged();
    void rotation_xChanged();
    void rotation_yChanged();
    void rotation_zChanged();
    void accelChanged();
    void gyroChanged();
    void model_pathChanged();
    void error_messageChanged();
    void objectsChanged();
    void model_poseChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Input { position_x, position_y, position_z, rotation_x, rotation_y, rotation_z,
                       accel_x, accel_y, accel_z, gyro_yaw, gyro_pitch, gyro_roll };
    void move_model(Input input);
    void set_input(Input input, double& field, double v);
    void clear_scene();
    void set_error(const QString& text);
    QQmlListProperty<ImuModelGeometry> objects_list();
    bool inside(QPointF pos) const;

    double position_[3] = {0, -0.3, -5.0};
    double rotation_[3] = {-5, 180, 0};
    double accel_[3] = {0, 0, 0};
    double gyro_[3] = {0, 0, 0};
    QString model_path_;
    QString error_message_;
    std::vector<ImuModelGeometry*> objects_;
    QVector3D model_position_, model_rotation_, rest_position_, rest_rotation_;

    std::map<int, QPointF> touches_;  // the points the view holds, by id, at their last position
    double total_drag_ = 0;
    Button last_button_ = Button::none;
    double size_scaling_ = 1;
    bool listening_ = false;
    int wheel_remainder_ = 0;  // angle delta not yet a whole step
};

}  // namespace velmor::uix
