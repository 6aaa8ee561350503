#pragma once
// The rules of the profile's links and permalink, free of any widget.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmor::screens {

// Whether the text begins like a web address: an optional scheme ("word://"), then a host part
// of at least two dot-separated words ("example.com", "www.example.com/x"). Only the beginning
// counts; what follows is not looked at. Words are runs of Unicode letters, digits and "_".
// One pass over the text: no backtracking, so long or hostile texts cost their length only.
bool link_begins_like_url(QStringView text);

// A link field's text is stored unless it is exactly "http://" or does not begin like an
// address; the empty text is stored only in the only field (only_field).
bool link_text_accepted(const QString& text, bool only_field);

// The links to save: each trimmed, without the empty ones and the bare "http://" and "https://".
QStringList links_to_save(const QStringList& links);

// The public profile's address: empty for an empty permalink, the permalink itself when it is an
// http or https address, else site + "/u/" + permalink.
QString permalink_address(const QString& permalink, const QString& site);

}  // namespace velmor::screens
