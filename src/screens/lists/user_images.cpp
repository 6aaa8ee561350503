/*
 * Turns image addresses into something an image item can load: an empty address becomes a built-in
 * blank picture, and image_source makes a QUrl from a web address, an absolute path or a path
 * under base_dir().
 */
#include "screens/lists/user_images.h"

#include "core/resources.h"

#include <QDir>

namespace velmor::screens {

QString user_avatar_url(const QString& address) {
    return address.isEmpty() ? QString::fromLatin1(BLANK_AVATAR_IMAGE) : address;
}

QString device_avatar_url(const QString& address) {
    return address.isEmpty() ? QString::fromLatin1(BLANK_AVATAR_IMAGE) : address;
}

QString user_profile_image_url(const QString& address) {
    return address.isEmpty() ? QString::fromLatin1(BLANK_PROFILE_IMAGE) : address;
}

QUrl image_source(const QString& address) {
    if (address.isEmpty()) return {};
    const QUrl url(address);
    // QUrl reads "C:/a.png" as having the scheme "c", so a one-letter scheme is taken for a drive.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) return url;
    if (QDir::isAbsolutePath(address)) return QUrl::fromLocalFile(address);
    return QUrl::fromLocalFile(QDir(base_dir()).filePath(address));
}

}  // namespace velmor::screens
