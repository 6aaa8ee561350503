#pragma once
// Our own fixed markup, and its conversion to Qt rich text.
//
// Texts we write ourselves may carry a few tags: [b]bold[/b], [i]...[/i], [u]...[/u],
// [s]...[/s], [color=#rrggbb] (or rrggbb, #rrggbbaa, a colour name) ...[/color] and
// [size=20] (dp; also 20dp, 20px, 20sp = dp times the font scale) ...[/size]. "&bl;", "&br;" and
// "&amp;" stand for "[", "]" and "&". Anything else, unknown tags included, is text.
//
// Outside text (names, titles, messages from the service) is never markup: show it as plain
// text, or pass it through markup_escape() before putting it into markup.

#include <QString>

namespace velmor::uix {

// The markup as a Qt rich-text fragment (Text.RichText): text HTML-escaped, line breaks as
// <br>, runs of blanks kept, tags as <b>, <i>, <u>, <s> and styled spans. Tags are closed in
// proper nesting; a closing tag that matches no open tag is dropped; open tags are closed at the
// end. font_scale turns sp into dp.
QString markup_to_rich_text(const QString& markup, double font_scale = 1.0);

// Outside text made safe to put into markup: it then shows exactly as given.
QString markup_escape(const QString& text);

// A message as it may be shown: at most MAX_SHOWN_TEXT_CHARS characters, a longer one cut
// (never inside a character) and ended with an ellipsis.
QString shown_text(const QString& text);

// A message for a label: plain text (the default, for outside text) or our own markup.
struct DialogText {
    DialogText() = default;
    DialogText(const QString& plain) : text(plain) {}  // NOLINT: plain text converts implicitly
    DialogText(const char* plain) : text(QString::fromUtf8(plain)) {}  // NOLINT
    static DialogText markup(const QString& source) {
        DialogText t(source);
        t.is_markup = true;
        return t;
    }

    // What the label shows: the rich text of the markup, or the plain text as it is.
    // Either is cut to shown_text's length first.
    QString display_text() const { return is_markup ? markup_to_rich_text(shown_text(text)) : shown_text(text); }
    // Whether display_text() is rich text (Text.RichText) or plain text (Text.PlainText).
    bool rich() const { return is_markup; }

    QString text;
    bool is_markup = false;
};

}  // namespace velmor::uix
