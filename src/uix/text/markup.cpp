/*
 * Turns bracket markup such as "[b]" or "[color=...]" into HTML-style rich text, and offers
 * helpers that escape and shorten plain text. markup_to_rich_text reads its input once from left
 * to right: tags it accepts go out as raw HTML and onto a stack of open tags, and everything else
 * passes through Writer, which escapes it. The stack keeps the output properly nested even where
 * the markup overlaps its tags. Input that forms no valid tag is shown as text instead of failing.
 * markup_escape is the counterpart for text that must appear literally.
 */
#include "uix/text/markup.h"

#include "core/input_limits.h"
#include "core/text.h"

#include <QColor>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace velmor::uix {

namespace {

struct OpenTag {
    QString name;
    QString open;
    QString close;
};

// Gives an empty string for a value that is no colour, which makes the caller reject the tag.
// Short forms like "#f00" are refused, since only six or eight hex digits match and the name
// branch excludes "#".
QString css_color(const QString& value) {
    static const QRegularExpression hex(QStringLiteral("^#?([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$"));
    const auto m = hex.match(value);
    QColor c;
    if (m.hasMatch()) {
        c = QColor(QStringLiteral("#") + m.captured(1));
        // Alpha is the last pair here, while QColor reads eight digits with alpha first, so it is
        // split off by hand. "ff000080" gives alpha 128 and ends as "rgba(255,0,0,50.2%)".
        if (m.capturedLength(2) > 0) c.setAlpha(m.captured(2).toInt(nullptr, 16));
    } else if (QColor::isValidColorName(value) && !value.startsWith(QLatin1Char('#'))) {
        c = QColor::fromString(value);
    }
    if (!c.isValid()) return {};
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4%)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * 100.0, 'f', 1));
}

QString css_size(const QString& value, double font_scale) {
    static const QRegularExpression number(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)(dp|sp|px)?$"));
    const auto m = number.match(value);
    if (!m.hasMatch()) return {};
    double px = m.captured(1).toDouble();
    // Only sp follows the font scale: "15sp" at scale 1.2 gives "18px", while "15dp", "15px" and
    // "15" all give "15px".
    if (m.captured(2) == QLatin1String("sp")) px *= font_scale;
    // Written as a negated test so that NaN from a bad scale is refused too, along with zero and
    // infinity.
    if (!(px > 0) || !std::isfinite(px)) return {};
    return QString::number(px, 'g', 6) + QStringLiteral("px");
}

// The tag named by the text between "[" and "]", or false when it is no tag of ours.
bool parse_open_tag(const QString& body, double font_scale, OpenTag& tag) {
    static const QStringList simple{QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"),
                                    QStringLiteral("s")};
    if (simple.contains(body)) {
        tag = {body, QStringLiteral("<%1>").arg(body), QStringLiteral("</%1>").arg(body)};
        return true;
    }
    const qsizetype eq = body.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QString name = body.left(eq);
    const QString value = body.mid(eq + 1).trimmed();
    QString style;
    if (name == QLatin1String("color")) {
        const QString c = css_color(value);
        if (c.isEmpty()) return false;
        style = QStringLiteral("color:") + c;
    } else if (name == QLatin1String("size")) {
        const QString s = css_size(value, font_scale);
        if (s.isEmpty()) return false;
        style = QStringLiteral("font-size:") + s;
    } else {
        return false;
    }
    // The style holds only text rebuilt by css_color or css_size, never value itself, because
    // raw() writes it without escaping.
    tag = {name, QStringLiteral("<span style=\"%1\">").arg(style), QStringLiteral("</span>")};
    return true;
}

class Writer {
public:
    void text_char(QChar c) {
        if (c == QLatin1Char('\n')) {
            out_ += QStringLiteral("<br>");
            after_blank_or_start_ = true;
            return;
        }
        if (c == QLatin1Char(' ')) {
            // A single blank between words stays a blank; every further one (and one at the
            // start of a line) must not collapse.
            if (after_blank_or_start_) out_ += QStringLiteral("&nbsp;");
            else out_ += QLatin1Char(' ');
            after_blank_or_start_ = true;
            return;
        }
        after_blank_or_start_ = false;
        switch (c.unicode()) {
            case '&': out_ += QStringLiteral("&amp;"); break;
            case '<': out_ += QStringLiteral("&lt;"); break;
            case '>': out_ += QStringLiteral("&gt;"); break;
            case '"': out_ += QStringLiteral("&quot;"); break;
            case '\r': break;
            default: out_ += c;
        }
    }
    void text(const QString& s) {
        for (QChar c : s) text_char(c);
    }
    void raw(const QString& html) { out_ += html; }
    QString result() const { return out_; }

private:
    QString out_;
    bool after_blank_or_start_ = true;
};

}  // namespace

