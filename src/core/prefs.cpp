#include "core/prefs.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/log.h"
#include "core/text.h"
#include "core/threading.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <chrono>

namespace velmor {

// ---------------------------------------------------------------------------------------------
// PrefValue

PrefValue PrefValue::from_variant(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool: return PrefValue(value.toBool());
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar: return PrefValue(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: return PrefValue(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: return PrefValue(value.toDouble());
        case QMetaType::QByteArray: return PrefValue(value.toByteArray().toStdString());
        default: return PrefValue(value.toString());
    }
}

PrefValue PrefValue::from_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return PrefValue(value.get<std::string>());
        case Json::value_t::boolean: return PrefValue(value.get<bool>());
        case Json::value_t::number_integer: return PrefValue(value.get<long long>());
        case Json::value_t::number_unsigned: return PrefValue(value.get<unsigned long long>());
        case Json::value_t::number_float: return PrefValue(value.get<double>());
        default:
            throw ValueError(format("not a text, a boolean or a number: {}", log_json_payload(value)));
    }
}

std::string PrefValue::text() const {
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(unsigned long long v) const { return std::to_string(v); }
        std::string operator()(double v) const { return number_text(v); }
    };
    return std::visit(Visitor{}, value_);
}

QVariant PrefValue::to_variant() const {
    struct Visitor {
        QVariant operator()(const std::string& s) const { return QString::fromStdString(s); }
        QVariant operator()(bool b) const { return b; }
        QVariant operator()(long long v) const { return qlonglong(v); }
        QVariant operator()(unsigned long long v) const { return qulonglong(v); }
        QVariant operator()(double v) const { return v; }
    };
    return std::visit(Visitor{}, value_);
}

// ---------------------------------------------------------------------------------------------
// EnhancedConfigParser

namespace {

// A variant as JSON, for log lines.
Json variant_json(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool: return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong: return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULongLong: return value.toULongLong();
        case QMetaType::Double:
        case QMetaType::Float: return value.toDouble();
        default: return value.toString().toStdString();
    }
}

[[noreturn]] void no_section(std::string_view section) {
    throw KeyError(format("No section: '{}'", section));
}

}  // namespace

EnhancedConfigParser::Options& EnhancedConfigParser::section_ref(std::string_view section) {
    auto it = sections_.find(section);
    if (it == sections_.end()) no_section(section);
    return it->second;
}

const EnhancedConfigParser::Options& EnhancedConfigParser::section_ref(std::string_view section) const {
    auto it = sections_.find(section);
    if (it == sections_.end()) no_section(section);
    return it->second;
}

bool EnhancedConfigParser::has_section(std::string_view section) const { return sections_.contains(section); }

void EnhancedConfigParser::add_section(const std::string& section) {
    if (!sections_.try_emplace(section).second) throw ValueError(format("Section '{}' already exists", section));
}

void EnhancedConfigParser::adddefaultsection(const std::string& section) { sections_.try_emplace(section); }

std::vector<std::string> EnhancedConfigParser::sections() const {
    std::vector<std::string> out;
    out.reserve(sections_.size());
    for (const auto& [name, options] : sections_) out.push_back(name);
    return out;
}

const EnhancedConfigParser::Options& EnhancedConfigParser::options(std::string_view section) const {
    return section_ref(section);
}

bool EnhancedConfigParser::has_option(std::string_view section, std::string_view option) const {
    auto it = sections_.find(section);
    return it != sections_.end() && it->second.contains(option);
}

