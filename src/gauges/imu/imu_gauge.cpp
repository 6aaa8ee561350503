/*
 * Shows the samples of one lap on a model view and lets the user choose the model from a catalogue
 * file. IMUGauge gives each channel of the lap it follows a slot by its order; update_data_index
 * turns an index into samples, and set_slot stores value and text and moves the view. These two
 * and refresh_ranges must count slots alike. The model is loaded on the next frame after a view or
 * configuration change, and at once after a choice in the popup. ImuBar draws one value as the
 * filled part of a track.
 */
#include "gauges/imu/imu_gauge.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/system_settings.h"
#include "core/text.h"
#include "core/threading.h"
#include "gauges/imu/model_selector_view.h"
#include "uix/imu/imu_view.h"
#include "uix/imu/model_path.h"
#include "uix/popup/dialogs.h"
#include "uix/qml_factory.h"

#include <QDir>
#include <QFile>
#include <QSGSimpleRectNode>
#include <cmath>

namespace velmor::gauges {

// ---- the catalogue ----

ModelCollection::ModelCollection(QString models_dir) : dir_(std::move(models_dir)) {}

QString ModelCollection::default_models_dir() { return QDir(base_dir()).filePath(QStringLiteral("resource/models")); }

namespace {
// A missing, unreadable or non-object catalogue comes back as an empty object, so the callers
// simply find no entry and need no error path.
Json read_catalogue(const QString& dir) {
    QFile file(QDir(dir).filePath(QStringLiteral("models.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        log_warning("ModelCollection: no catalogue in {}", dir);
        return Json::object();
    }
    try {
        Json j = parse_json(file.readAll().toStdString());
        return j.is_object() ? j : Json::object();
    } catch (const std::exception& e) {
        log_warning("ModelCollection: the catalogue in {} cannot be read: {}", dir, e.what());
        return Json::object();
    }
}
}  // namespace

std::vector<ModelCollection::Model> ModelCollection::get_models() const {
    std::vector<Model> out;
    const Json catalogue = read_catalogue(dir_);
    const auto models = catalogue.find("models");
    if (models == catalogue.end() || !models->is_array()) return out;
    for (const Json& m : *models) {
        // An entry without a text name and obj is skipped and the rest are kept; a missing preview
        // only leaves that field empty.
        if (!m.is_object() || !m.contains("name") || !m["name"].is_string() || !m.contains("obj") || !m["obj"].is_string())
            continue;
        Model model{QString::fromStdString(m["name"].get<std::string>()), QString::fromStdString(m["obj"].get<std::string>()), {}};
        if (m.contains("preview") && m["preview"].is_string()) model.preview = QString::fromStdString(m["preview"].get<std::string>());
        out.push_back(std::move(model));
    }
    return out;
}

QString ModelCollection::get_default_model() const {
    const Json catalogue = read_catalogue(dir_);
    const auto d = catalogue.find("default_model");
    return d != catalogue.end() && d->is_string() ? QString::fromStdString(d->get<std::string>()) : QString();
}

QString ModelCollection::resolve(const QString& name) const { return uix::resolve_model_file(dir_, name); }

// ---- the bar ----

ImuBar::ImuBar(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

// The setters call this only after a change: it tells bindings, then asks Qt for a repaint, which
// reaches updatePaintNode.
void ImuBar::touch() {
    emit changed();
    update();
}
void ImuBar::set_value(double v) {
    if (value_ == v) return;
    value_ = v;
    touch();
}
void ImuBar::set_minval(double v) {
    if (minval_ == v) return;
    minval_ = v;
    touch();
}
void ImuBar::set_maxval(double v) {
    if (maxval_ == v) return;
    maxval_ = v;
    touch();
}
void ImuBar::set_right_to_left(bool on) {
    if (right_to_left_ == on) return;
    right_to_left_ = on;
    touch();
}
void ImuBar::set_color(const QColor& c) {
    if (color_ == c) return;
    color_ = c;
    touch();
}
void ImuBar::set_track_color(const QColor& c) {
    if (track_color_ == c) return;
    track_color_ = c;
    touch();
}

double ImuBar::fill() const {
    // The negated comparison also catches a NaN limit. With limits 0 and 200 a value of 50 gives
    // 0.25, and 300 is held at 1.
    if (!(maxval_ > minval_) || !std::isfinite(value_)) return 0;
    return std::clamp((value_ - minval_) / (maxval_ - minval_), 0.0, 1.0);
}

// Qt passes the node returned last time, or null at first, so the two rectangles are built once
// and reused. The bar is the track's child: it is drawn over the track and deleted with it.
QSGNode* ImuBar::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* track = static_cast<QSGSimpleRectNode*>(old);
    if (!track) {
        track = new QSGSimpleRectNode;
        track->appendChildNode(new QSGSimpleRectNode);
    }
    auto* bar = static_cast<QSGSimpleRectNode*>(track->firstChild());
    track->setRect(boundingRect());
    track->setColor(track_color_);
    const double w = width() * fill();
    // At width 200 and fill 0.25 the bar is 50 wide, starting at 0, or at 150 when it runs right
    // to left.
    bar->setRect(QRectF(right_to_left_ ? width() - w : 0, 0, w, height()));
    bar->setColor(color_);
    return track;
}

// ---- the gauge ----

IMUGauge::IMUGauge(QQuickItem* parent) : BaseGauge(parent) {
    // The lists get their full length here, since set_slot and refresh_ranges write by index and
    // do not grow them.
    for (int k = 0; k < SLOTS; ++k) {
        values_ << 0.0;
        texts_ << QString();
        minima_ << 0.0;
        maxima_ << 100.0;
    }
}

IMUGauge::~IMUGauge() {
    // The pending callback captures this, so it must not run after the gauge is gone.
    if (load_event_) load_event_->cancel();
    if (chooser_) chooser_->deleteLater();
}

void IMUGauge::set_imu_view(uix::ImuView* view) {
    // The view's rest depth and its tap are the gauge's; the model follows on the next frame.
    if (view_ == view) return;
    if (view_) disconnect(view_, nullptr, this, nullptr);
    view_ = view;
    if (view_) {
        // A zoom set while there was no view takes effect here; zoom 2 halves the depth.
        view_->set_position_z(POSITION_Z / zoom_);
        connect(view_, &uix::ImuView::on_customize, this, [this] { guarded([this] { customize(); }, "IMUGauge"); });
        schedule_model_load();
    }
    emit imu_viewChanged();
}

void IMUGauge::set_zoom(double zoom) {
    // Moves the model; a zoom that is no positive number is refused.
    if (!(zoom > 0) || !std::isfinite(zoom) || zoom == zoom_) return;
    zoom_ = zoom;
    if (view_) view_->set_position_z(POSITION_Z / zoom_);
    emit zoomChanged();
}

void IMUGauge::set_slot(int slot, double raw) {
    // A non-finite sample leaves the slot's last value, text and pose standing.
    if (!std::isfinite(raw)) return;
    values_[slot] = raw;
    const std::optional<SourceRef> lap = followed_lap();
    std::string text = number_text(raw);
    // The slot's channel formats its value.
    int k = 0;
    // A slot is the position among the followed lap's channels, other laps not counted. With
    // entries c0 of lap A, c0 of lap B and c1 of lap A, slot 1 of lap A is c1. Without a match the
    // plain number text stays.
    if (lap) {
        for (const auto& [key, data] : channel_values()) {
            if (key.second != *lap) continue;
            if (k++ == slot) {
                text = get_value_formatter(key.first, data->precision)(raw);
                break;
            }
        }
    }
    texts_[slot] = QString::fromStdString(text);
    emit valuesChanged();
    // The readings above are kept current even without a view; from here on only the model moves.
    // The slot number alone picks the axis, so the order of the channels decides which of them
    // drives what.
    if (!view_) return;
    switch (slot) {
        case 0: view_->set_accel_x(raw * ACCEL_SCALING); break;
        case 1: view_->set_accel_y(raw * ACCEL_SCALING); break;
        case 2: view_->set_accel_z(raw * ACCEL_SCALING + ACCEL_Z_OFFSET); break;
        case 3: view_->set_gyro_yaw(raw * GYRO_SCALING); break;
        case 4: view_->set_gyro_pitch(raw * GYRO_SCALING); break;
        case 5: view_->set_gyro_roll(raw * GYRO_SCALING); break;
        default: break;
    }
}

void IMUGauge::set_accel_x(double v) { set_slot(0, v); }
void IMUGauge::set_accel_y(double v) { set_slot(1, v); }
void IMUGauge::set_accel_z(double v) { set_slot(2, v); }
void IMUGauge::set_gyro_yaw(double v) { set_slot(3, v); }
void IMUGauge::set_gyro_pitch(double v) { set_slot(4, v); }
void IMUGauge::set_gyro_roll(double v) { set_slot(5, v); }

// Not stored but worked out on each call: the lap of the first entry that has data. When that
// entry goes, the next one with data decides.
std::optional<SourceRef> IMUGauge::followed_lap() const {
    for (const auto& [key, data] : channel_values())
        if (data) return key.second;
    return std::nullopt;
}

void IMUGauge::refresh_ranges() {
    const std::optional<SourceRef> lap = followed_lap();
    int k = 0;
    if (lap) {
        for (const auto& [key, data] : channel_values()) {
            if (key.second != *lap || k >= SLOTS) continue;
            minima_[k] = data->min;
            maxima_[k] = data->max;
            ++k;
        }
    }
    // Slots without a channel go back to the constructor's 0 to 100, so the range of a removed
    // channel does not linger.
    for (; k < SLOTS; ++k) {
        minima_[k] = 0;
        maxima_[k] = 100;
    }
    emit rangesChanged();
}

void IMUGauge::on_gauge_config(const Json& config) {
    BaseGauge::on_gauge_config(config);
    // The load waits for the next frame and reads the preference under the rcid the gauge has by
    // then.
    schedule_model_load();
}

void IMUGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    BaseGauge::add_results(channels, results);
    refresh_ranges();
}

void IMUGauge::update_data_index(const SourceRef& lap, long long index) {
    const std::optional<SourceRef> followed = followed_lap();
    if (!followed || *followed != lap || index < 0) return;
    int slot = 0;
    for (const auto& [key, data] : channel_values()) {
        if (key.second != lap || slot >= SLOTS) continue;
        if (data && size_t(index) < data->values.size()) set_slot(slot, data->values[size_t(index)]);
        // Counted even when the channel has no sample at this index, or the channels after it
        // would slide into the wrong slots.
        ++slot;
    }
}

void IMUGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    BaseGauge::remove_channel(channel, lap);
    refresh_ranges();
}

void IMUGauge::destroy_gauge() {
    BaseGauge::destroy_gauge();
    if (load_event_) load_event_->cancel();
    if (chooser_) chooser_->dismiss();
}

// ---- the model ----

QString IMUGauge::model_preference() const {
    UserPrefs* prefs = settings() ? settings()->user_prefs() : nullptr;
    if (!prefs) return {};
    try {
        const auto value = prefs->get_pref(PREF_SECTION, rcid.toStdString() + "_model");
        return value ? QString::fromStdString(*value) : QString();
    } catch (const KeyError&) {
        return {};  // nothing chosen yet
    }
}

void IMUGauge::store_model(const QString& obj) {
    UserPrefs* prefs = settings() ? settings()->user_prefs() : nullptr;
    if (!prefs) return;
    prefs->init_pref_section(PREF_SECTION);
    prefs->set_pref(PREF_SECTION, rcid.toStdString() + "_model", obj.toStdString());
}

void IMUGauge::schedule_model_load() {
    if (!view_) return;
    // Several requests before the next frame end in one load, because each cancels the one before.
    if (load_event_) load_event_->cancel();
    load_event_ = Clock::instance().next_frame(this, [this] { guarded([this] { load_model(); }, "IMUGauge"); });
}

void IMUGauge::load_model() {
    if (!view_) return;
    const QString chosen = model_preference();
    if (!chosen.isEmpty()) {
        try {
            view_->load_model(models_.resolve(chosen));
            return;
        } catch (const std::exception& e) {
            // A failed choice falls through to the default but stays in the preferences, so a
            // later load tries it again.
            log_warning("IMUGauge: the chosen model cannot be shown ({}), showing the default model", e.what());
        }
    }
    const QString fallback = models_.get_default_model();
    try {
        view_->load_model(models_.resolve(fallback));
    } catch (const std::exception& e) {
        // The view is empty and says why.
        log_warning("IMUGauge: the default model cannot be shown: {}", e.what());
    }
}

void IMUGauge::customize() {
    if (!view_ || chooser_) return;
    auto* selector = uix::make_with_look<ModelSelectorView>(context().engine, QStringLiteral("Velmor.Gauges"),
                                                           QStringLiteral("ModelSelectorView"));
    selector->set_models(models_, view_->model_path());
    // The dialog's callback may outlive the selector, so it holds a guarded pointer that turns
    // null when the selector is deleted.
    QPointer<ModelSelectorView> guard_selector(selector);
    uix::EditorOptions options;
    options.size = QSizeF(CHOOSER_WIDTH, CHOOSER_HEIGHT);
    options.auto_dismiss_time = CHOOSER_TIMEOUT;
    chooser_ = uix::editor_popup(
        QStringLiteral("Select Model"), selector,
        [this, guard_selector](uix::ResponsiveDialog* dialog, bool ok) {
            if (ok && guard_selector && !guard_selector->selected_model().isEmpty()) {
                // Stored first, because load_model takes the model from the preference.
                store_model(guard_selector->selected_model());
                load_model();
            }
            dialog->dismiss();
        },
        options, window());
    // A dialog that is closing no longer counts as open: the next tap opens a new one.
    if (chooser_) connect(chooser_, &uix::ResponsiveDialog::on_pre_dismiss, this, [this] { chooser_ = nullptr; });
}

}  // namespace velmor::gauges
