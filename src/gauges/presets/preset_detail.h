#pragma once
// One preset large (PresetDetailView: its owner, picture, rating and notes), the star widget
// that shows and picks ratings (StarRatingWidget), and the two verdicts a user gives another
// user's shared preset: a rating ("Rate it") and a report ("Report preset"), both sent through
// the ratings interface of the API client.

#include "gauges/presets/preset_list.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <string>

class QQuickWindow;

namespace velmor {
class VelmorAPI;
}
namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::gauges {

// The stars: max_stars glyphs, each full, half or empty for the rating. Interactive, a touch
// at x sets the rating to the star under it.
class StarRatingWidget : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double rating READ rating WRITE set_rating NOTIFY ratingChanged)
    Q_PROPERTY(int max_stars READ max_stars WRITE set_max_stars NOTIFY ratingChanged)
    Q_PROPERTY(bool interactive READ interactive WRITE set_interactive NOTIFY interactiveChanged)
    // One entry per star: "full", "half" or "empty".
    Q_PROPERTY(QStringList stars READ stars NOTIFY ratingChanged)

public:
    explicit StarRatingWidget(QQuickItem* parent = nullptr);

    double rating() const { return rating_; }
    void set_rating(double rating);
    int max_stars() const { return max_stars_; }
    void set_max_stars(int stars);
    bool interactive() const { return interactive_; }
    void set_interactive(bool on);
    QStringList stars() const;
    // The rating for a touch at x of a widget of the given width (star width = width / stars).
    Q_INVOKABLE void touch_at(qreal x, qreal width);

signals:
    void ratingChanged();
    void interactiveChanged();

private:
    double rating_ = 1;
    int max_stars_ = 5;
    bool interactive_ = false;
};

class PresetDetailView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name NOTIFY presetChanged)
    Q_PROPERTY(bool online READ online NOTIFY presetChanged)
    Q_PROPERTY(QString preset_owner_type READ preset_owner_type NOTIFY presetChanged)
    Q_PROPERTY(QUrl preview_image_source READ preview_image_source NOTIFY presetChanged)
    Q_PROPERTY(double rating READ rating NOTIFY presetChanged)
    Q_PROPERTY(double rating_count READ rating_count NOTIFY presetChanged)
    Q_PROPERTY(QString highlight_text READ highlight_text NOTIFY presetChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY presetChanged)
    Q_PROPERTY(QString username READ username NOTIFY ownerChanged)
    Q_PROPERTY(QUrl user_avatar_source READ user_avatar_source NOTIFY ownerChanged)
    Q_PROPERTY(bool connection_failed READ connection_failed NOTIFY ownerChanged)

public:
    explicit PresetDetailView(QQuickItem* parent = nullptr);

    void set_velmor(std::shared_ptr<VelmorAPI> velmor) { velmor_ = std::move(velmor); }
    // A service preset asks the service for its owner.
    void set_preset(const PresetEntry& entry);
    const PresetEntry& preset() const { return entry_; }

    QString name() const { return entry_.name(); }
    bool online() const { return entry_.is_online(); }
    QString preset_owner_type() const { return preset_owner_type_text(entry_.owner_type); }
    QUrl preview_image_source() const { return entry_.preview_image_source(); }
    double rating() const { return entry_.is_online() ? entry_.rating() : 0; }
    double rating_count() const { return entry_.rating_count(); }
    QString highlight_text() const { return preset_highlight_text(entry_); }
    QString notes() const { return entry_.notes(); }
    QString username() const { return username_; }
    // The owner's avatar through the one picture rule (uix::picture_source).
    QUrl user_avatar_source() const { return avatar_source_; }
    bool connection_failed() const { return failed_; }

    Q_INVOKABLE void request_rate();
    Q_INVOKABLE void request_report(QQuickItem* anchor);
    // The snackbar's RETRY: the owner again.
    Q_INVOKABLE void retry();

    std::function<void(const PresetEntry&)> on_rate_requested;
    std::function<void(QQuickItem* anchor, const PresetEntry&)> on_report_requested;

signals:
    void presetChanged();
    void ownerChanged();

private:
    void load_owner();

    PresetEntry entry_;
    std::shared_ptr<VelmorAPI> velmor_;
    QString username_ = QStringLiteral("...");
    QUrl avatar_source_;
    bool failed_ = false;
};

// The "Rate it" dialog: built from the API client, a rateable type, a rateable id and a callback
// run after a successful rating; open() builds the dialog (an interactive star widget starting at
// 1, CANCEL and RATE), opens it and returns it. RATE closes it and sends the chosen whole rating.
class RatingSelectorDialog {
public:
    RatingSelectorDialog(std::shared_ptr<VelmorAPI> velmor, std::string rateable_type, Json rateable_id,
                         std::function<void()> callback);

    uix::ResponsiveDialog* open(QQuickWindow* window) const;
    // Sends the rating: "Rating submitted" and the callback, or "Rating failed: " and the
    // failure's type (also logged).
    void send_rating(long long rating, QQuickWindow* window) const;

private:
    std::shared_ptr<VelmorAPI> velmor_;
    std::string rateable_type_;
    Json rateable_id_;
    std::function<void()> callback_;
};

// The "Report preset" dialog: built from the API client, a rateable type, a rateable id, the
// preset's name and a callback run after a successful report; open() builds the dialog (the name,
// the question, CANCEL and "YES, CONTINUE REPORTING"), opens it and returns it. CANCEL sends
// nothing; continuing closes it and sends the report (rating 0, report 1).
class ReportDialog {
public:
    ReportDialog(std::shared_ptr<VelmorAPI> velmor, std::string rateable_type, Json rateable_id, QString preset_name,
                 std::function<void()> callback);

    uix::ResponsiveDialog* open(QQuickWindow* window) const;
    // The dialog's text, markup.
    QString text() const;
    // Sends the report: "Reported - Thank you for your attention" and the callback, or "Report
    // failed: " and the failure's type (also logged).
    void send_report(QQuickWindow* window) const;

private:
    std::shared_ptr<VelmorAPI> velmor_;
    std::string rateable_type_;
    Json rateable_id_;
    QString preset_name_;
    std::function<void()> callback_;
};

// The "more" menu of a row or the detail view: one row "Report preset", which opens the report
// dialog.
void open_report_menu(QQuickItem* anchor, std::shared_ptr<VelmorAPI> velmor, const PresetEntry& entry,
                      std::function<void()> done);
// The rating dialog for a preset (the browser's and the detail view's rate requests).
uix::ResponsiveDialog* open_rating_dialog(std::shared_ptr<VelmorAPI> velmor, const PresetEntry& entry,
                                          std::function<void()> done, QQuickWindow* window);

}  // namespace velmor::gauges
