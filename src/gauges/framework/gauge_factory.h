#pragma once
// The one table of gauge types: one constant row per type key with its display name, the look
// the gauge is made with, the editor tabs that configure it (each naming its view type), the
// channels it always requests, the tabs that hold the channels the user picked and the rows of
// its style. The gauge
// host creates gauges and works out their channels through it; the gauge editor builds its
// tabs from it. Adding a gauge type is its own files, its look and one row of the table; a type
// with a style names its rows and a "Settings" tab over the one style editor, given the
// StyleEditorType that holds what the type's editor shows differently. The rows are assembled in
// gauges/gauge_table.cpp, the one file that names the kinds' folders; the framework below the
// kinds names none of them.
//
// A type whose gauge is not built yet has the look PlaceholderGauge, which names the type; a
// settings tab whose view is not built yet names its view and makes none (the editor shows an
// empty tab). The issue that builds a type or a view fills its row.

#include "core/json.h"
#include "gauges/framework/base_gauge.h"
#include "gauges/framework/editor_context.h"
#include "gauges/framework/panel_settings.h"
#include "gauges/framework/style_descriptor.h"
#include "uix/qml_factory.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QQmlEngine;
class QQuickItem;

namespace velmor::gauges {

class BaseGaugeCustomizationView;
struct StyleEditorType;

// Makes a tab's view with its look (named look) through the editor context's engine, or the bare
// view without one; the view is given the context (by reference) before its look completes.
using TabViewMaker = BaseGaugeCustomizationView* (*)(const EditorContext& context, const QString& look);

// A view of type View (a BaseGaugeCustomizationView) with its look, the editor's context handed
// to it before the look completes; the bare view when there is no engine or no such look.
template <typename View>
View* make_editor_view(const EditorContext& context, const QString& look) {
    const auto hand = [&context](View& view) { view.set_editor_context(context); };
    if (View* view = uix::make_look_prepared<View>(context.gauge.engine, QStringLiteral("Velmor.Gauges"), look, nullptr, hand))
        return view;
    auto* view = new View();
    hand(*view);
    return view;
}

// The maker of a tab view of type View with the look its tab names.
template <typename View>
BaseGaugeCustomizationView* make_tab_view(const EditorContext& context, const QString& look) {
    return make_editor_view<View>(context, look);
}

// The maker of a panel tab of type View (a PanelCustomizationView) over the settings Panel gives.
template <typename View, const PanelSettings& (*Panel)()>
BaseGaugeCustomizationView* make_panel_tab_view(const EditorContext& context, const QString& look) {
    View* view = make_editor_view<View>(context, look);
    view->set_panel_settings(Panel());
    return view;
}

// One editor tab of a type: its name and its view type.
struct GaugeTab {
    std::string tab;
    std::string view;            // "SingleChannelSelectionView", "AnalogGaugeCustomizationView", ...
    TabViewMaker make = nullptr;  // null: the view is not built yet
    bool color_override = true;  // pickers: the colour override is offered
    bool deselectable = false;   // pickers: a second tap clears the choice
    // Panel tabs: the options the tab edits (its stored key, description, rows); null otherwise.
    const PanelSettings& (*panel)() = nullptr;
    // The "Settings" tab of a styled type: the style editor it opens (its view is made given it).
    const StyleEditorType* style_editor = nullptr;
};

struct GaugeType {
    std::string key;
    // What the type list shows; empty for an old key that still loads but is not offered.
    std::string display_name;
    // The gauge's look in Velmor.Gauges (its root is the gauge's C++ type).
    QString look;
    std::vector<GaugeTab> tabs;
    std::vector<std::string> preset_channels;
    std::vector<std::string> user_channel_keys;
    // The factory is given the configuration (the map view's renderer follows its view mode).
    bool config_aware = false;
    // The rows of the type's style ("Settings" -> "visual_settings"); null for a type without one.
    const StyleRows& (*style)() = nullptr;
    // A config-aware row's look for a configuration (which may be null); null: always look.
    QString (*choose_look)(const Json* config) = nullptr;
    // The channels the user's settings name, worked out from the configuration (its stored
    // "channel" list, else the list its options give); null: the user channel tabs' "channel".
    std::vector<std::string> (*user_channels)(const Json& config) = nullptr;
};

// The table: its rows in type-list order, and a row by key.
class GaugeTable {
public:
    explicit GaugeTable(const std::vector<GaugeType>& rows) : rows_(&rows) {}
    std::vector<GaugeType>::const_iterator begin() const { return rows_->begin(); }
    std::vector<GaugeType>::const_iterator end() const { return rows_->end(); }
    size_t size() const { return rows_->size(); }
    // The row of a key, or null.
    const GaugeType* find(std::string_view key) const;
    size_t count(std::string_view key) const { return find(key) ? 1 : 0; }
    // The row of a key; std::out_of_range for a key not in the table.
    const GaugeType& at(std::string_view key) const;

private:
    const std::vector<GaugeType>* rows_;
};

// The table, made once (it is constant: a caller that builds something from a row builds it
// anew); defined with the rows in gauges/gauge_table.cpp.
const GaugeTable& get_gauge_map();
// The type keys in table order (16, "Track Map" included).
const std::vector<std::string>& gauge_type_keys();

// A new gauge of the type in parent, its look built through the context's engine and the
// context given to it; null for an unknown key or a failed look (logged).
BaseGauge* gauge_factory_create(const std::string& type_key, const GaugeContext& context, QQuickItem* parent,
                                const Json* gauge_config = nullptr);
// A new gauge of the given look in parent, as gauge_factory_create makes a row's.
BaseGauge* gauge_create_with_look(const QString& look, const GaugeContext& context, QQuickItem* parent);
// The IMU gauge, which no row of the table names, so that no page holds it.
BaseGauge* new_imu_gauge(const GaugeContext& context, QQuickItem* parent);
std::vector<std::string> gauge_factory_get_preset_channels(const std::string& type_key);
std::vector<std::string> gauge_factory_get_user_channel_keys(const std::string& type_key);
std::vector<GaugeTab> gauge_factory_get_config_screen_builders(const std::string& type_key);

// Type key -> {"display_name": text} for every key but "Track Map".
Json get_gauges_info_from_factory();
// The type key with that display name, or none.
std::optional<std::string> get_gauge_factory_name(const std::string& display_name);
// "Tiny Digital" -> "Digital", "Track Map" -> "Map View"; any other key unchanged.
std::string migrate_gauge_type(const std::string& type_key);
// Replaces an old type key of the configuration in place; true (logged) when it did.
bool migrate_gauge_config(Json& config);

// The channels a configuration's gauge asks for: each user channel tab's "channel" (a list
// whole, text as one name, anything else skipped), then the type's preset channels, without
// repeats, in that order.
std::vector<std::string> gauge_channels(const Json& config);

// Replaces the tile source's values and headers with a login's for the map gauge ("Map View";
// values that are not an object count as none); any other gauge name leaves it as it is.
void add_gauge_parameters(MapTileSource& tiles, const std::string& gauge_name, const Json& values,
                          std::function<Json()> headers = {});

}  // namespace velmor::gauges
