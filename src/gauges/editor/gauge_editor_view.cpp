/*
 * Runs the tabbed gauge editor: a first tab picks the gauge type, and the tabs after it come from
 * the chosen type. Picking another type writes its key into the configuration and sends that
 * type's tab list through the tab's container to the editor, which drops the old type's tabs and
 * makes new ones. Tabs and editor work on one shared configuration object, in which each tab has
 * its own section. A container makes its view when it is first needed, not when the container is
 * made. Static gauges get no type tab.
 */
#include "gauges/editor/gauge_editor_view.h"

#include "core/clock.h"
#include "core/log.h"
#include "uix/qml_factory.h"

#include <QQmlEngine>
#include <algorithm>

namespace velmor::gauges {

namespace {

const std::string GAUGE_TYPE_TAB = "Gauge Type";

}  // namespace

// ---- GaugeSelectionView ----

QStringList GaugeSelectionView::hidden_gauges;

GaugeSelectionView::GaugeSelectionView(QQuickItem* parent) : BaseGaugeCustomizationView(parent) {}

QString GaugeSelectionView::current_gauge() {
    const Json& g = gauge_config().value("gauge", Json());
    return g.is_string() ? QString::fromStdString(g.get<std::string>()) : QString();
}

void GaugeSelectionView::set_current_gauge(const QString& type_key) {
    gauge_config()["gauge"] = type_key.toStdString();
    chosen_ = true;
    announce(type_key.toStdString());
}

// The container passes this signal on, and the editor answers it by replacing the tabs that depend
// on the type.
void GaugeSelectionView::announce(const std::string& type_key) {
    emit on_extended_screen_builders(gauge_factory_get_config_screen_builders(type_key));
}

void GaugeSelectionView::on_gauge_config_set() { refresh_rows(); }

void GaugeSelectionView::refresh_rows() {
    rows_.clear();
    selected_.reset();
    const Json info = get_gauges_info_from_factory();
    std::vector<QString> names;
    // An entry without a display name is listed under its factory key.
    for (const auto& [key, entry] : info.items()) names.push_back(QString::fromStdString(entry.value("display_name", key)));
    // Character-code order: "Line Chart" before "Linear".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toStdU16String() < b.toStdU16String(); });
    const QString current = current_gauge();
    chosen_ = !current.isEmpty();
    for (const QString& name : names) {
        if (hidden_gauges.contains(name)) continue;
        // Rows are sorted by display name, so the key is looked up again from the name. A name
        // without a key gives a row with an empty key that is not marked selected.
        const auto key = get_gauge_factory_name(name.toStdString());
        Row row{name, key.value_or(std::string()), key && !current.isEmpty() && *key == current.toStdString()};
        if (row.selected) {
            selected_ = int(rows_.size());
            announce(row.key);
        }
        rows_.push_back(std::move(row));
    }
    emit rowsChanged();
}

QVariantList GaugeSelectionView::rows() const {
    QVariantList list;
    for (size_t i = 0; i < rows_.size(); ++i)
        list.push_back(QVariantMap{{QStringLiteral("index"), int(i)},
                                   {QStringLiteral("name"), rows_[i].name},
                                   {QStringLiteral("selected"), rows_[i].selected}});
    return list;
}

QStringList GaugeSelectionView::row_names() const {
    QStringList names;
    for (const Row& r : rows_) names.push_back(r.name);
    return names;
}

// Choosing the current type again announces nothing, which keeps its tabs and their views, but
// still moves the editor on.
void GaugeSelectionView::gauge_selected(int index) {
    if (index < 0 || size_t(index) >= rows_.size()) return;
    Row& row = rows_[size_t(index)];
    if (QString::fromStdString(row.key) != current_gauge()) {
        // The old mark is cleared first, so that one row at most stays selected.
        if (selected_ && size_t(*selected_) < rows_.size()) rows_[size_t(*selected_)].selected = false;
        row.selected = true;
        selected_ = index;
        set_current_gauge(QString::fromStdString(row.key));
    }
    // Sent after the type is announced: the editor has then already made the new type's tabs, and
    // this signal steps from the type tab at index 0 to the first of them at index 1.
    emit on_config_updated();
    emit rowsChanged();
}

// ---- TabScreenContainer ----

TabScreenContainer::TabScreenContainer(ScreenBuilderEntry entry, GaugeConfigRef config, const EditorContext& context,
                                       QQuickItem* parent)
    : QQuickItem(parent), entry_(std::move(entry)), config_(std::move(config)), context_(context) {}

BaseGaugeCustomizationView* TabScreenContainer::make_view() {
    const GaugeTab& t = entry_.tab;
    BaseGaugeCustomizationView* v = t.make ? t.make(context_, QString::fromStdString(t.view)) : nullptr;
    // Reached both when the tab names no factory function and when that function returns null.
    if (!v) {
        // A settings tab whose view is not built yet: an empty tab.
        v = new BaseGaugeCustomizationView();
        v->set_editor_context(context_);
        v->setObjectName(QString::fromStdString(t.view));
    }
    v->set_tab_options(t.color_override, t.deselectable);
    return v;
}

// Does nothing once the view exists, so it can be called on every visit to the tab.
void TabScreenContainer::build_content() {
    if (content_) return;
    BaseGaugeCustomizationView* v = make_view();
    v->setParent(this);
    // The connections follow this call, so a signal the view sends during it does not reach the
    // editor. The editor's set_gauge_config loads the stored type's tabs by itself.
    v->set_gauge_config(config_, entry_.tab.tab);
    connect(v, &BaseGaugeCustomizationView::on_config_updated, this, &TabScreenContainer::on_config_updated);
    connect(v, &BaseGaugeCustomizationView::on_extended_screen_builders, this, &TabScreenContainer::on_extended_screen_builders);
    v->setParentItem(this);
    // Size changes before this point found no view to resize, so the current size is handed over
    // once here.
    v->setSize(size());
    content_ = v;
}

void TabScreenContainer::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (content_) content_->setSize(new_geometry.size());
}

