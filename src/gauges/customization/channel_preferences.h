#pragma once
// The Customize Channel dialog's parts that belong to the gauges: the tab page base, the
// dialog content (a tab view of pages) and the "Gauge Overrides" page, which edits one
// channel's override dictionary ("min_value", "max_value", "precision", "autoselect_color",
// "base_color") of a gauge. The "Alerts" page and the dialog itself are built above the gauges,
// by the dashboard, which hands the pickers a ChannelCustomizer through the gauge context.
//
// The overrides page is a form: its look shows the values as text and hands back what the user
// typed; a value that cannot be taken (not a number, a minimum above the maximum, a precision
// outside 0 to 6, a colour that does not parse) sets `message` and changes nothing.

#include "core/color.h"
#include "core/json.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace velmor::gauges {

class BaseChannelGaugeCustomizationView;

// A tab page of the dialog.
class ChannelPreferenceScreen : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tab_title MEMBER tab_title NOTIFY tab_titleChanged)

public:
    explicit ChannelPreferenceScreen(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    QString tab_title;

signals:
    void tab_titleChanged();
};

// The dialog content: the pages as tabs, one shown at a time.
class ChannelPreferences : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList tab_titles READ tab_titles NOTIFY tab_titlesChanged)
    Q_PROPERTY(int current_index READ current_index WRITE set_current_index NOTIFY current_indexChanged)
    // Set by the look: where the pages are shown.
    Q_PROPERTY(QQuickItem* content_area READ content_area WRITE set_content_area NOTIFY content_areaChanged)

public:
    explicit ChannelPreferences(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    void set_tabs(std::vector<ChannelPreferenceScreen*> tabs);
    const std::vector<QPointer<ChannelPreferenceScreen>>& tabs() const { return tabs_; }
    QStringList tab_titles() const;
    int current_index() const { return current_index_; }
    void set_current_index(int index);
    QQuickItem* content_area() const { return content_area_; }
    void set_content_area(QQuickItem* area);

    // What SAVE does; rebound at every opening.
    std::function<void()> popup_save_callback = [] {};
    void do_save_callback() {
        if (popup_save_callback) popup_save_callback();
    }

signals:
    void tab_titlesChanged();
    void current_indexChanged();
    void content_areaChanged();

private:
    void show_current();

    std::vector<QPointer<ChannelPreferenceScreen>> tabs_;
    int current_index_ = 0;
    QPointer<QQuickItem> content_area_;
};

class ChannelOverrideEditor : public velmor::gauges::ChannelPreferenceScreen {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double min_value READ min_value NOTIFY valuesChanged)
    Q_PROPERTY(double max_value READ max_value NOTIFY valuesChanged)
    Q_PROPERTY(int precision READ precision NOTIFY valuesChanged)
    Q_PROPERTY(double step_value READ step_value NOTIFY valuesChanged)
    Q_PROPERTY(QString min_text READ min_text NOTIFY valuesChanged)
    Q_PROPERTY(QString max_text READ max_text NOTIFY valuesChanged)
    Q_PROPERTY(bool autoselect_color READ autoselect_color NOTIFY valuesChanged)
    Q_PROPERTY(QColor base_color READ base_color NOTIFY valuesChanged)
    Q_PROPERTY(QString base_color_text READ base_color_text NOTIFY valuesChanged)
    Q_PROPERTY(bool enable_color MEMBER enable_color NOTIFY enableChanged)
    Q_PROPERTY(bool enable_precision MEMBER enable_precision NOTIFY enableChanged)
    // Why the last input was not taken; empty after an input that was.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static constexpr double ANIMATION_DURATION = 0.5;
    static constexpr Rgba DEFAULT_GAUGE_COLOR{1, 1, 1, 1};

    explicit ChannelOverrideEditor(QQuickItem* parent = nullptr);

    // Starts editing dict: each of min, max and precision from dict, or the given default
    // (then written into it); "autoselect_color" true and "base_color" white when absent.
    void initialize(double min_value, double max_value, int precision, Json dict);
    const Json& config() const { return config_; }

    double min_value() const { return min_; }
    double max_value() const { return max_; }
    int precision() const { return precision_; }
    double step_value() const { return step_; }
    QString min_text() const;
    QString max_text() const;
    bool autoselect_color() const { return autoselect_; }
    QColor base_color() const;
    QString base_color_text() const;
    QString message() const { return message_; }

    // The field inputs; each true when taken.
    Q_INVOKABLE bool set_min_text(const QString& text);
    Q_INVOKABLE bool set_max_text(const QString& text);
    Q_INVOKABLE bool set_precision_text(const QString& text);
    // One step down (-1) or up (+1).
    Q_INVOKABLE bool step_min(int direction);
    Q_INVOKABLE bool step_max(int direction);
    Q_INVOKABLE void set_autoselect(bool on);
    Q_INVOKABLE void set_base_color(const QColor& color);
    Q_INVOKABLE bool set_base_color_text(const QString& text);
    // The colour block: the "Select Color" dialog over this page's window.
    Q_INVOKABLE void pick_color();
    Q_INVOKABLE void restore_defaults();

    bool enable_color = true;
    bool enable_precision = true;
    std::function<void()> use_defaults_callback;

    // (max - min) / 100 brought to 1000, 100 or 10 from those up, and to 1 when it is 0 or below
    // 1 at precision 0.
    static double compute_step(double min_value, double max_value, int precision);

signals:
    // Min, max or precision changed.
    void on_override_values_updated();
    void valuesChanged();
    void enableChanged();
    void messageChanged();

private:
    bool take_min(double v);
    bool take_max(double v);
    void set_message(const QString& text);

    Json config_ = Json::object();
    double min_ = -1000;
    double max_ = 1000;
    int precision_ = 1;
    double step_ = 1;
    bool autoselect_ = true;
    Rgba base_color_ = DEFAULT_GAUGE_COLOR;
    bool initialized_ = false;
    QString message_;
};

// One opening of the Customize Channel dialog from a picker: the picker's chosen channel and
// the defaults its metadata gives.
struct ChannelCustomizeRequest {
    QPointer<BaseChannelGaugeCustomizationView> picker;
    std::string channel;
    double min_value = -1000;
    double max_value = 1000;
    int precision = 2;
};

// Opens the Customize Channel dialog; the dashboard gives the gauges one.
class ChannelCustomizer {
public:
    virtual ~ChannelCustomizer() = default;
    virtual void customize(const ChannelCustomizeRequest& request) = 0;
};

}  // namespace velmor::gauges
