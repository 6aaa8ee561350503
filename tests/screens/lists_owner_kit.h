#pragma once
// The owner the service lists copy their attributes from, for the list tests of tests_screens
// (the program's sources name this header, so that its type is compiled once with the program).
#include <QObject>
#include <QString>
#include <QVariant>

namespace velmor::testing {

class ListsOwner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* velmor_connection MEMBER connection)
    Q_PROPERTY(QObject* track_manager MEMBER tracks)
    Q_PROPERTY(QString events_uri MEMBER events_uri)
    Q_PROPERTY(QVariant user MEMBER user)
public:
    QObject* connection = nullptr;
    QObject* tracks = nullptr;
    QString events_uri;
    QVariant user;

    // Makes itself the owner list copies from.
    void adopt(QObject& list) { list.setProperty("widget_parent_ref", QVariant::fromValue(static_cast<QObject*>(this))); }
};

}  // namespace velmor::testing
