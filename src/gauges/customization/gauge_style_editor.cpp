/*
 * Turns a gauge type's table of style rows into a flat list of controls, and edits a working copy
 * of the style through them while a live preview gauge shows it. An edit is checked on a copy,
 * applied to the preview, read back from it as the new working style and then announced to the
 * list model, so a refused edit leaves the style as it was. The tab's configuration is written at
 * save, not during editing. The tab view stores that style, exchanges it with presets, picks the
 * item a preset's picture is taken from, and opens the editor in a dialog cached per type. An
 * opening runs begin() before edits, because it binds the tab, feeds the preview and loads the
 * working style.
 */
#include "gauges/customization/gauge_style_editor.h"
#include "gauges/customization/style_preset_preview.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/sourceref.h"
#include "core/system_settings.h"
#include "gauges/framework/dashboard_state.h"
#include "gauges/framework/gauge_factory.h"
#include "gauges/framework/gauge_fonts.h"
#include "gauges/presets/preset_editor.h"
#include "service/api/types/records.h"
#include "service/presets/preset_manager.h"
#include "gauges/tiles/tile_grid.h"
#include "uix/color/qt_color.h"
#include "uix/picker/texture_factory.h"
#include "uix/popup/dialog_factory.h"
#include "uix/popup/dialogs.h"
#include "uix/popup/popup_cache.h"
#include "uix/qml_factory.h"
#include "uix/system/file_chooser.h"
#include "uix/toast/toast.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace velmor::gauges {

namespace {

const QString STYLE_EDITOR_MODULE = QStringLiteral("Velmor.Gauges");
const QString STYLE_NO_FILE = QStringLiteral("No file imported");
constexpr double EDITOR_NUMBER_LIMIT = 10000;  // a number row without a bound is edited within ±this

bool is_percent_spec(const StyleSpec& s) { return s.unit == "%"; }
// A percentage is stored as a fraction and shown times 100, so a stored 0.25 reads 25. The model
// multiplies by this factor and set_number divides by it, so both must use the same one.
double control_shown_factor(const StyleSpec& s) { return is_percent_spec(s) ? 100.0 : 1.0; }

// A number with a set of choices is edited as a choice, and a gradient is told apart from a
// picture taken from a file. Digests and lists give an empty name, but collect_controls puts
// neither in the control list.
QString control_kind_name(const StyleSpec& s) {
    switch (s.kind) {
    case StyleKind::Number:
        return s.choices.empty() ? QStringLiteral("number") : QStringLiteral("choice");
    case StyleKind::Integer: return QStringLiteral("number");
    case StyleKind::Flag: return QStringLiteral("flag");
    case StyleKind::Choice: return QStringLiteral("choice");
    case StyleKind::Colour: return QStringLiteral("colour");
    case StyleKind::Picture: return s.gradient ? QStringLiteral("gradient") : QStringLiteral("picture");
    case StyleKind::Font:
    case StyleKind::FontFile: return QStringLiteral("font");
    case StyleKind::Text: return QStringLiteral("text");
    case StyleKind::Digests:
    case StyleKind::List: break;
    }
    return {};
}

// Walks a row's spec depth first and adds one control per editable leaf. The path is one shared
// vector, pushed and popped around each entry and copied into the control. A list whose second
// entry is itself a list of two gives the paths {0}, {1,0} and {1,1}. The trailing -1 means "no
// enabler" until style_controls fills it in.
void collect_controls(const std::string& key, const StyleSpec& spec, std::vector<size_t>& path, std::vector<StyleControl>& out) {
    if (spec.kind == StyleKind::List) {
        for (size_t i = 0; i < spec.entries.size(); ++i) {
            path.push_back(i);
            collect_controls(key, spec.entries[i], path, out);
            path.pop_back();
        }
        return;
    }
    // A spec without a label is still part of the style, it just gets no control. Digests are kept
    // up to date by store_file and clear_file instead.
    if (spec.kind == StyleKind::Digests || spec.label.empty()) return;
    out.push_back({key, path, spec, -1});
}

// The digest entry of an asset key: the font's is "font", a picture's the key's first word.
std::string control_asset_name(const StyleControl& c) {
    if (c.spec.kind == StyleKind::Font) return "font";
    // Without an underscore find gives npos, and substr then returns the whole key.
    return c.key.substr(0, c.key.find('_'));
}

std::string file_suffix(const QString& path) { return QFileInfo(path).suffix().toStdString(); }

bool is_font_spec(const StyleSpec& s) { return s.kind == StyleKind::Font || s.kind == StyleKind::FontFile; }
// A gradient is a picture too, but it comes from set_texture, so it gets no file chooser.
bool is_file_spec(const StyleSpec& s) { return (s.kind == StyleKind::Picture && !s.gradient) || is_font_spec(s); }

// The picture a stored picture value holds (base64 of the PNG's base64); null when none.
QImage stored_picture(const Json& v) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) return {};
    // The inner call takes off the layer store_file added and the outer one yields the PNG's
    // bytes. Data that does not decode gives a null image, which picture_of turns into an empty
    // variant.
    return QImage::fromData(QByteArray::fromBase64(QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>()))));
}

// A simulated lap: one sample, the value it shows, which the editor changes in place.
ChannelDataPtr editor_test_channel(const ChannelMeta& meta, const SourceRef& lap, int lap_number, double value) {
    // Range, units and precision are copied in here, so a change to any of them needs new data
    // from feed_preview. A change of the value alone goes through show_test_value. Lap index 0 is
    // named "Lap 1".
    auto d = std::make_shared<ChannelData>();
    d->channel = meta.name;
    d->units = meta.units;
    d->min = meta.min;
    d->max = meta.max;
    d->precision = meta.precision;
    d->source = lap;
    d->name = "Lap " + std::to_string(lap_number + 1);
    d->values.assign(std::vector<double>{value});
    return d;
}

// 12.34 at one decimal becomes 123.4, then 123, then 12.3. Decimals outside 0 to
// MAX_TEST_PRECISION are pulled into that range first.
double round_to(double v, int decimals) {
    const double f = std::pow(10.0, std::clamp(decimals, 0, GaugeStyleEditor::MAX_TEST_PRECISION));
    return std::round(v * f) / f;
}

// A test value: in the range, at the precision (a bound off the precision's grid stays itself).
double test_value_in(double v, const ChannelMeta& range) {
    // The second clamp matters when rounding leaves the range: with a range of 0 to 10.5 and
    // precision 0, 10.5 rounds to 11 and is brought back to 10.5. The range must have min no
    // greater than max, as std::clamp requires.
    return std::clamp(round_to(std::clamp(v, range.min, range.max), range.precision), range.min, range.max);
}

// The folder a picture or a font was last taken from, kept in the preferences.
QString picked_folder_option(bool picture) { return picture ? QStringLiteral("import_image_dir") : QStringLiteral("import_font_dir"); }

// Pictures and fonts both start in the system's pictures folder until a folder has been kept. A
// preference that cannot be read is logged and falls back to the same place, so the chooser still
// opens.
QString picked_folder(SystemSettings* settings, bool picture) {
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!settings || !settings->user_prefs()) return start;
    try {
        return QString::fromStdString(settings->user_prefs()
                                          ->get_pref("preferences", picked_folder_option(picture).toStdString(), start.toStdString())
                                          .value_or(start.toStdString()));
    } catch (const std::exception& e) {
        log_warning("GaugeStyleEditor: no folder kept for the picker: {}", e.what());
        return start;
    }
}

// A folder that cannot be kept is logged and nothing more, so the import that called this goes on.
void remember_picked_folder(SystemSettings* settings, bool picture, const QString& file) {
    if (!settings || !settings->user_prefs()) return;
    try {
        settings->user_prefs()->set_pref("preferences", picked_folder_option(picture).toStdString(),
                                         QFileInfo(file).absolutePath().toStdString());
    } catch (const std::exception& e) {
        log_warning("GaugeStyleEditor: the folder of {} is not kept: {}", file.toStdString(), e.what());
    }
}

// Built from the index alone, so the calls that add, update and remove a lap all name the same
// source for the same index.
SourceRef editor_test_lap(int i) { return SourceRef(i + 1, 1); }

}  // namespace

