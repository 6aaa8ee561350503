/*
 * Three readouts show the samples under a lap's cursor: a lap time, a signed time delta with its
 * bar, and tiles of raw channel values. The shared base collects channel data by name and
 * schedules a refresh, in which each gauge builds its elements anew and hands them to
 * replace_elements. That call swaps the elements in and gives those with a lap the cursor position
 * already known. Later cursor moves reach an element through update_data_index, which finds it by
 * lap and passes the index to the gauge's element_update. Cursor moves are frequent, so elements
 * compare samples and text with what they show before they make strings or emit signals.
 */
#include "gauges/readouts/readout_gauges.h"

#include "gauges/framework/lap_cursors.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/viewutils.h"
#include "uix/color/qt_color.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmor::gauges {

namespace {

// The order matters: LapTimeGauge::refresh_view picks the lists by position, 0 for ElapsedTime up
// to 4 for LapCount.
const std::vector<std::string>& lap_time_channels() {
    static const std::vector<std::string> names{"ElapsedTime", "PredTime", "LapTime", "CurrentLap", "LapCount"};
    return names;
}

// The sample at index, or none past the end (the cursor is then ignored).
std::optional<double> readout_sample(const ChannelDataPtr& data, long long index) {
    // The sign is tested before the cast, since a negative index would turn into a huge size_t.
    if (!data || index < 0 || size_t(index) >= data->values.size()) return std::nullopt;
    return data->values[size_t(index)];
}

// format_laptime's text ("m:ss.cc"), a lap time formatted per lap and sample: written in place,
// compared with the shown text before any string is made of it.
class ReadoutLapTime {
public:
    // Rounds to hundredths of a second first and splits afterwards, so a carry reaches the
    // minutes: 1.5 minutes gives 9000, whole 1 and rest 3000, hence "1:30.00", while 59.999 s
    // rounds to 6000 and reads "1:00.00" rather than "0:60.00".
    explicit ReadoutLapTime(double minutes) {
        if (!std::isfinite(minutes) || minutes == MIN_LAP_TIME) {
            put(NULL_LAP_TIME.data(), qsizetype(NULL_LAP_TIME.size()));
            return;
        }
        const double centis = std::nearbyint(std::fabs(minutes) * 6000.0);
        const double whole = std::floor(centis / 6000.0);
        // Beyond an integer's exact range the general formatter writes all the minutes' digits.
        if (!(whole < 1e15)) {
            long_ = QString::fromStdString(format_laptime(minutes));
            return;
        }
        const int rest = int(centis - whole * 6000.0);  // 0 .. 5999
        char buf[32];
        char* p = buf;
        // The sign depends on the rounded amount, so a tiny negative time reads "0:00.00" without
        // a minus.
        if (minutes < 0 && centis > 0) *p++ = '-';
        // Below 1e15 the minutes take at most 16 characters, and the six written after them still
        // fit in buf.
        p = std::to_chars(p, buf + 20, (long long)whole).ptr;
        *p++ = ':';
        *p++ = char('0' + rest / 1000);
        *p++ = char('0' + rest / 100 % 10);
        *p++ = '.';
        *p++ = char('0' + rest % 100 / 10);
        *p++ = char('0' + rest % 10);
        put(buf, p - buf);
    }
    // The view points into this object and must not outlive it. A temporary is enough for an
    // argument, as it lives until the call has returned.
    QStringView view() const { return long_.isNull() ? QStringView(chars_, size_) : QStringView(long_); }

private:
    // Has no bounds check: text must fit the 32 units of chars_. Widening byte by byte is right
    // for ASCII only.
    void put(const char* text, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) chars_[i] = char16_t(uchar(text[i]));
        size_ = n;
    }
    char16_t chars_[32];
    qsizetype size_ = 0;
    QString long_;
};

}  // namespace

// ---- shared ----

void ReadoutGauge::add_results(const std::vector<std::string>& channels, const GaugeResults& results) {
    // A channel gets its list even when it has no data, so held() then returns an empty list, not
    // null. The first channel without data sets the warning and ends the call: no refresh is
    // scheduled, and channels handled before it keep what they gained.
    for (const std::string& name : channels) {
        auto list = std::find_if(data_.begin(), data_.end(), [&](const auto& e) { return e.first == name; });
        if (list == data_.end()) {
            data_.emplace_back(name, std::vector<ChannelDataPtr>{});
            list = std::prev(data_.end());
        }
        const auto found = std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.first == name && r.second; });
        if (found == results.end()) {
            set_warning(QStringLiteral("No Data"));
            return;
        }
        // The same data object handed in again is not stored twice, which would otherwise give its
        // lap a second element.
        if (std::find(list->second.begin(), list->second.end(), found->second) == list->second.end())
            list->second.push_back(found->second);
    }
    set_warning({});
    schedule_refresh_view();
}

