#pragma once
// The preference store: the user's choices in one JSON file, prefs.json, in the data directory.
//
// Small typed options live in named sections of text values (an EnhancedConfigParser, written
// under "general_prefs"); large dictionaries that other parts of the application own live in
// dictionary sections ("analysis": the dashboard pages; "alerts": the alert rules per channel,
// converted through an AlertRuleCodec).
//
// Threads. A store is a QObject of the GUI thread and its state belongs to that thread: every
// getter and setter is a GUI-thread call, and on_pref_change and loaded() are always emitted
// there. File work runs on the store's own SerialWorker ("UserPrefs", the writer), which runs
// its jobs one at a time in the order they were queued:
//   - load() queues the read: the file is read and parsed on the writer, then the result is
//     merged on the GUI thread (posted there, or at once by wait_loaded()).
//   - every change builds the file text (a snapshot) on the GUI thread and queues it; a queued
//     save that has not started yet is replaced by the newer snapshot, so the last snapshot
//     always wins, saves never overlap and are never reordered. Each save goes through
//     write_file_atomic(): a crash or a failed rename leaves the old file or the new one whole.
//   - flush() waits until every queued save is on disk; the destructor flushes.
//
// Changes made before the load is merged (the rule):
//   - Getters answer from the defaults until is_loaded() is true; start-up code that must see
//     the file's values calls wait_loaded() first (or waits for loaded()).
//   - A setter called before the merge (set_pref, set_pref_list, set_pref_dict, remove_pref,
//     set_alertrules) takes effect at once and wins over the file: the merge skips the file's
//     value of every option or dictionary key set that way. (An in-place edit made through a
//     reference from get_pref_section() or get_pref_dict() before the merge is not a setter
//     call: the file's value of that key replaces it.)
//   - Nothing is written before the merge: a save asked for earlier is held back, and one save
//     of the merged state (the file's contents plus the early changes) follows the merge. So
//     the defaults never replace the file.
//
// A file that fails to load:
//   - whole (unreadable, not JSON, not a JSON object): logged ("Error loading preferences,
//     using defaults."), moved aside with move_aside() ("prefs.json.broken-<time>"), and the
//     store starts from the defaults; no file is written until the next real change.
//   - in part (a section or an option of the wrong type, an alert entry the codec refuses):
//     the bad part is skipped with a log line and everything else loads. The file is then
//     moved aside, so the bad part's raw JSON is kept there, and the merged state is saved as
//     the new prefs.json at once.
//   - when a broken file cannot be moved aside, the store never replaces it during the run
//     (every save is refused with a log line).

#include "core/json.h"
#include "core/serial_worker.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velmor {

// A value handed to set_pref, kept as passed (for on_pref_change) and stored as its text form:
// booleans "True" and "False", whole numbers as decimal digits, fractions as number_text().
class PrefValue {
public:
    PrefValue(const char* text) : value_(std::string(text ? text : "")) {}
    PrefValue(std::string text) : value_(std::move(text)) {}
    PrefValue(std::string_view text) : value_(std::string(text)) {}
    PrefValue(const QString& text) : value_(text.toStdString()) {}
    PrefValue(bool value) : value_(value) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    PrefValue(T value) {
        if constexpr (std::is_signed_v<T>) value_ = static_cast<long long>(value);
        else value_ = static_cast<unsigned long long>(value);
    }
    template <typename T>
        requires std::is_floating_point_v<T>
    PrefValue(T value) : value_(static_cast<double>(value)) {}

    // From QML or another variant: booleans, numbers and text keep their kind; anything else is
    // taken as its text.
    static PrefValue from_variant(const QVariant& value);
    // From a JSON text, boolean or number; ValueError for null, a list or an object.
    static PrefValue from_json(const Json& value);

    std::string text() const;
    QVariant to_variant() const;
    bool is_text() const { return std::holds_alternative<std::string>(value_); }

private:
    std::variant<std::string, bool, long long, unsigned long long, double> value_;
};

// Named sections of named options whose values are text, with typed reads. Sections and
// options are kept in name order. Every call on a section that does not exist raises KeyError
// ("No section: 'name'").
class EnhancedConfigParser {
public:
    using Options = std::map<std::string, std::string, std::less<>>;

