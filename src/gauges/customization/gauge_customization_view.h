#pragma once
// The tabs of the gauge editor. Each view edits one sub-dictionary of the gauge configuration
// the editor works on (the value under the tab's name), read and written in place through the
// shared configuration. The channel pickers list the channels the editor's host offers and store
// the choice under "channel": one name (or null) for the single picker, a sorted list for the
// multi picker. Every choice raises on_config_updated, which moves the editor to its next tab.
// A view reads the editor's collaborators (settings, track manager, the gauge being edited, the
// channels offered, ...) from the editor's context, given to it by reference before its look
// completes; a view made on its own reads an empty one.

#include "core/channels.h"
#include "core/json.h"
#include "gauges/framework/editor_context.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_factory.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmor {
class SystemSettings;
}

namespace velmor::gauges {

class BaseGauge;

class BaseGaugeCustomizationView : public QQuickItem, public EditorContextHolder {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool override_color READ override_color NOTIFY override_colorChanged)
    Q_PROPERTY(bool allow_deselect READ allow_deselect NOTIFY allow_deselectChanged)

public:
    explicit BaseGaugeCustomizationView(QQuickItem* parent = nullptr);

    // The tab's sub-dictionary: (*root)[tab], an object (made one when it is anything else).
    void set_gauge_config(GaugeConfigRef root, const std::string& tab);
    Json& gauge_config();
    bool has_gauge_config() const { return root_ != nullptr; }
    // The key of the tab's sub-dictionary in the gauge's configuration.
    const std::string& tab_key() const { return tab_; }

    // The editor's settings (null without them).
    SystemSettings* settings() const { return editor_context().gauge.settings; }

    // The tab row's options: pickers offer the colour override, a second tap clears the choice.
    void set_tab_options(bool override_color, bool allow_deselect);
    bool override_color() const { return override_color_; }
    bool allow_deselect() const { return allow_deselect_; }

    // The "Channel" tab's channel among the channels the editor offers, with its override's range
    // and precision (editor_channel_meta); none without a list or a choice.
    std::optional<ChannelMeta> channel_meta() const;

    virtual bool is_configuration_valid() const { return false; }
    virtual std::vector<GaugeTab> extended_screen_builders() const { return {}; }

signals:
    void on_config_updated();
    void on_extended_screen_builders(const std::vector<velmor::gauges::GaugeTab>& builders);
    void override_colorChanged();
    void allow_deselectChanged();

protected:
    virtual void on_gauge_config_set() {}

private:
    GaugeConfigRef root_;
    std::string tab_;
    Json scratch_ = Json::object();
    bool override_color_ = true;
    bool allow_deselect_ = false;
};

class BaseChannelGaugeCustomizationView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a picker is a single or a multi channel picker")
    // The rows: {index, text, channel, selected}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The list's scroll position, 1 at the top.
    Q_PROPERTY(double scroll_position READ scroll_position NOTIFY rowsChanged)

public:
    static constexpr double DEFAULT_MINVAL = -1000;
    static constexpr double DEFAULT_MAXVAL = 1000;
    static constexpr int DEFAULT_PRECISION = 2;

    explicit BaseChannelGaugeCustomizationView(QQuickItem* parent = nullptr);

    const std::optional<std::vector<ChannelMeta>>& available_channels() const { return available_channels_; }
    // Fills the rows (the first time only).
    void set_available_channels(std::vector<ChannelMeta> channels);
    // The first record of that name, or none.
    std::optional<ChannelMeta> find_channel_meta(const std::string& name) const;

    QVariantList rows() const;
    double scroll_position() const { return scroll_position_; }
    int row_count() const { return int(rows_.size()); }
    bool row_selected(int index) const { return index >= 0 && size_t(index) < rows_.size() && rows_[size_t(index)].selected; }

    // The channel's entry under "overrides", made empty when absent.
    Json& override_entry(const std::string& channel);

    // Row actions.
    Q_INVOKABLE virtual void channel_selected(int, bool) {}
    Q_INVOKABLE virtual void channel_deselected(int, bool) {}
    Q_INVOKABLE void channel_customize(int index);

signals:
    void rowsChanged();
    // The cog of the selected row: the Customize Channel dialog for that channel.
    void on_customize_channel(const QString& channel);

protected:
    struct Row {
        std::string channel;
        bool selected = false;
    };
    void componentComplete() override;
    // Fills the rows from the editor's channel list on the next frame (the pickers' constructors).
    void fill_on_next_frame();
    virtual bool is_chosen(const std::string&) { return false; }
    // The precision the dialog starts from for a channel with metadata.
    virtual int customize_precision(const ChannelMeta& meta) const { return meta.precision; }
    void refresh() { emit rowsChanged(); }

    std::vector<Row> rows_;
    double scroll_position_ = 1.0;

private:
    std::optional<std::vector<ChannelMeta>> available_channels_;
};

class SingleChannelSelectionView : public velmor::gauges::BaseChannelGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SingleChannelSelectionView(QQuickItem* parent = nullptr);

    // The stored choice; a stored list is replaced by its first name (null for an empty list).
    std::optional<std::string> current_channel();
    void set_current_channel(const std::optional<std::string>& channel);

    void channel_selected(int index, bool selected) override;
    void channel_deselected(int index, bool selected) override;

protected:
    bool is_chosen(const std::string& channel) override;
};

class MultiChannelSelectionView : public velmor::gauges::BaseChannelGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MultiChannelSelectionView(QQuickItem* parent = nullptr);

    const std::vector<std::string>& current_channels() const { return current_channels_; }
    void channel_selected(int index, bool selected) override;
    void channel_deselected(int index, bool selected) override;

protected:
    void on_gauge_config_set() override;
    bool is_chosen(const std::string& channel) override;
    int customize_precision(const ChannelMeta&) const override { return DEFAULT_PRECISION; }

private:
    void store();
    std::vector<std::string> current_channels_;
};


}  // namespace velmor::gauges
