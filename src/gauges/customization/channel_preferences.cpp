/*
 * Shows the pages of a tabbed dialog and runs the form that edits one channel's overrides.
 * ChannelPreferences sends each change of tabs, index or area through show_current, which places,
 * sizes and shows the pages. ChannelOverrideEditor needs initialize first; until then its setters
 * take nothing. After that, typed text is parsed, written to both the members the look reads and
 * config_, and the signals go out last.
 */
#include "gauges/customization/channel_preferences.h"

#include "core/log.h"
#include "core/property.h"
#include "core/threading.h"
#include "gauges/customization/form_input.h"

#include <algorithm>
#include <cmath>

namespace velmor::gauges {

// ---- ChannelPreferences ----

void ChannelPreferences::set_tabs(std::vector<ChannelPreferenceScreen*> tabs) {
    tabs_.clear();
    for (ChannelPreferenceScreen* t : tabs) {
        if (!t) continue;
        // setParent gives this view ownership; the visual parent is a separate link, made in
        // show_current once there is a content area.
        t->setParent(this);
        connect(t, &ChannelPreferenceScreen::tab_titleChanged, this, &ChannelPreferences::tab_titlesChanged);
        tabs_.emplace_back(t);
    }
    current_index_ = 0;
    emit tab_titlesChanged();
    emit current_indexChanged();
    show_current();
}

QStringList ChannelPreferences::tab_titles() const {
    QStringList titles;
    for (const auto& t : tabs_)
        if (t) titles.push_back(t->tab_title);
    return titles;
}

void ChannelPreferences::set_current_index(int index) {
    // The inner max keeps the upper bound at 0 without tabs, as clamp needs low <= high. With
    // three tabs, 7 becomes 2 and -1 becomes 0.
    index = std::clamp(index, 0, std::max(0, int(tabs_.size()) - 1));
    if (index == current_index_) return;
    current_index_ = index;
    emit current_indexChanged();
    show_current();
}

void ChannelPreferences::set_content_area(QQuickItem* area) {
    if (area == content_area_) return;
    // Without this the old area's size changes would go on calling show_current.
    if (content_area_) disconnect(content_area_, nullptr, this, nullptr);
    content_area_ = area;
    if (area) {
        connect(area, &QQuickItem::widthChanged, this, &ChannelPreferences::show_current);
        connect(area, &QQuickItem::heightChanged, this, &ChannelPreferences::show_current);
    }
    emit content_areaChanged();
    show_current();
}

// Hidden pages are sized too, so one switched to later already fits. Without an area only the
// visibility changes; a page destroyed elsewhere reads as null and is skipped.
void ChannelPreferences::show_current() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        ChannelPreferenceScreen* t = tabs_[i];
        if (!t) continue;
        if (content_area_) {
            if (t->parentItem() != content_area_) t->setParentItem(content_area_);
            t->setSize(content_area_->size());
        }
        t->setVisible(int(i) == current_index_);
    }
}

// ---- ChannelOverrideEditor ----

ChannelOverrideEditor::ChannelOverrideEditor(QQuickItem* parent) : ChannelPreferenceScreen(parent) {
    tab_title = QStringLiteral("Gauge Overrides");
}

// A hundredth of the range, lowered to a round value from 10 up: 0 to 15000 gives 150, hence 100;
// -1000 to 1000 gives 20, hence 10. From 1 to below 10 it stays, so 0 to 250 steps by 2.5. At
// precision 0, 0 to 50 gives 0.5, which whole numbers could not show, hence 1.
double ChannelOverrideEditor::compute_step(double min_value, double max_value, int precision) {
    double step = (max_value - min_value) / 100.0;
    if (step >= 1000) step = 1000;
    else if (step >= 100) step = 100;
    else if (step >= 10) step = 10;
    if (step == 0 || (step < 1 && precision == 0)) step = 1;
    return step;
}

// A missing or wrongly typed entry is overwritten with its default, so config_ ends with all five
// keys. on_override_values_updated stays silent, so opening the form does not count as an edit.
void ChannelOverrideEditor::initialize(double min_value, double max_value, int precision, Json dict) {
    config_ = dict.is_object() ? std::move(dict) : Json::object();
    const auto number_or = [this](const char* key, double fallback) {
        const auto it = config_.find(key);
        if (it != config_.end() && it->is_number()) return it->get<double>();
        config_[key] = fallback;
        return fallback;
    };
    min_ = number_or("min_value", min_value);
    max_ = number_or("max_value", max_value);
    {
        const auto it = config_.find("precision");
        if (it != config_.end() && it->is_number()) {
            precision_ = std::clamp(int(std::lround(it->get<double>())), 0, 6);
        } else {
            precision_ = std::clamp(precision, 0, 6);
            config_["precision"] = precision_;
        }
    }
    {
        const auto it = config_.find("autoselect_color");
        if (it != config_.end() && it->is_boolean()) autoselect_ = it->get<bool>();
        else {
            autoselect_ = true;
            config_["autoselect_color"] = true;
        }
    }
    {
        const auto it = config_.find("base_color");
        // White is set first, so an array of the wrong length or with a non-number in it leaves
        // the default.
        base_color_ = DEFAULT_GAUGE_COLOR;
        if (it != config_.end() && it->is_array() && it->size() == 4 &&
            std::all_of(it->begin(), it->end(), [](const Json& v) { return v.is_number(); })) {
            for (size_t i = 0; i < 4; ++i) base_color_[i] = (*it)[i].get<double>();
        } else {
            config_["base_color"] = Json::array({1.0, 1.0, 1.0, 1.0});
        }
    }
    step_ = compute_step(min_, max_, precision_);
    initialized_ = true;
    set_message({});
    emit valuesChanged();
}

