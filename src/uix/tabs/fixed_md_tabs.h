#pragma once
// The tab panel of the root frame: a bar of tab labels over the tab contents, where a tab added
// later can have its label put at a chosen place in the bar, and where dragging never moves to
// another tab (tabs change only by a tap on a label or by code).
//
// Three C++ types:
//   - FixedMDTabsBase: a tab content (an item) with its own label.
//   - FixedMDTabsLabel: the label of one content, a model object the panel's look draws.
//   - FixedMDTabs: the panel. It keeps the labels in bar order and the contents in the order
//     they were added (the "carousel" order); the two orders differ once a label is inserted
//     before the end. Its look (FixedMDTabs.qml in Velmor.Uix) draws `labels` as the bar and
//     hands the panel the item the contents go in (`carousel`).

#include "core/property.h"
#include <QColor>
#include <QList>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmor::uix {

class FixedMDTabs;
class FixedMDTabsBase;

// The glyph of a material icon name ("account"), from resource/fonts/md_icons.json; empty text
// for an unknown name. The table is read once.
QString md_icon_glyph(const QString& name);
// The family of the material icon font, loaded on first use (empty when the file is missing).
QString md_icon_font_family();

class FixedMDTabsLabel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A label is made by its tab content")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString icon_glyph READ icon_glyph NOTIFY textChanged)
    // The icon's colour: the tab's icon_color when set, else the text colour.
    Q_PROPERTY(QColor icon_color READ icon_color NOTIFY styleChanged)
    Q_PROPERTY(QString icon_font_family READ icon_font_family CONSTANT)
    Q_PROPERTY(QString title_icon_mode READ title_icon_mode NOTIFY textChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QColor text_color READ text_color NOTIFY styleChanged)
    Q_PROPERTY(QColor text_color_normal READ text_color_normal NOTIFY styleChanged)
    Q_PROPERTY(QColor text_color_active READ text_color_active NOTIFY styleChanged)
    Q_PROPERTY(QString font_name READ font_name NOTIFY styleChanged)
    Q_PROPERTY(bool no_ripple_effect READ no_ripple_effect NOTIFY styleChanged)
    Q_PROPERTY(qreal ripple_duration_in_slow READ ripple_duration_in_slow NOTIFY styleChanged)
    // The label's width in the bar; 0: as wide as its text.
    Q_PROPERTY(qreal label_width READ label_width NOTIFY styleChanged)
    Q_PROPERTY(velmor::uix::FixedMDTabsBase* tab READ tab CONSTANT)
    // The panel whose labels are mutually exclusive with this one (null before it is added).
    Q_PROPERTY(velmor::uix::FixedMDTabs* group READ group NOTIFY styleChanged)

public:
    explicit FixedMDTabsLabel(FixedMDTabsBase* tab);

    QString text() const;
    QString icon_glyph() const;
    QColor icon_color() const;
    QString icon_font_family() const { return md_icon_font_family(); }
    QString title_icon_mode() const;
    bool active() const { return active_; }
    QColor text_color() const { return active_ ? text_color_active_ : text_color_normal_; }
    QColor text_color_normal() const { return text_color_normal_; }
    QColor text_color_active() const { return text_color_active_; }
    QString font_name() const { return font_name_; }
    bool no_ripple_effect() const { return no_ripple_effect_; }
    qreal ripple_duration_in_slow() const { return ripple_duration_in_slow_; }
    qreal label_width() const { return label_width_; }
    FixedMDTabsBase* tab() const { return tab_; }
    FixedMDTabs* group() const { return bar_; }
    FixedMDTabs* tab_bar() const { return bar_; }

signals:
    void textChanged();
    void activeChanged();
    void styleChanged();

private:
    friend class FixedMDTabs;
    void set_active(bool active);

    FixedMDTabsBase* tab_;
    QPointer<FixedMDTabs> bar_;
    bool active_ = false;
    QColor text_color_normal_;
    QColor text_color_active_;
    QString font_name_;
    bool no_ripple_effect_ = false;
    qreal ripple_duration_in_slow_ = 2;
    qreal label_width_ = 0;
};

