#pragma once
// Pictures of service records: an empty address becomes the placeholder image shipped under the
// base directory, so every row and header has something to show.

#include "dashboard/placeholders/user_images.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

using dashboard::BLANK_AVATAR_IMAGE;
using dashboard::BLANK_PROFILE_IMAGE;

// The dashboard's placeholder rules (dashboard/placeholders/user_images.h) for Qt text: the address
// unchanged when it is not empty, else the placeholder's relative path.
QString user_avatar_url(const QString& address);
QString device_avatar_url(const QString& address);
QString user_profile_image_url(const QString& address);

// What an Image loads for such an address (uix::picture_source): a shipped placeholder's
// relative path as the file under the base directory, an address the connection rule allows as
// it stands, nothing for any other.
QUrl image_source(const QString& address);

// What a form shows for its picture: the file the user has just picked is the user's to show,
// wherever it lies; any other address goes through image_source.
QUrl form_image_source(const QString& address, bool picked);

// image_source for the looks.
class Images : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QUrl source(const QString& address) const { return image_source(address); }
};

}  // namespace velmor::screens
