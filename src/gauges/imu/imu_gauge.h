#pragma once
// The IMU gauge: three accelerometer bars (X, Y, Z) on the left, three gyro bars (Yaw, Pitch,
// Roll) on the right and between them the 3-D vehicle model of an ImuView, turned and shifted by
// the same values: the bars show them as they come, the model gets the accelerations x 0.1 (Z
// also + 0.9, so 1 g stands at the rest height) and the rates x 0.5. The model is chosen from the
// catalogue of the models folder (ModelCollection); a tap on the model opens the chooser.
//
// The gauge follows one lap: the first one whose channels it holds. At a cursor move of that lap
// the first six channels of the lap, in order of arrival, feed X, Y, Z, Yaw, Pitch and Roll.

#include "gauges/framework/base_gauge.h"
#include "uix/imu/imu_view.h"
#include "uix/popup/responsive_dialog.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace velmor::gauges {

// The catalogue of the models folder: "models.json" there, {"models": [{"name", "obj",
// "preview"}...], "default_model": "<obj>"}, read anew at every query. File names are resolved
// inside the folder only (resolve_model_file); an entry that is not an object with a name and
// a model file is left out.
class ModelCollection {
public:
    struct Model {
        QString name;
        QString obj;      // file name inside the folder
        QString preview;  // picture file name inside the folder, or empty
    };

    explicit ModelCollection(QString models_dir = default_models_dir());
    // resource/models under the base folder.
    static QString default_models_dir();
    const QString& model_path() const { return dir_; }

    std::vector<Model> get_models() const;
    // The default model's file name; empty when the catalogue names none.
    QString get_default_model() const;
    // The full path of a model file named inside the folder; a ValueError saying why otherwise.
    QString resolve(const QString& name) const;

private:
    QString dir_;
};

// A horizontal bar: value within [minval, maxval] as the filled share of the item, filling from
// the left, or from the right when right_to_left.
class ImuBar : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE set_value NOTIFY changed)
    Q_PROPERTY(double minval READ minval WRITE set_minval NOTIFY changed)
    Q_PROPERTY(double maxval READ maxval WRITE set_maxval NOTIFY changed)
    Q_PROPERTY(bool right_to_left READ right_to_left WRITE set_right_to_left NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY changed)
    Q_PROPERTY(QColor track_color READ track_color WRITE set_track_color NOTIFY changed)

public:
    explicit ImuBar(QQuickItem* parent = nullptr);
    double value() const { return value_; }
    double minval() const { return minval_; }
    double maxval() const { return maxval_; }
    bool right_to_left() const { return right_to_left_; }
    QColor color() const { return color_; }
    QColor track_color() const { return track_color_; }
    // Every write repaints.
    void set_value(double v);
    void set_minval(double v);
    void set_maxval(double v);
    void set_right_to_left(bool on);
    void set_color(const QColor& c);
    void set_track_color(const QColor& c);
    // The filled share, 0 to 1 (0 for an empty or inverted range, or a value that is no number).
    double fill() const;

signals:
    void changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void touch();
    double value_ = 0, minval_ = 0, maxval_ = 100;
    bool right_to_left_ = false;
    QColor color_ = QColor(0x45, 0x5a, 0x64);
    QColor track_color_ = QColor(0x28, 0x28, 0x28);
};

class IMUGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    // The look's model view; the gauge sets its values, rest depth and model.
    Q_PROPERTY(velmor::uix::ImuView* imu_view READ imu_view WRITE set_imu_view NOTIFY imu_viewChanged)
    // The raw values of X, Y, Z, Yaw, Pitch, Roll, their texts and their channels' ranges.
    Q_PROPERTY(QList<qreal> values READ values NOTIFY valuesChanged)
    Q_PROPERTY(QStringList texts READ texts NOTIFY valuesChanged)
    Q_PROPERTY(QList<qreal> minima READ minima NOTIFY rangesChanged)
    Q_PROPERTY(QList<qreal> maxima READ maxima NOTIFY rangesChanged)
    Q_PROPERTY(QString rcid MEMBER rcid CONSTANT)
    // Divides the model's rest depth (a change moves the model at once).
    Q_PROPERTY(double zoom READ zoom WRITE set_zoom NOTIFY zoomChanged)

public:
    static constexpr double ACCEL_SCALING = 0.1;
    static constexpr double GYRO_SCALING = 0.5;
    static constexpr double ACCEL_Z_OFFSET = 0.9;
    static constexpr double POSITION_Z = -11.0;
    static constexpr double CHOOSER_WIDTH = 700, CHOOSER_HEIGHT = 500;  // dp
    static constexpr double CHOOSER_TIMEOUT = 30;                      // s
    // Where the chosen model is kept: the option <rcid>_model of this section.
    static constexpr const char* PREF_SECTION = "gauge_config";
    static constexpr int SLOTS = 6;

    explicit IMUGauge(QQuickItem* parent = nullptr);
    ~IMUGauge() override;

    uix::ImuView* imu_view() const { return view_; }
    void set_imu_view(uix::ImuView* view);
    QList<qreal> values() const { return values_; }
    QStringList texts() const { return texts_; }
    QList<qreal> minima() const { return minima_; }
    QList<qreal> maxima() const { return maxima_; }
    double zoom() const { return zoom_; }
    void set_zoom(double zoom);

    // The six slots: raw value to the bar, scaled value to the model.
    void set_accel_x(double v);
    void set_accel_y(double v);
    void set_accel_z(double v);
    void set_gyro_yaw(double v);
    void set_gyro_pitch(double v);
    void set_gyro_roll(double v);

    // The lap whose values the gauge shows, if it holds any.
    std::optional<SourceRef> followed_lap() const;

    void on_gauge_config(const Json& config) override;
    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void update_data_index(const SourceRef& lap, long long index) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void destroy_gauge() override;

    // Loads the model named by the preference, else the catalogue's default (what happens on the
    // frame after the settings or the view arrive).
    void load_model();
    ModelCollection& models() { return models_; }
    QString model_preference() const;
    // The chooser: "Select Model" around a ModelSelectorView; OK stores the choice and loads it.
    void customize();
    uix::ResponsiveDialog* chooser() const { return chooser_; }

signals:
    void imu_viewChanged();
    void valuesChanged();
    void rangesChanged();
    void zoomChanged();

private:
    void set_slot(int slot, double raw);
    void schedule_model_load();
    void refresh_ranges();
    void store_model(const QString& obj);

    const QString rcid = QStringLiteral("imu");
    QPointer<uix::ImuView> view_;
    ModelCollection models_;
    QList<qreal> values_, minima_, maxima_;
    QStringList texts_;
    double zoom_ = 1;
    std::shared_ptr<ClockEvent> load_event_;
    QPointer<uix::ResponsiveDialog> chooser_;
};

}  // namespace velmor::gauges