// Only the lap's entry goes; the channel's list stays, possibly empty. LapTimeGauge::refresh_view
// therefore handles an empty list as well as a missing one.
void ReadoutGauge::remove_channel(const std::string& channel, const SourceRef& lap) {
    const auto list = std::find_if(data_.begin(), data_.end(), [&](const auto& e) { return e.first == channel; });
    if (list == data_.end()) return;
    const auto entry = std::find_if(list->second.begin(), list->second.end(), [&](const ChannelDataPtr& d) { return d->source == lap; });
    if (entry == list->second.end()) return;
    list->second.erase(entry);
    schedule_refresh_view();
}

void ReadoutGauge::update_data_index(const SourceRef& lap, long long index) {
    if (QObject* e = element_of(lap)) element_update(e, index);
}

// Null means the channel was never added; an empty list means it has no laps now. The pointer
// leads into data_, so use it before data_ changes.
const std::vector<ChannelDataPtr>* ReadoutGauge::held(const std::string& channel) const {
    const auto list = std::find_if(data_.begin(), data_.end(), [&](const auto& e) { return e.first == channel; });
    return list == data_.end() ? nullptr : &list->second;
}

// Placeholder elements carry no lap and are skipped, so a cursor move never reaches them.
QObject* ReadoutGauge::element_of(const SourceRef& lap) const {
    for (const auto& [ref, e] : elements_)
        if (ref && same_lap_key(*ref, lap)) return e;
    return nullptr;
}

QVariantList ReadoutGauge::element_objects() const {
    QVariantList out;
    for (const auto& e : elements_) out << QVariant::fromValue<QObject*>(e.second);
    return out;
}

void ReadoutGauge::set_warning(const QString& text) {
    if (text == warning_message_) return;
    warning_message_ = text;
    emit warning_messageChanged();
}

// Takes over the new elements by parenting them to the gauge. The old ones go through deleteLater,
// so they still exist while elementsChanged tells listeners to let go of them.
void ReadoutGauge::replace_elements(std::vector<std::pair<std::optional<SourceRef>, QObject*>> elements) {
    for (auto& e : elements_) e.second->deleteLater();
    elements_ = std::move(elements);
    for (auto& e : elements_) e.second->setParent(this);
    emit elementsChanged();
    const LapCursors* cursors = context().cursors;
    if (!cursors) return;
    // Without this pass the new elements would show their initial values until the cursor next
    // moved, which may not happen while paused.
    for (const auto& entry : elements_) {
        const auto& lap = entry.first;
        if (!lap) continue;
        if (const std::optional<long long> at = cursors->cursor(*lap)) element_update(entry.second, *at);
    }
}

// ---- lap time ----

LapTimeGaugeElement::LapTimeGaugeElement(QObject* parent) : QObject(parent), value_feed_(new uix::GlyphFeed(this)) {
    value_feed_->set_text(formatted_value);
}

// The scheduled step calls back into this element, so it must not fire after destruction.
LapTimeGaugeElement::~LapTimeGaugeElement() {
    if (flash_event_) flash_event_->cancel();
}

void LapTimeGaugeElement::set_simple_view(bool on) {
    simple_view_ = on;
    refresh_title();
    emit viewChanged();
    emit active_channelChanged();
}

void LapTimeGaugeElement::set_color(const QColor& c) {
    active_color = c;
    emit active_colorChanged();
}

// Makes no title until set_simple_view has been called. With several laps, lap "3" showing LapTime
// reads "3 : LapTime"; with one lap the title is empty, because the gauge's own title names the
// channel through on_active_channel.
void LapTimeGaugeElement::refresh_title() {
    if (!simple_view_) return;
    if (*simple_view_) {
        title.clear();
        return;
    }
    const std::string lap = elapsedtime_channel_data ? elapsedtime_channel_data->source.lap : std::string();
    title = QString::fromStdString(lap) + QStringLiteral(" : ") + active_channel;
}