// Flattens the rows into the order the editor lists them: section by section, each section's
// switch first. Nothing here checks for repeats in section_order, so it must name a section at
// most once or that section's controls are listed twice.
std::vector<StyleControl> style_controls(const StyleRows& rows, const std::vector<std::string>& section_order) {
    std::vector<StyleControl> flat;
    std::vector<size_t> path;
    for (const StyleRow& row : rows) collect_controls(row.key, row.spec, path, flat);
    // A key's further controls stand after every row's own, so last in their section.
    for (const StyleRow& row : rows)
        for (const StyleSpec& companion : row.spec.companions) collect_controls(row.key, companion, path, flat);
    // Sections missing from section_order follow in the order they are first met. With the order
    // {"ticks"} and controls in "label", "ticks", "label", the result is "ticks" and then "label".
    // A named section without controls adds nothing.
    std::vector<std::string> sections = section_order;
    for (const StyleControl& c : flat)
        if (std::find(sections.begin(), sections.end(), c.spec.section) == sections.end()) sections.push_back(c.spec.section);
    // Within a section its "enable" switch first, then the others in row order.
    const auto is_switch = [](const StyleControl& c) { return c.spec.kind == StyleKind::Flag && c.spec.label == "enable"; };
    std::vector<StyleControl> out;
    for (const std::string& section : sections) {
        for (const StyleControl& c : flat)
            if (c.spec.section == section && is_switch(c)) out.push_back(c);
        for (const StyleControl& c : flat)
            if (c.spec.section == section && !is_switch(c)) out.push_back(c);
    }
    // A section's "enable" switch turns its other controls on and off.
    for (StyleControl& c : out) {
        if (is_switch(c)) continue;
        // The enabler is an index into the finished list, so it can be set only once the order is
        // final. Reordering the list afterwards would point controls at the wrong switch. If a
        // section had two switches the later one would win.
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i].spec.section == c.spec.section && is_switch(out[i])) c.enabler = int(i);
    }
    return out;
}

// ---- StyleControlListModel ----

StyleControlListModel::StyleControlListModel(GaugeStyleEditor* owner) : owner_(owner) {}

// The model keeps no copy and reads the editor's controls directly, so the list may change only
// between beginResetModel and endResetModel, as set_type does. A flat list has no children, hence
// 0 for a valid parent.
int StyleControlListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(owner_->controls_.size());
}

// These strings are the names a QML delegate binds to, so a rename here has to be made in the look
// as well.
QHash<int, QByteArray> StyleControlListModel::roleNames() const {
    return {{KindRole, "kind"},         {SectionRole, "section"},         {LabelRole, "label"},
            {UnitRole, "unit"},         {FirstInSectionRole, "first_in_section"},
            {EnabledRole, "control_enabled"}, {NumberRole, "number"},     {MinimumRole, "minimum"},
            {MaximumRole, "maximum"},   {StepRole, "step"},               {DecimalsRole, "decimals"},
            {WholeRole, "whole"},       {ChoicesRole, "choices"},         {ChoiceIndexRole, "choice_index"},
            {ValueTextRole, "value_text"}, {ColourRole, "colour"},        {CheckedRole, "checked"},
            {HasFileRole, "has_file"},  {PictureKeyRole, "picture_key"}, {HeldRole, "held"}};
}

// Each role is worked out from the working style when asked for and nothing is cached, so a
// dataChanged from refresh_all is enough to bring the look up to date.
QVariant StyleControlListModel::data(const QModelIndex& index, int role) const {
    const auto& list = owner_->controls_;
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= list.size()) return {};
    const StyleControl& c = list[size_t(index.row())];
    const StyleSpec& s = c.spec;
    // Null when the style has no value at the control's path. The roles below then fall back: a
    // number shows 0, a choice has index -1 and a flag is unchecked.
    const Json v = owner_->leaf(c);
    const double f = control_shown_factor(s);
    switch (role) {
    case KindRole: return control_kind_name(s);
    case SectionRole: return QString::fromStdString(s.section);
    case LabelRole: return QString::fromStdString(s.label);
    case UnitRole: return QString::fromStdString(s.unit);
    // The test for row 0 comes first because it guards the look at the row before. Comparing with
    // one neighbour is enough since style_controls keeps a section's controls together.
    case FirstInSectionRole: return index.row() == 0 || list[size_t(index.row()) - 1].spec.section != s.section;
    // A flag held off by another takes the touch that says why.
    case EnabledRole: return owner_->control_enabled(c) || owner_->holding_need(c) != nullptr;
    case NumberRole: return v.is_number() ? v.get<double>() * f : 0.0;
    // The type's own range, which may depend on the current style, goes before the spec's bound,
    // and the editor's limit serves a spec without one. The first two are stored values and get
    // scaled. The limit is already in shown units, so a percentage without a bound also stops at
    // 10000.
    case MinimumRole:
        if (const auto range = owner_->number_range(c)) return range->min * f;
        return std::isfinite(s.min) ? s.min * f : -EDITOR_NUMBER_LIMIT;
    case MaximumRole:
        if (const auto range = owner_->number_range(c)) return range->max * f;
        return std::isfinite(s.max) ? s.max * f : EDITOR_NUMBER_LIMIT;
    case StepRole: return s.step > 0 ? s.step * f : (s.kind == StyleKind::Integer ? 1.0 : 0.0);
    // The shown step decides: a percentage with a stored step of 0.01 moves by 1 and needs no
    // decimals, a step of 0.1 gets one, and a step of 0.05 gets two. No step means no decimals.
    case DecimalsRole: {
        if (s.kind == StyleKind::Integer) return 0;
        const double step = s.step * f;
        return step >= 1 || step <= 0 ? 0 : (step >= 0.1 ? 1 : 2);
    }
    case WholeRole: return s.kind == StyleKind::Integer || (s.step * f >= 1 && std::fmod(s.step * f, 1) == 0);
    case ChoicesRole: {
        QStringList labels;
        for (const StyleChoice& ch : s.choices)
            if (owner_->choice_offered(c, ch)) labels << QString::fromStdString(ch.label);
        return labels;
    }
    // Counts only the choices on offer, so the index matches the list ChoicesRole gives and the
    // count set_choice makes. With A, B and C where B is not offered, C has index 1. A stored
    // value that is not offered gives -1.
    case ChoiceIndexRole: {
        int shown = 0;
        for (const StyleChoice& ch : s.choices) {
            if (!owner_->choice_offered(c, ch)) continue;
            if (ch.value == v) return shown;
            ++shown;
        }
        return -1;
    }
    case ValueTextRole: {
        if (s.kind == StyleKind::FontFile) {
            // The built-in font, a font carried in the style, or a font named as this device's own.
            if (v.is_string() && style_inline_font_data(v.get_ref<const std::string&>())) return QStringLiteral("font imported");
            if (v == owner_->default_of(c)) return STYLE_NO_FILE;
        }
        if (s.kind == StyleKind::Picture || s.kind == StyleKind::Font) {
            const bool held = owner_->file_held(c);
            return held ? (s.kind == StyleKind::Font ? QStringLiteral("font imported") : QStringLiteral("picture imported"))
                        : STYLE_NO_FILE;
        }
        // Whether a choice is offered is not asked here, so a stored value keeps its label even
        // when the picker no longer lists it. A font named as the device's own has also come this
        // far and shows that name. Anything else that is not a string is shown as JSON text.
        for (const StyleChoice& ch : s.choices)
            if (ch.value == v) return QString::fromStdString(ch.label);
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    }
    case ColourRole: {
        Rgba c4{1, 1, 1, 1};
        style_read(v, c4);
        return uix::to_qcolor(c4);
    }
    // A flag held off by another shows unchecked whatever is stored. The stored value is not
    // touched, so it shows again once the other flag is on. A number counts as checked unless it
    // is 0.
    case CheckedRole:
        if (owner_->holding_need(c)) return false;
        return v.is_boolean() ? v.get<bool>() : (v.is_number() && v.get<double>() != 0);
    case HeldRole: return owner_->holding_need(c) != nullptr;
    // A font-file row has a built-in font as its default, so a non-empty value does not mean an
    // import. It is compared with the default instead.
    case HasFileRole:
        if (s.kind == StyleKind::FontFile) return v != owner_->default_of(c);
        return owner_->file_held(c);
    case PictureKeyRole: {
        // Changes exactly when the picture does (the look then asks picture_of for it).
        if (s.kind != StyleKind::Picture || !s.gradient || !v.is_string() || v.get_ref<const std::string&>().empty())
            return QString();
        const std::string& text = v.get_ref<const std::string&>();
        // fromRawData does not copy the text. It points into v, which lives until this function
        // returns, and the hash is finished before that. MD5 serves here only to tell one picture
        // from another.
        return QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                            QCryptographicHash::Md5).toHex());
    }
    default: return {};
    }
}

