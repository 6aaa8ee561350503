/*
 * Shows one preset with its owner and star rating, and sends a user's rating or report of it to
 * the service. PresetDetailView takes an entry, publishes it to QML at once and fills in the owner
 * when the service answers; its rate and report requests go out through callbacks. The rating and
 * report dialogs both end in send_verdict, which makes the call and toasts the outcome. Answers
 * may arrive after a view or window has gone, so the callbacks hold QPointers and test a view
 * before using it.
 */
#include "gauges/presets/preset_detail.h"

#include "core/log.h"
#include "service/api/api.h"
#include "uix/host/picture_network.h"
#include "uix/menu/fixed_md_dropdown_menu.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/qml_factory.h"
#include "uix/text/markup.h"
#include "uix/toast/toast.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <cmath>

namespace velmor::gauges {

// ---- stars ----

StarRatingWidget::StarRatingWidget(QQuickItem* parent) : QQuickItem(parent) {}

// NaN and infinity are dropped: NaN never equals the stored value, so it would emit a change on
// every call. The upper end is not limited here; a rating above max_stars_ simply shows all stars
// full.
void StarRatingWidget::set_rating(double rating) {
    if (!std::isfinite(rating) || rating == rating_) return;
    rating_ = rating;
    emit ratingChanged();
}

// Clamped before the comparison, so asking for 12 twice stores 10 and emits at most once. The
// lower bound of 1 also keeps touch_at from dividing by zero. The stars property is notified
// through ratingChanged, so that signal serves here too.
void StarRatingWidget::set_max_stars(int stars) {
    stars = std::clamp(stars, 1, 10);
    if (stars == max_stars_) return;
    max_stars_ = stars;
    emit ratingChanged();
}

void StarRatingWidget::set_interactive(bool on) {
    if (on == interactive_) return;
    interactive_ = on;
    emit interactiveChanged();
}

// Star i is full from i + 1 and half from i + 0.5, with no rounding. A rating of 3.5 of 5 gives
// three full, one half and one empty; 3.4 gives three full and two empty.
QStringList StarRatingWidget::stars() const {
    QStringList out;
    for (int i = 0; i < max_stars_; ++i) {
        if (rating_ >= i + 1) out << QStringLiteral("full");
        else if (rating_ >= i + 0.5) out << QStringLiteral("half");
        else out << QStringLiteral("empty");
    }
    return out;
}

// With a width of 200 and 5 stars each star is 40 wide: x = 90 gives floor(2.25) + 1 = 3. A touch
// on the right edge, x = 200, would give 6 and is clamped to 5. A zero width, as before layout, is
// ignored.
void StarRatingWidget::touch_at(qreal x, qreal width) {
    if (!interactive_ || width <= 0) return;
    const qreal star = width / max_stars_;
    set_rating(std::clamp(std::floor(x / star) + 1, 0.0, double(max_stars_)));
}

// ---- the detail view ----

PresetDetailView::PresetDetailView(QQuickItem* parent) : QQuickItem(parent) {}

// The owner fields go back to their placeholders before the signals, so the previous preset's user
// is not shown beside the new name. A preset that is not online keeps the "..." name, as no owner
// is asked for.
void PresetDetailView::set_preset(const PresetEntry& entry) {
    entry_ = entry;
    username_ = QStringLiteral("...");
    avatar_source_.clear();
    failed_ = false;
    emit presetChanged();
    emit ownerChanged();
    if (entry_.is_online()) load_owner();
}

// Returns quietly without a client, a service record or an owner link. set_velmor does not start a
// load itself, so the client has to be set before set_preset for the owner to appear.
void PresetDetailView::load_owner() {
    if (!velmor_ || !entry_.online || !entry_.online->user_uri) return;
    QPointer<PresetDetailView> self(this);
    RecordCallbacks<VelmorUser> callbacks;
    callbacks.success_callback = [self](const VelmorUser& user) {
        if (!self) return;
        self->username_ = QString::fromStdString(user.username.value_or(std::string()));
        self->avatar_source_ = uix::picture_source(QString::fromStdString(user.avatar_url.value_or(std::string())));
        self->failed_ = false;
        emit self->ownerChanged();
    };
    callbacks.failure_callback = [self](const std::string& type, const Json& result, RequestData&) {
        // The request can outlive the view, so self is tested before any member is touched. On
        // failure the name and avatar stay as they are; connection_failed is what tells QML to
        // react.
        if (!self) return;
        log_error("PresetDetailView: could not load the owner: {} {}", type, VelmorAPI::extract_api_error(result));
        self->failed_ = true;
        emit self->ownerChanged();
    };
    // A request that cannot even be started throws instead of calling failure_callback, so the
    // same failed state is set here and retry() works for both cases.
    try {
        UnexpandedReadOptions options;
        options.expand = true;
        velmor_->users.get(*entry_.online->user_uri, options, callbacks);
    } catch (const std::exception& e) {
        log_error("PresetDetailView: could not ask for the owner: {}", e.what());
        failed_ = true;
        emit ownerChanged();
    }
}

// The failure is cleared and announced before asking again, so a second failure is a fresh change
// from false to true for QML.
void PresetDetailView::retry() {
    failed_ = false;
    emit ownerChanged();
    load_owner();
}

// Rating and reporting are passed on for presets of owner type Other alone; for other owner types
// the request does nothing.
void PresetDetailView::request_rate() {
    if (entry_.owner_type == PresetOwnerType::Other && on_rate_requested) on_rate_requested(entry_);
}

void PresetDetailView::request_report(QQuickItem* anchor) {
    if (entry_.owner_type == PresetOwnerType::Other && on_report_requested) on_report_requested(anchor, entry_);
}

// ---- the verdicts ----

namespace {

// The shared end of both verdicts: a rating leaves report empty, a report sends rating 0 with
// report 1. The callbacks capture copies of the texts, of done and of the window pointer, because
// the dialog object that started the call may be gone by the time the answer comes.
void send_verdict(const std::shared_ptr<VelmorAPI>& velmor, const std::string& rateable_type, const Json& rateable_id,
                  long long rating, std::optional<long long> report, const QString& success_text,
                  const QString& failure_prefix, std::function<void()> done, QPointer<QQuickWindow> window) {
    if (!velmor) return;
    CreateCallbacks callbacks;
    // The service answers a successful create with a redirect, so this is the success path; done
    // may be empty.
    callbacks.redirect_callback = [success_text, done, window](const VelmorRedirect&) {
        uix::toast(success_text, uix::Toast::kDefaultDuration, window);
        if (done) done();
    };
    callbacks.failure_callback = [failure_prefix, window](const std::string& type, const Json&, RequestData&) {
        const QString text = failure_prefix + QString::fromStdString(type);
        uix::toast(text, uix::Toast::kDefaultDuration, window);
        log_error("{}", text.toStdString());
    };
    // An exception while sending is reported like a failed answer, with the exception's text in
    // place of the failure type. done is not run.
    try {
        RatingCreateOptions options;
        options.report = report;
        velmor->ratings.create(rateable_type, rateable_id, rating, options, callbacks);
    } catch (const std::exception& e) {
        const QString text = failure_prefix + QString::fromUtf8(e.what());
        uix::toast(text, uix::Toast::kDefaultDuration, window);
        log_error("{}", text.toStdString());
    }
}

// The engine is taken from the window's content item, since these dialogs are plain objects and
// have no QML context of their own.
QQmlEngine* detail_engine_of(QQuickWindow* window) {
    return window && window->contentItem() ? qmlEngine(window->contentItem()) : nullptr;
}

}  // namespace

// ---- "Rate it" ----

RatingSelectorDialog::RatingSelectorDialog(std::shared_ptr<VelmorAPI> velmor, std::string rateable_type, Json rateable_id,
                                           std::function<void()> callback)
    : velmor_(std::move(velmor)),
      rateable_type_(std::move(rateable_type)),
      rateable_id_(std::move(rateable_id)),
      callback_(std::move(callback)) {}

uix::ResponsiveDialog* RatingSelectorDialog::open(QQuickWindow* window) const {
    QQmlEngine* engine = detail_engine_of(window);
    auto* stars = uix::make_with_look<StarRatingWidget, uix::NoBareType>(engine, QStringLiteral("Velmor.Gauges"),
                                                                         QStringLiteral("RatingSelector"));
    if (!stars) return nullptr;
    stars->set_interactive(true);
    stars->set_rating(1);
    QPointer<StarRatingWidget> picked(stars);
    QPointer<QQuickWindow> win(window);
    // The buttons are built before the dialog exists, so they share this holder, which is filled
    // once create_dialog returns. The QPointer inside turns null if the dialog is deleted.
    auto dialog = std::make_shared<QPointer<uix::ResponsiveDialog>>();
    // The RATE handler needs its own copy: open_rating_dialog calls open() on a temporary that is
    // gone before the user presses anything.
    const RatingSelectorDialog self = *this;
    uix::DialogOptions options;
    options.title = QStringLiteral("Rate it");
    options.size = {300, 220};
    options.content = stars;
    options.auto_delete = true;
    options.open = true;
    options.buttons = {{QStringLiteral("CANCEL"), [dialog](QQuickItem*) { if (*dialog) (*dialog)->dismiss(); }},
                       {QStringLiteral("RATE"), [self, picked, dialog, win](QQuickItem*) {
                            // Read before the dismissal, because auto_delete lets the dialog take
                            // the star widget with it. If the widget is already gone, the starting
                            // rating of 1 is sent.
                            const long long rating = picked ? (long long)std::lround(picked->rating()) : 1;
                            if (*dialog) (*dialog)->dismiss();
                            self.send_rating(rating, win);
                        }}};
    *dialog = uix::create_dialog(options, window);
    return *dialog;
}

void RatingSelectorDialog::send_rating(long long rating, QQuickWindow* window) const {
    send_verdict(velmor_, rateable_type_, rateable_id_, rating, std::nullopt, QStringLiteral("Rating submitted"),
                 QStringLiteral("Rating failed: "), callback_, window);
}

// ---- "Report preset" ----

ReportDialog::ReportDialog(std::shared_ptr<VelmorAPI> velmor, std::string rateable_type, Json rateable_id,
                           QString preset_name, std::function<void()> callback)
    : velmor_(std::move(velmor)),
      rateable_type_(std::move(rateable_type)),
      rateable_id_(std::move(rateable_id)),
      preset_name_(std::move(preset_name)),
      callback_(std::move(callback)) {}

// The name is user text inside markup, so it is escaped; otherwise brackets in a name could be
// read as tags and change the rest of the question.
QString ReportDialog::text() const {
    return QStringLiteral("[size=15dp]Preset name: [i]") + uix::markup_escape(preset_name_) +
           QStringLiteral("[/i][/size]\n\n[color=DB6B6B]Does this contain any obscene, illegal, or "
                          "copyrighted content?[/color]");
}

// As with the rating dialog, the handler works on a copy of this object. The dialog is dismissed
// for either answer and the report goes out after a yes.
uix::ResponsiveDialog* ReportDialog::open(QQuickWindow* window) const {
    QPointer<QQuickWindow> win(window);
    const ReportDialog self = *this;
    uix::ConfirmOptions options;
    options.confirm_text = QStringLiteral("YES, CONTINUE REPORTING");
    auto* dialog = uix::confirm_popup(
        QStringLiteral("Report preset"), uix::DialogText::markup(text()),
        [self, win](uix::ResponsiveDialog* d, bool yes) {
            if (d) d->dismiss();
            if (yes) self.send_report(win);
        },
        options, window);
    if (dialog) {
        dialog->set_requested_size({400, 300});
        // The button that goes on reporting in the question's red.
        for (QQuickItem* button : dialog->buttons())
            if (button->property("text").toString() == options.confirm_text) {
                // Material.foreground is an attached property, so it is found through the button's
                // QML context. Where the property does not resolve, isValid() is false and the
                // button keeps its colour.
                QQmlProperty colour(button, QStringLiteral("Material.foreground"), qmlContext(button));
                if (colour.isValid()) colour.write(QColor(QStringLiteral("#DB6B6B")));
            }
    }
    return dialog;
}

void ReportDialog::send_report(QQuickWindow* window) const {
    send_verdict(velmor_, rateable_type_, rateable_id_, 0, 1, QStringLiteral("Reported - Thank you for your attention"),
                 QStringLiteral("Report failed: "), callback_, window);
}

// Needs an anchor, which supplies the engine, parent and window, and an entry with a service
// record, which supplies the id. Otherwise no menu opens.
void open_report_menu(QQuickItem* anchor, std::shared_ptr<VelmorAPI> velmor, const PresetEntry& entry,
                      std::function<void()> done) {
    if (!anchor || !entry.online) return;
    QQmlEngine* engine = qmlEngine(anchor);
    auto* menu = uix::make_with_look<uix::FixedMDDropdownMenu, uix::NoBareType>(
        engine, QStringLiteral("Velmor.Uix"), QStringLiteral("FixedMDDropdownMenu"), anchor);
    if (!menu) return;
    menu->set_caller(anchor);
    menu->set_width_mult(2.5);
    menu->setProperty("hor_growth", QStringLiteral("left"));
    QPointer<uix::FixedMDDropdownMenu> self(menu);
    QPointer<QQuickWindow> window(anchor->window());
    // Id and name are copied out, as entry is a reference that may not last until the row is
    // picked.
    const Json id = entry.online->preset_id;
    const QString name = entry.name();
    QVariantMap row;
    row.insert(QStringLiteral("viewclass"), QStringLiteral("OneLineListItem"));
    row.insert(QStringLiteral("text"), QStringLiteral("Report preset"));
    row.insert(QStringLiteral("text_color"), QColor(QStringLiteral("#F44336")));
    row.insert(QStringLiteral("height"), 45);
    std::vector<uix::MenuRow> rows;
    rows.push_back({row, [self, velmor, id, name, done, window] {
                        // The menu is closed first and deleted with deleteLater, because this
                        // handler is called from one of the menu's own rows. The window was
                        // captured earlier, so the report dialog does not depend on the menu.
                        if (self) {
                            self->dismiss();
                            self->deleteLater();
                        }
                        ReportDialog(velmor, "presets", id, name, done).open(window);
                    }});
    menu->set_rows(std::move(rows));
    menu->open();
}

uix::ResponsiveDialog* open_rating_dialog(std::shared_ptr<VelmorAPI> velmor, const PresetEntry& entry,
                                          std::function<void()> done, QQuickWindow* window) {
    if (!entry.online) return nullptr;
    return RatingSelectorDialog(std::move(velmor), "presets", entry.online->preset_id, std::move(done)).open(window);
}

}  // namespace velmor::gauges
