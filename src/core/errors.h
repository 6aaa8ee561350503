#pragma once
// Exception types of the application. Each carries the user- or log-facing text as what().
// None of them may escape a Qt slot, a lambda run by the event loop or a thread: wrap such
// code in guarded() (threading.h).

#include <stdexcept>
#include <string>

namespace velmor {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : std::runtime_error(text) {}
    // Short kind name used in log lines ("ValueError: ...").
    virtual const char* kind() const noexcept { return "Error"; }
};

#define VELMOR_ERROR_TYPE(Name)                                                       \
    class Name : public Error {                                                       \
    public:                                                                           \
        explicit Name(const std::string& text) : Error(text) {}                       \
        const char* kind() const noexcept override { return #Name; }                  \
    };

// A value of the right type but unusable content (bad text, out of range, no match).
VELMOR_ERROR_TYPE(ValueError)
// A dictionary key that must be there is missing.
VELMOR_ERROR_TYPE(KeyError)
// An index outside a sequence.
VELMOR_ERROR_TYPE(IndexError)
// A failure at run time that fits no other kind (a resource that cannot be found, ...).
VELMOR_ERROR_TYPE(RuntimeError)
// A file system or network failure.
VELMOR_ERROR_TYPE(IOError)
// An operation that a subclass must provide.
VELMOR_ERROR_TYPE(NotImplementedError)
// An object of the wrong kind for the operation (a behaviour given a host it cannot serve).
VELMOR_ERROR_TYPE(TypeError)

#undef VELMOR_ERROR_TYPE

}  // namespace velmor