// Both fields are stored before the callback or any signal runs, so a listener sees the channel
// and text that belong together. The channel must also be set before refresh_title, which reads
// it.
void LapTimeGaugeElement::set_active(const QString& channel, QStringView text) {
    const bool moved = channel != active_channel;
    const bool retext = text != QStringView(formatted_value);
    if (!moved && !retext) return;
    active_channel = channel;
    if (retext) formatted_value = text.toString();
    if (moved) {
        refresh_title();
        if (on_active_channel) on_active_channel(channel);
        emit active_channelChanged();
    }
    if (retext) {
        value_feed_->set_text(formatted_value);
        emit formatted_valueChanged();
    }
}

// Needs all five samples; if one is missing the element keeps what it shows. A NaN never equals
// itself, so samples with one are worked through on each call, and set_active then filters out
// unchanged text.
void LapTimeGaugeElement::update_data_index(long long index) {
    const auto elapsed = readout_sample(elapsedtime_channel_data, index);
    const auto predicted = readout_sample(predtime_channel_data, index);
    const auto lap_time = readout_sample(laptime_channel_data, index);
    const auto current = readout_sample(currentlap_channel_data, index);
    const auto count = readout_sample(lapcount_channel_data, index);
    if (!elapsed || !predicted || !lap_time || !current || !count) return;
    // The same samples as at the last settled call (a recorded lap under a live cursor) change
    // nothing: no new lap, the same channel and text.
    const std::array<double, 5> inputs{*elapsed, *predicted, *lap_time, *current, *count};
    if (settled_ && *settled_ == inputs) return;
    settled_.reset();
    elapsed_ = *elapsed;
    predicted_ = *predicted;
    lap_time_ = *lap_time;
    current_lap_ = *current;
    // A new lap is a lap count risen since an earlier reading of this element: the first one
    // (an element built by a refresh, as when its page is shown) only takes the count, so that
    // the time shows at once instead of blinking for the flash's length.
    const bool first = !read_;
    read_ = true;
    // Going from count 2 to 3 starts a flash. A further rise during a flash only resets the
    // counter, because a second flash_step call would start a second chain of timed steps. A
    // falling count is simply taken over, so passing the same lap end again flashes again.
    if (!first && *count > lap_count_ && current_lap_ > 0) {
        const bool running = flashing_;
        flashing_ = true;
        flash_counter_ = 0;
        if (!running) flash_step();
    }
    lap_count_ = *count;
    // During a flash the text belongs to flash_step. The new samples are already stored, so the
    // flash and the time shown after it use them; settled_ stays empty because this text was not
    // chosen from them.
    if (flashing_) return;
    show_chosen();
    settled_ = inputs;
}

// Count 0 and prediction 0 show ElapsedTime; a prediction of 1.5 shows PredTime as "1:30.00",
// whatever the count; count 2 with prediction 0 shows LapTime.
void LapTimeGaugeElement::show_chosen() {
    if (lap_count_ == 0 && predicted_ == 0) set_active(QStringLiteral("ElapsedTime"), ReadoutLapTime(elapsed_).view());
    else if (predicted_ > 0) set_active(QStringLiteral("PredTime"), ReadoutLapTime(predicted_).view());
    else set_active(QStringLiteral("LapTime"), ReadoutLapTime(lap_time_).view());
}

// Runs one step and schedules the next. Even steps show the lap time and odd ones a blank, for
// FLASH_STEPS steps, and one more call ends the flash.
void LapTimeGaugeElement::flash_step() {
    // A flash shows other texts; the next cursor move shows the running time again.
    settled_.reset();
    if (flash_counter_ >= FLASH_STEPS) {
        flashing_ = false;
        // The running time again at once, not only at the next cursor move (none comes while paused).
        show_chosen();
        return;
    }
    set_active(QStringLiteral("LapTime"), flash_counter_ % 2 == 0 ? ReadoutLapTime(lap_time_).view() : QStringView());
    ++flash_counter_;
    // The event is kept so that the destructor can cancel it.
    flash_event_ = Clock::instance().schedule_once(this, FLASH_INTERVAL, [this] { flash_step(); });
}

// The refresh asked for here gives the gauge its placeholder element before any data arrives.
LapTimeGauge::LapTimeGauge(QQuickItem* parent) : ReadoutGauge(parent) { schedule_refresh_view(); }

// The cast relies on refresh_view handing only LapTimeGaugeElement objects to replace_elements.
void LapTimeGauge::element_update(QObject* element, long long index) {
    static_cast<LapTimeGaugeElement*>(element)->update_data_index(index);
}

