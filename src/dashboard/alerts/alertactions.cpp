/*
 * Converts alert actions to and from JSON and compares them by value. The stored form is an object
 * with the action's kind as key and its fields as value, so to_dict and from_dict of a class must
 * agree on field names. Each from_dict first finds its kind's object through alert_kind_fields,
 * then reads the fields with shared helpers that fill in defaults and raise ValueError for a wrong
 * type. A missing kind is a null result there, which the factory turns into an error.
 */
#include "dashboard/alerts/alertactions.h"

#include "core/errors.h"

namespace velmor::dashboard {

namespace {

// Writes the four components in index order, the order in which alert_color_field reads them back.
Json alert_color_json(const Rgba& c) { return Json::array({c[0], c[1], c[2], c[3]}); }

// The "color" field: missing or null gives the default colour; anything else must be four numbers.
Rgba alert_color_field(const Json& fields) {
    const auto it = fields.find("color");
    if (it == fields.end() || it->is_null()) return BaseAlertAction::DEFAULT_COLOR;
    if (!it->is_array() || it->size() != 4) throw ValueError("an alert colour must be four numbers");
    Rgba out{};
    for (size_t i = 0; i < 4; ++i) {
        // Whole and fractional JSON numbers are both accepted and stored as double, without
        // clamping to a range.
        if (!(*it)[i].is_number()) throw ValueError("an alert colour must be four numbers");
        out[i] = (*it)[i].get<double>();
    }
    return out;
}

// The value object of kind in d, or null when d has none.
const Json* alert_kind_fields(const Json& d, const char* kind) {
    // There are three outcomes: null when d is no object or lacks the kind, ValueError when the
    // kind is there but its value is not an object (null included), else the fields.
    if (!d.is_object()) return nullptr;
    const auto it = d.find(kind);
    if (it == d.end()) return nullptr;
    if (!it->is_object()) throw ValueError(std::string("the fields of ") + kind + " must be an object");
    // Points into d, so the result may be used only while d lives and is not changed.
    return &*it;
}

// A flash rate: a number of flashes a second, 0 (steady) when missing or null.
double flash_rate_field(const Json& fields) {
    const auto it = fields.find("flash_rate");
    if (it == fields.end() || it->is_null()) return 0;
    if (!it->is_number()) throw ValueError("a flash rate must be a number");
    const double rate = it->get<double>();
    if (rate < 0) throw ValueError("a flash rate cannot be below zero");
    return rate;
}

// Whole rates as whole numbers, as the editor's choices are.
Json flash_rate_json(double rate) {
    // A rate that survives the trip through int64_t is written as an integer: 2.0 gives 2, while
    // 2.5 stays 2.5. Reading accepts both forms.
    return rate == double(int64_t(rate)) ? Json(int64_t(rate)) : Json(rate);
}

}  // namespace

bool ColorAlertAction::value_equals(const BaseAlertAction& other) const {
    const auto* c = dynamic_cast<const ColorAlertAction*>(&other);
    // The cast gives null for an action that is not a ColorAlertAction, so such a pair is unequal
    // rather than an error.
    return c && c->color_rgba == color_rgba;
}

Json LedAlertAction::to_dict() const {
    return Json{{kind, Json{{"led_position", led_position},
                            {"flash_rate", flash_rate_json(flash_rate)},
                            {"color", alert_color_json(color_rgba)}}}};
}

bool LedAlertAction::value_equals(const BaseAlertAction& other) const {
    const auto* l = dynamic_cast<const LedAlertAction*>(&other);
    // Rates and colour components are compared exactly, with no tolerance.
    return l && l->color_rgba == color_rgba && l->led_position == led_position && l->flash_rate == flash_rate;
}

std::shared_ptr<LedAlertAction> LedAlertAction::from_dict(const Json& d) {
    const Json* fields = alert_kind_fields(d, kind);
    if (!fields) return nullptr;
    // LEFT stands when the field is missing or null.
    std::string position = LEFT;
    // The position may also be given as an integer: 0 is read as LEFT and 1 as RIGHT, and any
    // other integer raises ValueError. to_dict writes back the text form.
    if (auto it = fields->find("led_position"); it != fields->end() && !it->is_null()) {
        if (it->is_string()) position = it->get<std::string>();
        else if (it->is_number_integer() && (it->get<int64_t>() == 0 || it->get<int64_t>() == 1))
            position = it->get<int64_t>() == 0 ? LEFT : RIGHT;
        else throw ValueError("an LED position must be \"left\" or \"right\"");
    }
    return std::make_shared<LedAlertAction>(std::move(position), flash_rate_field(*fields), alert_color_field(*fields));
}

Json ShiftLightAlertAction::to_dict() const {
    return Json{{kind, Json{{"flash_rate", flash_rate_json(flash_rate)}, {"color", alert_color_json(color_rgba)}}}};
}

bool ShiftLightAlertAction::value_equals(const BaseAlertAction& other) const {
    const auto* s = dynamic_cast<const ShiftLightAlertAction*>(&other);
    return s && s->color_rgba == color_rgba && s->flash_rate == flash_rate;
}

std::shared_ptr<ShiftLightAlertAction> ShiftLightAlertAction::from_dict(const Json& d) {
    // Only the entry under this class's kind is looked at; other keys in d are ignored.
    const Json* fields = alert_kind_fields(d, kind);
    if (!fields) return nullptr;
    return std::make_shared<ShiftLightAlertAction>(flash_rate_field(*fields), alert_color_field(*fields));
}

Json ColorAlertAction::to_dict() const {
    return Json{{kind, Json{{"color", alert_color_json(color_rgba)}}}};
}

std::shared_ptr<ColorAlertAction> ColorAlertAction::from_dict(const Json& d) {
    const Json* fields = alert_kind_fields(d, kind);
    if (!fields) return nullptr;
    return std::make_shared<ColorAlertAction>(alert_color_field(*fields));
}

PopupAlertAction::PopupAlertAction(std::string message_text, std::optional<std::string> shape_name,
                                   std::optional<Rgba> color) {
    message = std::move(message_text);
    shape = std::move(shape_name);
    // Without a colour the popup takes the same default that alert_color_field gives for a missing
    // one.
    color_rgba = color.value_or(DEFAULT_COLOR);
}

std::string PopupAlertAction::title() const { return "Popup: \"" + message + "\""; }

Json PopupAlertAction::to_dict() const {
    Json fields = Json::object();
    fields["message"] = message;
    // No shape is written as an explicit null, which from_dict reads back as no shape; an empty
    // shape text stays distinct from it.
    fields["shape"] = shape ? Json(*shape) : Json(nullptr);
    fields["color"] = alert_color_json(color_rgba);
    return Json{{kind, std::move(fields)}};
}

std::shared_ptr<PopupAlertAction> PopupAlertAction::from_dict(const Json& d) {
    const Json* fields = alert_kind_fields(d, kind);
    if (!fields) return nullptr;
    // Stays empty when the message is missing or null, so a popup without a message still loads.
    std::string message_text;
    if (auto it = fields->find("message"); it != fields->end() && !it->is_null()) {
        if (!it->is_string()) throw ValueError("a popup message must be text");
        message_text = it->get<std::string>();
    }
    std::optional<std::string> shape_name;
    if (auto it = fields->find("shape"); it != fields->end() && !it->is_null()) {
        if (!it->is_string()) throw ValueError("a popup shape must be text or null");
        shape_name = it->get<std::string>();
    }
    return std::make_shared<PopupAlertAction>(std::move(message_text), std::move(shape_name),
                                              alert_color_field(*fields));
}

std::vector<AlertActionPtr> get_alertaction_default_collection(const std::vector<AlertActionPtr>& exclude_filter) {
    // Built anew on each call, so a caller can edit the returned actions without affecting later
    // calls. Their order here is the order of the result.
    std::vector<AlertActionPtr> prototypes{std::make_shared<PopupAlertAction>("Alert"),
                                           std::make_shared<ColorAlertAction>()};
    std::vector<AlertActionPtr> out;
    for (auto& prototype : prototypes) {
        bool excluded = false;
        // Matching is by name() alone, so an existing action hides the prototype of the same name
        // whatever its message or colour. Null entries are skipped.
        for (const auto& existing : exclude_filter)
            if (existing && existing->name() == prototype->name()) excluded = true;
        if (!excluded) out.push_back(std::move(prototype));
    }
    return out;
}

// The name picks the class, and d must hold an entry under that same kind. An unknown name raises
// KeyError before d is looked at.
AlertActionPtr AlertActionFactory::create_alertaction_from_dict(const std::string& name, const Json& d) {
    AlertActionPtr action;
    if (name == ColorAlertAction::kind) action = ColorAlertAction::from_dict(d);
    else if (name == PopupAlertAction::kind) action = PopupAlertAction::from_dict(d);
    else throw KeyError("no alert action of kind " + name);
    // from_dict returns null when d lacks the kind; turning that into ValueError means the caller
    // never receives a null action.
    if (!action) throw ValueError("no " + name + " in the alert action");
    return action;
}

}  // namespace velmor::dashboard
