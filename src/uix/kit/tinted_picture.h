#pragma once
// A picture of the installation (a PNG under the application's folder) drawn in one colour: every
// pixel multiplied by the colour, fitted inside the item with its aspect kept and centred. The
// picture is uploaded once per change of picture and the colour multiplies it in the shader, so a
// new colour uploads nothing; the decoded pictures are kept per file for every item that shows them.

#include "core/color.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class TintedPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The file, relative to the application's folder.
    Q_PROPERTY(QString source READ source WRITE set_source NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY colorChanged)
    // true: stretched over the item; false: fitted inside it.
    Q_PROPERTY(bool stretch MEMBER stretch_ NOTIFY sourceChanged)

public:
    explicit TintedPicture(QQuickItem* parent = nullptr);

    const QString& source() const { return source_; }
    void set_source(const QString& source);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    // Textures made so far (one per picture shown; a colour change makes none).
    int uploads() const { return uploads_; }

    // The decoded picture of a file under the application's folder (kept once read); null for
    // a file that is missing, no picture or larger than 2048 pixels a side (logged once).
    static QImage picture(const QString& relative);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

signals:
    void sourceChanged();
    void colorChanged();

private:
    QString source_;
    QColor color_ = Qt::white;
    bool stretch_ = false;
    bool texture_dirty_ = true;
    QSizeF picture_size_;
    int uploads_ = 0;
};

}  // namespace velmor::uix
