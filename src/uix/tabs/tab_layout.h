#pragma once
// A small tab widget: a bar of text titles with a sliding indicator over pages that slide in
// from the side. TabPage children declared in QML become its tabs; the layout builds itself once,
// when its declaration is complete, and reads the titles and colours then.
//
// The look (TabLayout.qml in Velmor.Uix) draws the bar from `titles`, the indicator under
// `current_index` and slides the pages with `slide_progress` and `slide_direction`.

#include <QColor>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace velmor::uix {

class TabPage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    // Unique within its TabLayout.
    Q_PROPERTY(QString name MEMBER name_ NOTIFY nameChanged)

public:
    explicit TabPage(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    QString title() const { return title_; }
    QString name() const { return name_; }

signals:
    void titleChanged();
    void nameChanged();

private:
    QString title_;
    QString name_;
};

class TabLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<QQuickItem> children_items READ children_property)
    Q_CLASSINFO("DefaultProperty", "children_items")
    Q_PROPERTY(QColor indicator_color MEMBER indicator_color_ NOTIFY styleChanged)
    Q_PROPERTY(qreal tab_bar_height MEMBER tab_bar_height_ NOTIFY styleChanged)
    Q_PROPERTY(QColor bar_background_color MEMBER bar_background_color_ NOTIFY styleChanged)
    Q_PROPERTY(QColor text_color_normal MEMBER text_color_normal_ NOTIFY styleChanged)
    Q_PROPERTY(QColor text_color_active MEMBER text_color_active_ NOTIFY styleChanged)
    Q_PROPERTY(qreal indicator_height MEMBER indicator_height_ NOTIFY styleChanged)
    // Set by the look: the item the pages are shown in.
    Q_PROPERTY(QQuickItem* page_area READ page_area WRITE set_page_area NOTIFY page_areaChanged)
    // Read when the layout was built: titles and the colours the bar uses.
    Q_PROPERTY(QStringList titles READ titles NOTIFY builtChanged)
    Q_PROPERTY(QColor built_text_color_normal READ built_text_color_normal NOTIFY builtChanged)
    Q_PROPERTY(QColor built_text_color_active READ built_text_color_active NOTIFY builtChanged)
    Q_PROPERTY(QColor built_indicator_color READ built_indicator_color NOTIFY builtChanged)
    Q_PROPERTY(QColor built_bar_background_color READ built_bar_background_color NOTIFY builtChanged)
    Q_PROPERTY(bool built READ built NOTIFY builtChanged)
    Q_PROPERTY(int current_index READ current_index NOTIFY currentChanged)
    // +1: the new page comes in from the right (slides left); -1: from the left; 0: no slide.
    Q_PROPERTY(int slide_direction READ slide_direction NOTIFY currentChanged)
    Q_PROPERTY(int previous_index READ previous_index NOTIFY currentChanged)
    // 0 at the start of a slide, 1 when it is done.
    Q_PROPERTY(qreal slide_progress READ slide_progress WRITE set_slide_progress NOTIFY slide_progressChanged)

public:
    explicit TabLayout(QQuickItem* parent = nullptr);

    static constexpr int kSlideMs = 250;

    // Shows a page: slides to it when another page with a different place is shown.
    Q_INVOKABLE void switch_to(velmor::uix::TabPage* page);
    Q_INVOKABLE void switch_to_index(int index);

    const std::vector<TabPage*>& pages() const { return pages_; }
    QStringList titles() const { return titles_; }
    QColor built_text_color_normal() const { return built_normal_; }
    QColor built_text_color_active() const { return built_active_; }
    QColor built_indicator_color() const { return built_indicator_; }
    QColor built_bar_background_color() const { return built_bar_; }
    bool built() const { return built_; }
    int current_index() const { return current_; }
    int previous_index() const { return previous_; }
    int slide_direction() const { return direction_; }
    TabPage* current_page() const;
    // The colour of title i (active for the current page).
    Q_INVOKABLE QColor title_color(int i) const;
    qreal slide_progress() const { return progress_; }
    void set_slide_progress(qreal p);
    QQuickItem* page_area() const { return page_area_; }
    void set_page_area(QQuickItem* area);

signals:
    void styleChanged();
    void builtChanged();
    void currentChanged();
    void slide_progressChanged();
    void page_areaChanged();

protected:
    void componentComplete() override;

private:
    static void append_child(QQmlListProperty<QQuickItem>* list, QQuickItem* item);
    QQmlListProperty<QQuickItem> children_property();
    void build();
    void place_pages();
    void update_visibility();

    std::vector<TabPage*> pages_;
    QStringList titles_;
    bool built_ = false;
    int current_ = -1;
    int previous_ = -1;
    int direction_ = 0;
    qreal progress_ = 1;
    QPointer<QPropertyAnimation> animation_;
    QPointer<QQuickItem> page_area_;

    QColor indicator_color_{QColor::fromRgbF(0.8, 0.1, 0.1, 1)};
    qreal tab_bar_height_ = 48;
    QColor bar_background_color_{QColor::fromRgbF(0.12, 0.12, 0.12, 1)};
    QColor text_color_normal_{QColor::fromRgbF(0.55, 0.55, 0.55, 1)};
    QColor text_color_active_{QColor::fromRgbF(1, 1, 1, 1)};
    qreal indicator_height_ = 2;
    QColor built_normal_, built_active_, built_indicator_, built_bar_;
};

}  // namespace velmor::uix