// ---- GaugeStyleEditor ----

GaugeStyleEditor::GaugeStyleEditor(QQuickItem* parent)
    : QQuickItem(parent), colors_(std::make_unique<DashboardColorSequence>()) {
    // The test channel for an opening whose tab has no channel of its own. Its range also stays in
    // use for types that do not take the range from the channel.
    channel_ = ChannelMeta{.name = "Speed", .units = "km/h", .min = 0, .max = 250, .precision = 0};
}

GaugeStyleEditor::GaugeStyleEditor(StyleEditorType type, QQuickItem* parent) : GaugeStyleEditor(parent) {
    set_type(std::move(type));
}

// The preview holds a raw pointer to colors_, given to it in ensure_preview. Deleting it in the
// destructor's body makes it go before the members do. It may also sit in a preview area outside
// the editor, so the item tree alone would not settle that order.
GaugeStyleEditor::~GaugeStyleEditor() { delete preview_; }

GaugeStyleEditor* GaugeStyleEditor::make(const StyleEditorType& type, QQmlEngine* engine) {
    auto* editor = uix::make_with_look<GaugeStyleEditor>(engine, STYLE_EDITOR_MODULE, QStringLiteral("GaugeStyleEditor"));
    editor->set_type(type);
    return editor;
}

// The reset calls must enclose the new control list because the model reads it directly. A type
// without rows gives an empty list. The working style is not touched here, so begin() has to
// follow before the controls show values of the new type.
void GaugeStyleEditor::set_type(StyleEditorType type) {
    model_.beginResetModel();
    type_ = std::move(type);
    controls_ = style_controls(type_.rows ? type_.rows() : StyleRows{}, type_.section_order);
    model_.endResetModel();
    // A preview of another type goes with the type.
    delete preview_;
    // The next preview has been fed nothing, so the name must go too, or feed_preview would try to
    // take the old channel off a gauge that never had it.
    fed_channel_.clear();
    emit typeChanged();
    emit previewChanged();
}

// The behaviour object is optional. Without one a number has just its spec's bounds, an edit
// changes no other key and every choice is offered.
std::optional<GaugeStyleEditor::NumberRange> GaugeStyleEditor::number_range(const StyleControl& c) const {
    return type_.behavior ? type_.behavior->number_range(working_, c) : std::nullopt;
}

// Called by write_leaf with the new value already in the style and the preview not yet updated, so
// whatever it changes in related keys is shown in the same step.
void GaugeStyleEditor::relate_edit(const std::string& key, Json& style) const {
    if (type_.behavior) type_.behavior->relate_edit(key, style);
}

bool GaugeStyleEditor::choice_offered(const StyleControl& c, const StyleChoice& choice) const {
    return !type_.behavior || type_.behavior->choice_offered(working_, c, choice);
}

// The preview may exist before the look hands over its area, in which case ensure_preview made the
// editor its parent and it is moved over here. With a null area the placement is measured against
// the editor itself.
void GaugeStyleEditor::set_preview_area(QQuickItem* area) {
    if (area == preview_area_) return;
    preview_area_ = area;
    if (area) {
        connect(area, &QQuickItem::widthChanged, this, &GaugeStyleEditor::place_preview);
        connect(area, &QQuickItem::heightChanged, this, &GaugeStyleEditor::place_preview);
        if (preview_) preview_->setParentItem(area);
    }
    place_preview();
    emit preview_areaChanged();
}

QQuickItem* GaugeStyleEditor::preview_item() const { return preview_.data(); }

void GaugeStyleEditor::set_show_grid(bool on) {
    if (on == show_grid_) return;
    show_grid_ = on;
    emit show_gridChanged();
}

// Takes the centre in the area's coordinates. Keeping it inside the area leaves part of the
// preview in reach for dragging back. A NaN or infinite coordinate is dropped, since clamping
// would not turn NaN into a usable position.
void GaugeStyleEditor::move_preview(QPointF centre) {
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) return;
    const QQuickItem* area = preview_area_ ? preview_area_.data() : this;
    centre_ = QPointF(std::clamp(centre.x(), 0.0, std::max(0.0, area->width())),
                      std::clamp(centre.y(), 0.0, std::max(0.0, area->height())));
    place_preview();
}

// Sizes the preview as its share of the area times the test scales, then centres it. In a 400 by
// 300 area a share of 200 by 100 at scale 1 lands at (100, 100). The share may depend on the
// working style, which is why refresh_all comes through here as well.
void GaugeStyleEditor::place_preview() {
    if (!preview_) return;
    QQuickItem* area = preview_area_ ? preview_area_.data() : this;
    const QSizeF full = area->size();
    const QSizeF share = type_.preview_share ? type_.preview_share(full, working_) : full;
    const QSizeF size(share.width() * scale_x_, share.height() * scale_y_);
    // A moved preview keeps its centre where the drag left it, inside the area as it is now.
    QPointF centre(full.width() / 2, full.height() / 2);
    if (centre_)
        centre = QPointF(std::clamp(centre_->x(), 0.0, std::max(0.0, full.width())),
                         std::clamp(centre_->y(), 0.0, std::max(0.0, full.height())));
    preview_->setPosition({centre.x() - size.width() / 2, centre.y() - size.height() / 2});
    preview_->setSize(size);
}

// Makes the preview once per type. An editor without a QML engine of its own borrows the tab's.
// With neither there is no preview, and the methods that use it either return or work on the style
// alone.
void GaugeStyleEditor::ensure_preview() {
    if (preview_) return;
    QQmlEngine* engine = qmlEngine(this);
    if (!engine && tab_) engine = qmlEngine(tab_);
    if (!engine) return;
    GaugeContext context{.engine = engine, .settings = tab_ ? tab_->settings() : nullptr, .color_sequence = colors_.get()};
    preview_ = gauge_factory_create(type_.type_key, context, preview_area_ ? preview_area_.data() : this);
    if (!preview_) return;
    preview_->setObjectName(QStringLiteral("style_preview"));
    // The preview gets a configuration of its own, so edits do not reach the gauge being
    // customized. apply_to_preview writes into this same object, which is why the editor keeps the
    // reference.
    preview_config_ = make_gauge_config(Json{{"Settings", Json::object()}});
    preview_->set_gauge_config(preview_config_);
    place_preview();
    emit previewChanged();
}

// Spreads one test value over the laps. With three laps and the last one leading, lap 2 takes the
// first divisor and lap 0 the third. A value of 150 with a divisor of 2 shows 75, and a divisor of
// 0 leaves the value undivided.
double GaugeStyleEditor::lap_value(int lap) const {
    const int from_lead = type_.last_lap_leads ? laps_ - 1 - lap : lap;
    const double divisor = type_.lap_divisors[size_t(std::clamp(from_lead, 0, MAX_LAPS - 1))];
    return divisor != 0 ? test_value_ / divisor : test_value_;
}

// The simulated laps made anew for the test channel, showing the current value; the legacy
// style follows the range and the number of laps.
void GaugeStyleEditor::feed_preview() {
    if (!preview_) return;
    // After a change of channel the laps still stand under the old name, so they are taken off
    // before fed_channel_ is overwritten. All possible laps are removed because the count may have
    // changed since they were fed.
    if (!fed_channel_.empty() && fed_channel_ != channel_.name)
        for (int i = 0; i < MAX_LAPS; ++i) preview_->remove_channel(fed_channel_, editor_test_lap(i));
    // Laps beyond the current count are removed and their data dropped, so going from three laps
    // to one leaves nothing of the other two.
    for (int i = laps_; i < MAX_LAPS; ++i) {
        preview_->remove_channel(channel_.name, editor_test_lap(i));
        test_data_[size_t(i)].reset();
    }
    fed_channel_ = channel_.name;
    for (int i = 0; i < laps_; ++i) {
        test_data_[size_t(i)] = editor_test_channel(channel_, editor_test_lap(i), i, lap_value(i));
        preview_->add_results({channel_.name}, {{channel_.name, test_data_[size_t(i)]}});
        preview_->update_data_index(editor_test_lap(i), 0);
    }
    // Read after feeding, because the legacy style depends on what was fed. The working style
    // follows it only while the gauge is on the legacy style; a style of its own must not be
    // overwritten by a test setting.
    legacy_style_ = preview_->stored_legacy_style();
    if (legacy_) working_ = preview_->stored_style();
}

