#pragma once
// Zip archives: the catalogues fill an empty cache folder from the default archives that ship
// with the application.

#include "core/input_limits.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace velmor {

// Extracts every member of the zip archive into `destination_dir` (made when missing), keeping
// the archive's folder structure; a member file already there is replaced. A member whose path
// would leave the destination (absolute, with a ".." part, a symbolic link, or a path through a
// symbolic link that leads outside) is refused with a log line and the other members still
// extract. A missing or damaged archive, a member that fails its check and a write that fails
// (no space) raise IOError, and so does an archive that unpacks to more than max_bytes (from its
// stated sizes before anything is written, else as the bytes come).
void extract_zipfile(const QString& zipfile_path, const QString& destination_dir,
                     std::int64_t max_bytes = MAX_ZIP_EXTRACTED_BYTES);

// Which member files to write: called with the member's target path in the destination and the
// size the archive states for it; false leaves the target as it is.
using ZipMemberFilter = std::function<bool(const QString& target, std::int64_t stated_size)>;

// As above, but only the member files the filter takes are written, and no folder is made for a
// member it passes over (folder members are passed over too).
void extract_zipfile(const QString& zipfile_path, const QString& destination_dir, std::int64_t max_bytes,
                     const ZipMemberFilter& only);

}  // namespace velmor