// ---- GaugeEditorView ----

GaugeEditorView::GaugeEditorView(QQuickItem* parent) : QQuickItem(parent) {}

// Showing a tab in the content area changes its visual parent but not its QObject parent, so the
// search among direct children still finds it there, and also finds tabs already taken out of
// tabs_.
GaugeEditorView::~GaugeEditorView() {
    // The tabs (those waiting for their deleteLater too) and their views hold the context by
    // reference: they go while it is there.
    for (TabScreenContainer* tab : findChildren<TabScreenContainer*>(Qt::FindDirectChildrenOnly)) delete tab;
}

GaugeEditorView* GaugeEditorView::make(EditorContext context) {
    // Read before the lambda below moves the context away.
    QQmlEngine* engine = context.gauge.engine;
    return uix::make_look_prepared<GaugeEditorView>(engine, QStringLiteral("Velmor.Gauges"), QStringLiteral("GaugeEditorView"),
                                                    nullptr,
                                                    [&context](GaugeEditorView& editor) { editor.set_editor_context(std::move(context)); });
}

void GaugeEditorView::set_editor_context(EditorContext context) { context_ = std::move(context); }

std::vector<ScreenBuilderEntry> GaugeEditorView::base_entries() const {
    if (context_.static_gauge) return {};
    // The fixed id 0 lets set_screen_builders recognise the type tab and keep it, with its view,
    // while the other tabs are replaced.
    return {ScreenBuilderEntry{0, GaugeTab{GAUGE_TYPE_TAB, "GaugeSelectionView", make_tab_view<GaugeSelectionView>}}};
}

std::vector<ScreenBuilderEntry> GaugeEditorView::with_base(const std::vector<GaugeTab>& builders) {
    std::vector<ScreenBuilderEntry> entries = base_entries();
    // Ids are drawn anew on each call, so these entries match no earlier tab, even when the same
    // type is announced twice.
    for (const GaugeTab& b : builders) entries.push_back({next_id_++, b});
    return entries;
}

void GaugeEditorView::set_gauge_config(GaugeConfigRef config) {
    config_ = config ? std::move(config) : make_gauge_config();
    set_screen_builders(base_entries());
    if (config_->is_object() && config_->contains(GAUGE_TYPE_TAB)) {
        // The type is read when the callback runs, so a choice made in the meantime counts.
        Clock::instance().next_frame(this, [this] {
            set_screen_builders(with_base(gauge_factory_get_config_screen_builders(config_gauge_type(*config_))));
        });
    }
}