// The short way for a change of value alone: it writes into the data feed_preview handed over and
// sets index 0, the only sample, again. No lap is removed or added and the legacy style is not
// read anew.
void GaugeStyleEditor::show_test_value() {
    if (!preview_) return;
    for (int i = 0; i < laps_; ++i)
        if (const ChannelDataPtr& d = test_data_[size_t(i)]; d && !d->values.empty()) {
            d->values[0] = lap_value(i);
            preview_->update_data_index(editor_test_lap(i), 0);
        }
}

// The preview is fed before the refresh, since feeding can replace the working style the controls
// are about to show.
void GaugeStyleEditor::set_laps(int n) {
    n = std::clamp(n, 1, MAX_LAPS);
    if (n == laps_) return;
    laps_ = n;
    feed_preview();
    refresh_all();
    emit testsChanged();
}

// The value is brought onto the grid before it is compared, so small slider moves cost nothing: at
// precision 0 with 120 shown, 120.3 becomes 120 and no signal goes out.
void GaugeStyleEditor::set_test_value(double v) {
    if (!std::isfinite(v)) return;
    v = test_value_in(v, channel_);
    if (v == test_value_) return;
    test_value_ = v;
    show_test_value();
    emit testsChanged();
}

// Expects min no greater than max, which set_test_min and set_test_max see to. The test value is
// pulled into the new range before the laps are made, so they never start outside it.
void GaugeStyleEditor::set_test_range(double min, double max) {
    if (min == channel_.min && max == channel_.max) return;
    channel_.min = min;
    channel_.max = max;
    test_value_ = test_value_in(test_value_, channel_);
    feed_preview();
    refresh_all();
    emit test_rangeChanged();
    emit testsChanged();
}

// The bounds may meet but not cross: with a range of 0 to 250, asking for a minimum of 300 gives
// 250.
void GaugeStyleEditor::set_test_min(double v) {
    if (std::isfinite(v)) set_test_range(std::clamp(v, -TEST_LIMIT, channel_.max), channel_.max);
}

void GaugeStyleEditor::set_test_max(double v) {
    if (std::isfinite(v)) set_test_range(channel_.min, std::clamp(v, channel_.min, TEST_LIMIT));
}

void GaugeStyleEditor::set_test_bound_text(bool maximum, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-")) return;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return;
    if (maximum) set_test_max(v);
    else set_test_min(v);
}

// Lowering the precision rounds the test value for good: 120.46 becomes 120 at precision 0, and
// raising it again does not bring the digits back.
void GaugeStyleEditor::set_test_precision(int p) {
    p = std::clamp(p, 0, MAX_TEST_PRECISION);
    if (p == channel_.precision) return;
    channel_.precision = p;
    test_value_ = test_value_in(test_value_, channel_);
    feed_preview();
    refresh_all();
    emit test_rangeChanged();
    emit testsChanged();
}

void GaugeStyleEditor::set_scale_x(double s) { set_scales(s, scale_y_); }
void GaugeStyleEditor::set_scale_y(double s) { set_scales(scale_x_, s); }
void GaugeStyleEditor::set_scale(double s) { set_scales(s, s); }

// Both axes go through here together, so set_scale places the preview and raises the signal once.
// Scales belong to the test and are not written to the style.
void GaugeStyleEditor::set_scales(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x = std::clamp(x, MIN_SCALE, MAX_SCALE);
    y = std::clamp(y, MIN_SCALE, MAX_SCALE);
    if (x == scale_x_ && y == scale_y_) return;
    scale_x_ = x;
    scale_y_ = y;
    place_preview();
    emit testsChanged();
}

// Starts an opening on the given tab, or on none. The order matters: the test channel is settled
// first, the preview is made and fed from it, and only then can the legacy style be read and the
// working style chosen. The editor may be a cached one that last served another tab, so what that
// opening left is reset here.
void GaugeStyleEditor::begin(GaugeStyleCustomizationView* tab) {
    tab_ = tab;
    edited_ = false;
    set_message({});
    if (tab)
        if (const auto meta = tab->channel_meta()) {
            // Taking the channel's metadata replaces the range as well, so the old bounds are kept
            // to be put back for types whose range does not come from the channel.
            const double min = channel_.min, max = channel_.max;
            channel_ = *meta;
            channel_.precision = std::clamp(channel_.precision, 0, MAX_TEST_PRECISION);
            if (!type_.range_from_channel) {
                channel_.min = min;
                channel_.max = max;
            }
            channel_.min = std::clamp(channel_.min, -TEST_LIMIT, TEST_LIMIT);
            channel_.max = std::clamp(channel_.max, channel_.min, TEST_LIMIT);
            // A range needs some width: a channel with 0 to 0 is tested with 0 to 1. Only when the
            // minimum already lies at the upper limit do both bounds stay equal.
            if (!(channel_.max > channel_.min)) channel_.max = std::min(channel_.min + 1, TEST_LIMIT);
        }
    // Each opening starts the tests afresh: unscaled and centred, the value well up the range.
    scale_x_ = scale_y_ = 1;
    centre_.reset();
    // A range of 0 to 250 starts at 150.
    test_value_ = test_value_in(channel_.min + (channel_.max - channel_.min) * 0.6, channel_);
    ensure_preview();
    place_preview();
    feed_preview();
    // A gauge whose type is being changed to this one starts from the legacy style.
    const bool other_type = tab && tab->selected_gauge() && preview_ &&
                            tab->selected_gauge()->metaObject() != preview_->metaObject();
    const Json stored = tab ? tab->style() : Json();
    // An empty or absent style counts as the legacy one. So does a style stored while the tab's
    // gauge is of another class than the preview, as it was written for that other gauge.
    const bool styled = !other_type && stored.is_object() && !stored.empty();
    apply_to_preview(styled ? &stored : nullptr);
    legacy_ = !styled;
    legacy_style_ = preview_ ? preview_->stored_legacy_style() : Json::object();
    // Read back from the preview, so the controls start from the style as the gauge took it. This
    // also replaces whatever feed_preview put there while legacy_ still had its value from the
    // previous opening.
    working_ = styled ? shown_or(stored) : legacy_style_;
    file_shown_.clear();
    refresh_all();
    emit test_rangeChanged();
    emit testsChanged();
}

// The preview's reading of a style is preferred to the style as given. Without a preview the given
// one stands.
Json GaugeStyleEditor::shown_or(const Json& style) const {
    return preview_ ? preview_->stored_style() : style;
}

// The common end of an accepted edit. The preview gets the style first because the working style
// is read back from it. The old message is cleared here, so a caller with something to say must
// say it after this returns.
void GaugeStyleEditor::take_edit(const Json& edited) {
    apply_to_preview(&edited);
    working_ = shown_or(edited);
    legacy_ = false;
    edited_ = true;
    set_message({});
    refresh_all();
}

// Checks the whole style before anything changes, so a refused one leaves the preview and the
// working style alone. The file selector overrides came from textures picked in the style being
// replaced and go with it.
bool GaugeStyleEditor::load_style(const Json& style) {
    if (const std::string fault = fault_of(style); !fault.empty()) {
        refuse(QString::fromStdString(fault));
        return false;
    }
    file_shown_.clear();
    take_edit(style);
    return true;
}

// An empty text means the style is accepted. A type without rows has nothing to check against, so
// there any dictionary passes.
std::string GaugeStyleEditor::fault_of(const Json& style) const {
    if (!style.is_object()) return "a style is a dictionary";
    return type_.rows ? style_fault(type_.rows(), style) : std::string();
}

// Null stands for the legacy style and is written as an empty dictionary. The value is replaced
// whole, not merged, so keys of the previous style do not linger.
void GaugeStyleEditor::apply_to_preview(const Json* style) {
    if (!preview_ || !preview_config_) return;
    (*preview_config_)["Settings"]["visual_settings"] = style ? *style : Json::object();
    preview_->on_gauge_config(*preview_config_);
    emit styleChanged();
}

// Follows the control's path into its key: the path {1,0} reads the first element of the second
// element. A missing key, a value that is not an array or an index past its end gives null.
Json GaugeStyleEditor::leaf(const StyleControl& c) const {
    const auto it = working_.find(c.key);
    if (it == working_.end()) return {};
    const Json* v = &*it;
    for (size_t p : c.path) {
        if (!v->is_array() || p >= v->size()) return {};
        v = &(*v)[p];
    }
    return *v;
}

// Only a stored false turns the controls off. A switch whose value is missing or not a boolean
// counts as on.
bool GaugeStyleEditor::control_enabled(const StyleControl& c) const {
    if (c.enabler < 0) return true;
    const Json on = leaf(controls_[size_t(c.enabler)]);
    return on.is_boolean() ? on.get<bool>() : true;
}