class FixedMDTabsBase : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY iconChanged)
    // A colour of the tab's own for its icon (the dashboard's live indicator); unset: the label's.
    Q_PROPERTY(QColor icon_color READ icon_color WRITE set_icon_color NOTIFY icon_colorChanged)
    Q_PROPERTY(QString title READ title WRITE set_title NOTIFY titleChanged)
    // "Lead" (icon before the title) or "Top" (icon above it).
    Q_PROPERTY(QString title_icon_mode READ title_icon_mode WRITE set_title_icon_mode NOTIFY title_icon_modeChanged)
    // The label's text; follows title (in capitals with title_is_capital) until set directly.
    Q_PROPERTY(QString tab_label_text READ tab_label_text WRITE set_tab_label_text NOTIFY tab_label_textChanged)
    Q_PROPERTY(bool title_is_capital READ title_is_capital WRITE set_title_is_capital NOTIFY title_is_capitalChanged)
    Q_PROPERTY(velmor::uix::FixedMDTabsLabel* tab_label READ tab_label CONSTANT)

public:
    explicit FixedMDTabsBase(QQuickItem* parent = nullptr);

    QString icon() const { return icon_; }
    QColor icon_color() const { return icon_color_; }
    void set_icon_color(const QColor& color) { set_property(this, icon_color_, color, &FixedMDTabsBase::icon_colorChanged); }
    void set_icon(const QString& icon);
    QString title() const { return title_; }
    void set_title(const QString& title);
    QString title_icon_mode() const { return title_icon_mode_; }
    void set_title_icon_mode(const QString& mode);
    QString tab_label_text() const { return tab_label_text_; }
    void set_tab_label_text(const QString& text);
    bool title_is_capital() const { return title_is_capital_; }
    void set_title_is_capital(bool capital);
    FixedMDTabsLabel* tab_label() const { return label_; }

signals:
    void iconChanged();
    void icon_colorChanged();
    void titleChanged();
    void title_icon_modeChanged();
    void tab_label_textChanged();
    void title_is_capitalChanged();

private:
    void update_label_text();

    FixedMDTabsLabel* label_;
    QString icon_;
    QColor icon_color_;
    QString title_;
    QString title_icon_mode_ = QStringLiteral("Lead");
    QString tab_label_text_;
    bool title_is_capital_ = false;
    bool label_text_set_ = false;
};

class FixedMDTabs : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Tab contents declared in QML; each is added as add_widget(item, 0), i.e. appended.
    Q_PROPERTY(QQmlListProperty<QQuickItem> tabs READ tabs_property)
    Q_CLASSINFO("DefaultProperty", "tabs")
    // The labels in bar order, and the contents in the order they were added (read-only lists
    // of typed objects, which qmllint can follow, unlike a QList of pointers).
    Q_PROPERTY(QQmlListProperty<velmor::uix::FixedMDTabsLabel> labels READ labels_list NOTIFY labelsChanged)
    Q_PROPERTY(QQmlListProperty<velmor::uix::FixedMDTabsBase> contents READ contents_list NOTIFY contentsChanged)
    // The position of the shown content among the contents (-1: none).
    Q_PROPERTY(int carousel_index READ carousel_index WRITE set_carousel_index NOTIFY carousel_indexChanged)
    Q_PROPERTY(int current_label_index READ current_label_index NOTIFY carousel_indexChanged)
    // Set by the look: the item the contents are shown in (each fills it).
    Q_PROPERTY(QQuickItem* carousel READ carousel WRITE set_carousel NOTIFY carouselChanged)
    Q_PROPERTY(bool lock_swiping MEMBER lock_swiping_ NOTIFY settingsChanged)
    Q_PROPERTY(bool allow_stretch READ allow_stretch WRITE set_allow_stretch NOTIFY settingsChanged)
    Q_PROPERTY(qreal fixed_tab_label_width READ fixed_tab_label_width WRITE set_fixed_tab_label_width NOTIFY settingsChanged)
    Q_PROPERTY(qreal tab_bar_height MEMBER tab_bar_height_ NOTIFY settingsChanged)
    Q_PROPERTY(QColor background_color READ background_color WRITE set_background_color NOTIFY settingsChanged)
    Q_PROPERTY(QColor indicator_color MEMBER indicator_color_ NOTIFY settingsChanged)
    // Unset (invalid) colours fall back to the text colours derived from the background.
    Q_PROPERTY(QColor text_color_normal READ text_color_normal WRITE set_text_color_normal NOTIFY settingsChanged)
    Q_PROPERTY(QColor text_color_active READ text_color_active WRITE set_text_color_active NOTIFY settingsChanged)
    Q_PROPERTY(QString font_name READ font_name WRITE set_font_name NOTIFY settingsChanged)
    Q_PROPERTY(bool no_ripple_effect MEMBER no_ripple_effect_ NOTIFY settingsChanged)
    Q_PROPERTY(qreal ripple_duration MEMBER ripple_duration_ NOTIFY settingsChanged)
    Q_PROPERTY(bool force_title_icon_mode MEMBER force_title_icon_mode_ NOTIFY settingsChanged)
    Q_PROPERTY(QString title_icon_mode MEMBER title_icon_mode_ NOTIFY settingsChanged)

