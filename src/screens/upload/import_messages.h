#pragma once
// What the upload wizard tells the user about a log it read: why an import failed, in words
// for the person who chose the file, and what the reader passed over.

#include <QString>
#include <string>
#include <vector>

namespace velmor::screens {

// The toast of a failed import: the standing first sentence, then why, in plain words. error is
// the reader's error text (it names the file's path and line, which the reason drops or keeps
// as "line N"); provider the display text of the reader chosen.
QString import_failure_message(const std::string& error, const QString& path, const QString& provider);

// The toast of an import whose reader passed over or cut rows: the notes, one a line; empty
// when there are none.
QString import_notes_message(const std::vector<std::string>& notes);

}  // namespace velmor::screens