std::optional<std::string> EnhancedConfigParser::get(std::string_view section, std::string_view option) const {
    const Options& options = section_ref(section);
    auto it = options.find(option);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

void EnhancedConfigParser::set(std::string_view section, const std::string& option, std::string value) {
    section_ref(section)[option] = std::move(value);
}

void EnhancedConfigParser::setdefault(std::string_view section, const std::string& option, std::string value) {
    section_ref(section).try_emplace(option, std::move(value));
}

bool EnhancedConfigParser::remove_option(std::string_view section, std::string_view option) {
    Options& options = section_ref(section);
    auto it = options.find(option);
    if (it == options.end()) return false;
    options.erase(it);
    return true;
}

std::optional<bool> EnhancedConfigParser::getboolean(std::string_view section, std::string_view option) const {
    const auto text = get(section, option);
    if (!text) return std::nullopt;
    const auto value = parse_bool(*text);
    if (!value) throw ValueError(format("Not a boolean: {}", *text));
    return value;
}

std::optional<long long> EnhancedConfigParser::getint(std::string_view section, std::string_view option) const {
    const auto text = get(section, option);
    if (!text) return std::nullopt;
    const auto value = parse_int(*text);
    if (!value) throw ValueError(format("Not a whole number: {}", *text));
    return value;
}

std::optional<double> EnhancedConfigParser::getfloat(std::string_view section, std::string_view option) const {
    const auto text = get(section, option);
    if (!text) return std::nullopt;
    const auto value = parse_float(*text);
    if (!value) throw ValueError(format("Not a number: {}", *text));
    return value;
}

std::optional<bool> EnhancedConfigParser::parse_bool(std::string_view text) {
    const std::string lower = lower_ascii(std::string(text));
    if (lower == "1" || lower == "yes" || lower == "true" || lower == "on") return true;
    if (lower == "0" || lower == "no" || lower == "false" || lower == "off") return false;
    return std::nullopt;
}

std::optional<long long> EnhancedConfigParser::parse_int(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> EnhancedConfigParser::parse_float(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------------------------------------
// UserPrefs

UserPrefs::UserPrefs(const QString& data_dir, const QString& user_files_dir, QObject* parent)
    : QObject(parent),
      data_dir_(data_dir),
      user_files_dir_(user_files_dir),
      prefs_file_(QDir(data_dir).filePath(QString::fromLatin1(prefs_file_name))) {}

UserPrefs::~UserPrefs() {
    blockSignals(true);
    guarded([this] { flush(); }, "UserPrefs");
    writer_.stop();
}

std::unique_ptr<UserPrefs> UserPrefs::create_instance(const QString& data_dir, const QString& user_files_dir) {
    auto prefs = std::make_unique<UserPrefs>(data_dir, user_files_dir);
    prefs->load();
    return prefs;
}

void UserPrefs::assert_gui_thread() const {
    Q_ASSERT_X(QThread::currentThread() == thread(), "UserPrefs", "preferences are used on the GUI thread only");
}

void UserPrefs::note_setter(std::string_view section, std::string_view option) {
    if (!loaded_) set_before_load_.emplace(std::string(section), std::string(option));
}

bool UserPrefs::set_before_load(std::string_view section, std::string_view option) const {
    return !set_before_load_.empty() && set_before_load_.contains(std::pair<std::string, std::string>(section, option));
}

void UserPrefs::note_load_problem(const std::string& what, const std::string& error) {
    log_error("UserPrefs: Error loading preferences, skipped {}. {}", what, error);
    load_problems_.push_back(format("{}: {}", what, error));
}

// --- Option sections

void UserPrefs::init_pref_section(const std::string& section) {
    assert_gui_thread();
    config_.adddefaultsection(section);
}

std::optional<std::string> UserPrefs::get_pref(std::string_view section, std::string_view option,
                                               std::optional<std::string> def) const {
    assert_gui_thread();
    auto value = config_.get(section, option);
    return value ? value : def;
}

std::string UserPrefs::get_dashboard_camera_urls() const {
    assert_gui_thread();
    if (!config_.has_section("dashboard_preferences")) return "{}";
    return config_.get("dashboard_preferences", "camera_urls").value_or("{}");
}

std::optional<bool> UserPrefs::get_pref_bool(std::string_view section, std::string_view option,
                                             std::optional<bool> def) const {
    assert_gui_thread();
    const auto text = config_.get(section, option);
    if (!text) return def;
    const auto value = EnhancedConfigParser::parse_bool(*text);
    return value ? value : def;
}

std::optional<long long> UserPrefs::get_pref_int(std::string_view section, std::string_view option,
                                                 std::optional<long long> def) const {
    assert_gui_thread();
    const auto text = config_.get(section, option);
    if (!text) return def;
    const auto value = EnhancedConfigParser::parse_int(*text);
    return value ? value : def;
}

std::optional<double> UserPrefs::get_pref_float(std::string_view section, std::string_view option,
                                                std::optional<double> def) const {
    assert_gui_thread();
    const auto text = config_.get(section, option);
    if (!text) return def;
    const auto value = EnhancedConfigParser::parse_float(*text);
    return value ? value : def;
}

std::vector<std::string> UserPrefs::get_pref_list(std::string_view section, std::string_view option,
                                                  std::vector<std::string> def) const {
    assert_gui_thread();
    const auto text = config_.get(section, option);
    if (!text) return def;
    std::vector<std::string> out;
    std::string_view rest = *text;
    for (;;) {
        const auto comma = rest.find(',');
        out.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

void UserPrefs::set_pref(std::string_view section, const std::string& option, const PrefValue& value) {
    assert_gui_thread();
    const auto held = config_.get(section, option);  // KeyError for a missing section
    note_setter(section, option);
    std::string text = value.text();
    if (held && *held == text) return;
    config_.set(section, option, std::move(text));
    save();
    emit on_pref_change(QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())),
                        QString::fromStdString(option), value.to_variant());
}

void UserPrefs::set_pref_list(std::string_view section, const std::string& option,
                              const std::vector<std::string>& value) {
    std::string joined;
    for (size_t i = 0; i < value.size(); ++i) {
        if (i) joined += ',';
        joined += value[i];
    }
    set_pref(section, option, PrefValue(std::move(joined)));
}

void UserPrefs::set_pref_list(std::string_view section, const std::string& option, const QVariantList& value) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(value.size()));
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i].typeId() != QMetaType::QString) {
            Json shown = Json::array();
            for (const QVariant& item : value) shown.push_back(variant_json(item));
            log_error("UserPrefs: failed to set preference list for {}:{} - {} {}", section, option,
                      to_compact_json(shown), format("element {} is not text", i));
            return;
        }
        texts.push_back(value[i].toString().toStdString());
    }
    set_pref_list(section, option, texts);
}

