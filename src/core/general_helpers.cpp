/*
 * Logs a deprecated function's first call from each file and line, keeping the places already seen
 * in a set guarded by a mutex.
 */
#include "core/general_helpers.h"

#include "core/log.h"
#include "core/text.h"

namespace velmor {

std::string DeprecatedFunction::message(const CallSite& caller) const {
    return format("Call to deprecated function {} in {} line {}.Called from {} line {} by {}().", name_,
                  defined_.file, defined_.line, caller.file, caller.line, caller.function);
}

bool DeprecatedFunction::note_call(CallSite caller) {
    {
        std::lock_guard lock(mutex_);
        if (!places_.emplace(caller.file, caller.line).second) return false;
    }
    // The lock is released by now, so slow logging holds up no other caller.
    log_warning("{}", message(caller));
    if (!description_.empty()) log_warning("{}", description_);
    return true;
}

}  // namespace velmor