QString ChannelOverrideEditor::min_text() const { return number_field_text(min_, precision_); }
QString ChannelOverrideEditor::max_text() const { return number_field_text(max_, precision_); }
QColor ChannelOverrideEditor::base_color() const { return to_qcolor(base_color_); }
QString ChannelOverrideEditor::base_color_text() const { return color_field_text(base_color_); }

void ChannelOverrideEditor::set_message(const QString& text) {
    if (text == message_) return;
    message_ = text;
    emit messageChanged();
}

// With 0 to 100, a new minimum of 120 gives 120 to 120 rather than an inverted range.
bool ChannelOverrideEditor::take_min(double v) {
    if (!initialized_) return false;
    // A minimum at or above the maximum takes the maximum with it.
    if (v >= max_) {
        max_ = v;
        config_["max_value"] = v;
    }
    min_ = v;
    config_["min_value"] = v;
    set_message({});
    emit valuesChanged();
    emit on_override_values_updated();
    return true;
}

bool ChannelOverrideEditor::take_max(double v) {
    if (!initialized_) return false;
    // A maximum at or below the minimum takes the minimum with it.
    if (v <= min_) {
        min_ = v;
        config_["min_value"] = v;
    }
    max_ = v;
    config_["max_value"] = v;
    set_message({});
    emit valuesChanged();
    emit on_override_values_updated();
    return true;
}

bool ChannelOverrideEditor::set_min_text(const QString& text) {
    const auto v = parse_number_text(text);
    if (!v) {
        set_message(not_a_number_message(text));
        // No value changed, but the signal makes bindings on min_text read it again, so the field
        // can drop the rejected text.
        emit valuesChanged();
        return false;
    }
    return take_min(*v);
}

bool ChannelOverrideEditor::set_max_text(const QString& text) {
    const auto v = parse_number_text(text);
    if (!v) {
        set_message(not_a_number_message(text));
        emit valuesChanged();
        return false;
    }
    return take_max(*v);
}

// Stepping goes through take_min and take_max, so it too can push the other bound; a direction of
// 0 counts as up.
bool ChannelOverrideEditor::step_min(int direction) { return take_min(min_ + (direction < 0 ? -step_ : step_)); }
bool ChannelOverrideEditor::step_max(int direction) { return take_max(max_ + (direction < 0 ? -step_ : step_)); }

bool ChannelOverrideEditor::set_precision_text(const QString& text) {
    if (!initialized_) return false;
    const auto v = parse_number_text(text);
    // Checked before the cast to int: 3.0 passes, while 2.5, -1 and 7 are refused.
    if (!v || *v != std::floor(*v) || *v < 0 || *v > 6) {
        set_message(v ? QStringLiteral("The precision is a whole number from 0 to 6") : not_a_number_message(text));
        emit valuesChanged();
        return false;
    }
    precision_ = int(*v);
    config_["precision"] = precision_;
    // The step depends on the precision: 0 to 50 steps by 0.5 at precision 1 but by 1 at precision
    // 0.
    step_ = compute_step(min_, max_, precision_);
    set_message({});
    emit valuesChanged();
    emit on_override_values_updated();
    return true;
}

void ChannelOverrideEditor::set_autoselect(bool on) {
    if (!initialized_) return;
    autoselect_ = on;
    config_["autoselect_color"] = on;
    emit valuesChanged();
}

void ChannelOverrideEditor::set_base_color(const QColor& color) {
    if (!initialized_ || !color.isValid()) return;
    base_color_ = from_qcolor(color);
    config_["base_color"] = Json::array({base_color_[0], base_color_[1], base_color_[2], base_color_[3]});
    set_message({});
    emit valuesChanged();
}

bool ChannelOverrideEditor::set_base_color_text(const QString& text) {
    if (!initialized_) return false;
    const auto c = parse_color_text(text);
    if (!c) {
        set_message(not_a_color_message(text));
        emit valuesChanged();
        return false;
    }
    set_base_color(to_qcolor(*c));
    return true;
}

void ChannelOverrideEditor::pick_color() {
    guarded(
        [this] {
            // The dialog may outlast this page, so the callback holds a guarded pointer and does
            // nothing once the page is gone.
            QPointer<ChannelOverrideEditor> self(this);
            open_color_dialog(this, base_color(), QStringLiteral("SAVE"), [self](const QColor& c) {
                if (self) self->set_base_color(c);
            });
        },
        "ChannelOverrideEditor");
}

void ChannelOverrideEditor::restore_defaults() {
    guarded(
        [this] {
            if (use_defaults_callback) use_defaults_callback();
        },
        "ChannelOverrideEditor");
}

}  // namespace velmor::gauges