void UserPrefs::set_default_pref(std::string_view section, const std::string& option, std::string value) {
    assert_gui_thread();
    config_.setdefault(section, option, std::move(value));
}

// --- Dictionary sections

PrefDictSection& UserPrefs::get_pref_section(std::string_view section) {
    assert_gui_thread();
    if (is_reserved_section(section)) {
        throw ValueError(format("UserPrefs: the section {} is not a dictionary section", section));
    }
    auto it = dict_sections_.find(section);
    if (it == dict_sections_.end()) it = dict_sections_.try_emplace(std::string(section)).first;
    return it->second;
}

const PrefDictSection* UserPrefs::find_dict_section(std::string_view section) const {
    auto it = dict_sections_.find(section);
    return it == dict_sections_.end() ? nullptr : &it->second;
}

Json& UserPrefs::get_pref_dict(std::string_view section, std::string_view option) {
    PrefDictSection& sec = get_pref_section(section);
    auto it = sec.find(option);
    if (it == sec.end()) it = sec.emplace(std::string(option), Json::object()).first;
    return it->second;
}

void UserPrefs::set_pref_dict(std::string_view section, const std::string& option, Json value) {
    PrefDictSection& sec = get_pref_section(section);
    note_setter(section, option);
    sec[option] = std::move(value);
    save();
}

void UserPrefs::remove_pref(std::string_view section, std::string_view option) {
    PrefDictSection& sec = get_pref_section(section);
    note_setter(section, option);
    if (auto it = sec.find(option); it != sec.end()) sec.erase(it);
    save();
}

std::vector<std::string> UserPrefs::dict_section_names() const {
    std::vector<std::string> out;
    for (const auto& [name, section] : dict_sections_) out.push_back(name);
    return out;
}

// --- File form

Json UserPrefs::section_to_json(const PrefDictSection& section) {
    Json out = Json::object();
    for (const auto& [key, value] : section) out[key] = value;
    return out;
}

Json UserPrefs::general_prefs_dict() const {
    Json out = Json::object();
    for (const std::string& section : config_.sections()) {
        Json options = Json::object();
        for (const auto& [option, text] : config_.options(section)) options[option] = text;
        out[section] = std::move(options);
    }
    return out;
}

Json UserPrefs::_to_dict() const {
    Json out = Json::object();
    for (const auto& [name, section] : dict_sections_) out[name] = section_to_json(section);
    out["general_prefs"] = general_prefs_dict();
    return out;
}

