#include "screens/home/profile_links.h"


namespace velmor::screens {

namespace {

bool profile_is_word_char(char32_t c) {
    return c == U'_' || QChar::isLetterOrNumber(c);
}

// The code point at i and its length in UTF-16 units (an unpaired surrogate counts alone).
char32_t profile_code_point(QStringView text, qsizetype i, qsizetype* units) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *units = 1;
    return c.unicode();
}

// The end of the run of word characters that starts at i.
qsizetype profile_word_run_end(QStringView text, qsizetype i) {
    while (i < text.size()) {
        qsizetype units = 1;
        if (!profile_is_word_char(profile_code_point(text, i, &units))) break;
        i += units;
    }
    return i;
}

// "word.w" at i: a word ends exactly at a dot that a word character follows. A shorter word
// cannot end at a dot, so there is only the one way to read it.
bool profile_host_starts_at(QStringView text, qsizetype i) {
    const qsizetype end = profile_word_run_end(text, i);
    if (end == i || end + 1 >= text.size() || text[end] != QLatin1Char('.')) return false;
    qsizetype units = 1;
    return profile_is_word_char(profile_code_point(text, end + 1, &units));
}

}  // namespace

bool link_begins_like_url(QStringView text) {
    // Without a scheme.
    if (profile_host_starts_at(text, 0)) return true;
    // With one: the whole first word, then "://" (a shorter word is followed by a word character).
    const qsizetype word_end = profile_word_run_end(text, 0);
    if (word_end == 0 || !text.mid(word_end).startsWith(QLatin1String("://"))) return false;
    return profile_host_starts_at(text, word_end + 3);
}

bool link_text_accepted(const QString& text, bool only_field) {
    if (text == QLatin1String("http://")) return false;
    if (text.isEmpty()) return only_field;
    return link_begins_like_url(text);
}

QStringList links_to_save(const QStringList& links) {
    QStringList out;
    for (const QString& link : links) {
        const QString t = link.trimmed();
        if (t.isEmpty() || t == QLatin1String("http://") || t == QLatin1String("https://")) continue;
        out << t;
    }
    return out;
}

QString permalink_address(const QString& permalink, const QString& site) {
    if (permalink.isEmpty()) return {};
    if (permalink.startsWith(QLatin1String("http://")) || permalink.startsWith(QLatin1String("https://")))
        return permalink;
    return site + QStringLiteral("/u/") + permalink;
}

}  // namespace velmor::screens
