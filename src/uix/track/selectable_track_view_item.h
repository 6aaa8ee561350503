#pragma once
// The row of every list of tracks: the small drawing of the track, its name and configuration,
// its country flag and length, and a selection or navigation icon. A press (when the row is
// interactive) asks the list to toggle the row's selection (when it is selectable) and always
// dispatches on_track_selected(URI) on parent_manager.
//
// The row needs of its list only the `selected` property it sets and a handler of
// on_toggle_selection that selects or deselects the row's index; a row outside a list keeps its
// selection as it is. Its look is SelectableTrackViewItem.qml.

#include "uix/behaviors/better_button_behavior.h"
#include "uix/track/track_record.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class SelectableTrackViewItem : public velmor::uix::BetterButtonBehavior {
    Q_OBJECT
    QML_ELEMENT
    // A TrackRecord or none, as RaceTrackView's; each change refreshes the texts and the flag
    // (hand-written setter).
    Q_PROPERTY(QVariant track READ track_value WRITE set_track_value NOTIFY trackChanged)
    // Any object with the event on_track_selected(QString): the track browser, the tracks list,
    // the home feed; they share no type, so it is held as a QObject.
    Q_PROPERTY(QObject* parent_manager READ parent_manager WRITE set_parent_manager NOTIFY parent_managerChanged)
    // Whether a press acts (touches are taken either way); sets touch_behavior (hand-written).
    Q_PROPERTY(bool interactive READ interactive WRITE set_interactive NOTIFY interactiveChanged)
    Q_PROPERTY(bool selectable MEMBER selectable_ NOTIFY iconChanged)
    Q_PROPERTY(bool selected MEMBER selected_ NOTIFY iconChanged)
    Q_PROPERTY(int index MEMBER index_ NOTIFY indexChanged)
    Q_PROPERTY(QString name_text READ name_text NOTIFY trackChanged)
    Q_PROPERTY(QString length_text READ length_text NOTIFY trackChanged)
    Q_PROPERTY(QUrl flag_source READ flag_source NOTIFY trackChanged)
    Q_PROPERTY(bool has_flag READ has_flag NOTIFY trackChanged)
    // The material icon name ("check", "plus", "chevron-right" or "blank") and its width.
    Q_PROPERTY(QString icon_name READ icon_name NOTIFY iconChanged)
    Q_PROPERTY(qreal icon_width READ icon_width NOTIFY iconChanged)

public:
    static constexpr const char* FLAGS_FOLDER = "resource/flags/";

    explicit SelectableTrackViewItem(QQuickItem* parent = nullptr);

    TrackRecord track() const { return track_; }
    void set_track(const TrackRecord& track);
    QVariant track_value() const { return track_.is_null() ? QVariant() : QVariant::fromValue(track_); }
    void set_track_value(const QVariant& track) { set_track(TrackRecord::from_variant(track)); }
    QObject* parent_manager() const { return parent_manager_; }
    void set_parent_manager(QObject* manager);
    bool interactive() const { return interactive_; }
    void set_interactive(bool on);
    bool selectable() const { return selectable_; }
    bool selected() const { return selected_; }
    int index() const { return index_; }

    QString name_text() const { return name_text_; }
    QString length_text() const { return length_text_; }
    QUrl flag_source() const { return flag_source_; }
    bool has_flag() const { return !flag_source_.isEmpty(); }
    QString icon_name() const { return icon_for(selectable_, selected_, interactive_); }
    qreal icon_width() const { return selectable_ ? 30 : 20; }

    // The row's texts of a track (null: all empty).
    static QString name_for(const TrackMap* track);
    static QString length_for(const TrackMap* track);
    // "resource/flags/<code>.png" for a country code, "resource/flags/blank.png" without one.
    static QString flag_path_for(const TrackMap* track);
    static QString icon_for(bool selectable, bool selected, bool interactive);

signals:
    void trackChanged();
    void parent_managerChanged();
    void interactiveChanged();
    void iconChanged();
    void indexChanged();
    // A press on a selectable row: the list selects (select true) or deselects index.
    void on_toggle_selection(int index, bool select);

protected:
    void pressed_hook() override;

private:
    TrackRecord track_;
    QPointer<QObject> parent_manager_;
    bool interactive_ = true;
    bool selectable_ = true;
    bool selected_ = false;
    int index_ = -1;
    QString name_text_;
    QString length_text_;
    QUrl flag_source_;
};

}  // namespace velmor::uix