void UserPrefs::merge_general_prefs(const Json& general) {
    if (!general.is_object()) {
        note_load_problem("the section general_prefs", "not a JSON object");
        return;
    }
    for (auto sec = general.begin(); sec != general.end(); ++sec) {
        const std::string& section = sec.key();
        if (!sec->is_object()) {
            note_load_problem(format("the option section {}", section), "not a JSON object");
            continue;
        }
        config_.adddefaultsection(section);
        for (auto opt = sec->begin(); opt != sec->end(); ++opt) {
            const std::string& option = opt.key();
            if (set_before_load(section, option)) continue;
            std::optional<PrefValue> value;
            try {
                value = PrefValue::from_json(*opt);
            } catch (const Error& e) {
                note_load_problem(format("the option {}:{}", section, option), e.what());
                continue;
            }
            std::string text = value->text();
            const auto held = config_.get(section, option);
            if (held && *held == text) continue;
            config_.set(section, option, std::move(text));
            emit on_pref_change(QString::fromStdString(section), QString::fromStdString(option), value->to_variant());
        }
    }
}

void UserPrefs::merge_dict_section(const std::string& section, Json& values) {
    PrefDictSection& target = dict_sections_[section];
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (set_before_load(section, it.key())) continue;
        target[it.key()] = std::move(it.value());
    }
}

void UserPrefs::_load_dict(Json prefs) {
    if (prefs.is_null()) return;
    if (!prefs.is_object()) {
        note_load_problem("the preferences", "not a JSON object");
        return;
    }
    if (auto it = prefs.find("general_prefs"); it != prefs.end()) merge_general_prefs(*it);
    for (auto it = prefs.begin(); it != prefs.end(); ++it) {
        if (it.key() == "general_prefs") continue;
        if (!it->is_object()) {
            note_load_problem(format("the section {}", it.key()), "not a JSON object");
            continue;
        }
        merge_dict_section(it.key(), *it);
    }
}

Json UserPrefs::export_prefs() const {
    assert_gui_thread();
    return _to_dict();
}

std::string UserPrefs::object_text(const std::vector<TextMember>& members) {
    if (members.empty()) return "{}";
    size_t size = 4;
    for (const auto& [key, text] : members) size += key.size() + text.size() + 16;
    std::string out;
    out.reserve(size + size / 8);
    out += '{';
    bool first = true;
    for (const auto& [key, text] : members) {
        if (!first) out += ',';
        first = false;
        out += "\n  ";
        out += to_canonical_json(Json(key));
        out += ": ";
        // One level deeper: JSON text holds line breaks only between its tokens.
        size_t from = 0;
        for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
            out.append(text, from, at + 1 - from);
            out += "  ";
        }
        out.append(text, from, std::string::npos);
    }
    out += "\n}";
    return out;
}

std::string UserPrefs::section_text(const PrefDictSection& section) {
    std::vector<TextMember> members;
    members.reserve(section.size());
    for (const auto& [key, value] : section) members.emplace_back(key, to_canonical_json(value));
    return object_text(members);
}

std::string UserPrefs::general_prefs_text() const { return to_canonical_json(general_prefs_dict()); }

std::string UserPrefs::to_json() const {
    assert_gui_thread();
    std::vector<TextMember> members;
    for (const auto& [name, section] : dict_sections_) {
        if (name != "general_prefs") members.emplace_back(name, section_text(section));
    }
    members.emplace_back("general_prefs", general_prefs_text());
    std::sort(members.begin(), members.end(), [](const TextMember& a, const TextMember& b) { return a.first < b.first; });
    return object_text(members);
}

QByteArray UserPrefs::snapshot() const { return QByteArray::fromStdString(to_json()); }

void UserPrefs::import_prefs(const Json& prefs) {
    assert_gui_thread();
    load_problems_.clear();
    _load_dict(prefs);
    load_problems_.clear();
    validate_prefs();
    save();
}

// --- Load and save

void UserPrefs::save() {
    assert_gui_thread();
    if (!loaded_) {
        save_held_ = true;  // written once the file has been merged
        return;
    }
    // A save still waiting takes this newer snapshot instead: the last one always wins.
    if (!writer_.post_latest("save", [this, data = snapshot()] { write_snapshot(data); }))
        log_error("UserPrefs: Error saving preferences. {}", "the preference thread is not running");
}