    bool has_section(std::string_view section) const;
    // ValueError when the section exists already.
    void add_section(const std::string& section);
    // Adds the section only when it is missing.
    void adddefaultsection(const std::string& section);
    std::vector<std::string> sections() const;
    const Options& options(std::string_view section) const;

    bool has_option(std::string_view section, std::string_view option) const;
    // The option's text; nullopt when the option is missing.
    std::optional<std::string> get(std::string_view section, std::string_view option) const;
    void set(std::string_view section, const std::string& option, std::string value);
    // Sets the option only when it is missing.
    void setdefault(std::string_view section, const std::string& option, std::string value);
    bool remove_option(std::string_view section, std::string_view option);

    // Typed reads: nullopt when the option is missing, ValueError when its text is not of the
    // kind.
    std::optional<bool> getboolean(std::string_view section, std::string_view option) const;
    std::optional<long long> getint(std::string_view section, std::string_view option) const;
    std::optional<double> getfloat(std::string_view section, std::string_view option) const;

    // The text rules of the typed reads: "1", "yes", "true", "on" and "0", "no", "false", "off"
    // in any letter case; a whole number is optional blanks, an optional sign and decimal digits
    // ("2.5" is not one); a number is a decimal number with optional fraction and exponent,
    // "inf" or "nan". Anything else gives nullopt.
    static std::optional<bool> parse_bool(std::string_view text);
    static std::optional<long long> parse_int(std::string_view text);
    static std::optional<double> parse_float(std::string_view text);

private:
    Options& section_ref(std::string_view section);
    const Options& section_ref(std::string_view section) const;

    std::map<std::string, Options, std::less<>> sections_;
};

// One channel's alert rules. The dashboard's alert code derives the real collection from it;
// the store only keeps, converts and hands out these objects.
class AlertRuleCollectionBase {
public:
    explicit AlertRuleCollectionBase(std::string channel) : channel_name(std::move(channel)) {}
    virtual ~AlertRuleCollectionBase() = default;
    std::string channel_name;
};

using AlertRuleCollectionPtr = std::shared_ptr<AlertRuleCollectionBase>;

// Converts alert-rule collections to and from their dictionary form ({"channel": name,
// "alert_rules": [rule dictionaries]}). Called on the GUI thread.
class AlertRuleCodec {
public:
    virtual ~AlertRuleCodec() = default;
    // Builds a collection from its dictionary form; throws (KeyError, ValueError, ...) when
    // the dictionary is not a valid collection.
    virtual AlertRuleCollectionPtr from_dict(const Json& data) const = 0;
    virtual Json to_dict(const AlertRuleCollectionBase& rules) const = 0;
    // A collection for the channel with no rules.
    virtual AlertRuleCollectionPtr create_empty(const std::string& channel) const = 0;
};

// A dictionary section: option name to any JSON value. Node-based, so a reference handed out
// by get_pref_section() or get_pref_dict() stays valid while other keys come and go.
using PrefDictSection = std::map<std::string, Json, std::less<>>;

class UserPrefs;
// Builds a store for (data_dir, user_files_dir); the settings root calls it once.
using PrefsFactory = std::function<std::unique_ptr<UserPrefs>(const QString& data_dir, const QString& user_files_dir)>;

class UserPrefs : public QObject {
    Q_OBJECT
public:
    static constexpr const char* prefs_file_name = "prefs.json";

    // A store that has not read its file yet; create_instance() builds one and loads it.
    UserPrefs(const QString& data_dir, const QString& user_files_dir, QObject* parent = nullptr);
    // Waits for queued saves (see flush()).
    ~UserPrefs() override;

    static std::unique_ptr<UserPrefs> create_instance(const QString& data_dir, const QString& user_files_dir);

    const QString& data_dir() const { return data_dir_; }
    const QString& user_files_dir() const { return user_files_dir_; }
    const QString& prefs_file() const { return prefs_file_; }
    const EnhancedConfigParser& config() const { return config_; }