QString markup_to_rich_text(const QString& markup, double font_scale) {
    Writer w;
    std::vector<OpenTag> open;
    const qsizetype n = markup.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = markup.at(i);
        if (c == QLatin1Char('&')) {
            // Escapes are decoded before brackets are looked at, and their result is not read
            // again. So "&bl;b]" shows "[b]" without opening bold, and "&amp;bl;" shows "&bl;".
            if (markup.mid(i, 4) == QLatin1String("&bl;")) {
                w.text_char(QLatin1Char('['));
                i += 4;
                continue;
            }
            if (markup.mid(i, 4) == QLatin1String("&br;")) {
                w.text_char(QLatin1Char(']'));
                i += 4;
                continue;
            }
            if (markup.mid(i, 5) == QLatin1String("&amp;")) {
                w.text_char(QLatin1Char('&'));
                i += 5;
                continue;
            }
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = markup.indexOf(QLatin1Char(']'), i + 1);
            // False for "[]" and for a bracket that is never closed; both are then written as
            // text.
            if (end > i + 1) {
                const QString body = markup.mid(i + 1, end - i - 1);
                if (body.startsWith(QLatin1Char('/'))) {
                    const QString name = body.mid(1);
                    // Searches from the innermost tag outwards, so with nested tags of one name
                    // the latest is closed.
                    auto at = std::find_if(open.rbegin(), open.rend(), [&](const OpenTag& t) { return t.name == name; });
                    static const QStringList known{QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"),
                                                   QStringLiteral("s"), QStringLiteral("color"), QStringLiteral("size")};
                    if (at != open.rend()) {
                        // Close the tags opened inside it, close it, open the inner ones again.
                        const size_t index = static_cast<size_t>(open.rend() - at - 1);
                        // Copied before the resize below drops them. With b, color, i open,
                        // "[/color]" gives index 1 and inner = {i}; the output is
                        // "</i></span><i>", and the stack becomes b, i.
                        std::vector<OpenTag> inner(open.begin() + static_cast<long>(index) + 1, open.end());
                        for (auto t = open.rbegin(); t != open.rend() - static_cast<long>(index); ++t) w.raw(t->close);
                        open.resize(index);
                        for (const OpenTag& t : inner) {
                            w.raw(t.open);
                            open.push_back(t);
                        }
                        i = end + 1;
                        continue;
                    }
                    if (known.contains(name)) {  // a stray closing tag of ours: dropped
                        i = end + 1;
                        continue;
                    }
                } else {
                    OpenTag tag;
                    if (parse_open_tag(body, font_scale, tag)) {
                        w.raw(tag.open);
                        open.push_back(tag);
                        i = end + 1;
                        continue;
                    }
                }
            }
        }
        // A "[" that began no tag also lands here. Only the bracket is written and its body is
        // scanned again, so in "[[b]" the second bracket still opens bold.
        w.text_char(c);
        ++i;
    }
    // Tags left open are closed innermost first, so the result is balanced.
    for (auto t = open.rbegin(); t != open.rend(); ++t) w.raw(t->close);
    return w.result();
}

QString shown_text(const QString& text) {
    if (size_t(text.size()) <= MAX_SHOWN_TEXT_CHARS) return text;
    // Leaves room for the ellipsis: with a limit of 10, a text of 12 keeps 9 characters and comes
    // out 10 long.
    qsizetype cut = qsizetype(MAX_SHOWN_TEXT_CHARS) - 1;
    // The cut would part a surrogate pair here, leaving half a character, so the first half goes
    // too.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QChar(0x2026);
}

QString markup_escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The ampersand must be escaped as well, or a literal "&bl;" in the text would come back
        // as "[". Since each input character is handled once, the escapes added here are not
        // escaped again: "a[1]" becomes "a&bl;1&br;".
        if (c == QLatin1Char('&')) out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('[')) out += QStringLiteral("&bl;");
        else if (c == QLatin1Char(']')) out += QStringLiteral("&br;");
        else out += c;
    }
    return out;
}

}  // namespace velmor::uix
