/*
 * Edits one tab's part of a gauge's configuration, chiefly which channels the gauge shows.
 * set_gauge_config binds the view to the shared root, and on a later frame the channel list fills
 * rows_, marking the chosen ones through is_chosen. The configuration must be set before that, or
 * the marks would not reflect it. A tap then updates rows_, writes "channel" into the
 * configuration, refreshes the look and lastly emits on_config_updated, so listeners find the new
 * choice already stored.
 */
#include "gauges/customization/gauge_customization_view.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "gauges/customization/channel_preferences.h"

#include <QPointer>
#include <algorithm>

namespace velmor::gauges {

// ---- BaseGaugeCustomizationView ----

BaseGaugeCustomizationView::BaseGaugeCustomizationView(QQuickItem* parent) : QQuickItem(parent) {}

void BaseGaugeCustomizationView::set_gauge_config(GaugeConfigRef root, const std::string& tab) {
    root_ = std::move(root);
    tab_ = tab;
    // Called only for its side effect: the tab's object exists in the root before the hook below
    // reads it.
    if (root_) gauge_config();
    on_gauge_config_set();
}

// Returns a reference into the shared root, so what callers write lands in the gauge's
// configuration. Missing or wrongly typed levels are replaced by objects: an empty root with tab
// "Channel" becomes {"Channel": {}}. Without a root, edits go to scratch_ and reach no gauge.
Json& BaseGaugeCustomizationView::gauge_config() {
    if (!root_) return scratch_;
    if (!root_->is_object()) *root_ = Json::object();
    Json& sub = (*root_)[tab_];
    if (!sub.is_object()) sub = Json::object();
    return sub;
}

void BaseGaugeCustomizationView::set_tab_options(bool override_color, bool allow_deselect) {
    set_property(this, override_color_, override_color, &BaseGaugeCustomizationView::override_colorChanged);
    set_property(this, allow_deselect_, allow_deselect, &BaseGaugeCustomizationView::allow_deselectChanged);
}

std::optional<ChannelMeta> BaseGaugeCustomizationView::channel_meta() const {
    return root_ ? editor_channel_meta(*root_, editor_context().channel_list()) : std::nullopt;
}

// ---- BaseChannelGaugeCustomizationView ----

BaseChannelGaugeCustomizationView::BaseChannelGaugeCustomizationView(QQuickItem* parent)
    : BaseGaugeCustomizationView(parent) {}

void BaseChannelGaugeCustomizationView::fill_on_next_frame() {
    // On the next frame, once the editor's tab has connected the view's events.
    Clock::instance().next_frame(this, [this] {
        if (editor_context().channels) set_available_channels(editor_context().channels());
    });
}

void BaseChannelGaugeCustomizationView::componentComplete() {
    BaseGaugeCustomizationView::componentComplete();
}

// The rows are sorted by name, while available_channels_ keeps the order given. An empty list also
// counts as filled, since the optional then holds a value.
void BaseChannelGaugeCustomizationView::set_available_channels(std::vector<ChannelMeta> channels) {
    if (available_channels_) return;  // filled once per picker
    available_channels_ = std::move(channels);
    std::vector<std::string> names;
    for (const ChannelMeta& m : *available_channels_) names.push_back(m.name);
    std::sort(names.begin(), names.end());
    rows_.clear();
    std::optional<size_t> first_selected;
    for (const std::string& name : names) {
        const bool chosen = is_chosen(name);
        if (chosen && !first_selected) first_selected = rows_.size();
        rows_.push_back({name, chosen});
    }
    scroll_position_ = 1.0;
    // The position runs from 1 at the first row down towards 0: with 20 rows and the first chosen
    // one at index 5 it is 0.75. It stays 1 when nothing is chosen.
    if (first_selected && *first_selected != 0 && !rows_.empty())
        scroll_position_ = 1.0 - double(*first_selected) / double(rows_.size());
    refresh();
}

std::optional<ChannelMeta> BaseChannelGaugeCustomizationView::find_channel_meta(const std::string& name) const {
    if (available_channels_)
        for (const ChannelMeta& m : *available_channels_)
            if (m.name == name) return m;
    return std::nullopt;
}

// Each index is the row's place in rows_, which the select, deselect and customize calls take
// back.
QVariantList BaseChannelGaugeCustomizationView::rows() const {
    QVariantList list;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QString name = QString::fromStdString(rows_[i].channel);
        list.push_back(QVariantMap{{QStringLiteral("index"), int(i)},
                                   {QStringLiteral("text"), name},
                                   {QStringLiteral("channel"), name},
                                   {QStringLiteral("selected"), rows_[i].selected}});
    }
    return list;
}

// Creates the "overrides" object and the channel's entry when missing and keeps an existing entry,
// so the caller can write through the reference at once.
Json& BaseChannelGaugeCustomizationView::override_entry(const std::string& channel) {
    Json& cfg = gauge_config();
    Json& overrides = cfg["overrides"];
    if (!overrides.is_object()) overrides = Json::object();
    Json& entry = overrides[channel];
    if (!entry.is_object()) entry = Json::object();
    return entry;
}

