#pragma once
// The text read-outs of the dashboard, one element per shown lap at the shared cursor:
// - LapTimeGauge: the running lap time (elapsed, predicted or last), flashing the completed
//   lap's time when a new lap begins;
// - TimeDeltaGauge: the lap's time delta as a signed number over a bar that grows from the
//   centre, green when ahead and orange when behind;
// - RawChannelsGauge: every channel of each lap with its value, as a flow of name/value tiles.
// They have fixed channels and no editor tab. Each holds the channels it was given, channel by
// channel in arrival order, and rebuilds its elements from scratch on a coalesced refresh.

#include "gauges/framework/base_gauge.h"
#include "uix/kit/glyph_text.h"
#include "uix/kit/span_item.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace velmor::gauges {

// What the three gauges share: the held channels and the warning shown over the elements.
class ReadoutGauge : public velmor::gauges::BaseGauge {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the read-out gauges")
    Q_PROPERTY(QString warning_message READ warning_message NOTIFY warning_messageChanged)
    Q_PROPERTY(QVariantList elements READ element_objects NOTIFY elementsChanged)

public:
    using BaseGauge::BaseGauge;

    void add_results(const std::vector<std::string>& channels, const GaugeResults& results) override;
    void remove_channel(const std::string& channel, const SourceRef& lap) override;
    void update_data_index(const SourceRef& lap, long long index) override;

    QString warning_message() const { return warning_message_; }
    QVariantList element_objects() const;
    // Held channels in arrival order, each with one entry per lap.
    const std::vector<std::pair<std::string, std::vector<ChannelDataPtr>>>& gauge_data() const { return data_; }
    const std::vector<ChannelDataPtr>* held(const std::string& channel) const;
    // The element built for lap at the last refresh.
    QObject* element_of(const SourceRef& lap) const;

signals:
    void warning_messageChanged();
    void elementsChanged();

protected:
    // Called by the cursor for the element of a lap.
    virtual void element_update(QObject* element, long long index) = 0;
    void set_warning(const QString& text);
    // Drops the old elements (deleted later) and shows these, each at the dashboard's cursor of
    // its lap (the context's cursors): the refresh comes a little after the data, also while the
    // playback is paused.
    void replace_elements(std::vector<std::pair<std::optional<SourceRef>, QObject*>> elements);

private:
    std::vector<std::pair<std::string, std::vector<ChannelDataPtr>>> data_;
    std::vector<std::pair<std::optional<SourceRef>, QObject*>> elements_;
    QString warning_message_;
};

// ---- lap time ----

class LapTimeGaugeElement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the lap time gauge")
    Q_PROPERTY(QString formatted_value MEMBER formatted_value NOTIFY formatted_valueChanged)
    // The value for the look's glyph text, which follows it without a binding.
    Q_PROPERTY(velmor::uix::GlyphFeed* value_feed READ value_feed CONSTANT)
    Q_PROPERTY(QString value_align MEMBER value_align NOTIFY viewChanged)
    Q_PROPERTY(QColor active_color MEMBER active_color NOTIFY active_colorChanged)
    Q_PROPERTY(QColor label_color MEMBER label_color NOTIFY viewChanged)
    Q_PROPERTY(bool simple_view READ simple_view NOTIFY viewChanged)
    Q_PROPERTY(QString title MEMBER title NOTIFY active_channelChanged)
    Q_PROPERTY(QString active_channel MEMBER active_channel NOTIFY active_channelChanged)

public:
    static constexpr double FLASH_INTERVAL = 0.25;
    static constexpr int FLASH_STEPS = 20;  // 10 flashes

    explicit LapTimeGaugeElement(QObject* parent = nullptr);
    ~LapTimeGaugeElement() override;

    ChannelDataPtr elapsedtime_channel_data, predtime_channel_data, laptime_channel_data, currentlap_channel_data,
        lapcount_channel_data;
    QString formatted_value = QStringLiteral("--:--.---");
    QString value_align = QStringLiteral("left");
    QColor active_color = QColor::fromRgbF(1, 1, 1, 0.2f);
    QColor label_color = QColor::fromRgbF(1, 1, 1, 1);
    QString title = QStringLiteral("LapTime");
    QString active_channel;

    uix::GlyphFeed* value_feed() const { return value_feed_; }
    bool simple_view() const { return simple_view_.value_or(true); }
    void set_simple_view(bool on);
    // Every change of the background colour is the rounded background's.
    void set_color(const QColor& c);
    void update_data_index(long long index);
    bool flashing() const { return flashing_; }
    // Called whenever the channel shown changes.
    std::function<void(const QString&)> on_active_channel;

signals:
    // Each sample changes the value only; the channel shown (and the title naming it), the
    // background and the view change seldom, each with a signal of its own.
    void formatted_valueChanged();
    void active_channelChanged();
    void active_colorChanged();
    void viewChanged();

private:
    void set_active(const QString& channel, QStringView text);
    void flash_step();
    // The value the last reading chose: elapsed, predicted or lap time.
    void show_chosen();
    void refresh_title();

    uix::GlyphFeed* value_feed_;
    std::optional<bool> simple_view_;
    double elapsed_ = 0, predicted_ = 0, lap_time_ = 0, current_lap_ = 0, lap_count_ = 0;
    bool flashing_ = false;
    bool read_ = false;  // a reading taken since the element was built
    int flash_counter_ = 0;
    std::shared_ptr<ClockEvent> flash_event_;
    // The samples the running time was last shown from (none while flashing).
    std::optional<std::array<double, 5>> settled_;
};

class LapTimeGauge : public velmor::gauges::ReadoutGauge {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool simple_view READ simple_view NOTIFY elementsChanged)