// Builds one element per ElapsedTime entry and joins the five lists by position: entry i of each
// list is taken to be the same lap. With a channel or all laps missing, a single element without a
// lap stands in.
void LapTimeGauge::refresh_view() {
    std::vector<std::pair<std::optional<SourceRef>, QObject*>> made;
    const auto empty = [&] {
        made.emplace_back(std::nullopt, new LapTimeGaugeElement);
        replace_elements(std::move(made));
    };
    std::vector<const std::vector<ChannelDataPtr>*> lists;
    for (const std::string& name : lap_time_channels())
        if (const auto* l = held(name)) lists.push_back(l);
    // Missing channels are left out of lists, which shifts the positions, so indexing by channel
    // order holds only once all five are present.
    if (lists.size() < lap_time_channels().size()) return empty();
    const size_t n = lists[0]->size();
    simple_view_ = n == 1;
    if (n == 0) return empty();
    for (size_t i = 0; i < n; ++i) {
        auto* e = new LapTimeGaugeElement;
        // A shorter list gives null data. The element then ignores cursor moves, as it needs all
        // five samples.
        const auto at = [&](size_t k) { return i < lists[k]->size() ? (*lists[k])[i] : ChannelDataPtr(); };
        e->elapsedtime_channel_data = at(0);
        e->predtime_channel_data = at(1);
        e->laptime_channel_data = at(2);
        e->currentlap_channel_data = at(3);
        e->lapcount_channel_data = at(4);
        e->value_align = QStringLiteral("center");
        // Reads simple_view_ when called, not when built. With several laps the gauge's title is
        // cleared, since each element names its own channel.
        e->on_active_channel = [this](const QString& channel) {
            setProperty("title", simple_view_ ? channel : QString());
        };
        // Comes after the channel data is set, because the title takes the lap from the
        // ElapsedTime data.
        e->set_simple_view(simple_view_);
        e->set_color(QColor::fromRgbF(0, 0, 0, 0));
        // This data is never null here: i is within the ElapsedTime list, and add_results stores
        // no null entries.
        made.emplace_back(e->elapsedtime_channel_data->source, e);
    }
    replace_elements(std::move(made));
}

// ---- time delta ----

namespace {

// The delta with its sign and tenths ("%+.1f", a negative zero keeping its sign) and the delta
// sign, written into out; its length.
qsizetype time_delta_chars(double v, char16_t (&out)[40]) {
    // 1.26 becomes "+1.3" and -0.04 becomes "-0.0", each followed by the delta sign. to_chars
    // writes only a minus, so the plus is put in beforehand. The result has no terminating null;
    // the returned length, delta sign included, is what bounds it.
    char buf[32];
    char* p = buf;
    if (!std::signbit(v)) *p++ = '+';
    const auto end = std::to_chars(p, buf + sizeof buf, v, std::chars_format::fixed, 1);
    // A number too long for buf is dropped together with its plus, leaving the delta sign alone.
    const qsizetype n = end.ec == std::errc() ? end.ptr - buf : 0;
    for (qsizetype i = 0; i < n; ++i) out[i] = char16_t(buf[i]);
    out[n] = char16_t(0x2206);
    return n + 1;
}

QString time_delta_text(double v) {
    char16_t text[40];
    return QStringView(text, time_delta_chars(v, text)).toString();
}

}  // namespace

TimeDeltaElement::TimeDeltaElement(QObject* parent)
    : QObject(parent),
      delta_text_(time_delta_text(0)),
      delta_feed_(new uix::GlyphFeed(this)),
      bar_feed_(new uix::SpanFeed(this)) {
    delta_feed_->set_text(delta_text_);
}

// Non-finite input counts as 0; a stored NaN would compare unequal to every later value. Moving
// from -0.2 to 0.3 also changes the colour, whereas 0.31 to 0.32 updates value and bar but leaves
// the text alone.
void TimeDeltaElement::set_value(double v) {
    if (!std::isfinite(v)) v = 0;
    if (v == value_) return;
    const bool was_ahead = value_ < 0;
    value_ = v;
    emit valueChanged();
    refresh_bar();
    if ((value_ < 0) != was_ahead) emit colorChanged();
    // The text changes with the tenths only: compared before a string is made.
    char16_t text[40];
    const QStringView now(text, time_delta_chars(value_, text));
    if (now != delta_text_) {
        delta_text_ = now.toString();
        delta_feed_->set_text(delta_text_);
        emit formatted_deltaChanged();
    }
}

void TimeDeltaElement::set_band_width(double w) {
    if (w == band_width_) return;
    band_width_ = w;
    set_bar(bar_geometry(value_, band_width_, label_width_));
    emit barChanged();
}

