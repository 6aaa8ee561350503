/*
 * A tab panel in which each tab item brings its own label, plus the icon lookup the labels use.
 * Adding a tab puts its label into the bar and its content into the carousel, or into the panel
 * itself when there is none. A tap goes from label_tapped through switch_tab to
 * set_carousel_index, which shows one content, marks its label and then tells the listeners. The
 * labels and contents are held in two vectors whose orders can differ, and carousel_index_ counts
 * in the contents. Look settings all pass through settingsChanged, which restyles every label in
 * the bar.
 */
#include "uix/tabs/fixed_md_tabs.h"

#include "uix/fonts/fonts.h"
#include "core/json.h"
#include "core/log.h"
#include "core/property.h"
#include "core/resources.h"
#include "core/threading.h"

#include <QFile>
#include <QFontDatabase>
#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace velmor::uix {

namespace {

// Built on the first call and kept for the life of the process. A missing or unreadable file
// therefore leaves the table empty for good, and later lookups answer an empty glyph without
// trying the file again.
const std::unordered_map<std::string, QString>& icon_table() {
    static const std::unordered_map<std::string, QString> table = [] {
        std::unordered_map<std::string, QString> t;
        const QString path = resource_find(QStringLiteral("fonts/md_icons.json"));
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            log_warning("FixedMDTabs: material icon table not found");
            return t;
        }
        try {
            const Json names = parse_json(file.readAll().toStdString());
            for (auto it = names.begin(); it != names.end(); ++it) {
                if (!it.value().is_string()) continue;
                bool ok = false;
                // The text is a code point in hexadecimal: "F0004" becomes 0xF0004, which lies
                // above U+FFFF, so fromUcs4 makes one glyph of two UTF-16 units from it. Texts
                // that are not hexadecimal are skipped, as are values that are no strings.
                const char32_t code = QString::fromStdString(it.value().get<std::string>()).toUInt(&ok, 16);
                if (ok) t.emplace(it.key(), QString::fromUcs4(&code, 1));
            }
        } catch (const std::exception& e) {
            log_warning("FixedMDTabs: material icon table unreadable: {}", e.what());
        }
        return t;
    }();
    return table;
}

}  // namespace

QString md_icon_glyph(const QString& name) {
    if (name.isEmpty()) return {};
    const auto& table = icon_table();
    const auto it = table.find(name.toStdString());
    return it == table.end() ? QString() : it->second;
}

// The font is registered once, on the first call, and the family name is remembered. If the font
// cannot be found or loaded then, the answer stays empty on later calls too, so the resource must
// be findable before anything asks.
QString md_icon_font_family() {
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        const QString path = resource_find(QStringLiteral("fonts/materialdesignicons-webfont.ttf"));
        if (path.isEmpty()) return;
        const int id = add_application_font(path);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty()) family = families.first();
    });
    return family;
}

// ---- FixedMDTabsLabel -------------------------------------------------------------------

FixedMDTabsLabel::FixedMDTabsLabel(FixedMDTabsBase* tab) : QObject(tab), tab_(tab) {}

QString FixedMDTabsLabel::text() const { return tab_->tab_label_text(); }
// An icon colour that was never made valid means "same as the text", so the icon follows the
// label's normal and active colours.
QColor FixedMDTabsLabel::icon_color() const { return tab_->icon_color().isValid() ? tab_->icon_color() : text_color(); }
QString FixedMDTabsLabel::icon_glyph() const { return md_icon_glyph(tab_->icon()); }
QString FixedMDTabsLabel::title_icon_mode() const { return tab_->title_icon_mode(); }
// Raises styleChanged besides activeChanged, so that readers of the label's look are refreshed by
// a tab switch too; an unchanged state raises neither.
void FixedMDTabsLabel::set_active(bool active) {
    if (!set_property(this, active_, active, &FixedMDTabsLabel::activeChanged)) return;
    emit styleChanged();
}

// ---- FixedMDTabsBase --------------------------------------------------------------------

FixedMDTabsBase::FixedMDTabsBase(QQuickItem* parent) : QQuickItem(parent) {
    // The label first, so that the text updates below always have one.
    label_ = new FixedMDTabsLabel(this);
    // The label reads icon, mode and text from its tab on demand and keeps no copy, so the tab's
    // change signals have to be passed on as the label's own; without this its readers would keep
    // old values.
    connect(this, &FixedMDTabsBase::iconChanged, label_, &FixedMDTabsLabel::textChanged);
    connect(this, &FixedMDTabsBase::icon_colorChanged, label_, &FixedMDTabsLabel::styleChanged);
    connect(this, &FixedMDTabsBase::title_icon_modeChanged, label_, &FixedMDTabsLabel::textChanged);
    connect(this, &FixedMDTabsBase::tab_label_textChanged, label_, &FixedMDTabsLabel::textChanged);
}

