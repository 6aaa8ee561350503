#pragma once
// The application's font files (resource/fonts under base_dir) and the material icon table.
// load_app_fonts() registers the files with the font database once, at start-up, before any
// window is shown; the lookups below then give family names for QML and C++ alike.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

// Registers every font file of resource/fonts; a missing or unreadable file is logged and
// leaves its family empty (labels then fall back to the default font). Safe to call again.
void load_app_fonts();

// Adds a font file to the application's font database; the font id, or -1. Use this and not
// QFontDatabase::addApplicationFont: a window drawn on its own render thread would otherwise lay
// its texts out again on that thread at its next frame, dropping font engines the GUI thread
// made there, and the FreeType faces they share can then be freed under the GUI thread's font
// table (a crash at the next text laid out with that face). Texts laid out after the call use
// the new font; the ones already shown keep theirs, as no font they name changed.
int add_application_font(const QString& path);

// The family of a label weight: "exlight", "light", "regular" or "bold". Any other weight
// raises ValueError ("Unknown font weight {}").
QString font_family_for_weight(const QString& weight);
// The icon font whose glyphs are written as button text (fa_otf.ttf).
QString icon_font_family();
// The material icon font, also known to layout rules as "default_icon_font".
QString material_icon_font_family();

// The glyph of a material icon by name ("folder-open"); the "blank" glyph for an unknown or
// empty name. The table is read from resource/fonts/md_icons.json on first use.
QString material_icon_glyph(const QString& name);
// Whether the table knows the name.
bool has_material_icon(const QString& name);

// The glyph of the icon font (fa_otf.ttf) by name ("circle-arrow-right"); empty text for an
// unknown name. The table is read from resource/fonts/fa_icons.json on first use.
QString icon_glyph(const QString& name);

// The same for QML: `Fonts.family("light")`, `Fonts.icon_family`, `Fonts.md("upload")`,
// `Fonts.fa("check")`.
class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString icon_family READ icon_family CONSTANT)
    Q_PROPERTY(QString material_family READ material_family CONSTANT)
    Q_PROPERTY(QString regular_family READ regular_family CONSTANT)
    Q_PROPERTY(QString light_family READ light_family CONSTANT)

public:
    explicit Fonts(QObject* parent = nullptr);

    QString icon_family() const { return icon_font_family(); }
    QString material_family() const { return material_icon_font_family(); }
    QString regular_family() const { return font_family_for_weight(QStringLiteral("regular")); }
    QString light_family() const { return font_family_for_weight(QStringLiteral("light")); }

    // The family of a weight; the light family (and a log line) for an unknown weight, so a
    // bad layout rule never throws into QML.
    Q_INVOKABLE QString family(const QString& weight) const;
    Q_INVOKABLE QString md(const QString& name) const { return material_icon_glyph(name); }
    Q_INVOKABLE QString fa(const QString& name) const { return icon_glyph(name); }
};

}  // namespace velmor::uix
