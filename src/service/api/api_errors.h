#pragma once
// Error types of the request layer. They carry no fields of their own; the text says what was
// missing.

#include "core/errors.h"

#include <string>

namespace velmor {

// A request's headers were asked for before the client application was registered.
class VelmorApplicationNotRegistered : public Error {
public:
    VelmorApplicationNotRegistered()
        : Error("No Velmor application registered; call register_velmor_application first") {}
    explicit VelmorApplicationNotRegistered(const std::string& text) : Error(text) {}
    const char* kind() const noexcept override { return "VelmorApplicationNotRegistered"; }
};

// A list request was given neither an endpoint nor the identifiers to form one from.
class NoEndpointOrIdsProvided : public Error {
public:
    NoEndpointOrIdsProvided() : Error("No endpoint or ids provided") {}
    explicit NoEndpointOrIdsProvided(const std::string& text) : Error(text) {}
    const char* kind() const noexcept override { return "NoEndpointOrIdsProvided"; }
};

}  // namespace velmor