    // --- Option sections (text values). A missing section raises KeyError.
    void init_pref_section(const std::string& section);
    std::optional<std::string> get_pref(std::string_view section, std::string_view option,
                                        std::optional<std::string> def = std::nullopt) const;
    // The default also when the text is not of the kind (see EnhancedConfigParser).
    std::optional<bool> get_pref_bool(std::string_view section, std::string_view option,
                                      std::optional<bool> def = std::nullopt) const;
    std::optional<long long> get_pref_int(std::string_view section, std::string_view option,
                                          std::optional<long long> def = std::nullopt) const;
    std::optional<double> get_pref_float(std::string_view section, std::string_view option,
                                         std::optional<double> def = std::nullopt) const;
    // The text cut at every ","; the empty text gives one empty element.
    std::vector<std::string> get_pref_list(std::string_view section, std::string_view option,
                                           std::vector<std::string> def = {}) const;
    // Stores the text form of value; when it differs from the text held (or the option was
    // missing) saves and then emits on_pref_change with the value as passed.
    void set_pref(std::string_view section, const std::string& option, const PrefValue& value);
    // Joins the texts with "," and stores them through set_pref.
    void set_pref_list(std::string_view section, const std::string& option, const std::vector<std::string>& value);
    // The same from QML: an element that is not text logs "UserPrefs: failed to set preference
    // list for ..." and stores nothing.
    void set_pref_list(std::string_view section, const std::string& option, const QVariantList& value);

    // The dashboard camera addresses: the text of option "camera_urls" of the section
    // "dashboard_preferences", a JSON object written with single quotes whose entry "0" is the
    // live camera's address ("{'0': '/dev/video0'}"); "{}" when the option (or its section) is
    // missing. The text is the user's: its reader checks it.
    std::string get_dashboard_camera_urls() const;

    // --- Dictionary sections. The returned references are the store's own: edits made through
    // them reach the file with the next save.
    PrefDictSection& get_pref_section(std::string_view section);
    // The value under option (created as an empty dictionary when missing, with its section).
    Json& get_pref_dict(std::string_view section, std::string_view option);
    void set_pref_dict(std::string_view section, const std::string& option, Json value);
    // Removes option when present (creating the section when missing) and saves.
    void remove_pref(std::string_view section, std::string_view option);
    std::vector<std::string> dict_section_names() const;

    // --- Whole store.
    // Queues a save of the current state (held back until the load is merged).
    void save();
    // Sets the defaults and starts reading the file on the writer thread; returns at once.
    // Called once by create_instance(); later calls do nothing.
    void load();
    bool is_loaded() const { return loaded_; }
    // Blocks until the file has been read, then merges it now (GUI thread). Returns at once
    // when the store is merged already or load() was never called.
    void wait_loaded();
    // Blocks until every save queued so far is on disk (or has failed). A save held back for
    // the load merges the load first.
    void flush();

    // Merges a dictionary of the file's form as the load does, validates and saves.
    void import_prefs(const Json& prefs);
    // The dictionary of the file's form, and its text as written: to_json() is
    // to_canonical_json(export_prefs()), built section by section without copying the sections.
    Json export_prefs() const;
    virtual std::string to_json() const;

signals:
    void on_pref_change(const QString& section, const QString& option, const QVariant& value);
    // The file has been merged (or could not be read and the defaults stand).
    void loaded();

protected:
    // Steps a subclass may change. A subclass that overrides _load_dict or _to_dict calls
    // flush() in its own destructor, while its members still exist.
    virtual void set_config_defaults() {}
    virtual void validate_prefs() {}
    // The dictionary sections a store starts with.
    virtual std::vector<std::string> default_prefs_dict() const { return {}; }
    // Merges a file dictionary (an object). Problems are reported through note_load_problem()
    // and do not stop the merge.
    virtual void _load_dict(Json prefs);
    virtual Json _to_dict() const;
    // A dictionary section the store keeps in another form (not reachable through the
    // dictionary-section calls; they raise ValueError for it).
    virtual bool is_reserved_section(std::string_view) const { return false; }

    // Sets an option of an existing section only when it is missing (for set_config_defaults).
    void set_default_pref(std::string_view section, const std::string& option, std::string value);

