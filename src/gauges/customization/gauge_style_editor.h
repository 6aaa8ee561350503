#pragma once
// The style editor of the gauges with a style. One editor renders a
// gauge type's style rows (style_descriptor.h): every key, and every entry of a list key, that
// has a label is one control, and the control follows the row's kind (a number with its range,
// a choice, a colour, a font, a picture, a gradient, a flag, a text). Nothing here names a key of a gauge:
// a key added to a gauge's table is a control of its editor.
//
// What differs between the types is data, a StyleEditorType in the type's row of the gauge table,
// which stands in the kind's folder beside its rows: title, cache key, preset mapping type,
// section order, preview shape, test panel. Behaviour beyond the rows is a StyleEditorBehavior
// the type names, also in the kind's folder; a type without one gets the generic editor. The
// editor and its "Settings" tab are one type each, with one look each, given their
// StyleEditorType when made.
//
// The editor edits a working copy of the style in its stored form (pictures and fonts with
// their second base64 layer) and shows it at once on a preview gauge of the type; the gauge's
// configuration is only written by save(), once, and cancel() leaves it as it was. Pictures and
// fonts are taken from files of at most MAX_FILE_SIZE MB (a font only when it holds one) and
// stored inline (the data, and for the font its MD5 under assets_md5_hash "font"; a font-file
// row carries the file as style_inline_font). A gradient row takes one of the ready-made
// textures (uix texture_list) as its picture.
//
// The "Settings" tab of each type (GaugeStyleCustomizationView) opens its editor in a dialog
// kept in the popup cache, and offers the round trip a preset needs: apply_style() puts a style
// dictionary from elsewhere into the tab's configuration (refused with style_fault's reason),
// style() reads it out.

#include "gauges/customization/gauge_customization_view.h"
#include "gauges/framework/style_descriptor.h"
#include "gauges/presets/presets_button.h"

#include "uix/kit/item_grab.h"
#include "uix/popup/responsive_dialog.h"
#include "uix/qml_factory.h"
#include "uix/system/file_chooser.h"

#include <QAbstractListModel>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <map>
#include <QSizeF>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

class QQmlEngine;

namespace velmor::uix {
class ResponsiveDialog;
class ColorSequence;
}

namespace velmor::gauges {

class GaugeStyleEditor;
class GaugeStyleCustomizationView;
class StylePresetPreview;

// One control of an editor: a key's value, or one entry (path) of a list key.
struct StyleControl {
    std::string key;
    std::vector<size_t> path;
    StyleSpec spec;  // the entry's own spec
    int enabler = -1;  // the control of its section's "enable" switch, or -1
};

// The controls of a style's rows, grouped by section: the sections named in section_order
// first, in that order, then the others in the order they first appear; within a section in
// row order. Leaves without a label and the digest map have no control.
std::vector<StyleControl> style_controls(const StyleRows& rows, const std::vector<std::string>& section_order = {});

// A flag that only shows while another flag is on ("minor ticks" need "major ticks"): it is shown
// off while that one is off, and touching it then says why.
struct StyleFlagNeed {
    std::string key;
    std::string needs;
    QString text;
};

// What an editor does beyond rendering its rows, where a type needs more; the default does
// nothing more. Each hook is given the style being edited (stored form).
class StyleEditorBehavior {
public:
    virtual ~StyleEditorBehavior() = default;
    // A number control's range now, in the stored unit, where it depends on other values, and
    // what a value brought into it is told with (followed by the value and "'").
    struct NumberRange {
        double min, max;
        QString adjusted_text;
    };
    virtual std::optional<NumberRange> number_range(const Json& /*style*/, const StyleControl&) const { return std::nullopt; }
    // Edits that move other keys along; key is the edited one.
    virtual void relate_edit(const std::string& /*key*/, Json& /*style*/) const {}
    // Whether a choice of a control is offered now.
    virtual bool choice_offered(const Json& /*style*/, const StyleControl&, const StyleChoice&) const { return true; }
};

// What an editor needs of its gauge type beyond the rows: a gauge table row's style editor.
struct StyleEditorType {
    std::string type_key;                 // the gauge table's key
    QString title;                        // the editor dialog's title
    QString cache_key;                    // the popup cache's key of the editor
    QString mapping_type;                 // the presets' type
    QString mapping_type_friendly;        // and its name on the presets button
    const StyleRows& (*rows)() = nullptr;
    std::vector<std::string> section_order;
    // Behaviour beyond the rows; null: none.
    const StyleEditorBehavior* behavior = nullptr;
    // The preview's share of its area for a style (stored form), centred in it; null: all of it.
    QSizeF (*preview_share)(QSizeF area, const Json& style) = nullptr;
    // Whether the grid behind the preview marks its centre with a point (the bar has none).
    bool preview_centre_point = true;
    std::vector<StyleFlagNeed> flag_needs;
    // The test panel: whether its range follows the tab's channel (else only the precision,
    // name and unit do); one "scale" or a "scale x" and a "scale y"; what the simulated laps
    // show of the current value v (v divided by these, from the first lap on, or from the last
    // lap backwards).
    bool range_from_channel = true;
    bool scale_xy = false;
    std::array<double, 4> lap_divisors{1, 1.2, 1.5, 1.7};
    bool last_lap_leads = false;
};

// The style editor of a gauge table row's "Settings" tab, or null for a type without one; the one
// whose presets have the mapping type, or null.
const StyleEditorType* style_editor_of(std::string_view type_key);
const StyleEditorType* style_editor_for_mapping(const QString& mapping_type);

class StyleControlListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the controls of a style editor")
    Q_PROPERTY(velmor::gauges::GaugeStyleEditor* owner READ owner CONSTANT)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "number", "choice", "colour", "font", "picture", "gradient", "flag", "text"
        SectionRole,
        LabelRole,
        UnitRole,
        FirstInSectionRole,
        EnabledRole,
        NumberRole,    // number: the value as shown (a fraction times 100 for "%")
        MinimumRole,
        MaximumRole,
        StepRole,
        DecimalsRole,
        WholeRole,     // number: whole numbers only
        ChoicesRole,   // choice: the labels
        ChoiceIndexRole,  // choice: the current one, -1 for a value none of them has
        ValueTextRole,    // the value as text (choice: its label or the value; picture/font: what is held)
        ColourRole,
        CheckedRole,
        HasFileRole,      // picture/font: one is held
        PictureKeyRole,   // gradient: changes exactly when the picture does; empty without one
        HeldRole,         // flag: shown off while the flag it needs is off
    };

    explicit StyleControlListModel(GaugeStyleEditor* owner);
    GaugeStyleEditor* owner() const { return owner_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class GaugeStyleEditor;
    GaugeStyleEditor* owner_;
};

