/*
 * Turns a reader's error text into a toast the user can act on, and joins a reader's notes into
 * another. The failure message is a fixed first line followed by a reason: known kinds of error
 * are recognised by their wording and get a fixed sentence, while other errors keep their own text
 * with the file's path taken out. The functions hold no state between calls.
 */
#include "screens/upload/import_messages.h"

#include <QRegularExpression>

namespace velmor::screens {

namespace {

// The reader's error without the file's path: " in {path} line 7" reads " (line 7)", a path
// elsewhere reads "the file".
QString without_path(QString text, const QString& path) {
    // With an empty path each search text would be the bare lead, so an ordinary " in " would be
    // cut, and the final replace would match between all characters.
    if (!path.isEmpty()) {
        for (const QString& lead : {QStringLiteral(" for input file "), QStringLiteral(" in input file "),
                                    QStringLiteral(" of "), QStringLiteral(" in ")}) {
            const QString at = lead + path;
            qsizetype i;
            // Searches again after each replacement, because the text may name the path more than
            // once.
            while ((i = text.indexOf(at)) >= 0) {
                const QString rest = text.mid(i + at.size());
                static const QRegularExpression line_no(QStringLiteral("^ (?:on )?line (\\d+)"));
                const QRegularExpressionMatch m = line_no.match(rest);
                if (m.hasMatch())
                    text = text.left(i) + QStringLiteral(" (line ") + m.captured(1) + QLatin1Char(')') + rest.mid(m.capturedLength());
                else if (lead == QLatin1String(" of "))
                    text = text.left(i) + QStringLiteral(" of the file") + rest;
                else
                    text = text.left(i) + rest;
            }
        }
        // Catches the path where none of the leads stood before it, for example inside quotes.
        text.replace(path, QStringLiteral("the file"));
    }
    text = text.trimmed();
    // The checks for empty text matter: a blank error must stay empty, without a lone full stop,
    // for reason_of to leave out its colon.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

// "an AIM CSV log", "a VBox log"; "a log" without a provider.
QString a_log_of(const QString& provider) {
    if (provider.isEmpty()) return QStringLiteral("a log");
    // Goes by the first letter, not the sound; the empty provider is handled above because front()
    // needs a character.
    const bool vowel = QStringLiteral("AEIOUaeiou").contains(provider.front());
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + provider + QStringLiteral(" log");
}

QString reason_of(const std::string& error, const QString& path, const QString& provider) {
    const QString text = QString::fromStdString(error);
    // The tests run on the raw error, before the path is removed. This phrase may stand anywhere
    // in the text, while the ones below must open it.
    if (text.contains(QLatin1String("codec can't decode")))
        return QStringLiteral("The file is not text, so it cannot be %1.").arg(a_log_of(provider));
    if (text.startsWith(QLatin1String("Cannot open")) || text.startsWith(QLatin1String("Cannot read")) ||
        text.startsWith(QLatin1String("Cannot seek")))
        return QStringLiteral("The file cannot be read.");
    if (text.startsWith(QLatin1String("Invalid input file"))) return QStringLiteral("The file is no longer there.");
    const QString detail = without_path(text, path);
    const QString lead = QStringLiteral("It does not read as %1").arg(a_log_of(provider));
    return detail.isEmpty() ? lead + QLatin1Char('.') : lead + QStringLiteral(": ") + detail;
}

}  // namespace

QString import_failure_message(const std::string& error, const QString& path, const QString& provider) {
    // The line break at the end of the fixed sentence puts the reason on a line of its own.
    return QStringLiteral("Error importing your log file. Please try again or use a different file.\n") +
           reason_of(error, path, provider);
}

QString import_notes_message(const std::vector<std::string>& notes) {
    QStringList lines;
    for (const std::string& n : notes) lines << QString::fromStdString(n);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velmor::screens
