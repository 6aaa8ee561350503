#pragma once
// The gauge editor: a tab view over a gauge configuration. The first tab, "Gauge Type", lists
// the gauge types; the further tabs are the registry's tabs for the chosen type, each editing the
// sub-dictionary under its name. The host hands the editor a deep copy and rebuilds its gauge
// from it on SAVE; CANCEL drops it. A tab's view is built the first time the tab is shown, its
// properties assigned before its events are connected, so what it raises while being filled is
// not seen. A completed choice in a tab moves the editor to the next tab. Everything the editor
// and its tabs use of their host comes in one EditorContext, given when the editor is made.

#include "core/channels.h"
#include "gauges/customization/gauge_customization_view.h"
#include "gauges/framework/editor_context.h"
#include "gauges/framework/gauge_config.h"
#include "gauges/framework/gauge_factory.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;

namespace velmor::gauges {

// One editor tab entry: the tab as the type's row names it. Entries are told apart by id: the
// tabs of a type asked for again are new entries, so they always make new tab views.
struct ScreenBuilderEntry {
    unsigned id = 0;
    GaugeTab tab;
};

// The "Gauge Type" tab: the registry's display names, sorted, less the hidden ones.
class GaugeSelectionView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    // The rows: {index, name, selected}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit GaugeSelectionView(QQuickItem* parent = nullptr);

    // Display names left out of the list, for every type list.
    static QStringList hidden_gauges;

    QString current_gauge();
    void set_current_gauge(const QString& type_key);
    bool is_configuration_valid() const override { return chosen_; }

    QVariantList rows() const;
    QStringList row_names() const;
    std::optional<int> selected_row() const { return selected_; }
    // The checkbox of a row.
    Q_INVOKABLE void gauge_selected(int index);

signals:
    void rowsChanged();

protected:
    void on_gauge_config_set() override;

private:
    void refresh_rows();
    void announce(const std::string& type_key);

    struct Row {
        QString name;
        std::string key;
        bool selected = false;
    };
    std::vector<Row> rows_;
    std::optional<int> selected_;
    bool chosen_ = false;
};

class TabScreenContainer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("tabs are made by the gauge editor")
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    // context: the editor's, kept by reference (the editor takes its tabs down before it goes).
    TabScreenContainer(ScreenBuilderEntry entry, GaugeConfigRef config, const EditorContext& context,
                       QQuickItem* parent = nullptr);

    const ScreenBuilderEntry& entry() const { return entry_; }
    QString title() const { return QString::fromStdString(entry_.tab.tab); }

    // Builds the content once.
    void build_content();
    BaseGaugeCustomizationView* content() const { return content_; }

signals:
    void on_extended_screen_builders(const std::vector<velmor::gauges::GaugeTab>& builders);
    void on_config_updated();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    BaseGaugeCustomizationView* make_view();

    ScreenBuilderEntry entry_;
    GaugeConfigRef config_;
    const EditorContext& context_;
    QPointer<BaseGaugeCustomizationView> content_;
};

class GaugeEditorView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList tab_titles READ tab_titles NOTIFY tabsChanged)
    Q_PROPERTY(int current_index READ current_index WRITE set_current_index NOTIFY current_indexChanged)
    // Set by the look: the item the tabs' contents are shown in.
    Q_PROPERTY(QQuickItem* content_area READ content_area WRITE set_content_area NOTIFY content_areaChanged)

public:
    explicit GaugeEditorView(QQuickItem* parent = nullptr);
    ~GaugeEditorView() override;

    // The editor with its look built through the context's engine, given the context before the
    // look completes; null without an engine or when the look cannot be built.
    static GaugeEditorView* make(EditorContext context);

    // Given once, before the configuration (make does so): the host's collaborators, the gauge
    // being edited, the channels offered and the static flag, kept for the editor's life and
    // handed to each tab by reference.
    void set_editor_context(EditorContext context);
    const EditorContext& editor_context() const { return context_; }

    // Set first: the copy being edited. The editor shows "Gauge Type" at once and the type's
    // own tabs one frame later.
    void set_gauge_config(GaugeConfigRef config);
    const GaugeConfigRef& gauge_config() const { return config_; }

    void set_screen_builders(std::vector<ScreenBuilderEntry> entries);
    const std::vector<ScreenBuilderEntry>& screen_builders() const { return screen_builders_; }
    const std::vector<TabScreenContainer*>& current_screens() const { return tabs_; }
    TabScreenContainer* current_tab() const;
    QStringList tab_titles() const;
    int current_index() const { return current_index_; }
    void set_current_index(int index);
    QQuickItem* content_area() const { return content_area_; }
    void set_content_area(QQuickItem* area);

    // The "Channel" tab's channel with its override's range and precision: a copy, the shared
    // records stay as they are; none without a list or a choice.
    std::optional<ChannelMeta> get_channel_meta() const;

signals:
    void tabsChanged();
    void current_indexChanged();
    void content_areaChanged();

private:
    std::vector<ScreenBuilderEntry> base_entries() const;
    std::vector<ScreenBuilderEntry> with_base(const std::vector<GaugeTab>& builders);
    void show_tabs();

    EditorContext context_;
    GaugeConfigRef config_ = make_gauge_config();
    std::vector<ScreenBuilderEntry> screen_builders_;
    std::vector<TabScreenContainer*> tabs_;
    int current_index_ = 0;
    bool reacting_ = true;
    unsigned next_id_ = 1;
    QPointer<QQuickItem> content_area_;
};

}  // namespace velmor::gauges
