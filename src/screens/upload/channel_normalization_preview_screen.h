#pragma once
// Step 2 of the log upload wizard ("channel_normalization_preview_screen"): the review list of
// the log's channels as the channel normaliser named them, with the system channels kept and the
// additional channels left out unless the user keeps them, while the normaliser request runs and
// after it ended or failed.

#include "screens/upload/log_converter_manager.h"
#include "screens/upload/log_converter_screen.h"

#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmor::screens {

class ChannelNormalizationPreviewScreen : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name CONSTANT)
    // The list's rows: a copy of the manager's, taken whenever they change.
    Q_PROPERTY(QVariantList channel_rows READ channel_rows NOTIFY channel_rowsChanged)
    Q_PROPERTY(velmor::screens::LogConverterManager* manager READ manager CONSTANT)
    // Step 1, whose hand-off flag "Back" clears.
    Q_PROPERTY(velmor::screens::LogConverterScreen* converter_screen MEMBER converter_screen_ NOTIFY converter_screenChanged)

public:
    explicit ChannelNormalizationPreviewScreen(QQuickItem* parent = nullptr);

    QString name() const { return QStringLiteral("channel_normalization_preview_screen"); }
    QVariantList channel_rows() const { return channel_rows_; }
    LogConverterManager* manager() const { return LogConverterManager::instance(); }

    // Before the screen is shown: the manager's rows rebuilt from the converted log (normalised
    // texts exactly when an answer is stored).
    Q_INVOKABLE void on_pre_enter();
    Q_INVOKABLE void back_pressed();
    Q_INVOKABLE void next_pressed();
    Q_INVOKABLE void reset_view();
    // The user's ticks on a row and on the additional section's header: the rows change in
    // place, and the list stays where it was scrolled to.
    Q_INVOKABLE void toggle_row(int display_index, bool selected);
    Q_INVOKABLE void toggle_section(bool selected);

signals:
    void channel_rowsChanged();
    void converter_screenChanged();
    // Asks the list to scroll to its top: on the next frame after the rows changed.
    void scroll_to_top();
    void on_change_step(int action, const QString& screen, const QString& direction);

private:
    QVariantList channel_rows_;
    LogConverterScreen* converter_screen_ = nullptr;
    ClockEventPtr scroll_event_;
    bool toggling_ = false;
};

}  // namespace velmor::screens
