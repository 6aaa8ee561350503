#pragma once
// Time-based identifiers for records made on this device.

#include <string>

namespace velmor {

// A new version-1 (time-based) UUID as 32 lower-case hexadecimal digits without dashes: the
// 60-bit count of 100 ns intervals since 1582-10-15, a random clock sequence and a random node
// with the multicast bit set (no hardware address is read). Successive calls in a process, from
// any thread, never repeat a timestamp, so no two identifiers of a process are the same.
std::string uuid1_hex();

}  // namespace velmor
