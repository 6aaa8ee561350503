#pragma once
// The free-text fields: TextValueField takes text only while it is shorter than max_len;
// BetterTextInput refuses an insertion whole when the text would grow beyond max_chars (undo
// excepted) and strips every match of its pattern from what is inserted.

#include "uix/input/value_field.h"

#include <QRegularExpression>

namespace velmor::uix {

class TextValueField : public velmor::uix::ValueField {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int max_len MEMBER max_len_ NOTIFY max_lenChanged)

public:
    explicit TextValueField(QQuickItem* parent = nullptr) : ValueField(parent) {}

    int max_len() const { return max_len_; }
    void set_max_len(int length) { setProperty("max_len", length); }
    // Only while the text is shorter than max_len; a tab at the end of the insertion is dropped.
    void insert_text(const QString& substring, bool from_undo = false) override;

signals:
    void max_lenChanged();

private:
    int max_len_ = 100;
};

class BetterTextInput : public velmor::uix::ValueField {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int max_chars MEMBER max_chars_ NOTIFY max_charsChanged)
    // A regular expression; its matches are removed from inserted text (empty: none).
    Q_PROPERTY(QString regex READ regex WRITE set_regex NOTIFY regexChanged)

public:
    explicit BetterTextInput(QQuickItem* parent = nullptr) : ValueField(parent) {}

    int max_chars() const { return max_chars_; }
    void set_max_chars(int length) { setProperty("max_chars", length); }
    QString regex() const { return pattern_.pattern(); }
    // An invalid pattern is logged and strips nothing.
    void set_regex(const QString& pattern);
    void insert_text(const QString& substring, bool from_undo = false) override;

signals:
    void max_charsChanged();
    void regexChanged();

private:
    int max_chars_ = 200000;
    QRegularExpression pattern_;
};

}  // namespace velmor::uix
