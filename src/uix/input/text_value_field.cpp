/*
 * Limits and cleans free text before handing it to ValueField::insert_text().
 */
#include "uix/input/text_value_field.h"

#include "core/log.h"

namespace velmor::uix {

void TextValueField::insert_text(const QString& substring, bool from_undo) {
    // The length is checked before inserting, so at 99 of 100 characters a paste of 10 still goes
    // in whole.
    if (text().size() >= max_len_) return;
    QString s = substring;
    if (s.endsWith(QLatin1Char('\t'))) s.chop(1);
    ValueField::insert_text(s, from_undo);
}

// Side effect: compiles the pattern.
void BetterTextInput::set_regex(const QString& pattern) {
    if (pattern == pattern_.pattern()) return;
    pattern_.setPattern(pattern);
    if (!pattern.isEmpty() && !pattern_.isValid())
        log_warning("BetterTextInput: invalid pattern {}: {}", pattern, pattern_.errorString());
    emit regexChanged();
}

void BetterTextInput::insert_text(const QString& substring, bool from_undo) {
    // The length is taken before stripping, so characters the pattern would remove still count
    // towards max_chars.
    if (!from_undo && text().size() + substring.size() > max_chars_) return;
    QString s = substring;
    if (!pattern_.pattern().isEmpty() && pattern_.isValid()) s.remove(pattern_);
    ValueField::insert_text(s, from_undo);
}

}  // namespace velmor::uix
