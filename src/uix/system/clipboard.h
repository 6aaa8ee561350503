#pragma once
// The system clipboard.

#include <QVariant>

namespace velmor::uix {

// Puts the text form of value on the system clipboard (it copies; nothing is pasted). Numbers
// are written as the JSON library writes them ("12.0", "0.1"), booleans "True" and "False".
void paste_clipboard(const QVariant& value);

// The text form paste_clipboard uses.
QString clipboard_text(const QVariant& value);

}  // namespace velmor::uix