void TimeDeltaElement::set_label_width(double w) {
    if (w == label_width_) return;
    label_width_ = w;
    set_bar(bar_geometry(value_, band_width_, label_width_));
    emit barChanged();
}

// Values beyond MINVAL or MAXVAL are clamped to the same bar, so moving among them emits no
// barChanged.
void TimeDeltaElement::refresh_bar() {
    const Bar b = bar_geometry(value_, band_width_, label_width_);
    if (b.left == bar_.left && b.width == bar_.width) return;
    set_bar(b);
    emit barChanged();
}

void TimeDeltaElement::set_bar(const Bar& b) {
    bar_ = b;
    bar_feed_->set(b.left, b.width);
}

// Zero takes the behind colour; only values below it count as ahead.
QColor TimeDeltaElement::color() const {
    const Rgba& c = value_ < 0 ? ahead_color : behind_color;
    return uix::to_qcolor(c);
}

// p is the value's place between MINVAL and MAXVAL, from 0 to 1, and its distance from 0.5 scales
// the band width left beside the label. With w 210, l 50 and p 0.75 for a positive value, the
// width is 0.25 * 160 = 40, the offset 20 and the left edge 105 - 40 - 20 = 45. Positive values
// grow leftwards from the middle, others rightwards. A label wider than the band gives width 0.
TimeDeltaElement::Bar TimeDeltaElement::bar_geometry(double value, double w, double l) {
    const double v = std::clamp(std::isfinite(value) ? value : 0.0, MINVAL, MAXVAL);
    const double p = (v - MINVAL) / (MAXVAL - MINVAL);
    Bar b;
    b.width = std::abs(p - 0.5) * std::max(0.0, w - l);
    const double offset = l / 2 - 5;
    b.left = v > 0 ? w / 2 - b.width - offset : w / 2 + offset;
    return b;
}

// An index outside the data leaves the last value showing.
void TimeDeltaElement::update_data_index(long long index) {
    if (const auto v = readout_sample(channel_data, index)) set_value(*v);
}

TimeDeltaGauge::TimeDeltaGauge(QQuickItem* parent) : ReadoutGauge(parent) { schedule_refresh_view(); }

void TimeDeltaGauge::element_update(QObject* element, long long index) {
    static_cast<TimeDeltaElement*>(element)->update_data_index(index);
}

// Only the first channel held is shown, with one element for each of its entries.
void TimeDeltaGauge::refresh_view() {
    std::vector<std::pair<std::optional<SourceRef>, QObject*>> made;
    if (!gauge_data().empty())
        for (const ChannelDataPtr& d : gauge_data().front().second) {
            auto* e = new TimeDeltaElement;
            e->channel_data = d;
            made.emplace_back(d->source, e);
        }
    if (made.empty()) made.emplace_back(std::nullopt, new TimeDeltaElement);
    replace_elements(std::move(made));
}

// ---- raw channels ----

void RawChannelItem::set_value_utf8(std::string_view text) {
    // Bytes from 0x80 up belong to multi-byte characters, so such text takes the decoding route.
    // Pure ASCII maps byte to unit, which lets it be compared and written without a temporary
    // string.
    for (char c : text)
        if (uchar(c) >= 0x80) return set_value(QString::fromUtf8(text.data(), qsizetype(text.size())));
    const qsizetype n = qsizetype(text.size());
    if (value.size() == n) {
        const QChar* held = value.constData();
        qsizetype i = 0;
        while (i < n && held[i].unicode() == char16_t(uchar(text[size_t(i)]))) ++i;
        if (i == n) return;
    }
    // The existing string is overwritten in place. Its buffer detaches first if shared, so a copy
    // held elsewhere keeps the old text.
    value.resize(n);
    QChar* d = value.data();
    for (qsizetype i = 0; i < n; ++i) d[i] = QChar(char16_t(uchar(text[size_t(i)])));
    value_feed_->set_text(value);
    emit changed();
}

// The tiles are not made here but when the trigger fires. A cursor position given before then is
// kept in index_ and applied by rebuild_items.
RawChannelsElement::RawChannelsElement(std::vector<RawChannelInfo> infos, bool simple, QString title_text, QObject* parent)
    : QObject(parent), simple_view(simple), title(std::move(title_text)) {
    set_channel_info_items(std::move(infos));
}

RawChannelsElement::~RawChannelsElement() {
    // The trigger's callback uses this element, so a pending rebuild must not outlive it.
    if (rebuild_trigger_) rebuild_trigger_->cancel();
}