void UserPrefs::write_snapshot(const QByteArray& data) {
    log_debug("UserPrefs: Saving preferences");
    if (protect_file_) {
        log_error("UserPrefs: Error saving preferences. {}",
                  "the preference file that failed to load could not be moved aside, so it is kept as it is");
        return;
    }
    try {
        write_file_atomic(prefs_file_, data);
    } catch (const std::exception& e) {
        log_error("UserPrefs: Error saving preferences. {}", e.what());
    }
}

UserPrefs::LoadResult UserPrefs::read_prefs_file(const QString& path, std::atomic<bool>& protect_file) {
    LoadResult result;
    if (!QFileInfo::exists(path)) {
        log_info("UserPrefs: Error loading preferences, using defaults. {}",
                 format("There is no preference file {} yet", path));
        return result;
    }
    try {
        const QByteArray data = read_file(path);
        Json doc = parse_json(std::string_view(data.constData(), static_cast<size_t>(data.size())));
        if (!doc.is_object() && !doc.is_null()) throw ValueError("The preference file does not hold a JSON object");
        result.kind = LoadResult::Read;
        result.doc = std::move(doc);
    } catch (const std::exception& e) {
        result.kind = LoadResult::Failed;
        log_error("UserPrefs: Error loading preferences, using defaults. {}", e.what());
        if (move_aside(path, QString::fromUtf8(e.what())).isEmpty() && QFileInfo::exists(path)) protect_file = true;
    }
    return result;
}

void UserPrefs::load() {
    assert_gui_thread();
    if (load_started_) return;
    load_started_ = true;
    log_info("UserPrefs: Data Dir is: {}", data_dir_);
    for (const std::string& name : default_prefs_dict()) dict_sections_.try_emplace(name);
    set_config_defaults();

    load_ = writer_.submit([path = prefs_file_, protect = &protect_file_] { return read_prefs_file(path, *protect); });
    // The merge is posted once the read has finished (the next job), or at once when the writer
    // refused the read (the merge then reports why).
    if (!writer_.post([this] { post_to_gui(this, [this] { apply_loaded(); }); }))
        post_to_gui(this, [this] { apply_loaded(); });
}

void UserPrefs::wait_loaded() {
    assert_gui_thread();
    if (loaded_ || !load_started_) return;
    if (load_.valid()) load_.wait();
    apply_loaded();
}

