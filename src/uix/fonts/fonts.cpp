/*
 * Turns short names into the font families and glyph characters that labels and buttons draw with.
 * The lookups rest on function-local static tables guarded by mutexes: one maps a key to a family
 * and is filled by registering the shipped files, the others map icon names to glyphs and are
 * filled from JSON. A table not yet filled is filled by the first lookup that needs it. A file
 * that fails is logged, and its lookups then give empty text.
 */
#include "uix/fonts/fonts.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/text.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace velmor::uix {

namespace {

struct FontFile {
    const char* key;
    const char* path;
};

// The weights of labels and the icon fonts, by the names the layouts use.
constexpr FontFile kFontFiles[] = {
    {"exlight", "resource/fonts/TitilliumWeb-ExtraLight.ttf"},
    {"light", "resource/fonts/QVN_light.ttf"},
    {"regular", "resource/fonts/QVN_regular.ttf"},
    {"bold", "resource/fonts/TitilliumWeb-Bold.ttf"},
    {"icon", "resource/fonts/fa_otf.ttf"},
    {"material", "resource/fonts/materialdesignicons-webfont.ttf"},
};

QMutex& fonts_mutex() {
    static QMutex m;
    return m;
}

QHash<QString, QString>& families() {
    static QHash<QString, QString> f;
    return f;
}

// True after one full pass over the files, even if some failed, so lookups do not try a missing
// font again each time.
bool& fonts_loaded() {
    static bool loaded = false;
    return loaded;
}

QString family_of(const QString& key) {
    // load_app_fonts() takes the same non-recursive mutex, so it has to return before the lock
    // below is taken; calling it under the lock would deadlock.
    if (!fonts_loaded())
        load_app_fonts();
    QMutexLocker lock(&fonts_mutex());
    return families().value(key);
}

struct IconTable {
    QHash<QString, QString> glyphs;
    bool loaded = false;
};

// Reads hex text as one code point: "f07c" gives U+F07C. Text that is not hex, zero, and values
// above 0x10FFFF (the last Unicode code point) give an empty string, which glyph_table() leaves
// out.
QString glyph_of_code(const std::string& hex) {
    bool ok = false;
    const uint code = QString::fromStdString(hex).toUInt(&ok, 16);
    if (!ok || code == 0 || code > 0x10FFFF)
        return {};
    // A code point above 0xFFFF, such as 1F600, becomes two QChars, so a glyph's length is not
    // always 1.
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

// A name to code point table (hex text) of resource/fonts, read once.
const QHash<QString, QString>& glyph_table(IconTable& t, const char* file) {
    // One mutex serves both tables. The returned reference stays usable after unlocking because a
    // table is not changed again once loaded.
    static QMutex m;
    QMutexLocker lock(&m);
    if (t.loaded)
        return t.glyphs;
    // Set before the read, so a missing or broken file is logged once and leaves an empty table,
    // instead of being read again at each lookup.
    t.loaded = true;
    const QString name = QStringLiteral("resource/fonts/") + QLatin1String(file);
    const QString path = resource_find(name);
    try {
        if (path.isEmpty())
            throw IOError(format("{} not found", name));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw IOError(format("cannot read {}", path));
        const Json table = parse_json(f.readAll().toStdString());
        for (const auto& [icon, code] : table.items()) {
            if (!code.is_string())
                continue;
            const QString glyph = glyph_of_code(code.get<std::string>());
            if (!glyph.isEmpty())
                t.glyphs.insert(QString::fromStdString(icon), glyph);
        }
    } catch (const std::exception& e) {
        log_error("Fonts: Could not load the icon table {}: {}", file, e.what());
    }
    return t.glyphs;
}

const QHash<QString, QString>& icon_glyphs() {
    static IconTable t;
    return glyph_table(t, "md_icons.json");
}

const QHash<QString, QString>& fa_glyphs() {
    static IconTable t;
    return glyph_table(t, "fa_icons.json");
}

}  // namespace

int add_application_font(const QString& path) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWindow* w : QGuiApplication::allWindows()) {
            // The null slot drops all of this window's connections to the signal. This must come
            // before the font is added, as adding it emits the signal. Only windows that exist now
            // are reached, so each call walks them again.
            if (auto* quick = qobject_cast<QQuickWindow*>(w))
                QObject::disconnect(app, &QGuiApplication::fontDatabaseChanged, quick, nullptr);
        }
    }
    return QFontDatabase::addApplicationFont(path);
}

void load_app_fonts() {
    QMutexLocker lock(&fonts_mutex());
    for (const FontFile& file : kFontFiles) {
        const QString key = QString::fromLatin1(file.key);
        // A key that already has a family is skipped, so a repeated call tries only the failed
        // ones and registers no file twice.
        if (!families().value(key).isEmpty())
            continue;
        const QString path = resource_find(QString::fromLatin1(file.path));
        const int id = path.isEmpty() ? -1 : add_application_font(path);
        const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) {
            log_warning("Fonts: Could not load font {}", file.path);
            continue;
        }
        families().insert(key, names.first());
    }
    fonts_loaded() = true;
}

QString font_family_for_weight(const QString& weight) {
    // The table also holds "icon" and "material". Without this check they would pass as label
    // weights, and a misspelt weight would give an empty family unnoticed.
    if (weight != QLatin1String("exlight") && weight != QLatin1String("light") &&
        weight != QLatin1String("regular") && weight != QLatin1String("bold"))
        throw ValueError(format("Unknown font weight {}", weight));
    return family_of(weight);
}

QString icon_font_family() { return family_of(QStringLiteral("icon")); }

QString material_icon_font_family() { return family_of(QStringLiteral("material")); }

QString material_icon_glyph(const QString& name) {
    const auto& glyphs = icon_glyphs();
    const auto it = glyphs.constFind(name);
    if (it != glyphs.constEnd())
        return *it;
    // Still empty if the table did not load or has no "blank" entry.
    return glyphs.value(QStringLiteral("blank"));
}

bool has_material_icon(const QString& name) { return icon_glyphs().contains(name); }

QString icon_glyph(const QString& name) { return fa_glyphs().value(name); }

Fonts::Fonts(QObject* parent) : QObject(parent) {}

QString Fonts::family(const QString& weight) const {
    try {
        return font_family_for_weight(weight);
    } catch (const ValueError& e) {
        log_warning("Fonts: {}", e.what());
        // "light" is an accepted weight, so this second call cannot raise the same error.
        return font_family_for_weight(QStringLiteral("light"));
    }
}

}  // namespace velmor::uix