void GaugeEditorView::set_screen_builders(std::vector<ScreenBuilderEntry> entries) {
    screen_builders_ = std::move(entries);
    // While this is false, set_current_index builds no view, as the tab list is incomplete until
    // the flag is set again below.
    reacting_ = false;
    const auto base = base_entries();
    const auto is_base = [&base](const TabScreenContainer* t) {
        return std::any_of(base.begin(), base.end(), [t](const ScreenBuilderEntry& e) { return e.id == t->entry().id; });
    };
    // Dropped tabs are deleted later, not at once, because this call can come from a signal that
    // one of them is still sending.
    for (auto it = tabs_.begin(); it != tabs_.end();) {
        if (is_base(*it)) {
            ++it;
            continue;
        }
        (*it)->setParentItem(nullptr);
        (*it)->deleteLater();
        it = tabs_.erase(it);
    }
    for (const ScreenBuilderEntry& e : screen_builders_) {
        const bool has_tab = std::any_of(tabs_.begin(), tabs_.end(), [&e](const TabScreenContainer* t) { return t->entry().id == e.id; });
        if (has_tab) continue;
        if (!config_->is_object()) *config_ = Json::object();
        // The section must be an object before its tab exists; a value of any other kind is
        // replaced by an empty one.
        if (!config_->contains(e.tab.tab) || !(*config_)[e.tab.tab].is_object()) (*config_)[e.tab.tab] = Json::object();
        auto* tab = new TabScreenContainer(e, config_, context_, this);
        connect(tab, &TabScreenContainer::on_config_updated, this, [this] {
            // On the last tab this does nothing: with three tabs and index 2, 3 < 3 fails.
            if (current_index_ + 1 < int(tabs_.size())) set_current_index(current_index_ + 1);
        });
        connect(tab, &TabScreenContainer::on_extended_screen_builders, this,
                [this](const std::vector<GaugeTab>& builders) { set_screen_builders(with_base(builders)); });
        tabs_.push_back(tab);
    }
    reacting_ = true;
    // Keeps the index inside the new list: index 3 with two tabs left becomes 1, and with no tabs
    // it becomes 0, for which current_tab() returns null.
    current_index_ = std::clamp(current_index_, 0, std::max(0, int(tabs_.size()) - 1));
    if (!tabs_.empty()) tabs_.front()->build_content();
    emit tabsChanged();
    show_tabs();
    // Sent even if the number is unchanged, since a different tab may now stand at that index.
    emit current_indexChanged();
}

TabScreenContainer* GaugeEditorView::current_tab() const {
    return current_index_ >= 0 && size_t(current_index_) < tabs_.size() ? tabs_[size_t(current_index_)] : nullptr;
}

QStringList GaugeEditorView::tab_titles() const {
    QStringList titles;
    for (const TabScreenContainer* t : tabs_) titles.push_back(t->title());
    return titles;
}

void GaugeEditorView::set_current_index(int index) {
    if (index < 0 || size_t(index) >= tabs_.size()) return;
    const bool changed = index != current_index_;
    current_index_ = index;
    // The view is built before the tab is shown, so the tab does not appear empty first.
    if (reacting_) tabs_[size_t(index)]->build_content();
    show_tabs();
    if (changed) emit current_indexChanged();
}

void GaugeEditorView::set_content_area(QQuickItem* area) {
    if (area == content_area_) return;
    // Without this the old area's size changes would go on calling show_tabs.
    if (content_area_) disconnect(content_area_, nullptr, this, nullptr);
    content_area_ = area;
    if (area) {
        connect(area, &QQuickItem::widthChanged, this, &GaugeEditorView::show_tabs);
        connect(area, &QQuickItem::heightChanged, this, &GaugeEditorView::show_tabs);
    }
    show_tabs();
    emit content_areaChanged();
}

// Safe to repeat: it is called after each change of the tabs, the index or the area. Without a
// content area the tabs stay children of the editor and just their visibility is set.
void GaugeEditorView::show_tabs() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        TabScreenContainer* t = tabs_[i];
        if (content_area_) {
            t->setParentItem(content_area_);
            t->setSize(content_area_->size());
        }
        t->setVisible(int(i) == current_index_);
    }
}

std::optional<ChannelMeta> GaugeEditorView::get_channel_meta() const {
    return config_ ? editor_channel_meta(*config_, context_.channel_list()) : std::nullopt;
}

}  // namespace velmor::gauges
