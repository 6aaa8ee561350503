#pragma once
// The parts of a car's look that change with every sample (its value texts, its tyre and brake
// blocks) are drawn by a few layers of the car, not by items of their own: a part is an item
// without contents that the look places and sizes (OverviewPart), and a layer (OverviewLayer)
// draws the parts of its kind under its source item in one node tree. A part registers with
// the car (the OverviewPanel) of what it shows; the panel tells its layers once a pass that
// values changed, and a layer places its parts again (their places in the layer) only when one
// of them, or one of their ancestors, moved, changed size or visibility, or came or went.

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velmor::gauges {

class OverviewPanel;
class OverviewLayer;

// A pointer to an object that a pass reads at every sample: plain, and cleared when the object
// goes (a QPointer's check reads a block of its own, one more cold line per read).
template <typename T>
class FollowedPointer {
public:
    FollowedPointer() = default;
    FollowedPointer(const FollowedPointer&) = delete;
    FollowedPointer& operator=(const FollowedPointer&) = delete;
    ~FollowedPointer() { QObject::disconnect(gone_); }

    T* get() const { return object_; }
    operator T*() const { return object_; }
    T* operator->() const { return object_; }
    FollowedPointer& operator=(T* object) {
        QObject::disconnect(gone_);
        object_ = object;
        if (object) gone_ = QObject::connect(object, &QObject::destroyed, [this] { object_ = nullptr; });
        return *this;
    }

private:
    T* object_ = nullptr;
    QMetaObject::Connection gone_;
};

class OverviewPart : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the car's labels and heat blocks")

public:
    explicit OverviewPart(QQuickItem* parent = nullptr);
    ~OverviewPart() override;

    // The part's origin in the layer that draws it, as of the last placing.
    QPointF offset() const { return offset_; }

protected:
    // The car of what the part shows, or null.
    virtual OverviewPanel* owner() const = 0;
    // What the part shows changed: it registers with that car (leaving the one before).
    void owner_changed();
    // Something its layer places it by changed (its font, alignment, size, place).
    void placement_changed();

    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void componentComplete() override;

private:
    friend class OverviewLayer;
    void follow_ancestors();

    QPointer<OverviewPanel> registered_;
    std::vector<QMetaObject::Connection> ancestor_links_;
    QPointF offset_;
};

class OverviewLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the car's label and heat block layers")
    // The car whose parts this layer draws: those of its kind under source; a layer without a
    // source draws those no layer of the car with a source covers. A look draws the parts of a
    // piece of the car right after that piece, so that they lie over its pictures and under the
    // pieces after it, as items of their own would.
    Q_PROPERTY(velmor::gauges::OverviewPanel* panel READ panel WRITE set_panel NOTIFY panelChanged)
    Q_PROPERTY(QQuickItem* source READ source WRITE set_source NOTIFY panelChanged)

public:
    explicit OverviewLayer(QQuickItem* parent = nullptr);
    ~OverviewLayer() override;

    OverviewPanel* panel() const { return panel_; }
    void set_panel(OverviewPanel* panel);
    QQuickItem* source() const { return source_; }
    void set_source(QQuickItem* source);

    // The panel's pass over its samples ended (or it bound again): what changed is drawn again.
    virtual void values_changed() = 0;
    // A part came or changed its place: every part is placed again before the next frame.
    void parts_changed();
    // A part went: it is dropped at once, and the rest placed again.
    void part_gone(OverviewPart* part);

signals:
    void panelChanged();

protected:
    // Whether the layer draws this kind of part.
    virtual bool takes(const OverviewPart* part) const = 0;
    // The parts were placed (their offsets set): the layer lays every one out again.
    virtual void placed() = 0;
    // A part went: the layer drops what it keeps of it.
    virtual void forget(OverviewPart* part) = 0;

    // The parts drawn, in the order they registered (as of the last placing).
    const std::vector<OverviewPart*>& parts() const { return mine_; }
    // False while a placing is pending (a pass then leaves the parts to it).
    bool is_placed() const { return placed_; }

    void updatePolish() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void drop_parts();
    // Whether this layer draws the part (by its kind and its source, or no other's).
    bool draws(const OverviewPart* part) const;

    QPointer<OverviewPanel> panel_;
    QPointer<QQuickItem> source_;
    QMetaObject::Connection panel_link_;
    std::vector<OverviewPart*> mine_;
    bool placed_ = false;
};

}  // namespace velmor::gauges