public:
    explicit LapTimeGauge(QQuickItem* parent = nullptr);
    void refresh_view() override;
    bool simple_view() const { return simple_view_; }

protected:
    void element_update(QObject* element, long long index) override;

private:
    bool simple_view_ = true;
};

// ---- time delta ----

class TimeDeltaElement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the time delta gauge")
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(QString formatted_delta READ formatted_delta NOTIFY formatted_deltaChanged)
    // The delta's text for the look's glyph text, which follows it without a binding.
    Q_PROPERTY(velmor::uix::GlyphFeed* delta_feed READ delta_feed CONSTANT)
    // The band's width and the label's, given by the look; the bar inside the band follows the
    // value and them (bar_geometry) without a binding that calls into the element.
    Q_PROPERTY(double band_width READ band_width WRITE set_band_width NOTIFY barChanged)
    Q_PROPERTY(double label_width READ label_width WRITE set_label_width NOTIFY barChanged)
    Q_PROPERTY(double bar_left READ bar_left NOTIFY barChanged)
    Q_PROPERTY(double bar_width READ bar_width NOTIFY barChanged)
    // The same for the look's bar, which follows it without a binding.
    Q_PROPERTY(velmor::uix::SpanFeed* bar_feed READ bar_feed CONSTANT)

public:
    static constexpr double MINVAL = -3.0, MAXVAL = 3.0;
    explicit TimeDeltaElement(QObject* parent = nullptr);
    uix::GlyphFeed* delta_feed() const { return delta_feed_; }
    uix::SpanFeed* bar_feed() const { return bar_feed_; }

    ChannelDataPtr channel_data;
    Rgba ahead_color{0.0, 1.0, 0.0, 1.0};
    Rgba behind_color{1.0, 0.65, 0.0, 1.0};

    double value() const { return value_; }
    void set_value(double v);
    QColor color() const;
    QString formatted_delta() const { return delta_text_; }
    void update_data_index(long long index);

    struct Bar {
        double left = 0;
        double width = 0;
    };
    // The bar inside an element of width w under a label of width l.
    static Bar bar_geometry(double value, double w, double l);
    double band_width() const { return band_width_; }
    void set_band_width(double w);
    double label_width() const { return label_width_; }
    void set_label_width(double w);
    double bar_left() const { return bar_.left; }
    double bar_width() const { return bar_.width; }

signals:
    // The value and the bar change with every value; the colour with the sign, the text with
    // its tenths.
    void valueChanged();
    void barChanged();
    void colorChanged();
    void formatted_deltaChanged();

private:
    void refresh_bar();

    double value_ = 0;
    QString delta_text_;
    double band_width_ = 0, label_width_ = 0;
    void set_bar(const Bar& b);

    Bar bar_;
    uix::GlyphFeed* delta_feed_;
    uix::SpanFeed* bar_feed_;
};

class TimeDeltaGauge : public velmor::gauges::ReadoutGauge {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TimeDeltaGauge(QQuickItem* parent = nullptr);
    void refresh_view() override;

protected:
    void element_update(QObject* element, long long index) override;
};

// ---- raw channels ----

class RawChannelItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the raw channels gauge")
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString value MEMBER value NOTIFY changed)
    // The value for the look's glyph text, which follows it without a binding.
    Q_PROPERTY(velmor::uix::GlyphFeed* value_feed READ value_feed CONSTANT)
public:
    explicit RawChannelItem(QObject* parent = nullptr) : QObject(parent), value_feed_(new uix::GlyphFeed(this)) {}
    uix::GlyphFeed* value_feed() const { return value_feed_; }
    void set_value(const QString& text) {
        if (text == value) return;
        value = text;
        value_feed_->set_text(text);
        emit changed();
    }
    // The same from the formatter's UTF-8 text: an ASCII one (a number) is compared and written
    // in the held text's own buffer, so a value that changes with every sample makes no string.
    void set_value_utf8(std::string_view text);
    QString title;
    QString value;

signals:
    void changed();

private:
    uix::GlyphFeed* value_feed_;
};

struct RawChannelInfo {
    ChannelDataPtr data;
    GaugeOverrides overrides;
    ValueFormatter formatter;
};

class RawChannelsElement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the raw channels gauge")
    Q_PROPERTY(QVariantList raw_items READ raw_item_objects NOTIFY itemsChanged)
    Q_PROPERTY(bool simple_view MEMBER simple_view CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)

public:
    RawChannelsElement(std::vector<RawChannelInfo> infos, bool simple, QString title, QObject* parent = nullptr);
    ~RawChannelsElement() override;

    const std::vector<RawChannelInfo>& channel_info_items() const { return infos_; }
    // The tiles are rebuilt 0.25 s after the triples change.
    void set_channel_info_items(std::vector<RawChannelInfo> infos);
    void update_data_index(long long index);
    QVariantList raw_item_objects() const;
    const std::vector<RawChannelItem*>& raw_items() const { return items_; }

    bool simple_view = true;
    QString title;

signals:
    void itemsChanged();

private:
    void rebuild_items();

    std::vector<RawChannelInfo> infos_;
    std::vector<RawChannelItem*> items_;
    // What each tile was last given: the sample (none past the lap's end) and its text.
    struct Shown {
        std::optional<double> value;
        std::optional<std::string> text;
    };
    std::vector<Shown> shown_;
    std::shared_ptr<ClockEvent> rebuild_trigger_;
    std::optional<long long> index_;
};

class RawChannelsGauge : public velmor::gauges::ReadoutGauge {
    Q_OBJECT
    QML_ELEMENT
public:
    using ReadoutGauge::ReadoutGauge;
    void refresh_view() override;

protected:
    void element_update(QObject* element, long long index) override;
};

}  // namespace velmor::gauges
