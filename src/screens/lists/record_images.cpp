/*
 * Applies the dashboard's placeholder rules to Qt texts and turns addresses into URLs an Image can
 * load. Each avatar or profile function converts the text, lets the dashboard function choose
 * between address and placeholder, and converts the result back.
 */
#include "screens/lists/record_images.h"

#include "uix/host/picture_network.h"

#include <QDir>

namespace velmor::screens {

namespace {

// An empty text becomes nullopt, which tells the dashboard functions that there is no address.
std::optional<std::string> record_image_address(const QString& address) {
    if (address.isEmpty()) return std::nullopt;
    return address.toStdString();
}

}  // namespace

QString user_avatar_url(const QString& address) {
    return QString::fromStdString(dashboard::user_avatar_url(record_image_address(address)));
}

QString device_avatar_url(const QString& address) {
    return QString::fromStdString(dashboard::device_avatar_url(record_image_address(address)));
}

QString user_profile_image_url(const QString& address) {
    return QString::fromStdString(dashboard::user_profile_image_url(record_image_address(address)));
}

QUrl image_source(const QString& address) { return uix::picture_source(address); }

// Both conditions count: a picked /home/me/car.png becomes a file URL, but the same path with
// picked false goes through image_source.
QUrl form_image_source(const QString& address, bool picked) {
    // A form that has saved takes the service's address again while its picture data stays.
    return picked && QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address) : image_source(address);
}

}  // namespace velmor::screens