// The editor of any styled type: its look is made bare of a type, and the tab gives it its
// StyleEditorType (set_type) before the first begin.
class GaugeStyleEditor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmor::gauges::StyleControlListModel* controls READ controls CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY typeChanged)
    // Why the last input was not taken; empty after one that was.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // Set by the look: where the preview gauge is drawn (it fills it).
    Q_PROPERTY(QQuickItem* preview_area READ preview_area WRITE set_preview_area NOTIFY preview_areaChanged)
    Q_PROPERTY(bool legacy READ legacy NOTIFY styleChanged)
    // The preview gauge (null until there is one), for the look's grid behind it.
    Q_PROPERTY(QQuickItem* preview READ preview_item NOTIFY previewChanged)
    // The preview aids: the grid behind the preview (its square, centre lines and, where the type
    // has one, centre point), on until switched off.
    Q_PROPERTY(bool show_grid READ show_grid WRITE set_show_grid NOTIFY show_gridChanged)
    Q_PROPERTY(bool centre_point READ centre_point NOTIFY typeChanged)
    // The test panel: the number of simulated laps (1 to 4), the current value they show, the
    // channel's range and precision the preview is given, and the preview's scale.
    Q_PROPERTY(int laps READ laps WRITE set_laps NOTIFY testsChanged)
    Q_PROPERTY(double test_value READ test_value WRITE set_test_value NOTIFY testsChanged)
    Q_PROPERTY(double test_min READ test_min WRITE set_test_min NOTIFY test_rangeChanged)
    Q_PROPERTY(double test_max READ test_max WRITE set_test_max NOTIFY test_rangeChanged)
    Q_PROPERTY(int test_precision READ test_precision WRITE set_test_precision NOTIFY test_rangeChanged)
    Q_PROPERTY(double scale_x READ scale_x WRITE set_scale_x NOTIFY testsChanged)
    Q_PROPERTY(double scale_y READ scale_y WRITE set_scale_y NOTIFY testsChanged)
    Q_PROPERTY(bool scale_xy READ scale_xy NOTIFY typeChanged)
    Q_PROPERTY(int max_file_size READ max_file_size CONSTANT)