// The new infos apply at once, the tiles only when the trigger fires; until then infos_ and items_
// may differ in length. One trigger is reused for every call.
void RawChannelsElement::set_channel_info_items(std::vector<RawChannelInfo> infos) {
    infos_ = std::move(infos);
    if (!rebuild_trigger_)
        rebuild_trigger_ = Clock::instance().create_trigger(this, BaseGauge::REFRESH_DELAY, [this] { rebuild_items(); });
    rebuild_trigger_->restart();
}

void RawChannelsElement::rebuild_items() {
    for (RawChannelItem* item : items_) item->deleteLater();
    items_.clear();
    // The new tiles hold no text yet. If the old entries stayed, an unchanged sample would be
    // skipped and its tile left empty.
    shown_.clear();
    for (const RawChannelInfo& info : infos_) {
        auto* item = new RawChannelItem(this);
        item->title = info.data ? QString::fromStdString(info.data->channel) : QString();
        items_.push_back(item);
    }
    emit itemsChanged();
    if (index_) update_data_index(*index_);
}

void RawChannelsElement::update_data_index(long long index) {
    index_ = index;
    shown_.resize(items_.size());
    // Both sizes bound the loop, because infos_ can be replaced before the tiles are rebuilt.
    for (size_t i = 0; i < items_.size() && i < infos_.size(); ++i) {
        const RawChannelInfo& info = infos_[i];
        const auto v = readout_sample(info.data, index);
        // The same sample as shown formats to the same text.
        Shown& shown = shown_[i];
        // Two missing samples also compare equal, so "No data" is written once and not on each
        // move. The text check lets a tile's first value through.
        if (shown.text && shown.value == v) continue;
        std::string text;
        try {
            text = !v ? std::string("No data") : info.formatter ? info.formatter(*v) : format_fixed(*v, info.overrides.precision);
        } catch (const std::exception& e) {
            // A formatter that throws costs only its own tile, which keeps its earlier text while
            // the others go on. shown.value is not updated, so the next call tries this sample
            // again unless it equals the one last formatted.
            log_error("RawChannelsElement: cannot show {}: {}", info.data ? info.data->channel : std::string(), e.what());
            continue;
        }
        shown.value = v;
        // The tile's text is made only when the formatted value changed.
        if (shown.text && *shown.text == text) continue;
        items_[i]->set_value_utf8(text);
        shown.text = std::move(text);
    }
}

QVariantList RawChannelsElement::raw_item_objects() const {
    QVariantList out;
    for (RawChannelItem* i : items_) out << QVariant::fromValue<QObject*>(i);
    return out;
}

void RawChannelsGauge::element_update(QObject* element, long long index) {
    static_cast<RawChannelsElement*>(element)->update_data_index(index);
}

// Turns the data from laps by channel into channels by lap, both in the order first met. If speed
// is held for laps 1 and 2 and engine speed for lap 1 only, lap 1 gets an element with two tiles
// and lap 2 an element with one.
void RawChannelsGauge::refresh_view() {
    std::vector<std::pair<std::optional<SourceRef>, QObject*>> made;
    std::vector<std::pair<SourceRef, std::vector<ChannelDataPtr>>> laps;
    for (const auto& [name, list] : gauge_data())
        for (const ChannelDataPtr& d : list) {
            auto lap = std::find_if(laps.begin(), laps.end(), [&](const auto& l) { return l.first == d->source; });
            if (lap == laps.end()) {
                laps.emplace_back(d->source, std::vector<ChannelDataPtr>{});
                lap = std::prev(laps.end());
            }
            lap->second.push_back(d);
        }
    const bool simple = laps.size() == 1;
    for (const auto& [lap, channels] : laps) {
        std::vector<RawChannelInfo> infos;
        for (const ChannelDataPtr& d : channels) {
            const GaugeOverrides o = select_overrides(*d, "Channel", false);
            // The formatter is made once per channel here, so a cursor move only has to call it.
            infos.push_back({d, o, get_value_formatter(d->channel, o.precision)});
        }
        // back() is valid because a lap enters laps only together with a channel. The title names
        // the last channel of the group.
        const QString title = QString::fromStdString(lap.lap + ":" + channels.back()->name);
        made.emplace_back(lap, new RawChannelsElement(std::move(infos), simple, title));
    }
    // Without data there is still one element, with no lap and no tiles.
    if (made.empty()) made.emplace_back(std::nullopt, new RawChannelsElement({}, true, QString()));
    replace_elements(std::move(made));
}

}  // namespace velmor::gauges
