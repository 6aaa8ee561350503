#pragma once
// What every tile of a tiled gauge holds: its lap's samples and current value, the lap's colour,
// and the value text the look shows, fed to the look's glyph text without a binding. A kind's tile
// adds what its look draws.

#include "core/channels.h"
#include "core/color.h"
#include "uix/kit/glyph_text.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace velmor::gauges {

class ValueTile : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // Moved by the cursor.
    Q_PROPERTY(QString value_text MEMBER value_text NOTIFY value_textChanged)
    // The value text for the look's glyph text, which follows it without a binding.
    Q_PROPERTY(velmor::uix::GlyphFeed* value_feed READ value_feed CONSTANT)

public:
    explicit ValueTile(QObject* parent = nullptr) : QObject(parent), value_feed_(new uix::GlyphFeed(this)) {
        value_feed_->set_text(value_text);
    }
    uix::GlyphFeed* value_feed() const { return value_feed_; }
    void set_value_text(const QString& text) {
        shown_value_.reset();
        if (text == value_text) return;
        value_text = text;
        value_feed_->set_text(text);
        emit value_textChanged();
    }
    // The same from the formatter's text, made into a QString only when it changed.
    void set_value_text(std::string text) {
        if (shown_value_ && *shown_value_ == text) return;
        set_value_text(QString::fromStdString(text));
        shown_value_ = std::move(text);
    }

    QString value_text = QStringLiteral("No data");

    // The lap shown.
    ChannelDataPtr channel_values;
    double current_channel_value = 0;
    Rgba lap_color{1, 1, 1, 1};

signals:
    void value_textChanged();

private:
    std::optional<std::string> shown_value_;
    uix::GlyphFeed* value_feed_;
};

}  // namespace velmor::gauges
