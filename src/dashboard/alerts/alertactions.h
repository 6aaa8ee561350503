#pragma once
// What a started alert rule does: recolour the channel's value gauges or raise a popup in the
// alert bar. The actions carry the run-time flags the alert engine and the bar keep on them
// (is_active, is_squelched); those are never stored.

#include "core/color.h"
#include "core/json.h"
#include "gauges/framework/dashboard_state.h"

#include <memory>
#include <string>
#include <vector>

namespace velmor::dashboard {

class BaseAlertAction {
public:
    static constexpr Rgba DEFAULT_COLOR{1.0, 0.0, 0.0, 1.0};

    virtual ~BaseAlertAction() = default;
    // The kind key, also the member name of the dictionary form.
    virtual std::string name() const = 0;
    virtual std::string title() const = 0;
    // The picture file that illustrates the kind in the action chooser.
    virtual std::string preview_image() const = 0;
    // {kind: {fields}} with every field.
    virtual Json to_dict() const = 0;
    // The state the dashboard shares with its gauges (is_active lives there).
    virtual gauges::AlertAction& state() = 0;
    const gauges::AlertAction& state() const { return const_cast<BaseAlertAction*>(this)->state(); }
    // Of the same kind with the same fields (the run-time flags are not compared). The colour
    // kinds also take a subkind whose fields of this kind are equal.
    virtual bool value_equals(const BaseAlertAction& other) const {
        return other.name() == name() && other.to_dict() == to_dict();
    }
};

using AlertActionPtr = std::shared_ptr<BaseAlertAction>;

class ColorAlertAction : public gauges::ColorAlertAction, public BaseAlertAction {
public:
    static constexpr const char* kind = "color_alertaction";

    explicit ColorAlertAction(std::optional<Rgba> color = std::nullopt)
        : gauges::ColorAlertAction(color.value_or(DEFAULT_COLOR)) {}

    std::string name() const override { return kind; }
    std::string title() const override { return "Set Gauge Color"; }
    std::string preview_image() const override { return "color_alertaction_preview.jpg"; }
    Json to_dict() const override;
    gauges::AlertAction& state() override { return *this; }
    // Another colour action, or one of its subkinds, of the same colour.
    bool value_equals(const BaseAlertAction& other) const override;

    // Null when d has no member of this kind; ValueError when its fields are of the wrong type.
    static std::shared_ptr<ColorAlertAction> from_dict(const Json& d);
};

// Lights the left or right alert LED, steady (flash_rate 0) or flashing that many times a
// second. Defined with its stored form and its controller; nothing offers or reads it in a rule.
class LedAlertAction : public ColorAlertAction {
public:
    static constexpr const char* kind = "led_alertaction";
    static constexpr const char* LEFT = "left";
    static constexpr const char* RIGHT = "right";

    explicit LedAlertAction(std::string position = LEFT, double rate = 0, std::optional<Rgba> color = std::nullopt)
        : ColorAlertAction(color), led_position(std::move(position)), flash_rate(rate) {}

    std::string name() const override { return kind; }
    std::string title() const override { return "Set Alert LED"; }
    std::string preview_image() const override { return "led_alertaction_preview.jpg"; }
    Json to_dict() const override;
    bool value_equals(const BaseAlertAction& other) const override;

    // A missing position is "left"; the numbers 0 and 1 are read as "left" and "right".
    static std::shared_ptr<LedAlertAction> from_dict(const Json& d);

    std::string led_position;
    double flash_rate;
};

// Lights the shift light, steady or flashing. Defined like the LED action; nothing offers it.
class ShiftLightAlertAction : public ColorAlertAction {
public:
    static constexpr const char* kind = "shiftlight_alertaction";

    explicit ShiftLightAlertAction(double rate = 0, std::optional<Rgba> color = std::nullopt)
        : ColorAlertAction(color), flash_rate(rate) {}

    std::string name() const override { return kind; }
    std::string title() const override { return "Set Shift Light"; }
    std::string preview_image() const override { return "shiftlight_alertaction_preview.jpg"; }
    Json to_dict() const override;
    bool value_equals(const BaseAlertAction& other) const override;

    static std::shared_ptr<ShiftLightAlertAction> from_dict(const Json& d);

    double flash_rate;
};

class PopupAlertAction : public gauges::PopupAlertAction, public BaseAlertAction {
public:
    static constexpr const char* kind = "popup_alertaction";

    explicit PopupAlertAction(std::string message_text = {}, std::optional<std::string> shape_name = std::nullopt,
                              std::optional<Rgba> color = std::nullopt);

    std::string name() const override { return kind; }
    // Popup: "message"
    std::string title() const override;
    std::string preview_image() const override { return "popup_alertaction_preview.jpg"; }
    Json to_dict() const override;
    gauges::AlertAction& state() override { return *this; }

    static std::shared_ptr<PopupAlertAction> from_dict(const Json& d);
};

// New prototypes, a popup "Alert" then a colour, leaving out every kind that an action of
// exclude_filter already has.
std::vector<AlertActionPtr> get_alertaction_default_collection(const std::vector<AlertActionPtr>& exclude_filter = {});

class AlertActionFactory {
public:
    // Builds an action of kind name from its dictionary form; KeyError for a kind it cannot read,
    // ValueError when d holds no readable action of that kind.
    static AlertActionPtr create_alertaction_from_dict(const std::string& name, const Json& d);
};

}  // namespace velmor::dashboard
