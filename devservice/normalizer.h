#pragma once
// The channel normaliser of the devservice: POST /normalize with {"source_vendor",
// "vehicle_type", "incoming_signals": [{"channel", "unit"}]} answers, for every signal in order,
// a mapping onto the canonical channel and unit it knows by name (case and blanks aside), or
// none with confidence 0, plus the whole canonical schema:
//   {"mappings": [{"source", "canonical", "confidence", "source_unit", "canonical_unit",
//                  "unit_confidence"}], "model", "canonical_channels": [{"name",
//                  "description"}], "canonical_units": [{"name", "description"}]}
// A body that is no such object is answered 422. The caller checks the login first (the
// normaliser takes the service's token: "Bearer" with "X-Velmor-Auth: legacy", "JWT" with
// "graphql").

#include "devservice/http.h"

namespace velmor::dev {

inline constexpr const char* NORMALIZER_MODEL = "devservice-normalizer-1";

HttpReply normalizer_answer(const HttpRequest& request);

}  // namespace velmor::dev
