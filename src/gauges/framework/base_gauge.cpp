/*
 * Routes lap events to virtual hooks, keeps the shared samples they bring, and turns a single
 * value into a label text and a percentage of the range. The context has to be set before the
 * configuration, because set_gauge_config runs the on_gauge_config hook at once and that hook may
 * ask for the catalogue or colours. New results end in an immediate refresh_view;
 * schedule_refresh_view reaches the same hook later, through one trigger made on first use.
 */
#include "gauges/framework/base_gauge.h"

#include "core/clock.h"
#include "core/system_settings.h"

#include <algorithm>

namespace velmor::gauges {

BaseGauge::BaseGauge(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

BaseGauge::~BaseGauge() {
    // The trigger's callback holds a bare this, so a pending refresh must be cancelled before the
    // gauge is gone. The pointer is null if none was ever scheduled.
    if (refresh_trigger_) refresh_trigger_->cancel();
}

void BaseGauge::set_gauge_config(GaugeConfigRef config) {
    // A null config becomes a fresh one, so the dereference below holds.
    gauge_config_ = config ? std::move(config) : make_gauge_config();
    on_gauge_config(*gauge_config_);
}

const Json& BaseGauge::config() const {
    static const Json empty = Json::object();
    return gauge_config_ ? *gauge_config_ : empty;
}

void BaseGauge::set_context(GaugeContext context) {
    context_ = std::move(context);
    // Set through the property system so that livestream_modeChanged is emitted when the mode
    // differs.
    setProperty("livestream_mode", context_.livestream_mode);
}

const SystemChannels* BaseGauge::catalogue() const {
    if (context_.catalogue) return context_.catalogue.get();
    return context_.settings ? context_.settings->systemChannels.get() : nullptr;
}

void BaseGauge::lap_event(const LapEvent& event) {
    switch (event.kind) {
        case LapEventKind::results_added:
            if (event.channels && event.results) add_results(*event.channels, *event.results);
            break;
        case LapEventKind::data_appended:
            update_data(event.lap, event.appended, event.dropped);
            break;
        case LapEventKind::data_cleared:
            clear_data(event.lap);
            break;
        case LapEventKind::index_moved:
            if (event.index) update_data_index(event.lap, *event.index);
            break;
        case LapEventKind::channel_removed:
            remove_channel(event.channel, event.lap);
            break;
        case LapEventKind::lap_added:
        case LapEventKind::lap_removed:
            break;  // the host's: a gauge hears of a lap through its results
    }
}

void BaseGauge::on_gauge_config(const Json&) {}

std::vector<GaugeOptionButton> BaseGauge::create_option_buttons() { return {}; }

void BaseGauge::add_results(const std::vector<std::string>&, const GaugeResults& results) {
    for (const auto& [channel, data] : results) {
        if (!data) continue;
        std::pair<std::string, SourceRef> key{channel, data->source};
        const auto it = std::find_if(channel_values_.begin(), channel_values_.end(),
                                     [&](const auto& e) { return e.first == key; });
        // Replacing in place keeps the arrival order and a single entry per (channel, lap).
        if (it != channel_values_.end()) it->second = data;
        else channel_values_.emplace_back(std::move(key), data);
    }
    refresh_view();
}

void BaseGauge::update_data_index(const SourceRef&, long long) {}
void BaseGauge::update_data(const SourceRef&, size_t, size_t) {}
void BaseGauge::clear_data(const SourceRef&) {}
void BaseGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    std::erase_if(channel_values_, [&](const auto& e) { return e.first.first == channel && e.first.second == lap; });
}
void BaseGauge::refresh_view() {}

void BaseGauge::destroy_gauge() {
    if (refresh_trigger_) refresh_trigger_->cancel();
}

GaugeOverrides BaseGauge::select_overrides(const ChannelData& data, const std::string& group_key, bool allocate) const {
    // The gauges:: qualifier is needed because this member hides the free function of the same
    // name.
    return gauges::select_overrides(config(), data, group_key, color_sequence(), allocate);
}

ValueFormatter BaseGauge::get_value_formatter(const std::string& channel, int precision) const {
    return gauges::get_value_formatter(catalogue(), channel, precision);
}

void BaseGauge::schedule_refresh_view() {
    if (!refresh_trigger_)
        refresh_trigger_ = Clock::instance().create_trigger(this, REFRESH_DELAY, [this] { refresh_view(); });
    refresh_trigger_->restart();
}

void BaseGauge::set_value(const QVariant& v) {
    if (v == value_) return;
    value_ = v;
    emit valueChanged();
    refresh_value();
    refresh_value_label();
}

void BaseGauge::refresh_value_label() {
    QString text;
    bool ok = false;
    const double v = value_.toDouble(&ok);
    if (ok && !value_.isNull()) {
        std::string s = value_formatter ? value_formatter(v) : format_fixed(v, precision_);
        // Trims trailing zeros of plain decimals: "12.50" becomes "12.5", and "12.00" becomes
        // "12." and then "12". The point is required so that "100" is not cut to "1"; a text with
        // other characters, such as "1:02.50", stays as formatted.
        if (precision_ != 0 && s.find('.') != std::string::npos &&
            s.find_first_not_of("-0123456789.") == std::string::npos) {
            s.erase(s.find_last_not_of('0') + 1);
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
        text = QString::fromStdString(s);
    }
    if (text != formatted_value_) {
        formatted_value_ = text;
        emit formatted_valueChanged();
    }
}

double BaseGauge::value_to_percent() const {
    // std::clamp needs its lower bound first, so the ends are sorted and a reversed range works
    // too: with minval 100 and maxval 0, a value of 25 gives (25 - 100) * 100 / -100 = 75.
    const double v = std::clamp(value_.toDouble(), std::min(minval_, maxval_), std::max(minval_, maxval_));
    // Equal ends would divide by zero; with a span of 1 the clamped value equals minval and the
    // result is 0.
    const double span = maxval_ - minval_ == 0 ? 1 : maxval_ - minval_;
    return (v - minval_) * 100 / span;
}

void BaseGauge::set_range(double minval, double maxval) {
    if (minval != minval_) {
        minval_ = minval;
        emit minvalChanged();
    }
    if (maxval != maxval_) {
        maxval_ = maxval;
        emit maxvalChanged();
    }
}

void BaseGauge::widen_range(const GaugeResults& results) {
    // Starting from the present range, 0 to 100 with data from 20 to 130 becomes 0 to 130.
    double lo = minval_, hi = maxval_;
    for (const auto& [channel, data] : results) {
        if (!data) continue;
        lo = std::min(lo, data->min);
        hi = std::max(hi, data->max);
    }
    set_range(lo, hi);
}

void BaseGauge::set_precision(int precision) {
    if (precision == precision_) return;
    precision_ = precision;
    emit precisionChanged();
}

void BaseGauge::set_title(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit titleChanged();
}

}  // namespace velmor::gauges
