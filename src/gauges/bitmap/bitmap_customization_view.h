#pragma once
// The bitmap's "Settings" tab: the panel over its options and its picture (select, checks,
// encoding, preview).

#include "gauges/customization/settings_tabs.h"
#include "gauges/bitmap/bitmap_settings.h"
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace velmor::gauges {

class BitmapCustomizationView : public velmor::gauges::PanelCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    // The stored picture shrunk to the preview's size, as a data address; empty without one.
    Q_PROPERTY(QString preview_source READ preview_source NOTIFY previewChanged)
    // The preview's size in pixels (set by the look).
    Q_PROPERTY(QSizeF preview_size READ preview_size WRITE set_preview_size NOTIFY previewChanged)
    Q_PROPERTY(QString file_name READ file_name NOTIFY file_nameChanged)
    // Why the last chosen file was refused; empty after one that was taken.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static const QString BLANK_CIRCLE;
    static constexpr double MAX_FILE_SIZE = 1;  // MB
    static constexpr int THUMBNAIL_WIDTH = 1280;
    static constexpr int THUMBNAIL_HEIGHT = 720;
    // A chosen file's picture may have at most this many pixels (checked before it is decoded).
    static constexpr qint64 MAX_PIXELS = 40'000'000;

    explicit BitmapCustomizationView(QQuickItem* parent = nullptr) : PanelCustomizationView(BitmapSettings::panel(), parent) {}
    static BitmapCustomizationView* create() { return new BitmapCustomizationView(); }

    QString preview_source() const { return preview_source_; }
    QSizeF preview_size() const { return preview_size_; }
    void set_preview_size(QSizeF size);
    QString file_name() const { return file_name_; }
    QString message() const { return message_; }

    // "Select": the file chooser for one png, jpg or jpeg picture.
    Q_INVOKABLE void select_image();
    // The chooser's answer (the GUI thread): the first path is checked and taken.
    void on_files_chosen(const QStringList& paths);
    // The picture of a file as stored (base64 of a PNG shrunk to fit 1280 x 720); the refusal
    // in error otherwise.
    static QByteArray encode_image_file(const QString& path, QString* error = nullptr);

signals:
    void previewChanged();
    void file_nameChanged();
    void messageChanged();

protected:
    void after_build() override;

private:
    void set_image(const QByteArray& encoded);
    void refresh_preview();
    void refuse(const QString& text);

    QString preview_source_;
    QSizeF preview_size_{250, 150};
    QString file_name_;
    QString message_;
};

}  // namespace velmor::gauges
