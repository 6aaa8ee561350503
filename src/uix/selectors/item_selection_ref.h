/*
 * Holds three values that QML reads and writes straight in the fields, each write that changes one
 * emitting its own signal, while C++ hands them to the constructor.
 */
#pragma once
// One choice of an ItemSelectorView: its title, its picture (may be empty) and the caller's
// value for it.

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmor::uix {

class ItemSelectionRef : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title MEMBER title_ NOTIFY titleChanged)
    Q_PROPERTY(QUrl image_source MEMBER image_source_ NOTIFY image_sourceChanged)
    Q_PROPERTY(QVariant key MEMBER key_ NOTIFY keyChanged)

public:
    // QML needs this constructor to create the type; the properties are filled in afterwards.
    explicit ItemSelectionRef(QObject* parent = nullptr) : QObject(parent) {}
    // Values given here are in place from the start, so no change signal is sent for them.
    ItemSelectionRef(QString title, QUrl image_source, QVariant key, QObject* parent = nullptr)
        : QObject(parent), title_(std::move(title)), image_source_(std::move(image_source)), key_(std::move(key)) {}

    QString title() const { return title_; }
    QUrl image_source() const { return image_source_; }
    QVariant key() const { return key_; }

signals:
    void titleChanged();
    void image_sourceChanged();
    void keyChanged();

private:
    QString title_;
    QUrl image_source_;
    QVariant key_;
};

}  // namespace velmor::uix