public:
    explicit FixedMDTabs(QQuickItem* parent = nullptr);

    // Adds a tab content with its label at index, counted from the end of the bar: 0 puts the
    // label last, 1 just before the last, and so on (an index beyond the bar puts it first).
    // The content is appended to the contents. An item that is no FixedMDTabsBase becomes a
    // plain child of the panel, not a tab.
    Q_INVOKABLE void add_widget(QQuickItem* widget, int index = 0);

    // Shows a content (by its position among the contents, or the content itself).
    void set_carousel_index(int index);
    Q_INVOKABLE void switch_tab(velmor::uix::FixedMDTabsBase* tab);
    // A tap on a label (the look calls it).
    Q_INVOKABLE void label_tapped(velmor::uix::FixedMDTabsLabel* label);

    const std::vector<FixedMDTabsLabel*>& labels() const { return labels_; }
    const std::vector<FixedMDTabsBase*>& contents() const { return contents_; }
    QQmlListProperty<FixedMDTabsLabel> labels_list();
    QQmlListProperty<FixedMDTabsBase> contents_list();
    // The label texts in bar order.
    QStringList label_texts() const;
    int carousel_index() const { return carousel_index_; }
    int current_label_index() const;
    FixedMDTabsBase* current_tab() const;
    QQuickItem* carousel() const { return carousel_; }
    void set_carousel(QQuickItem* carousel);

    bool allow_stretch() const { return allow_stretch_; }
    void set_allow_stretch(bool stretch);
    qreal fixed_tab_label_width() const { return fixed_tab_label_width_; }
    void set_fixed_tab_label_width(qreal width);
    QColor background_color() const { return background_color_; }
    void set_background_color(const QColor& color);
    QColor text_color_normal() const { return text_color_normal_; }
    void set_text_color_normal(const QColor& color);
    QColor text_color_active() const { return text_color_active_; }
    void set_text_color_active(const QColor& color);
    QString font_name() const { return font_name_; }
    void set_font_name(const QString& name);

    // The text colours the panel derives for its background: light text on a dark background,
    // dark text on a light one; the secondary colour is the dimmer one.
    static QColor derived_text_color(const QColor& background, bool secondary);

signals:
    // The shown content changed (by a tap or by code): the panel, the content, its label and
    // the label's text.
    void on_tab_switch(velmor::uix::FixedMDTabs* tabs, velmor::uix::FixedMDTabsBase* tab,
                       velmor::uix::FixedMDTabsLabel* label, const QString& tab_text);
    void labelsChanged();
    void contentsChanged();
    void carousel_indexChanged();
    void carouselChanged();
    void settingsChanged();

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    static void append_tab(QQmlListProperty<QQuickItem>* list, QQuickItem* item);
    static qsizetype count_tabs(QQmlListProperty<QQuickItem>* list);
    static QQuickItem* tab_at(QQmlListProperty<QQuickItem>* list, qsizetype i);
    QQmlListProperty<QQuickItem> tabs_property();

    void style_label(FixedMDTabsLabel* label) const;
    void restyle_labels();
    void place_content(FixedMDTabsBase* content);
    void update_visibility();
    qreal label_width_for(const FixedMDTabsLabel* label) const;

    std::vector<FixedMDTabsLabel*> labels_;
    std::vector<FixedMDTabsBase*> contents_;
    int carousel_index_ = -1;
    QPointer<QQuickItem> carousel_;
    bool lock_swiping_ = true;
    bool allow_stretch_ = true;
    qreal fixed_tab_label_width_ = 100;
    qreal tab_bar_height_ = 48;
    QColor background_color_{QColor::fromRgbF(0.12, 0.12, 0.12, 1)};
    QColor indicator_color_{QColor(QStringLiteral("#f44336"))};
    QColor text_color_normal_;
    QColor text_color_active_;
    QString font_name_ = QStringLiteral("Roboto");
    bool no_ripple_effect_ = true;
    qreal ripple_duration_ = 2;
    bool force_title_icon_mode_ = true;
    QString title_icon_mode_ = QStringLiteral("Lead");
};

}  // namespace velmor::uix
