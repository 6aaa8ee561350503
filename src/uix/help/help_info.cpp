/*
 * Shows a help bubble beside a widget and records when the user has confirmed it. A request is
 * scheduled on the clock; when it comes due, the code checks the widget and the stored preference,
 * looks up the text, then builds the bubble and puts the help content inside it. Confirming writes
 * false under the key in the "help" section, the value the next request reads before showing
 * anything. The preference store and the parsed texts are shared by all instances.
 */
#include "uix/help/help_info.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/prefs.h"
#include "core/resources.h"
#include "core/threading.h"
#include "uix/host/window_host.h"

#include <QQuickWindow>

namespace velmor::uix {

namespace {

QPointer<UserPrefs> g_prefs;  // cleared when the store goes

struct HelpTexts {
    bool loaded = false;
    Json entries = Json::object();
};

HelpTexts& texts() {
    static HelpTexts t;
    return t;
}

}  // namespace

HelpInfo::HelpInfo(QQuickItem* parent) : QQuickItem(parent) {}

void HelpInfo::set_prefs(UserPrefs* prefs) { g_prefs = prefs; }
UserPrefs* HelpInfo::prefs() { return g_prefs; }

// Puts back an unloaded, empty state, so the next get_helptext() reads the file again.
void HelpInfo::reset_texts() { texts() = HelpTexts{}; }

std::optional<Json> HelpInfo::get_helptext(const QString& key) {
    HelpTexts& t = texts();
    if (!t.loaded) {
        const QString path = resource_find(QStringLiteral("resource/help/help_text.json"));
        if (path.isEmpty())
            throw IOError("help_text.json not found");
        Json parsed = parse_json(read_file(path).toStdString());
        if (!parsed.is_object())
            throw ValueError("help_text.json is not an object");
        t.entries = std::move(parsed);
        // Set only after the file has been read, parsed and found to be an object. Each failure
        // above throws first, so the next call starts over.
        t.loaded = true;
        log_info("HelpInfo: Loaded help text");
    }
    const auto it = t.entries.find(key.toStdString());
    if (it == t.entries.end() || !it->is_object())
        return std::nullopt;
    // Returns a copy, which stays valid if reset_texts() clears the table.
    return *it;
}

void HelpInfo::help_popup(const QString& key, QQuickItem* widget, const QString& arrow_pos, double delay) {
    // The widget may be deleted before the delay ends. The guarded pointer then turns null, which
    // show() checks, where a raw pointer would dangle.
    QPointer<QQuickItem> target(widget);
    Clock::instance().schedule_once(widget, delay, [key, target, arrow_pos] { show(key, target, arrow_pos); });
}

// Runs from the clock with no caller waiting for a result, so each failure, including one thrown
// by get_helptext(), ends in the log.
void HelpInfo::show(const QString& key, QPointer<QQuickItem> widget, const QString& arrow_pos) {
    try {
        if (!widget || !widget->window())
            throw RuntimeError("the widget is not in a window");
        // A widget hidden in the meantime (its dialog closed, its screen left) gets no bubble.
        if (!widget->isVisible()) return;
        // An absent section or option means the bubble may show.
        if (g_prefs && g_prefs->config().has_section("help") &&
            !g_prefs->get_pref_bool("help", key.toStdString(), true).value_or(true))
            return;
        const std::optional<Json> entry = get_helptext(key);
        if (!entry) {
            log_info("HelpInfo: Could not load help for key {}", key);
            return;
        }
        QQuickWindow* window = widget->window();
        auto* bubble = qobject_cast<CenteredBubble*>(create_in_window(window, QStringLiteral("HelpBubble")));
        if (!bubble)
            throw RuntimeError("the help bubble could not be built");
        bubble->setProperty("arrow_pos", arrow_pos);
        bubble->setSize(HELP_POPUP_SIZE);
        bubble->setZ(1000);
        QQuickItem* content_parent = bubble->property("content_area").value<QQuickItem*>();
        // The content goes into the bubble's content_area, or straight into the bubble if that
        // property holds no item.
        auto* info = qobject_cast<HelpInfo*>(
            create_in_window(window, QStringLiteral("HelpInfo"), content_parent ? content_parent : bubble));
        if (!info) {
            // Without its content the bubble would stay on screen empty, so it is closed before
            // the error is raised.
            bubble->dismiss();
            throw RuntimeError("the help content could not be built");
        }
        // on_ok() needs both: the key to record the choice and the bubble to close it.
        info->set_key(key);
        info->set_bubble(bubble);
        // A missing or non-text field gives an empty string, so an incomplete entry still shows.
        auto text_of = [&](const char* name) {
            const auto it = entry->find(name);
            return it != entry->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        info->setProperty("title_text", text_of("title"));
        info->setProperty("help_text", text_of("text"));
        bubble->auto_dismiss_timeout(HELP_POPUP_TIMEOUT);
        bubble->center_on(widget);
        // The bubble points at its widget: it goes when the widget is hidden, leaves the window
        // or is deleted, so that it never stays over another screen.
        QPointer<CenteredBubble> shown(bubble);
        auto close = [shown] {
            if (shown) shown->dismiss();
        };
        // The signal fires on showing as well as hiding, hence the visibility test. With the
        // bubble as context object, these connections end when it is deleted, even if the widget
        // lives on.
        QObject::connect(widget.data(), &QQuickItem::visibleChanged, bubble, [shown, widget] {
            if (shown && (!widget || !widget->isVisible())) shown->dismiss();
        });
        QObject::connect(widget.data(), &QQuickItem::windowChanged, bubble, close);
        QObject::connect(widget.data(), &QObject::destroyed, bubble, close);
    } catch (const std::exception& e) {
        log_critical("HelpInfo: Failed to show help popup: {} {}", e.what(), typeid(e).name());
    }
}

// Of the ways the bubble closes here, only this one stores the choice; after a timeout or a hidden
// widget the key may show again. With no preference store the bubble still closes, but nothing is
// remembered.
void HelpInfo::on_ok() {
    guarded([&] {
        if (g_prefs) {
            g_prefs->init_pref_section("help");
            g_prefs->set_pref("help", key_.toStdString(), false);
        }
        if (bubble_)
            bubble_->dismiss();
    }, "HelpInfo");
}

}  // namespace velmor::uix