void BaseChannelGaugeCustomizationView::channel_customize(int index) {
    if (!row_selected(index)) return;  // the cog shows on the selected row only
    // A copy, so the name stays valid even if a handler of the signal below changes rows_. The
    // signal goes out whether or not there is a customizer.
    const std::string channel = rows_[size_t(index)].channel;
    emit on_customize_channel(QString::fromStdString(channel));
    ChannelCustomizer* const customizer = editor_context().gauge.channel_customizer;
    if (!customizer) return;
    guarded(
        [&] {
            // Makes sure the entry exists before the customizer is handed the request.
            override_entry(channel);
            ChannelCustomizeRequest request;
            request.picker = this;
            request.channel = channel;
            // The channel's own range serves as the default; a channel that is not in the list
            // gets the general defaults.
            if (const auto meta = find_channel_meta(channel)) {
                request.min_value = meta->min;
                request.max_value = meta->max;
                request.precision = customize_precision(*meta);
            } else {
                request.min_value = DEFAULT_MINVAL;
                request.max_value = DEFAULT_MAXVAL;
                request.precision = DEFAULT_PRECISION;
            }
            customizer->customize(request);
        },
        "BaseChannelGaugeCustomizationView");
}

// ---- SingleChannelSelectionView ----

SingleChannelSelectionView::SingleChannelSelectionView(QQuickItem* parent) : BaseChannelGaugeCustomizationView(parent) {
    fill_on_next_frame();
}

// Reading may also write: ["RPM", "Speed"] is replaced by "RPM" and an empty list by null. Null or
// any other non-string value means no channel.
std::optional<std::string> SingleChannelSelectionView::current_channel() {
    Json& cfg = gauge_config();
    const auto it = cfg.find("channel");
    if (it == cfg.end()) return std::nullopt;
    if (it->is_array()) {
        // A list written by a multi picker: its first name takes its place.
        Json first = it->empty() ? Json() : it->front();
        *it = first;
    }
    if (it->is_string()) return it->get<std::string>();
    return std::nullopt;
}

// Clearing stores null and keeps the key; current_channel reads that as no choice.
void SingleChannelSelectionView::set_current_channel(const std::optional<std::string>& channel) {
    gauge_config()["channel"] = channel ? Json(*channel) : Json();
}

bool SingleChannelSelectionView::is_chosen(const std::string& channel) {
    const auto current = current_channel();
    return current && *current == channel;
}

// The row ends up opposite to the flag passed in: false selects it, true clears it. The other rows
// are cleared first, so at most one stays selected.
void SingleChannelSelectionView::channel_selected(int index, bool selected) {
    if (index < 0 || size_t(index) >= rows_.size()) return;
    for (Row& r : rows_) r.selected = false;
    Row& row = rows_[size_t(index)];
    row.selected = !selected;
    set_current_channel(row.selected ? std::optional<std::string>(row.channel) : std::nullopt);
    refresh();
    emit on_config_updated();
}

// Does nothing unless the tab allows an empty choice. The stored channel is cleared whichever
// valid row is given, as there is only one.
void SingleChannelSelectionView::channel_deselected(int index, bool) {
    if (!allow_deselect() || index < 0 || size_t(index) >= rows_.size()) return;
    rows_[size_t(index)].selected = false;
    set_current_channel(std::nullopt);
    refresh();
    emit on_config_updated();
}

// ---- MultiChannelSelectionView ----

MultiChannelSelectionView::MultiChannelSelectionView(QQuickItem* parent) : BaseChannelGaugeCustomizationView(parent) {
    fill_on_next_frame();
}

// Loads the choice from either form, a single name or a list, so a configuration written by a
// single picker works here too. Non-strings and repeats are dropped: ["A", "B", "A", 3] gives A
// and B. This has to run before the rows are filled, because is_chosen looks at current_channels_
// and not at the configuration.
void MultiChannelSelectionView::on_gauge_config_set() {
    current_channels_.clear();
    const Json& stored = gauge_config().value("channel", Json());
    if (stored.is_string() && !stored.get<std::string>().empty()) {
        current_channels_.push_back(stored.get<std::string>());
    } else if (stored.is_array()) {
        for (const Json& n : stored)
            if (n.is_string() && std::find(current_channels_.begin(), current_channels_.end(), n.get<std::string>()) ==
                                     current_channels_.end())
                current_channels_.push_back(n.get<std::string>());
    }
}

bool MultiChannelSelectionView::is_chosen(const std::string& channel) {
    return std::find(current_channels_.begin(), current_channels_.end(), channel) != current_channels_.end();
}

// Sorting makes the stored list independent of the order of taps. It is written from
// current_channels_ and not from the rows, so a chosen name that is absent from the available
// channels survives an edit. With nothing chosen an empty list is stored.
void MultiChannelSelectionView::store() {
    std::sort(current_channels_.begin(), current_channels_.end());
    Json list = Json::array();
    for (const std::string& n : current_channels_) list.push_back(n);
    gauge_config()["channel"] = std::move(list);
}

void MultiChannelSelectionView::channel_selected(int index, bool) {
    if (index < 0 || size_t(index) >= rows_.size()) return;
    Row& row = rows_[size_t(index)];
    row.selected = true;
    // Selecting a row that is already chosen adds no second entry.
    if (!is_chosen(row.channel)) current_channels_.push_back(row.channel);
    store();
    refresh();
    emit on_config_updated();
}

void MultiChannelSelectionView::channel_deselected(int index, bool) {
    if (index < 0 || size_t(index) >= rows_.size()) return;
    Row& row = rows_[size_t(index)];
    row.selected = false;
    // remove only shifts the kept names forward; erase then cuts off the tail. A name that is not
    // in the list leaves it as it was.
    current_channels_.erase(std::remove(current_channels_.begin(), current_channels_.end(), row.channel),
                            current_channels_.end());
    store();
    refresh();
    emit on_config_updated();
}

}  // namespace velmor::gauges