public:
    static constexpr int MAX_FILE_SIZE = 2;  // MB
    static constexpr QSize THUMBNAIL_SIZE{1000, 1000};
    static constexpr int MAX_LAPS = 4;
    static constexpr double TEST_LIMIT = 10000;  // the test range stays within ±this
    static constexpr int MAX_TEST_PRECISION = 5;
    static constexpr double MIN_SCALE = 0.1, MAX_SCALE = 2;

    explicit GaugeStyleEditor(QQuickItem* parent = nullptr);
    explicit GaugeStyleEditor(StyleEditorType type, QQuickItem* parent = nullptr);
    ~GaugeStyleEditor() override;

    // The editor of a type with its look through engine (bare without one).
    static GaugeStyleEditor* make(const StyleEditorType& type, QQmlEngine* engine);

    const StyleEditorType& type() const { return type_; }
    // The type's controls replace any there were; an edit begun before is dropped with them.
    void set_type(StyleEditorType type);
    StyleControlListModel* controls() { return &model_; }
    const std::vector<StyleControl>& control_list() const { return controls_; }
    QString title() const { return type_.title; }
    QString message() const { return message_; }
    QQuickItem* preview_area() const { return preview_area_; }
    void set_preview_area(QQuickItem* area);
    int max_file_size() const { return MAX_FILE_SIZE; }

    // Starts an edit for the tab: its stored style (or the legacy style when there is none or
    // the tab's gauge is of another type) on the preview, with the tab's channel.
    void begin(GaugeStyleCustomizationView* tab);
    GaugeStyleCustomizationView* tab() const { return tab_; }
    // The style the editor holds, in the stored form.
    const Json& working_style() const { return working_; }
    bool legacy() const { return legacy_; }
    bool edited() const { return edited_; }
    BaseGauge* preview() const { return preview_; }
    QQuickItem* preview_item() const;
    bool show_grid() const { return show_grid_; }
    void set_show_grid(bool on);
    bool centre_point() const { return type_.preview_centre_point; }
    // A drag in the preview area: the preview's centre goes to the point (the area's
    // coordinates, held inside the area). Each opening centres it again.
    Q_INVOKABLE void move_preview(QPointF centre);
    // Where the preview's centre is held, or none while it is centred.
    std::optional<QPointF> moved_centre() const { return centre_; }
    // Puts a style (stored form) on the preview as if edited; false (message set) when
    // style_fault finds a fault in it.
    bool load_style(const Json& style);

    // The controls' edits, by control index; false (message set) when not taken.
    Q_INVOKABLE bool set_number(int index, double shown);
    Q_INVOKABLE bool set_choice(int index, int choice);
    Q_INVOKABLE bool set_colour(int index, const QColor& colour);
    Q_INVOKABLE bool set_flag(int index, bool on);
    Q_INVOKABLE bool set_text(int index, const QString& text);
    // A picture or font file for the control; a picture of another extension is ignored (true,
    // nothing changes), one over MAX_FILE_SIZE refused.
    Q_INVOKABLE bool import_file(int index, const QString& path);
    Q_INVOKABLE void clear_file(int index);
    // A gradient row's texture (a QImage) as its picture; the same picture again changes nothing.
    Q_INVOKABLE bool set_texture(int index, const QVariant& texture);
    // The picture a picture or gradient row holds (a QImage), or nothing.
    Q_INVOKABLE QVariant picture_of(int index) const;
    // Opens the file chooser for the control's picture or font, in the folder the last picture
    // (or font) came from; file_request is what it opens.
    Q_INVOKABLE void choose_file(int index);
    uix::FileChooserRequest file_request(int index);
    // From a number field that brought a typed value into the control's range: says why, where
    // the editor has a reason (the drawing range's 10 degrees).
    Q_INVOKABLE void number_adjusted(int index, double shown);
    // Back to the legacy style; ask_restore asks first ("Confirm", CANCEL and OK).
    Q_INVOKABLE void restore_legacy();
    Q_INVOKABLE void ask_restore();

    // SAVE: the tab's "visual_settings" becomes the edited style (removed when it is the legacy
    // style); nothing is written when nothing was edited. CANCEL: nothing is written.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    int laps() const { return laps_; }
    void set_laps(int n);
    // v within the test range, rounded to the test precision.
    double test_value() const { return test_value_; }
    void set_test_value(double v);
    // The minimum stays within -TEST_LIMIT and the maximum, the maximum within the minimum and
    // TEST_LIMIT.
    double test_min() const { return channel_.min; }
    void set_test_min(double v);
    double test_max() const { return channel_.max; }
    void set_test_max(double v);
    // A "min value:" or "max value:" field's text: anything but empty, "-" or a non-number sets it.
    Q_INVOKABLE void set_test_bound_text(bool maximum, const QString& text);
    int test_precision() const { return channel_.precision; }
    void set_test_precision(int p);
    double scale_x() const { return scale_x_; }
    void set_scale_x(double s);
    double scale_y() const { return scale_y_; }
    void set_scale_y(double s);
    // The single "scale": both at once.
    Q_INVOKABLE void set_scale(double s);
    bool scale_xy() const { return type_.scale_xy; }

    // The first fault of a style for this type (empty when none).
    std::string fault_of(const Json& style) const;

