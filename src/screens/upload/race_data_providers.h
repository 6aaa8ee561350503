#pragma once
// The log formats the upload wizard reads: each provider's member name (sent to the service as
// the upload's source), its display text (shown in the provider menu and sent to the channel
// normaliser as the source vendor), its two file extensions, its file-chooser filter and its
// converter.

#include "racecalc/converters/base_converter.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

namespace velmor::screens {

enum class RaceDataProviders { Quorvane_CSV, VBox, AIM_CSV, MoTEC };

// The stepper moves of the wizard shell.
enum class StepAction { NEXT, PREV, RESET, COMPLETE, GOTO };

// "Quorvane_CSV", "VBox", "AIM_CSV", "MoTEC".
QString provider_member_name(RaceDataProviders provider);
// "Quorvane CSV", "VBox", "AIM CSV", "MoTEC".
QString provider_display_text(RaceDataProviders provider);
// The provider whose display text this is.
std::optional<RaceDataProviders> provider_from_display_text(const QString& text);
// The display texts in the order of the provider menu: "Quorvane CSV", "AIM CSV", "MoTEC", "VBox".
QStringList provider_menu_texts();
// The two extensions, lower case then upper case: {"vbo", "VBO"}.
QStringList get_log_formats(RaceDataProviders provider);
// The file-chooser filter: the description, then "*.<ext>" per extension
// ({"VBox log files", "*.vbo", "*.VBO"}).
QStringList get_wildcard_file_filter(RaceDataProviders provider);
// A new converter of the provider's reader.
std::unique_ptr<BaseTelemetryConverter> make_provider_converter(RaceDataProviders provider);

// The version of the log-conversion library, sent with every upload.
QString get_telemetry_integration_version();

}  // namespace velmor::screens