// Writes one control's value through style_fit, which refuses the wrong form and otherwise
// supplies the value to store. The work is done on a copy, so each early return leaves the working
// style whole. The switch's colours and the related keys are settled before take_edit, so the
// preview gets one consistent style.
bool GaugeStyleEditor::write_leaf(int index, const Json& value) {
    if (index < 0 || size_t(index) >= controls_.size()) return false;
    const StyleControl& c = controls_[size_t(index)];
    Json taken;
    const StyleFit fit = style_fit(c.spec, value, taken);
    if (fit == StyleFit::WrongForm) {
        refuse(QStringLiteral("'%1' does not take that value").arg(QString::fromStdString(c.spec.label)));
        return false;
    }
    Json edited = working_;
    // A key the style lacks is created as null here. A control with an empty path then fills it,
    // while one with a path fails the array check below and the copy is dropped.
    Json* target = &edited[c.key];
    for (size_t p : c.path) {
        if (!target->is_array() || p >= target->size()) return false;
        target = &(*target)[p];
    }
    *target = taken;
    if (c.spec.kind == StyleKind::Flag && c.spec.label == "enable" && taken == Json(true)) show_section_colours(index, edited);
    relate_edit(c.key, edited);
    take_edit(edited);
    return true;
}

void GaugeStyleEditor::show_section_colours(int enabler, Json& style) const {
    // A part switched on shows: a colour of its section left fully transparent (as the legacy
    // style leaves the ticks it does not draw) takes the style's own default colour.
    if (!type_.rows) return;
    for (const StyleControl& c : controls_) {
        // Only colours that hang on this very switch are considered; those of other sections keep
        // their transparency.
        if (c.enabler != enabler || c.spec.kind != StyleKind::Colour) continue;
        const auto it = style.find(c.key);
        if (it == style.end()) continue;
        Json* v = &*it;
        const Json* fallback = nullptr;
        for (const StyleRow& row : type_.rows())
            if (row.key == c.key) fallback = &row.default_value;
        if (!fallback) continue;
        bool reached = true;
        for (size_t p : c.path) {
            if (!v->is_array() || p >= v->size() || !fallback->is_array() || p >= fallback->size()) {
                reached = false;
                break;
            }
            v = &(*v)[p];
            fallback = &(*fallback)[p];
        }
        // The alpha alone decides: [1, 0, 0, 0] is replaced by the default, while [1, 0, 0, 0.1]
        // was drawn faintly and stays.
        if (reached && v->is_array() && v->size() == 4 && (*v)[3].is_number() && (*v)[3].get<double>() <= 0.0)
            *v = *fallback;
    }
}

// Takes the number as shown, so 25 in a percentage row is stored as 0.25. Whole numbers are
// rounded before the range is applied. Only the type's own range is enforced here, and the spec's
// bounds are left to write_leaf.
bool GaugeStyleEditor::set_number(int index, double shown) {
    if (index < 0 || size_t(index) >= controls_.size() || !std::isfinite(shown)) return false;
    const StyleControl& c = controls_[size_t(index)];
    const StyleSpec& s = c.spec;
    double v = shown / control_shown_factor(s);
    if (s.kind == StyleKind::Integer) v = std::round(v);
    QString adjusted;
    if (const auto range = number_range(c); range && (v < range->min || v > range->max)) {
        v = std::clamp(v, range->min, range->max);
        adjusted = range->adjusted_text;
    }
    if (!write_leaf(index, s.kind == StyleKind::Integer ? Json(int(v)) : Json(v))) return false;
    // Comes after the write because take_edit clears the message. The corrected value is turned
    // back into shown units for the text.
    if (!adjusted.isEmpty()) number_adjusted(index, v * control_shown_factor(s));
    return true;
}

void GaugeStyleEditor::number_adjusted(int index, double shown) {
    if (index < 0 || size_t(index) >= controls_.size()) return;
    const auto range = number_range(controls_[size_t(index)]);
    if (!range || range->adjusted_text.isEmpty()) return;
    // The closing quote is added here, so adjusted_text has to end with the opening one, right
    // before the number.
    refuse(range->adjusted_text + QString::number(shown) + QLatin1Char('\''));
}

// Looks for a flag that keeps this one off. Only flags that are a key's whole value can be held.
// The needed flag must be stored as false; one that is absent or not a boolean holds nothing. The
// first need that applies supplies the text shown to the user.
const StyleFlagNeed* GaugeStyleEditor::holding_need(const StyleControl& c) const {
    if (c.spec.kind != StyleKind::Flag || !c.path.empty()) return nullptr;
    for (const StyleFlagNeed& need : type_.flag_needs) {
        if (need.key != c.key) continue;
        const auto it = working_.find(need.needs);
        if (it != working_.end() && it->is_boolean() && !it->get<bool>()) return &need;
    }
    return nullptr;
}

// The choice is a position in the offered list, not in the spec. Both skip the same entries, so
// position 1 of A, B, C without B writes C. A position outside the offered list writes nothing.
bool GaugeStyleEditor::set_choice(int index, int choice) {
    if (index < 0 || size_t(index) >= controls_.size()) return false;
    const StyleControl& c = controls_[size_t(index)];
    int shown = 0;
    for (const StyleChoice& ch : c.spec.choices) {
        if (!choice_offered(c, ch)) continue;
        if (shown++ == choice) return write_leaf(index, ch.value);
    }
    return false;
}

// Stored as four components from 0 to 1 with alpha last, so opaque red is [1, 0, 0, 1].
bool GaugeStyleEditor::set_colour(int index, const QColor& colour) {
    if (!colour.isValid()) return false;
    return write_leaf(index, Json::array({colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF()}));
}

bool GaugeStyleEditor::set_flag(int index, bool on) {
    if (index < 0 || size_t(index) >= controls_.size()) return false;
    // Asked before writing, so a held flag keeps its stored value and the user is told which
    // condition stands in the way.
    if (const StyleFlagNeed* need = holding_need(controls_[size_t(index)])) {
        refuse(need->text);
        return false;
    }
    return write_leaf(index, on);
}

bool GaugeStyleEditor::set_text(int index, const QString& text) { return write_leaf(index, text.toStdString()); }

// Takes a picture or font file into the style. False means the file was refused or the row takes
// no file; a file of another extension is passed over with true and no message. Nothing in the
// style changes until store_file, so each earlier failure keeps the file held before.
bool GaugeStyleEditor::import_file(int index, const QString& path) {
    if (index < 0 || size_t(index) >= controls_.size() || path.isEmpty()) return false;
    const StyleControl& c = controls_[size_t(index)];
    if (!is_file_spec(c.spec)) return false;
    const bool picture = c.spec.kind == StyleKind::Picture;
    const std::string ext = file_suffix(path);
    if (picture && ext != "png" && ext != "jpg" && ext != "jpeg") return true;  // not a picture: ignored
    if (!picture && ext != "ttf") return true;
    const QFileInfo info(path);
    // The limit is counted in units of 1048576 bytes, and a file of exactly that size is still
    // taken.
    const double mb = double(info.size()) / 1048576.0;
    if (mb > MAX_FILE_SIZE) {
        refuse(picture ? QStringLiteral("Image size is too large, maximum should be %1MB").arg(MAX_FILE_SIZE)
                       : QStringLiteral("Font file is too large, maximum should be %1MB").arg(MAX_FILE_SIZE));
        return false;
    }
    // The next pick starts where this one came from.
    remember_picked_folder(tab_ ? tab_->settings() : nullptr, picture, path);
    // A font that cannot be taken: said, logged, and the one held before stays.
    const auto font_refused = [this](const QString& why) {
        // The editor's title without its spaces names it in the log.
        log_error("{}: error importing font: {}", QString(type_.title).remove(QLatin1Char(' ')).toStdString(), why.toStdString());
        refuse(QStringLiteral("Error importing font file"));
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!picture) return font_refused(file.errorString());
        refuse(QStringLiteral("Error importing image file"));
        return false;
    }
    // The read has its own bound, so a file that grew after its size was looked up does not fill
    // memory.
    const QByteArray bytes = file.read(qint64(MAX_FILE_SIZE) * 1048576 + 1);
    QByteArray data;
    if (picture) {
        QImage image;
        if (!image.loadFromData(bytes)) {
            refuse(QStringLiteral("Error importing image file"));
            return false;
        }
        image = image.convertToFormat(QImage::Format_RGBA8888);
        // Only larger pictures are scaled, and the ratio is kept: within bounds of 100 by 100 a
        // picture of 400 by 200 would become 100 by 50. Smaller ones are not enlarged.
        if (image.width() > THUMBNAIL_SIZE.width() || image.height() > THUMBNAIL_SIZE.height())
            image = image.scaled(THUMBNAIL_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
    } else {
        // A font is checked but stored byte for byte, unlike a picture, which is always written
        // anew as PNG.
        if (const QString fault = font_file_fault(bytes); !fault.isEmpty()) return font_refused(fault);
        data = bytes;
    }
    // The selector shows the file again (it is what the edit's refresh shows).
    const auto shown = file_shown_;
    // Must happen before the store, because the refresh inside it already asks file_held. The copy
    // taken above is put back if the style is refused.
    file_shown_.erase(c.key);
    if (store_file(index, data.toBase64().toStdString(), bytes)) return true;
    file_shown_ = shown;
    return false;
}

