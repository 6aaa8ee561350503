/*
 * Turns a track into the texts, flag and icon of a list row, and passes presses on. set_track()
 * works the texts and the flag out once and announces them together with trackChanged, while the
 * icon is worked out at each read. A press only asks for a toggle: selected_ is not changed here,
 * so the list's handler has to set it.
 */
#include "uix/track/selectable_track_view_item.h"

#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"
#include "core/threading.h"

#include <QFileInfo>
#include <algorithm>
#include <QMetaObject>

namespace velmor::uix {

SelectableTrackViewItem::SelectableTrackViewItem(QQuickItem* parent) : BetterButtonBehavior(parent) {
    // Matches the initial interactive_ = true: set_interactive(true) on a new row returns early
    // and would not set it.
    set_touch_behavior(QStringLiteral("process"));
}

QString SelectableTrackViewItem::name_for(const TrackMap* track) {
    if (!track) return {};
    QString name = QString::fromStdString(track->name);
    if (!track->configuration.empty()) name += QStringLiteral(" (%1)").arg(QString::fromStdString(track->configuration));
    return name;
}

QString SelectableTrackViewItem::length_for(const TrackMap* track) {
    // A length of 0 counts as unknown and shows nothing.
    if (!track || track->length == 0) return {};
    return QString::fromStdString(format("{} mi.", number_text(track->length)));
}

QString SelectableTrackViewItem::flag_path_for(const TrackMap* track) {
    if (!track) return {};
    // Lowered before the test below, which takes no capitals: "US" gives us.png. An empty code
    // passes the test too and ends as the blank flag.
    std::string code = track->country_code ? lower_ascii(*track->country_code) : std::string();
    // The code comes from the service: only a plain name may become a file name in the flags
    // folder; anything else (a path, a climb out of the folder) gets the blank flag.
    const bool plain = code.size() <= 16 && std::all_of(code.begin(), code.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
                       });
    if (!plain) code.clear();
    return QString::fromLatin1(FLAGS_FOLDER) + (code.empty() ? QStringLiteral("blank") : QString::fromStdString(code)) +
           QStringLiteral(".png");
}

QString SelectableTrackViewItem::icon_for(bool selectable, bool selected, bool interactive) {
    // selectable outranks interactive: a selectable row shows check or plus even when it is not
    // interactive.
    if (selectable) return selected ? QStringLiteral("check") : QStringLiteral("plus");
    return interactive ? QStringLiteral("chevron-right") : QStringLiteral("blank");
}

void SelectableTrackViewItem::set_track(const TrackRecord& track) {
    track_ = track;
    const TrackMap* t = track.get();
    name_text_ = name_for(t);
    length_text_ = length_for(t);
    // Cleared first, so that a track without a flag file does not keep the previous track's flag.
    flag_source_ = QUrl();
    const QString relative = flag_path_for(t);
    if (!relative.isEmpty()) {
        // A code without an image of its own leaves the flag empty.
        const QString file = base_dir() + QLatin1Char('/') + relative;
        if (QFileInfo::exists(file)) flag_source_ = QUrl::fromLocalFile(file);
    }
    emit trackChanged();
}

void SelectableTrackViewItem::set_parent_manager(QObject* manager) {
    if (parent_manager_ == manager) return;
    parent_manager_ = manager;
    emit parent_managerChanged();
}

// The icon depends on this as well: a row that is not selectable changes between the chevron and
// the blank icon.
void SelectableTrackViewItem::set_interactive(bool on) {
    if (interactive_ == on) return;
    interactive_ = on;
    set_touch_behavior(on ? QStringLiteral("process") : QStringLiteral("grab"));
    emit interactiveChanged();
    emit iconChanged();
}

void SelectableTrackViewItem::pressed_hook() {
    guarded([&] {
        // Sends the state wanted, not the present one: an unselected row 4 emits (4, true).
        if (selectable_) emit on_toggle_selection(index_, !selected_);
        if (!parent_manager_) return;
        const QString uri = track_.uri();
        // The method is looked up by name at run time, so a misspelt or missing one shows only as
        // false here, and in the log.
        if (!QMetaObject::invokeMethod(parent_manager_.data(), "on_track_selected", Qt::DirectConnection,
                                       Q_ARG(QString, uri))) {
            log_warning("SelectableTrackViewItem: {} has no on_track_selected(QString)",
                        parent_manager_->metaObject()->className());
        }
    });
}

}  // namespace velmor::uix
