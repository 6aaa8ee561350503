#pragma once
// First-time help: help_popup(key, widget) shows the bubble of a key next to a widget until the
// user presses "GOT IT"; from then on that key never shows again (preference section "help").
// Callers need not remember what was shown: they may ask every time a screen opens. The texts
// live in resource/help/help_text.json ({key: {"title": ..., "text": ...}}).

#include "core/json.h"
#include "uix/popup/centered_bubble.h"

#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmor {
class UserPrefs;
}

namespace velmor::uix {

class HelpInfo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title_text MEMBER title_text_ NOTIFY textChanged)
    Q_PROPERTY(QString help_text MEMBER help_text_ NOTIFY textChanged)
    Q_PROPERTY(qreal radius MEMBER radius_ NOTIFY radiusChanged)
    Q_PROPERTY(QString key READ key CONSTANT)

public:
    static constexpr double HELP_POPUP_TIMEOUT = 30.01;
    static constexpr QSizeF HELP_POPUP_SIZE{500, 200};

    explicit HelpInfo(QQuickItem* parent = nullptr);

    // The preference store the bubbles read and write (the root frame sets it at start).
    static void set_prefs(UserPrefs* prefs);
    static UserPrefs* prefs();

    // Asks for the bubble of key centred on widget with the arrow at arrow_pos, delay seconds
    // from now; returns at once.
    static void help_popup(const QString& key, QQuickItem* widget, const QString& arrow_pos = QStringLiteral("bottom_mid"),
                           double delay = 0);
    // The {"title", "text"} entry of key; nothing when the file or the key is missing. The file
    // is read once per run (a failed read is tried again at the next call).
    static std::optional<Json> get_helptext(const QString& key);
    // Forgets the texts read (for tests).
    static void reset_texts();

    QString key() const { return key_; }
    void set_key(const QString& key) { key_ = key; }
    void set_bubble(CenteredBubble* bubble) { bubble_ = bubble; }
    CenteredBubble* bubble() const { return bubble_; }

    // "GOT IT": the key never shows again; the bubble closes.
    Q_INVOKABLE void on_ok();

signals:
    void textChanged();
    void radiusChanged();

private:
    static void show(const QString& key, QPointer<QQuickItem> widget, const QString& arrow_pos);

    QString title_text_;
    QString help_text_;
    qreal radius_ = 15;
    QString key_;
    QPointer<CenteredBubble> bubble_;
};

}  // namespace velmor::uix