void FixedMDTabsBase::set_icon(const QString& icon) { set_property(this, icon_, icon, &FixedMDTabsBase::iconChanged); }

void FixedMDTabsBase::set_title(const QString& title) {
    if (!set_property(this, title_, title, &FixedMDTabsBase::titleChanged)) return;
    update_label_text();
}

void FixedMDTabsBase::set_title_icon_mode(const QString& mode) {
    set_property(this, title_icon_mode_, mode, &FixedMDTabsBase::title_icon_modeChanged);
}

// Side effect: remembers that the label text was given (the title no longer sets it).
void FixedMDTabsBase::set_tab_label_text(const QString& text) {
    // Set before the comparison, so giving the very text already shown, even an empty one, still
    // detaches the label from the title.
    label_text_set_ = true;
    if (text == tab_label_text_) return;
    tab_label_text_ = text;
    emit tab_label_textChanged();
}

void FixedMDTabsBase::set_title_is_capital(bool capital) {
    if (!set_property(this, title_is_capital_, capital, &FixedMDTabsBase::title_is_capitalChanged)) return;
    update_label_text();
}

// Derives the label text from the title until a text is given: "Wifi" with capitals on shows
// "WIFI", but after set_tab_label_text("Net") neither a new title nor the capitals option changes
// "Net".
void FixedMDTabsBase::update_label_text() {
    if (label_text_set_) return;
    const QString text = title_is_capital_ ? title_.toUpper() : title_;
    if (text == tab_label_text_) return;
    tab_label_text_ = text;
    emit tab_label_textChanged();
}

// ---- FixedMDTabs ------------------------------------------------------------------------

FixedMDTabs::FixedMDTabs(QQuickItem* parent) : QQuickItem(parent) {
    // The setters below only store a value and raise settingsChanged; this connection is what
    // carries it to the labels.
    connect(this, &FixedMDTabs::settingsChanged, this, &FixedMDTabs::restyle_labels);
}

// The list handed to QML can be appended to, counted and read, but not cleared, since no clear
// function is given.
QQmlListProperty<QQuickItem> FixedMDTabs::tabs_property() {
    return QQmlListProperty<QQuickItem>(this, nullptr, &FixedMDTabs::append_tab, &FixedMDTabs::count_tabs,
                                        &FixedMDTabs::tab_at, nullptr);
}

// Index 0 places the label at the end of the bar, so tabs declared in QML appear in their declared
// order. Items that are no tabs are accepted as well but do not count in count_tabs.
void FixedMDTabs::append_tab(QQmlListProperty<QQuickItem>* list, QQuickItem* item) {
    static_cast<FixedMDTabs*>(list->object)->add_widget(item, 0);
}

qsizetype FixedMDTabs::count_tabs(QQmlListProperty<QQuickItem>* list) {
    return static_cast<qsizetype>(static_cast<FixedMDTabs*>(list->object)->contents_.size());
}

QQuickItem* FixedMDTabs::tab_at(QQmlListProperty<QQuickItem>* list, qsizetype i) {
    auto* self = static_cast<FixedMDTabs*>(list->object);
    return i >= 0 && i < static_cast<qsizetype>(self->contents_.size()) ? self->contents_[static_cast<size_t>(i)] : nullptr;
}

void FixedMDTabs::add_widget(QQuickItem* widget, int index) {
    guarded([&] {
        if (!widget) return;
        auto* content = qobject_cast<FixedMDTabsBase*>(widget);
        if (!content || !content->tab_label()) {
            // Not a tab: an ordinary child of the panel.
            widget->setParentItem(this);
            return;
        }
        // Adding a tab twice would double its label and its destroyed handler, so a second call
        // for the same tab does nothing.
        if (std::find(contents_.begin(), contents_.end(), content) != contents_.end()) return;
        FixedMDTabsLabel* label = content->tab_label();
        label->bar_ = this;
        style_label(label);
        const int count = static_cast<int>(labels_.size());
        // The index counts back from the end of the bar: with labels A and B, index 0 gives A B C
        // and index 1 gives A C B. Negative values act as 0, and one beyond the count lands at the
        // front. The contents are always appended, so here they stay A B C.
        const int at = std::clamp(count - std::max(index, 0), 0, count);
        labels_.insert(labels_.begin() + at, label);
        contents_.push_back(content);
        if (force_title_icon_mode_) content->set_title_icon_mode(title_icon_mode_);
        // The content is already being torn down when this runs, so both pointers serve only as
        // values to compare and must not be used to reach the tab. The panel is the context
        // object, which drops the connection if the panel goes first.
        connect(content, &QObject::destroyed, this, [this, content, label] {
            labels_.erase(std::remove(labels_.begin(), labels_.end(), label), labels_.end());
            const auto it = std::find(contents_.begin(), contents_.end(), content);
            if (it == contents_.end()) return;
            const int pos = static_cast<int>(it - contents_.begin());
            contents_.erase(it);
            if (carousel_index_ >= static_cast<int>(contents_.size()) || pos == carousel_index_)
                carousel_index_ = contents_.empty() ? -1 : std::min(carousel_index_, static_cast<int>(contents_.size()) - 1);
            emit labelsChanged();
            emit contentsChanged();
            emit carousel_indexChanged();
        });
        place_content(content);
        // Restyles the whole bar, since one more label changes the width of all when they stretch:
        // a panel 300 wide going from two tabs to three takes them from 150 to 100.
        restyle_labels();
        emit labelsChanged();
        emit contentsChanged();
        // The first tab is shown from the start, as a panel always shows one of its tabs.
        if (carousel_index_ < 0) set_carousel_index(0);
        else update_visibility();
    }, "FixedMDTabs");
}