    // Pieces of the merge for subclasses.
    // Merges the "general_prefs" object: stores each option's text and emits on_pref_change
    // where it changed.
    void merge_general_prefs(const Json& general);
    // Merges a file object into a dictionary section key by key (keys held and not in the file
    // stay).
    void merge_dict_section(const std::string& section, Json& values);
    Json general_prefs_dict() const;
    static Json section_to_json(const PrefDictSection& section);
    // Canonical text of a JSON object from its members' keys and canonical texts, in key order.
    using TextMember = std::pair<std::string, std::string>;
    static std::string object_text(const std::vector<TextMember>& members);
    // Canonical text of a dictionary section, and of the option sections.
    static std::string section_text(const PrefDictSection& section);
    std::string general_prefs_text() const;
    // The dictionary section, or nullptr when it does not exist.
    const PrefDictSection* find_dict_section(std::string_view section) const;
    // True when the GUI set (section, option) before the merge: the file's value is skipped.
    bool set_before_load(std::string_view section, std::string_view option) const;
    // Records that a setter ran; call at the start of every setter.
    void note_setter(std::string_view section, std::string_view option);
    void note_load_problem(const std::string& what, const std::string& error);
    void assert_gui_thread() const;

private:
    // The read file handed from the writer to the GUI thread.
    struct LoadResult {
        enum Kind { Missing, Read, Failed };
        Kind kind = Missing;
        Json doc;
    };
    static LoadResult read_prefs_file(const QString& path, std::atomic<bool>& protect_file);

    void apply_loaded();
    QByteArray snapshot() const;
    // On the writer.
    void write_snapshot(const QByteArray& data);

    QString data_dir_;
    QString user_files_dir_;
    QString prefs_file_;
    EnhancedConfigParser config_;
    std::map<std::string, PrefDictSection, std::less<>> dict_sections_;

    bool load_started_ = false;
    bool loaded_ = false;
    bool save_held_ = false;
    std::set<std::pair<std::string, std::string>, std::less<>> set_before_load_;
    std::vector<std::string> load_problems_;
    std::future<LoadResult> load_;  // the read, until the GUI thread merges it

    // Set on the writer once a broken file could not be moved aside: the file is then never
    // replaced.
    std::atomic<bool> protect_file_{false};
    SerialWorker writer_{"UserPrefs"};  // last: its jobs use the members above
};

// The application's store: the option defaults of the application, the dictionary section
// "analysis" and the alert rules per channel. Its file holds exactly "alerts", "analysis" and
// "general_prefs".
class VelmorUserPrefs : public UserPrefs {
    Q_OBJECT
public:
    using AlertRules = std::map<std::string, AlertRuleCollectionPtr, std::less<>>;

    // ValueError when codec is null.
    VelmorUserPrefs(const QString& data_dir, const QString& user_files_dir, std::shared_ptr<const AlertRuleCodec> codec,
                    QObject* parent = nullptr);
    ~VelmorUserPrefs() override;

    static std::unique_ptr<VelmorUserPrefs> create_instance(const QString& data_dir, const QString& user_files_dir,
                                                            std::shared_ptr<const AlertRuleCodec> codec);
    // A factory for the settings root that builds loaded stores with this codec.
    static PrefsFactory factory(std::shared_ptr<const AlertRuleCodec> codec);

    // The channel's collection (the stored object), or a new empty one that is not stored.
    AlertRuleCollectionPtr get_alertrules(const std::string& channel) const;
    // Stores the collection for the channel and saves; ValueError for a null collection.
    void set_alertrules(const std::string& channel, AlertRuleCollectionPtr alertrules);
    // Drops the channel's collection and saves; a channel without one changes nothing.
    void remove_alertrules(const std::string& channel);
    // Every channel's collection, by channel name.
    const AlertRules& alert_rules() const { return alerts_; }

protected:
    void set_config_defaults() override;
    std::vector<std::string> default_prefs_dict() const override { return {"analysis"}; }
    void _load_dict(Json prefs) override;
    Json _to_dict() const override;
    bool is_reserved_section(std::string_view section) const override { return section == "alerts"; }

public:
    std::string to_json() const override;

private:
    std::shared_ptr<const AlertRuleCodec> codec_;
    AlertRules alerts_;
};

}  // namespace velmor
