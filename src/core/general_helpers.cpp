#include "core/general_helpers.h"

#include "core/log.h"
#include "core/text.h"

namespace velmor {

std::string DeprecatedFunction::message(const std::source_location& caller) const {
    return format("Call to deprecated function {} in {} line {}.Called from {} line {} by {}().", name_,
                  defined_.file_name(), defined_.line(), caller.file_name(), caller.line(), caller.function_name());
}

bool DeprecatedFunction::note_call(std::source_location caller) {
    {
        std::lock_guard lock(mutex_);
        if (!places_.emplace(caller.file_name(), caller.line()).second) return false;
    }
    log_warning("{}", message(caller));
    if (!description_.empty()) log_warning("{}", description_);
    return true;
}

}  // namespace velmor