// Parents a content to the carousel, or to the panel without one, and fits it to that holder. In
// the panel case no size connections are made, because geometryChange resizes the contents itself.
void FixedMDTabs::place_content(FixedMDTabsBase* content) {
    QQuickItem* holder = carousel_ ? carousel_.data() : this;
    if (content->parentItem() != holder) content->setParentItem(holder);
    content->setPosition({0, 0});
    content->setSize(holder->size());
    if (holder != this) {
        // Contents fill the carousel whatever its size.
        disconnect(holder, nullptr, content, nullptr);
        connect(holder, &QQuickItem::widthChanged, content, [content, holder] { content->setWidth(holder->width()); });
        connect(holder, &QQuickItem::heightChanged, content, [content, holder] { content->setHeight(holder->height()); });
    }
}

// Side effect: the contents move into the carousel.
void FixedMDTabs::set_carousel(QQuickItem* carousel) {
    if (carousel == carousel_) return;
    carousel_ = carousel;
    // With a null carousel the same loop brings the contents back into the panel.
    for (FixedMDTabsBase* content : contents_) place_content(content);
    update_visibility();
    emit carouselChanged();
}

void FixedMDTabs::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (!carousel_) {
        for (FixedMDTabsBase* content : contents_) content->setSize(new_geometry.size());
    }
    // Label widths depend on the panel's width alone, so a change of height needs no restyling.
    if (new_geometry.width() != old_geometry.width()) restyle_labels();
}

// Side effect: shows the content of the index and marks its label.
void FixedMDTabs::set_carousel_index(int index) {
    // Out-of-range values and the current index are ignored without a signal, so -1 cannot be set
    // from here to deselect a tab.
    if (index < 0 || index >= static_cast<int>(contents_.size()) || index == carousel_index_) return;
    carousel_index_ = index;
    // Visibility and label states are brought up to date before the signals, so that handlers
    // already see the new tab. Adding the first tab comes through here too and raises
    // on_tab_switch.
    update_visibility();
    emit carousel_indexChanged();
    FixedMDTabsBase* tab = contents_[static_cast<size_t>(index)];
    emit on_tab_switch(this, tab, tab->tab_label(), tab->tab_label()->text());
}

void FixedMDTabs::switch_tab(FixedMDTabsBase* tab) {
    guarded([&] {
        const auto it = std::find(contents_.begin(), contents_.end(), tab);
        if (it != contents_.end()) set_carousel_index(static_cast<int>(it - contents_.begin()));
    }, "FixedMDTabs");
}

void FixedMDTabs::label_tapped(FixedMDTabsLabel* label) {
    guarded([&] {
        // bar_ is set by add_widget, so a tap on a label that belongs to no panel or to another
        // one has no effect.
        if (label && label->bar_ == this) switch_tab(label->tab());
    }, "FixedMDTabs");
}

// Goes through all contents, not just the old and new tab, so a newly added one is hidden unless
// it is the current. An index of -1 hides them all.
void FixedMDTabs::update_visibility() {
    for (size_t i = 0; i < contents_.size(); ++i) {
        const bool shown = static_cast<int>(i) == carousel_index_;
        contents_[i]->setVisible(shown);
        contents_[i]->tab_label()->set_active(shown);
    }
}