void UserPrefs::apply_loaded() {
    assert_gui_thread();
    if (loaded_ || !load_.valid() || load_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    LoadResult result;
    try {
        result = load_.get();
    } catch (const std::exception& e) {
        log_error("UserPrefs: Error starting preferences load thread, using defaults. {}", e.what());
        result.kind = LoadResult::Failed;
    }
    load_problems_.clear();
    if (result.kind == LoadResult::Read && result.doc.is_object()) _load_dict(std::move(result.doc));
    validate_prefs();

    loaded_ = true;
    bool need_save = save_held_ || !set_before_load_.empty();
    if (!load_problems_.empty()) {
        // Keep the file with the parts that did not load, then write what did.
        std::string reason;
        for (const std::string& problem : load_problems_) {
            if (!reason.empty()) reason += "; ";
            reason += problem;
        }
        writer_.post([this, why = QString::fromStdString(reason)] {
            if (QFileInfo::exists(prefs_file_) && move_aside(prefs_file_, why).isEmpty()) protect_file_ = true;
        });
        need_save = true;
    }
    load_problems_.clear();
    set_before_load_.clear();
    save_held_ = false;
    if (need_save) save();
    emit loaded();
}

void UserPrefs::flush() {
    assert_gui_thread();
    if (!loaded_ && (save_held_ || !set_before_load_.empty())) wait_loaded();
    writer_.wait_idle();
}

// ---------------------------------------------------------------------------------------------
// VelmorUserPrefs

VelmorUserPrefs::VelmorUserPrefs(const QString& data_dir, const QString& user_files_dir,
                                 std::shared_ptr<const AlertRuleCodec> codec, QObject* parent)
    : UserPrefs(data_dir, user_files_dir, parent), codec_(std::move(codec)) {
    if (!codec_) throw ValueError("VelmorUserPrefs: an alert rule codec is required");
}

VelmorUserPrefs::~VelmorUserPrefs() {
    blockSignals(true);
    guarded([this] { flush(); }, "VelmorUserPrefs");
}

std::unique_ptr<VelmorUserPrefs> VelmorUserPrefs::create_instance(const QString& data_dir, const QString& user_files_dir,
                                                                  std::shared_ptr<const AlertRuleCodec> codec) {
    auto prefs = std::make_unique<VelmorUserPrefs>(data_dir, user_files_dir, std::move(codec));
    prefs->load();
    return prefs;
}

PrefsFactory VelmorUserPrefs::factory(std::shared_ptr<const AlertRuleCodec> codec) {
    return [codec = std::move(codec)](const QString& data_dir, const QString& user_files_dir) -> std::unique_ptr<UserPrefs> {
        return create_instance(data_dir, user_files_dir, codec);
    };
}

void VelmorUserPrefs::set_config_defaults() {
    const std::string user_files = user_files_dir().toStdString();
    init_pref_section("help");
    init_pref_section("preferences");
    init_pref_section("dashboard_preferences");
    set_default_pref("preferences", "preset_file_dir", user_files);
    set_default_pref("preferences", "import_datalog_dir", user_files);
    set_default_pref("dashboard_preferences", "alerts_dwell_time", "2");
    set_default_pref("dashboard_preferences", "alerts_minimize_time", "5");
}

AlertRuleCollectionPtr VelmorUserPrefs::get_alertrules(const std::string& channel) const {
    assert_gui_thread();
    if (auto it = alerts_.find(channel); it != alerts_.end()) return it->second;
    return codec_->create_empty(channel);
}

void VelmorUserPrefs::set_alertrules(const std::string& channel, AlertRuleCollectionPtr alertrules) {
    assert_gui_thread();
    if (!alertrules) throw ValueError(format("VelmorUserPrefs: no alert rules given for {}", channel));
    note_setter("alerts", channel);
    alerts_[channel] = std::move(alertrules);
    save();
}

void VelmorUserPrefs::remove_alertrules(const std::string& channel) {
    assert_gui_thread();
    note_setter("alerts", channel);
    if (alerts_.erase(channel) == 0) return;
    save();
}

void VelmorUserPrefs::_load_dict(Json prefs) {
    if (prefs.is_null()) return;
    if (!prefs.is_object()) {
        note_load_problem("the preferences", "not a JSON object");
        return;
    }
    if (auto it = prefs.find("analysis"); it != prefs.end()) {
        if (it->is_object()) merge_dict_section("analysis", *it);
        else note_load_problem("the section analysis", "not a JSON object");
    }
    if (auto it = prefs.find("alerts"); it != prefs.end()) {
        if (!it->is_object()) {
            note_load_problem("the section alerts", "not a JSON object");
        } else {
            for (auto entry = it->begin(); entry != it->end(); ++entry) {
                const std::string& channel = entry.key();
                if (set_before_load("alerts", channel)) continue;
                try {
                    AlertRuleCollectionPtr rules = codec_->from_dict(*entry);
                    if (!rules) throw ValueError("the codec gave no collection");
                    alerts_[channel] = std::move(rules);
                } catch (const std::exception& e) {
                    note_load_problem(format("the alert rules of channel {}", channel), e.what());
                }
            }
        }
    }
    if (auto it = prefs.find("general_prefs"); it != prefs.end()) merge_general_prefs(*it);
}

std::string VelmorUserPrefs::to_json() const {
    assert_gui_thread();
    std::vector<TextMember> alerts;
    alerts.reserve(alerts_.size());
    for (const auto& [channel, rules] : alerts_) alerts.emplace_back(channel, to_canonical_json(codec_->to_dict(*rules)));
    const PrefDictSection* analysis = find_dict_section("analysis");
    return object_text({{"alerts", object_text(alerts)},
                        {"analysis", analysis ? section_text(*analysis) : std::string("{}")},
                        {"general_prefs", general_prefs_text()}});
}

Json VelmorUserPrefs::_to_dict() const {
    Json alerts = Json::object();
    for (const auto& [channel, rules] : alerts_) alerts[channel] = codec_->to_dict(*rules);
    Json out = Json::object();
    out["alerts"] = std::move(alerts);
    const PrefDictSection* analysis = find_dict_section("analysis");
    out["analysis"] = analysis ? section_to_json(*analysis) : Json::object();
    out["general_prefs"] = general_prefs_dict();
    return out;
}

}  // namespace velmor
