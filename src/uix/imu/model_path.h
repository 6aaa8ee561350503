#pragma once
// Where a model named by a setting or a catalogue is looked up: only inside one models folder.
// A name is a relative path of plain segments (no "..", ".", empty segment, absolute path, drive
// or backslash), and the file it names, with every symbolic link followed, must lie inside the
// folder (itself with its links followed) and be a regular file.

#include <QString>

namespace velmor::uix {

// The file's canonical path; a ValueError saying why when the name is refused or names no file.
QString resolve_model_file(const QString& models_dir, const QString& name);

}  // namespace velmor::uix
