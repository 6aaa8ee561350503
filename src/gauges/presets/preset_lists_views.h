#pragma once
// The lists of presets of one mapping type: SharedPresetsView, a page-wise list of the
// service's presets (everybody's shared ones, or the signed-in user's own), searched by text,
// loaded a page at a time, with a login button while signed out and the connection snackbar
// (RETRY repeats the failed request); and SystemPresetsView, the presets of the system
// catalogue with its "Update" and the "Checking for updates" popup of a running update.

#include "core/clock.h"
#include "gauges/presets/preset_list.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <string>

namespace velmor {
class VelmorAPI;
class PresetManager;
}  // namespace velmor
namespace velmor::uix {
class ResponsiveDialog;
}

namespace velmor::gauges {

class SharedPresetsView : public velmor::gauges::PresetListOwner {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mapping_type READ mapping_type WRITE set_mapping_type NOTIFY mapping_typeChanged)
    // true: everybody's shared presets; false: the signed-in user's own.
    Q_PROPERTY(bool is_public READ is_public WRITE set_is_public NOTIFY is_publicChanged)
    Q_PROPERTY(bool signed_in READ signed_in NOTIFY velmorChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool connection_failed READ connection_failed NOTIFY stateChanged)
    Q_PROPERTY(QString info_text READ info_text NOTIFY stateChanged)
    Q_PROPERTY(QString search_text READ search_text WRITE set_search_text NOTIFY search_textChanged)
    Q_PROPERTY(bool has_next READ has_next NOTIFY stateChanged)

public:
    static constexpr double SEARCH_TRIGGER_DELAY = 0.5;
    static constexpr int PER_PAGE_QUERY = 10;
    static constexpr int MAX_SEARCH_CHARS = 50;
    static inline const QString NO_PRESETS = QStringLiteral("No presets found!");
    static inline const QString TRY_SAVING = QStringLiteral(" Try saving your first one.");

    explicit SharedPresetsView(QQuickItem* parent = nullptr);

    QString mapping_type() const { return mapping_type_; }
    void set_mapping_type(const QString& type);
    bool is_public() const { return public_; }
    void set_is_public(bool is_public);
    const std::shared_ptr<VelmorAPI>& velmor() const { return velmor_; }
    // A new API client (null: signed out) reloads the list.
    void set_velmor(std::shared_ptr<VelmorAPI> velmor);
    bool signed_in() const { return velmor_ != nullptr; }
    bool initialized() const { return initialized_; }
    bool loading() const { return loading_; }
    bool connection_failed() const { return failed_; }
    QString info_text() const { return info_text_; }
    QString search_text() const { return search_text_; }
    // Each change restarts the 0.5 s timer that reloads the list.
    void set_search_text(const QString& text);
    bool has_next() const { return next_uri_.has_value(); }

    // The tab is shown: the first showing loads.
    Q_INVOKABLE void on_show();
    // From the first page again.
    Q_INVOKABLE void reload_view();
    // The next page, when one is known and nothing loads.
    Q_INVOKABLE void load_more();
    // The snackbar's RETRY: the request that failed, again.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void request_login();

    std::function<void()> on_login_request;
    // Called after each page arrived (the manage view keeps its scroll place).
    std::function<void(int rows_before)> on_data_updated;

signals:
    void mapping_typeChanged();
    void is_publicChanged();
    void velmorChanged();
    void stateChanged();
    void search_textChanged();
    void scroll_to_top();
    void login_requested();

private:
    void init_view();
    // endpoint: a next page's address, or none for the first page.
    void request(std::optional<std::string> endpoint);
    void set_state(bool loading, bool failed);

    QString mapping_type_;
    bool public_ = false;
    bool shown_ = false;
    bool initialized_ = false;
    bool loading_ = false;
    bool failed_ = false;
    QString info_text_;
    QString search_text_;
    std::optional<std::string> next_uri_;
    std::optional<std::optional<std::string>> failed_request_;
    std::shared_ptr<VelmorAPI> velmor_;
    ClockEventPtr search_trigger_;
    int generation_ = 0;  // answers of a request older than the latest load are dropped
};

// The content of the "Checking for updates" popup: a bar (0 to 100) and a message.
class PresetUpdateStatusView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress_value READ progress_value NOTIFY statusChanged)
    Q_PROPERTY(QString update_msg READ update_msg NOTIFY statusChanged)

public:
    explicit PresetUpdateStatusView(QQuickItem* parent = nullptr);

    double progress_value() const { return progress_value_; }
    QString update_msg() const { return update_msg_; }
    // The bar shows count / total x 100 when both are given and not 0; a message replaces the
    // text.
    void on_progress(std::optional<long long> count, std::optional<long long> total, const QString& message);
    void on_message(const QString& message);

signals:
    void statusChanged();

private:
    double progress_value_ = 0;
    QString update_msg_;
};

class SystemPresetsView : public velmor::gauges::PresetListOwner {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mapping_type READ mapping_type WRITE set_mapping_type NOTIFY mapping_typeChanged)
    Q_PROPERTY(bool update_enabled READ update_enabled NOTIFY stateChanged)
    // While the catalogue updates (the "Checking for updates" popup is open).
    Q_PROPERTY(bool updating READ updating NOTIFY stateChanged)

public:
    static constexpr double REFRESH_DELAY = 0.2;
    static inline const QString LOGIN_TO_UPDATE = QStringLiteral("Please log in to update system presets");
    static inline const QString UPDATE_TITLE = QStringLiteral("Checking for updates");

    explicit SystemPresetsView(QQuickItem* parent = nullptr);
    ~SystemPresetsView() override;

    QString mapping_type() const { return mapping_type_; }
    void set_mapping_type(const QString& type);
    PresetManager* preset_manager() const { return preset_manager_; }
    void set_preset_manager(PresetManager* manager);
    bool update_enabled() const { return update_enabled_; }
    bool updating() const { return updating_; }
    // The popup of the running update and its content (null when none runs).
    uix::ResponsiveDialog* update_popup() const { return update_popup_; }
    PresetUpdateStatusView* update_status() const { return update_status_; }

    // The list rebuilt from the catalogue 0.2 s later.
    Q_INVOKABLE void refresh_view();
    // "Update": the catalogue's refresh (or a login request when it needs one).
    Q_INVOKABLE void update_presets();

    std::function<void()> on_login_request;
    std::function<void(const QString& text)> on_toast;
    std::function<void(const QString& details)> on_update_error;

signals:
    void mapping_typeChanged();
    void stateChanged();

private:
    void rebuild();
    void open_update_popup();
    void close_update_popup();
    void update_failed(const QString& details);

    QString mapping_type_;
    QPointer<PresetManager> preset_manager_;
    bool update_enabled_ = false;
    bool updating_ = false;
    QPointer<uix::ResponsiveDialog> update_popup_;
    QPointer<PresetUpdateStatusView> update_status_;
};

}  // namespace velmor::gauges