namespace {

// A read-only QML list over one of the panel's vectors.
template <typename T>
QQmlListProperty<T> read_only_list(QObject* owner, std::vector<T*>* items) {
    // Points at the panel's own vector instead of copying it, so QML sees later additions and
    // removals. Only count and at are supplied, which keeps the list read-only, and an index out
    // of range answers null.
    return QQmlListProperty<T>(
        owner, items,
        [](QQmlListProperty<T>* list) { return static_cast<qsizetype>(static_cast<std::vector<T*>*>(list->data)->size()); },
        [](QQmlListProperty<T>* list, qsizetype i) -> T* {
            const auto* v = static_cast<std::vector<T*>*>(list->data);
            return i >= 0 && i < static_cast<qsizetype>(v->size()) ? (*v)[static_cast<size_t>(i)] : nullptr;
        });
}

}  // namespace

QQmlListProperty<FixedMDTabsLabel> FixedMDTabs::labels_list() { return read_only_list(this, &labels_); }
QQmlListProperty<FixedMDTabsBase> FixedMDTabs::contents_list() { return read_only_list(this, &contents_); }

QStringList FixedMDTabs::label_texts() const {
    QStringList texts;
    for (const FixedMDTabsLabel* label : labels_) texts << label->text();
    return texts;
}

// Translates the current tab to its place in the bar by looking up its label, because
// carousel_index_ counts in the contents: with contents A B C and bar A C B, current tab C has
// index 2 but bar position 1.
int FixedMDTabs::current_label_index() const {
    FixedMDTabsBase* tab = current_tab();
    if (!tab) return -1;
    const auto it = std::find(labels_.begin(), labels_.end(), tab->tab_label());
    return it == labels_.end() ? -1 : static_cast<int>(it - labels_.begin());
}

// Relies on carousel_index_ being -1 or a valid position in the contents: set_carousel_index
// checks the range, and the destroyed handler lowers it when the list gets too short, down to -1
// once it is empty.
FixedMDTabsBase* FixedMDTabs::current_tab() const {
    return carousel_index_ >= 0 ? contents_[static_cast<size_t>(carousel_index_)] : nullptr;
}

void FixedMDTabs::set_allow_stretch(bool stretch) {
    set_property(this, allow_stretch_, stretch, &FixedMDTabs::settingsChanged);
}

void FixedMDTabs::set_fixed_tab_label_width(qreal width) {
    set_property(this, fixed_tab_label_width_, width, &FixedMDTabs::settingsChanged);
}

void FixedMDTabs::set_background_color(const QColor& color) {
    set_property(this, background_color_, color, &FixedMDTabs::settingsChanged);
}

void FixedMDTabs::set_text_color_normal(const QColor& color) {
    set_property(this, text_color_normal_, color, &FixedMDTabs::settingsChanged);
}

void FixedMDTabs::set_text_color_active(const QColor& color) {
    set_property(this, text_color_active_, color, &FixedMDTabs::settingsChanged);
}

void FixedMDTabs::set_font_name(const QString& name) {
    set_property(this, font_name_, name, &FixedMDTabs::settingsChanged);
}

// Picks white text on dark and black on light backgrounds, with a lower opacity for the secondary
// form. Pure blue gives 0.0722 and so white text; pure green gives 0.7152 and so black at 0.87, or
// at 0.54 when secondary.
QColor FixedMDTabs::derived_text_color(const QColor& background, bool secondary) {
    const double luminance = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    if (luminance < 0.5) return QColor::fromRgbF(1, 1, 1, secondary ? 0.7f : 1.0f);
    return QColor::fromRgbF(0, 0, 0, secondary ? 0.54f : 0.87f);
}

// Every label gets the same width: the fixed one, or with stretching an equal share of the panel,
// such as 100 each for four labels in 400. The empty check avoids dividing by zero when the first
// label is styled before it joins the bar.
qreal FixedMDTabs::label_width_for(const FixedMDTabsLabel*) const {
    if (!allow_stretch_) return fixed_tab_label_width_;
    return labels_.empty() ? 0 : width() / static_cast<qreal>(labels_.size());
}

// Copies the panel's settings into the label without raising a signal; restyle_labels does that
// afterwards. A text colour that is not valid counts as unset and is derived from the background,
// so it follows later changes of the background colour.
void FixedMDTabs::style_label(FixedMDTabsLabel* label) const {
    label->no_ripple_effect_ = no_ripple_effect_;
    label->ripple_duration_in_slow_ = ripple_duration_;
    label->font_name_ = font_name_;
    label->text_color_normal_ =
        text_color_normal_.isValid() ? text_color_normal_ : derived_text_color(background_color_, true);
    label->text_color_active_ =
        text_color_active_.isValid() ? text_color_active_ : derived_text_color(background_color_, false);
    label->label_width_ = label_width_for(label);
}

void FixedMDTabs::restyle_labels() {
    for (FixedMDTabsLabel* label : labels_) {
        style_label(label);
        emit label->styleChanged();
    }
}

}  // namespace velmor::uix