// A picture key can be filled from a file or from a texture, and the stored text does not tell
// which. file_shown_ records the answer for the file selector after a texture was set. Gradients
// and fonts skip it and go by whether anything is stored.
bool GaugeStyleEditor::file_held(const StyleControl& c) const {
    if (const auto it = file_shown_.find(c.key); it != file_shown_.end() && c.spec.kind == StyleKind::Picture && !c.spec.gradient)
        return it->second;
    const Json v = leaf(c);
    return v.is_string() && !v.get_ref<const std::string&>().empty();
}

// Expects an index the caller has checked. It writes the key's whole value and ignores the
// control's path. file_bytes matter only for a font, whose digest is taken from the file itself
// and not from its base64 text. A style without a digest dictionary is not given one.
bool GaugeStyleEditor::store_file(int index, const std::string& inner, const QByteArray& file_bytes) {
    const StyleControl& c = controls_[size_t(index)];
    Json edited = working_;
    // A font-file row carries the file itself; pictures and fonts get their second base64 layer.
    edited[c.key] = c.spec.kind == StyleKind::FontFile ? style_inline_font(inner) : style_base64_of(inner);
    if (c.spec.kind == StyleKind::Font)
        if (auto it = edited.find("assets_md5_hash"); it != edited.end() && it->is_object())
            (*it)[control_asset_name(c)] = font_digest(file_bytes);
    // The whole style is checked, with the new digest already in it, and a refusal leaves the
    // working style alone.
    if (const std::string fault = fault_of(edited); !fault.empty()) {
        refuse(QString::fromStdString(fault));
        return false;
    }
    take_edit(edited);
    return true;
}

// Stores a texture from the picker in a gradient row. The variant must hold an image, and a null
// one is refused.
bool GaugeStyleEditor::set_texture(int index, const QVariant& texture) {
    if (index < 0 || size_t(index) >= controls_.size()) return false;
    const StyleControl& c = controls_[size_t(index)];
    const QImage image = texture.value<QImage>();
    if (c.spec.kind != StyleKind::Picture || !c.spec.gradient || image.isNull()) return false;
    const std::string inner = uix::encode_texture(image).toStdString();
    const Json now = leaf(c);
    // Picking the texture already stored succeeds without an edit, so it neither marks the style
    // as changed nor clears a message.
    if (now.is_string() && now.get_ref<const std::string&>() == style_base64_of(inner)) return true;
    // The key's file selector, if it has one, is emptied or keeps showing what it held.
    StyleControl file = c;
    // The same key asked about as a plain picture, because file_held uses the recorded state only
    // for pictures that are not gradients.
    file.spec = style_picture();
    const bool file_was_held = file_held(file);
    const auto shown = file_shown_;
    // Set before the store so that its refresh shows the right state. A spec that empties the file
    // selector gives false whatever was held, and otherwise the selector keeps its state. A
    // refused store puts the old record back.
    file_shown_[c.key] = !c.spec.empties_file && file_was_held;
    if (store_file(index, inner, {})) return true;
    file_shown_ = shown;
    return false;
}

QVariant GaugeStyleEditor::picture_of(int index) const {
    if (index < 0 || size_t(index) >= controls_.size()) return {};
    const StyleControl& c = controls_[size_t(index)];
    if (c.spec.kind != StyleKind::Picture) return {};
    const QImage image = stored_picture(leaf(c));
    return image.isNull() ? QVariant() : QVariant(image);
}

// Follows the control's path as leaf does, but through the row's default value. Null when the type
// has no such key or the path does not fit the default.
Json GaugeStyleEditor::default_of(const StyleControl& c) const {
    if (!type_.rows) return {};
    for (const StyleRow& row : type_.rows()) {
        if (row.key != c.key) continue;
        const Json* v = &row.default_value;
        for (size_t p : c.path) {
            if (!v->is_array() || p >= v->size()) return {};
            v = &(*v)[p];
        }
        return *v;
    }
    return {};
}

// Empties a picture or font. The font's digest is emptied with it, so the digest does not describe
// a font that is gone. Dropping the file_shown_ entry lets the selector go by the value again.
void GaugeStyleEditor::clear_file(int index) {
    if (index < 0 || size_t(index) >= controls_.size()) return;
    const StyleControl& c = controls_[size_t(index)];
    if (c.spec.kind != StyleKind::Picture && !is_font_spec(c.spec)) return;
    Json edited = working_;
    // A font-file row goes back to the built-in font.
    edited[c.key] = c.spec.kind == StyleKind::FontFile ? default_of(c) : Json(std::string());
    if (c.spec.kind == StyleKind::Font)
        if (auto it = edited.find("assets_md5_hash"); it != edited.end() && it->is_object()) (*it)["font"] = "";
    file_shown_.erase(c.key);
    take_edit(edited);
}

// An index out of range gives a request without title or callback. The chooser may answer much
// later, so the callback checks that the editor still exists, and import_file checks the index and
// the row's kind again. Only the first chosen path is used.
uix::FileChooserRequest GaugeStyleEditor::file_request(int index) {
    uix::FileChooserRequest request;
    if (index < 0 || size_t(index) >= controls_.size()) return request;
    const bool picture = controls_[size_t(index)].spec.kind == StyleKind::Picture;
    request.title = picture ? QStringLiteral("Import Image") : QStringLiteral("Import Font");
    request.path = picked_folder(tab_ ? tab_->settings() : nullptr, picture);
    request.filters = picture ? uix::FileFilters{QVariant(QStringList{"image", "*.png", "*.jpg", "*.jpeg"})}
                              : uix::FileFilters{QStringLiteral("*.ttf")};
    QPointer<GaugeStyleEditor> self(this);
    request.on_selection = [self, index](const QStringList& paths, std::optional<bool>) {
        if (self && !paths.isEmpty()) self->import_file(index, paths.front());
    };
    return request;
}

void GaugeStyleEditor::choose_file(int index) {
    if (index < 0 || size_t(index) >= controls_.size() || !is_file_spec(controls_[size_t(index)].spec)) return;
    uix::open_file_browser(file_request(index));
}

// The preview is put on the legacy style first, because that style is read from it; without a
// preview the last one known is used. It counts as an edit, so save() removes the stored style and
// cancel can still drop the change.
void GaugeStyleEditor::restore_legacy() {
    apply_to_preview(nullptr);
    legacy_style_ = preview_ ? preview_->stored_legacy_style() : legacy_style_;
    working_ = legacy_style_;
    file_shown_.clear();
    legacy_ = true;
    edited_ = true;
    set_message({});
    refresh_all();
}

void GaugeStyleEditor::ask_restore() {
    QString name = type_.title;
    // Cuts off as many characters as " Editor" has, without looking at them, so a type's title has
    // to end with that word: "Speed Editor" becomes "Speed".
    name.chop(QStringLiteral(" Editor").size());
    QPointer<GaugeStyleEditor> self(this);
    uix::confirm_popup(
        QStringLiteral("Confirm"), QStringLiteral("Restore visual settings to the old %1 style?").arg(name),
        [self](uix::ResponsiveDialog* dialog, bool ok) {
            if (ok && self) self->restore_legacy();
            if (dialog) dialog->dismiss();
        },
        {}, window());
}

// Writes to the tab only after an edit, so opening and saving unchanged leaves the configuration
// as it was. The style is stored before the preview is handed over, as take_preview notes the
// tab's style beside its picture. finished comes last because it closes the dialog, which must
// still show the preview at that moment.
void GaugeStyleEditor::save() {
    if (tab_ && edited_) {
        // A style edited back to exactly the legacy one counts as legacy, and the tab then keeps
        // no style at all.
        const bool as_legacy = legacy_ || working_ == legacy_style_;
        tab_->store_style(as_legacy ? nullptr : &working_);
        if (!as_legacy) tab_->take_preview(preview_);
    }
    edited_ = false;
    emit finished();
}