signals:
    void typeChanged();
    void messageChanged();
    void preview_areaChanged();
    void previewChanged();
    void show_gridChanged();
    void styleChanged();
    void testsChanged();
    void test_rangeChanged();
    // The dialog closes (after save or cancel).
    void finished();

protected:
    // The colours of the section that the switch of that control turns on, made visible.
    void show_section_colours(int enabler, Json& style) const;

private:
    friend class StyleControlListModel;
    using NumberRange = StyleEditorBehavior::NumberRange;
    // The type's behaviour over the working copy.
    std::optional<NumberRange> number_range(const StyleControl& c) const;
    void relate_edit(const std::string& key, Json& style) const;
    bool choice_offered(const StyleControl& c, const StyleChoice& choice) const;
    Json leaf(const StyleControl& c) const;
    // Whether a picture or font control's selector shows a file held.
    bool file_held(const StyleControl& c) const;
    bool write_leaf(int index, const Json& value);
    // A picture or font (its single base64 text; the file's bytes for the digest) into the row.
    bool store_file(int index, const std::string& inner, const QByteArray& file_bytes);
    // The row's default value at the control's place.
    Json default_of(const StyleControl& c) const;
    bool control_enabled(const StyleControl& c) const;
    // The need that holds a flag off now, or null.
    const StyleFlagNeed* holding_need(const StyleControl& c) const;
    // The edited style on the preview; the working copy read back from it.
    void take_edit(const Json& edited);
    // What the preview shows of a style it was given (the style itself without a preview).
    Json shown_or(const Json& style) const;
    void apply_to_preview(const Json* style);
    void ensure_preview();
    void feed_preview();
    void show_test_value();
    double lap_value(int lap) const;
    void set_test_range(double min, double max);
    void set_scales(double x, double y);
    void place_preview();
    void refuse(const QString& text);
    void set_message(const QString& text);
    void refresh_all();

    StyleEditorType type_;
    std::vector<StyleControl> controls_;
    StyleControlListModel model_{this};
    QPointer<GaugeStyleCustomizationView> tab_;
    QPointer<QQuickItem> preview_area_;
    QPointer<BaseGauge> preview_;
    GaugeConfigRef preview_config_;
    std::unique_ptr<uix::ColorSequence> colors_;
    Json working_ = Json::object();
    Json legacy_style_ = Json::object();
    bool legacy_ = true;
    bool edited_ = false;
    // The picture keys whose file selector a gradient pick left showing a file held (true) or
    // none (false), whatever the key holds; gone at the next file pick, clear or reset.
    std::map<std::string, bool> file_shown_;
    QString message_;
    int laps_ = 1;
    double test_value_ = 0;
    double scale_x_ = 1, scale_y_ = 1;
    bool show_grid_ = true;
    std::optional<QPointF> centre_;
    ChannelMeta channel_;
    std::string fed_channel_;
    std::array<ChannelDataPtr, MAX_LAPS> test_data_;
};

// The "Settings" tab of a gauge with a style: a button that opens the type's style editor and
// the presets button (import, save and manage presets of the tab's mapping type), whose imports
// go through apply_style and whose save takes style().
//
// One tab serves every styled type: the type's row makes it with style_tab_view<Type>, which
// gives it its StyleEditorType.
class GaugeStyleCustomizationView : public velmor::gauges::BaseGaugeCustomizationView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString editor_title READ editor_title NOTIFY editor_typeChanged)
    Q_PROPERTY(QString mapping_type READ mapping_type NOTIFY editor_typeChanged)
    Q_PROPERTY(bool has_style READ has_style NOTIFY styleChanged)

