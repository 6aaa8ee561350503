#pragma once
// The content of the "Dashboard Page Settings" dialog: the page's name (at most 25 characters)
// and its aspect ratio, picked from a dropdown of the five ratios.

#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmor::dashboard {

class DashboardPageSettings : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString dashboard_page_name READ dashboard_page_name WRITE set_dashboard_page_name NOTIFY dashboard_page_nameChanged)
    Q_PROPERTY(QString dashboard_aspect_ratio READ dashboard_aspect_ratio WRITE set_dashboard_aspect_ratio NOTIFY dashboard_aspect_ratioChanged)
    // The text of the current ratio ("16:9 (horizontal)", ...).
    Q_PROPERTY(QString aspect_ratio_text READ aspect_ratio_text NOTIFY dashboard_aspect_ratioChanged)
    // Rows of the dropdown: {"value", "text"} per ratio, in order.
    Q_PROPERTY(QVariantList aspect_ratio_options READ aspect_ratio_options CONSTANT)
    Q_PROPERTY(int max_name_length READ max_name_length CONSTANT)

public:
    static constexpr int MAX_NAME_LENGTH = 25;

    explicit DashboardPageSettings(QQuickItem* parent = nullptr);

    QString dashboard_page_name() const { return name_; }
    // Cut to MAX_NAME_LENGTH characters.
    void set_dashboard_page_name(const QString& name);
    QString dashboard_aspect_ratio() const { return ratio_; }
    // A value that is no ratio raises the ratio's ValueError (from QML: logged, value kept).
    void set_dashboard_aspect_ratio(const QString& ratio);
    QString aspect_ratio_text() const { return ratio_text_; }
    QVariantList aspect_ratio_options() const;
    int max_name_length() const { return MAX_NAME_LENGTH; }

    // From the look's dropdown.
    Q_INVOKABLE void pick_aspect_ratio(const QString& ratio);

signals:
    void dashboard_page_nameChanged();
    void dashboard_aspect_ratioChanged();

private:
    QString name_;
    QString ratio_ = QStringLiteral("unconstrained");
    QString ratio_text_ = QStringLiteral("unconstrained");
};

}  // namespace velmor::dashboard