void GaugeStyleEditor::cancel() {
    // A preview that stands for the tab's gauge goes back to what the tab holds.
    if (tab_ && edited_ && tab_->shows_preview()) {
        // Edits went to the working style and the preview only, so the tab still holds the style
        // from before them. Null there means the legacy look.
        const Json stored = tab_->style();
        apply_to_preview(stored.is_null() ? nullptr : &stored);
        working_ = stored.is_null() ? legacy_style_ : shown_or(stored);
        legacy_ = stored.is_null();
        file_shown_.clear();
        refresh_all();
    }
    edited_ = false;
    set_message({});
    emit finished();
}

// The message stays in the editor for the look to show, and the toast needs a window to appear in.
void GaugeStyleEditor::refuse(const QString& text) {
    set_message(text);
    if (window()) uix::toast(text, uix::Toast::kDefaultDuration, window());
}

void GaugeStyleEditor::set_message(const QString& text) {
    if (text == message_) return;
    message_ = text;
    emit messageChanged();
}

// All rows are announced, not just the edited one, since one edit can change other rows' ranges,
// choices and enabled state. The check for an empty list avoids asking for row -1.
void GaugeStyleEditor::refresh_all() {
    place_preview();
    if (!controls_.empty()) emit model_.dataChanged(model_.index(0), model_.index(int(controls_.size()) - 1));
    emit styleChanged();
}

// Null for an unknown type and for one whose tabs have no style editor; the first tab that has one
// decides.
const StyleEditorType* style_editor_of(std::string_view type_key) {
    const GaugeType* row = get_gauge_map().find(type_key);
    if (!row) return nullptr;
    for (const GaugeTab& tab : row->tabs)
        if (tab.style_editor) return tab.style_editor;
    return nullptr;
}

// Searches the whole gauge map by the presets' type name, so the first gauge type in map order
// wins if several share it.
const StyleEditorType* style_editor_for_mapping(const QString& mapping_type) {
    for (const GaugeType& row : get_gauge_map())
        for (const GaugeTab& tab : row.tabs)
            if (tab.style_editor && tab.style_editor->mapping_type == mapping_type) return tab.style_editor;
    return nullptr;
}

// ---- GaugeStyleCustomizationView ----

namespace {
// Stands in until set_editor_type is called, so type_ can be read without a null check. It has no
// rows, and apply_style therefore refuses styles in that state.
const StyleEditorType& untyped_editor() {
    static const StyleEditorType none;
    return none;
}
}  // namespace

GaugeStyleCustomizationView::GaugeStyleCustomizationView(QQuickItem* parent)
    : BaseGaugeCustomizationView(parent), type_(&untyped_editor()) {
    if (preset_host_source()) preset_host_ = preset_host_source()();
    // An import changes the style without the gauge showing it: the picture's source follows.
    connect(this, &GaugeStyleCustomizationView::styleChanged, this, [this] { refresh_presets_button(); });
}

// Types are told apart by address and only the pointer is kept, so the type passed in must outlive
// the view.
void GaugeStyleCustomizationView::set_editor_type(const StyleEditorType& type) {
    if (&type == type_) return;
    type_ = &type;
    emit editor_typeChanged();
    // A look that handed over its presets button before: the button's type follows.
    if (presets_button_) attach_presets_button(presets_button_);
}

// One function for all views, returned by reference so that it can be assigned. Being a local
// static it exists from the first call on, whatever the order of static initialization.
std::function<PresetHost()>& GaugeStyleCustomizationView::preset_host_source() {
    static std::function<PresetHost()> source;
    return source;
}

// Connects the look's button to this tab; null lets go of the earlier one. The host is fetched
// again, so a source set after the view was made still counts. The callbacks hold a guarded
// pointer because the button may outlive the view.
void GaugeStyleCustomizationView::attach_presets_button(PresetsButton* button) {
    presets_button_ = button;
    if (!button) return;
    if (preset_host_source()) preset_host_ = preset_host_source()();
    button->setProperty("mapping_type", type_->mapping_type);
    button->setProperty("mapping_type_friendly", type_->mapping_type_friendly);
    PresetHost host = preset_host_;
    // Only the local copy gets the settings' preferences, and preset_host_ keeps what its source
    // gave.
    if (!host.prefs && settings()) host.prefs = settings()->user_prefs();
    button->set_host(std::move(host));
    QPointer<GaugeStyleCustomizationView> self(this);
    button->on_import_system_preset = [self](const std::string& id) { if (self) self->import_system_preset(id); };
    button->on_import_shared_preset = [self](const VelmorPreset& preset) { if (self) self->import_shared_preset(preset); };
    button->on_save_preset = [self] { if (self) self->save_preset(); };
    refresh_presets_button();
}

// Both properties depend on which gauge stands for the tab and on its style, so this has to run
// whenever either changes. Saving is disabled when there is no gauge to save from.
void GaugeStyleCustomizationView::refresh_presets_button() {
    if (!presets_button_) return;
    presets_button_->setProperty("source_widget", QVariant::fromValue<QQuickItem*>(picture_source()));
    presets_button_->setProperty("disable_save_preset", selected_gauge() == nullptr);
}

// Chooses the item a preset's picture is taken from. A gauge that already shows the tab's style is
// used as it is; otherwise a separate look, made on first need and then reused, draws the style.
// The result can be null, for instance when that look could not make a gauge.
QQuickItem* GaugeStyleCustomizationView::picture_source() {
    BaseGauge* gauge = selected_gauge();
    const Json current = style();
    const auto drawn = [this, gauge](const Json& style) -> QQuickItem* {
        if (!style_look_) {
            style_look_ = new StylePresetPreview(this);
            style_look_->setObjectName(QStringLiteral("style_picture_source"));
            style_look_->setEnabled(false);
            if (QQmlContext* context = qmlContext(this)) QQmlEngine::setContextForObject(style_look_, context);
        }
        // As large as the gauge it stands for, and far left of everything shown: a picture of an
        // item is drawn from the item alone, wherever it sits.
        const QSizeF size = gauge && !gauge->size().isEmpty() ? gauge->size() : QSizeF(500, 500);
        style_look_->setSize(size);
        // At a width of 500 the left edge sits at -100500 and the right edge at -100000, so no
        // part reaches the view. The item is kept visible because hidden items are not drawn.
        style_look_->setPosition({-100000 - size.width(), 0});
        style_look_->setVisible(true);
        style_look_->show_style(type_->mapping_type, style);
        return style_look_->gauge() ? style_look_.data() : nullptr;
    };
    QQuickItem* source = nullptr;
    if (shows_preview()) {
        // The preview's picture was taken at its SAVE (its closed dialog gives none); a style
        // imported since is drawn.
        if (!current.is_null() && current != saved_look_style_) source = drawn(current);
    } else if (gauge && !current.is_null()) {
        const GaugeConfigRef config = gauge->gauge_config();
        // The gauge serves only if its configuration has this type and exactly this style. After
        // an import or a change of type it may still show something else, and the picture would
        // not match the preset.
        const bool shows_it = config && config_gauge_type(*config) == type_->type_key &&
                              config_at(*config, {tab_key().c_str(), "visual_settings"}) == current;
        source = shows_it ? static_cast<QQuickItem*>(gauge) : drawn(current);
    } else {
        source = gauge;
    }
    // The separate look is hidden when something else is the source, so it is not drawn for
    // nothing.
    if (source != style_look_ && style_look_) style_look_->setVisible(false);
    return source;
}

void GaugeStyleCustomizationView::itemChange(ItemChange change, const ItemChangeData& value) {
    BaseGaugeCustomizationView::itemChange(change, value);
    // The editor view sets the gauge being edited before it places the tab.
    if (change == ItemParentHasChanged || change == ItemSceneChange) refresh_presets_button();
}

// Hands the reason back so that the imports can tell the user and return in one step. For them an
// empty text means success.
QString GaugeStyleCustomizationView::import_refused(const QString& reason) {
    preset_message_ = reason;
    uix::toast(QStringLiteral("Preset not imported: ") + reason, uix::Toast::kDefaultDuration, window());
    return reason;
}