public:
    explicit GaugeStyleCustomizationView(QQuickItem* parent = nullptr);
    // The type the tab edits the style of (kept by reference: a row's, which lives as long as
    // the table). Before it is given the tab has no style rows and refuses every style.
    void set_editor_type(const StyleEditorType& type);

    // Where the tabs take the API client, the preset catalogue, the preferences and the login
    // request of their presets button from: set by the running application's dashboard.
    static std::function<PresetHost()>& preset_host_source();

    QString editor_title() const { return type_->title; }
    QString mapping_type() const { return type_->mapping_type; }
    QString mapping_type_friendly() const { return type_->mapping_type_friendly; }
    const StyleEditorType& editor_type() const { return *type_; }
    bool is_configuration_valid() const override { return true; }

    // The stored "visual_settings", or null when the tab holds none.
    Json style() const;
    bool has_style() const { return !style().is_null(); }
    // Stores a style from elsewhere (a preset) as "visual_settings", replacing any, and shows it on
    // an open editor. Refused, with the fault, when style_fault finds one; empty when taken.
    QString apply_style(const Json& visual_settings);
    // From the editor's SAVE.
    void store_style(const Json* visual_settings);
    // From a SAVE that stored a style: the editor's preview, which shows it, is the tab's
    // selected_gauge() from then on (a later preset save takes its look); back to the gauge it
    // stood for if the preview goes.
    void take_preview(BaseGauge* preview);
    bool shows_preview() const { return preview_ != nullptr; }
    // The gauge the tab stands for: the saved preview, else the gauge the editor was opened on
    // (null once it has gone).
    BaseGauge* selected_gauge() const;
    // What the presets button takes a new preset's picture from: the selected gauge while it shows
    // the tab's style, else (a style imported since) a gauge of the tab's type drawn in that style
    // out of sight; null while the saved preview's picture stands for it.
    QQuickItem* picture_source();

    // How long the first opening shows "Loading..." before the editor is built.
    static constexpr double LOADING_DELAY_S = 0.25;
    // Opens the editor dialog: the first time in a window it shows "Loading..." and builds the
    // editor LOADING_DELAY_S later (on the clock), then keeps it; later openings show it at once.
    Q_INVOKABLE void open_editor();
    // The dialog that shows "Loading..." until its editor is built, or null.
    uix::ResponsiveDialog* loading_dialog() const { return loading_dialog_; }
    // The editor the last open_editor used (for tests and the dialog).
    GaugeStyleEditor* editor() const { return editor_; }
    uix::ResponsiveDialog* dialog() const { return dialog_; }
    // Made for the editor when the tab has no window (tests): the editor without a dialog.
    GaugeStyleEditor* make_editor();

    // The look hands over its presets button; the tab answers its imports and save requests.
    Q_INVOKABLE void attach_presets_button(velmor::gauges::PresetsButton* button);
    PresetsButton* presets_button() const { return presets_button_; }
    // The button's imports: the preset's style through apply_style. Empty when taken, else the
    // reason it was refused (also shown as a toast); the tab's style is then unchanged.
    QString import_system_preset(const std::string& mapping_id);
    QString import_shared_preset(const VelmorPreset& preset);
    // The button's save request: the save dialog for the tab's style, or the message that there
    // is none to save.
    void save_preset();
    // The last import refusal (empty after an import that was taken).
    QString preset_message() const { return preset_message_; }

signals:
    void styleChanged();
    void editor_typeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QString import_refused(const QString& reason);
    void build_editor_in(uix::ResponsiveDialog* dialog);
    void refresh_presets_button();

    const StyleEditorType* type_;
    QPointer<PresetsButton> presets_button_;
    PresetHost preset_host_;
    QString preset_message_;
    QPointer<GaugeStyleEditor> editor_;
    QPointer<uix::ResponsiveDialog> dialog_;
    QPointer<uix::ResponsiveDialog> loading_dialog_;
    QPointer<BaseGauge> preview_;
    // The preview's picture taken at the SAVE that made it the tab's gauge (its dialog closes, so
    // it cannot be grabbed later): a preset saved from it carries this picture.
    QImage saved_look_;
    Json saved_look_style_;  // the style the preview showed in that picture
    uix::ItemGrab grab_{this};
    // The tab's style drawn where no gauge shows it (a child of the tab, out of sight).
    QPointer<StylePresetPreview> style_look_;
};

// The tab view maker of a styled type's row: the tab with its look, given the type.
template <const StyleEditorType& Type>
BaseGaugeCustomizationView* style_tab_view(const EditorContext& context, const QString& look) {
    auto* tab = make_editor_view<GaugeStyleCustomizationView>(context, look);
    tab->set_editor_type(Type);
    return tab;
}

}  // namespace velmor::gauges