// No catalogue and an unknown id are treated alike. The preset's mapping is itself the style and
// passes the same check as a shared one.
QString GaugeStyleCustomizationView::import_system_preset(const std::string& mapping_id) {
    PresetManager* catalogue = preset_host_.preset_manager;
    const PresetPtr preset = catalogue ? catalogue->get_preset_by_id(Json(mapping_id)) : nullptr;
    if (!preset) return import_refused(QStringLiteral("no such preset"));
    const QString fault = apply_style(preset->mapping);
    if (!fault.isEmpty()) return import_refused(fault);
    preset_message_.clear();
    return {};
}

// A shared preset carries its style as JSON text. Text that does not parse is refused here, and a
// value that parses but is no dictionary, such as 5, is refused by apply_style.
QString GaugeStyleCustomizationView::import_shared_preset(const VelmorPreset& preset) {
    Json style;
    try {
        style = parse_json(preset.preset_data.value_or(std::string()));
    } catch (const std::exception&) {
        return import_refused(QStringLiteral("the preset holds no style"));
    }
    const QString fault = apply_style(style);
    if (!fault.isEmpty()) return import_refused(fault);
    preset_message_.clear();
    return {};
}

// A null style means the gauge still has the legacy look, so there is nothing a preset could hold
// and the user is told so.
void GaugeStyleCustomizationView::save_preset() {
    const Json current = style();
    if (current.is_null()) {
        uix::ok_popup(QString(), QStringLiteral("Please customize the gauge or import a preset before saving this gauge"), {},
                      window());
        return;
    }
    if (!presets_button_) return;
    presets_button_->save_preset(current);
    // The picture taken at SAVE is used only while the style is still the one it shows. After an
    // import the two differ, and the picture would belong to another style.
    if (shows_preview() && !saved_look_.isNull() && current == saved_look_style_)
        if (PresetSaveView* view = presets_button_->save_view()) view->set_captured_image(saved_look_);
}

// An empty dictionary is reported as null, so callers have one test for "no style of its own". The
// const_cast is needed because gauge_config() is not const.
Json GaugeStyleCustomizationView::style() const {
    if (!has_gauge_config()) return {};
    const Json& sub = const_cast<GaugeStyleCustomizationView*>(this)->gauge_config();
    const auto it = sub.find("visual_settings");
    return it != sub.end() && it->is_object() && !it->empty() ? *it : Json();
}

// Returns the reason for a refusal, or an empty text once the style is stored. The checks run in
// order, so the rows are consulted only for a dictionary and a type that has them.
QString GaugeStyleCustomizationView::apply_style(const Json& visual_settings) {
    const std::string fault = !visual_settings.is_object() ? std::string("a style is a dictionary")
                              : !type_->rows                ? std::string("the tab has no style")
                                                            : style_fault(type_->rows(), visual_settings);
    if (!fault.empty()) {
        log_warning("{}: style refused: {}", type_->title.toStdString(), fault);
        return QString::fromStdString(fault);
    }
    store_style(&visual_settings);
    // An editor bound to this tab starts over from the new style, which drops its unsaved edits
    // and resets its tests. Otherwise its next SAVE could write an older style over the import.
    if (editor_ && editor_->tab() == this) editor_->begin(this);
    return {};
}

// Null removes the key instead of storing an empty value. The signal goes out after the change, as
// its listeners read the style again.
void GaugeStyleCustomizationView::store_style(const Json* visual_settings) {
    if (!has_gauge_config()) return;
    Json& sub = gauge_config();
    if (visual_settings) sub["visual_settings"] = *visual_settings;
    else sub.erase("visual_settings");
    emit styleChanged();
}

BaseGauge* GaugeStyleCustomizationView::selected_gauge() const {
    return shows_preview() ? preview_.data() : editor_context().selected_gauge.data();
}

void GaugeStyleCustomizationView::take_preview(BaseGauge* preview) {
    if (!preview || selected_gauge() == preview) return;
    if (preview_ != preview) {
        // The earlier preview's destruction no longer concerns this tab, so its connection is cut
        // before the pointer moves on.
        if (preview_) disconnect(preview_, nullptr, this, nullptr);
        preview_ = preview;
        // The preview gone: the gauge it stood for again.
        connect(preview, &QObject::destroyed, this, [this] { refresh_presets_button(); });
    }
    // Taken now, while the dialog still shows it.
    saved_look_ = {};
    // The style is noted beside the picture so that later code can tell whether the two still
    // match. The old picture is cleared first, so a preview that is not visible leaves a null
    // image and not one of an earlier style.
    saved_look_style_ = style();
    if (preview->isVisible()) grab_.start(preview, {}, [this](const QImage& image) { saved_look_ = image; });
    refresh_presets_button();
}

// The editor is made once and owned by the view, but begin() runs each time, so every call starts
// from the tab's current style.
GaugeStyleEditor* GaugeStyleCustomizationView::make_editor() {
    if (!editor_) {
        editor_ = GaugeStyleEditor::make(*type_, qmlEngine(this));
        editor_->setParent(this);
    }
    editor_->begin(this);
    return editor_;
}

// Without a window there is no dialog and just the editor is prepared. Otherwise a cached dialog
// is reused, one still loading is shown again, or a new one is made.
void GaugeStyleCustomizationView::open_editor() {
    QQuickWindow* w = window();
    if (!w) {
        make_editor();
        return;
    }
    auto& cache = uix::PopupCache::instance();
    auto* dialog = cache.get<uix::ResponsiveDialog>(type_->cache_key);
    GaugeStyleEditor* editor = dialog ? dialog->findChild<GaugeStyleEditor*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    // The cache goes by type, so the dialog may come from another tab of the same type;
    // begin(this) binds its editor to this one. A dialog living in another window cannot be shown
    // here, so a new one is built.
    if (dialog && dialog->window() == w && editor) {
        editor_ = editor;
        dialog_ = dialog;
        editor->begin(this);
        dialog->open();
        return;
    }
    // The build is already scheduled, and a second one would make another dialog for the same
    // cache key.
    if (loading_dialog_) {
        loading_dialog_->open();
        return;
    }
    // The first opening in the window: the dialog says "Loading..." while the editor (a live
    // gauge and its many controls) is built a moment later, once, and then kept in the cache.
    uix::DialogOptions options;
    options.title = type_->title;
    options.size_hint = QSizeF(0.98, 0.98);
    dialog = uix::create_dialog(options, w);
    if (!dialog) return;
    if (QQmlEngine* engine = qmlEngine(this))
        if (QQuickItem* label = uix::create_qml_item(*engine, STYLE_EDITOR_MODULE, QStringLiteral("StyleEditorLoading"), nullptr))
            dialog->set_content(label);
    loading_dialog_ = dialog;
    dialog->open();
    QPointer<GaugeStyleCustomizationView> self(this);
    QPointer<uix::ResponsiveDialog> d(dialog);
    // Both the dialog and the tab can be gone when the delay ends. Without the tab nobody would
    // fill the dialog, and as it is not in the cache yet it is closed and deleted here.
    Clock::instance().schedule_once(dialog, LOADING_DELAY_S, [self, d] {
        if (!d) return;
        if (!self) {
            d->dismiss();
            d->deleteLater();
            return;
        }
        self->build_editor_in(d);
    });
}

void GaugeStyleCustomizationView::build_editor_in(uix::ResponsiveDialog* dialog) {
    // From here on the dialog counts as built. The next opening is expected to find it in the
    // cache.
    loading_dialog_ = nullptr;
    GaugeStyleEditor* editor = GaugeStyleEditor::make(*type_, qmlEngine(this));
    QQuickItem* label = dialog->content();
    // The editor takes the label's place before the label is deleted, so the dialog does not point
    // at an item on its way out.
    dialog->set_content(editor);
    if (label) label->deleteLater();
    // Makes the editor a direct child of the dialog, which is where open_editor looks for it. The
    // dialog then owns it, so it outlives the tab that built it.
    editor->setParent(dialog);
    QPointer<GaugeStyleEditor> e(editor);
    dialog->set_buttons({{QStringLiteral("CANCEL"), [e](QQuickItem*) { if (e) e->cancel(); }},
                         {QStringLiteral("SAVE"), [e](QQuickItem*) { if (e) e->save(); }}});
    QPointer<uix::ResponsiveDialog> d(dialog);
    // Both buttons end in finished, so this one connection closes the dialog after SAVE and CANCEL
    // alike. It is only dismissed, not deleted, since the cache hands it out again.
    connect(editor, &GaugeStyleEditor::finished, dialog, [d] { if (d) d->dismiss(); });
    uix::PopupCache::instance().put(type_->cache_key, dialog);
    editor_ = editor;
    dialog_ = dialog;
    editor->begin(this);
}

}  // namespace velmor::gauges
