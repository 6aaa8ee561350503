/*
 * Keeps the facts about each log provider in one table and answers lookups from it: names,
 * extensions and chooser filter by enum value, and the enum value by display text. The menu order
 * and the choice of converter are kept apart from the table, so a new provider needs an enum
 * value, a row, a menu entry and a switch case.
 */
#include "screens/upload/race_data_providers.h"

#include "racecalc/converters/aim_converter.h"
#include "racecalc/converters/converter_version.h"
#include "racecalc/converters/motec_converter.h"
#include "racecalc/converters/vbox_converter.h"
#include "racecalc/converters/vexacord_csv_converter.h"

namespace velmor::screens {

namespace {

struct ProviderRow {
    RaceDataProviders provider;
    const char* member;
    const char* display;
    const char* extension;
    const char* filter;
};

// Row order is not the menu order, but the first row doubles as the fallback of provider_row. AIM
// CSV and MoTEC share "csv", so an extension does not identify a provider.
constexpr ProviderRow kProviderRows[] = {
    {RaceDataProviders::Quorvane_CSV, "Quorvane_CSV", "Quorvane CSV", "log", "QVN CSV log files"},
    {RaceDataProviders::VBox, "VBox", "VBox", "vbo", "VBox log files"},
    {RaceDataProviders::AIM_CSV, "AIM_CSV", "AIM CSV", "csv", "AIM CSV log files"},
    {RaceDataProviders::MoTEC, "MoTEC", "MoTEC", "csv", "MoTEC log files"},
};

const ProviderRow& provider_row(RaceDataProviders provider) {
    for (const auto& row : kProviderRows)
        if (row.provider == provider) return row;
    // Reached only for a value without a row; returning a row keeps the reference valid.
    return kProviderRows[0];
}

}  // namespace

QString provider_member_name(RaceDataProviders p) { return QString::fromLatin1(provider_row(p).member); }

QString provider_display_text(RaceDataProviders p) { return QString::fromLatin1(provider_row(p).display); }

// The match is exact and case-sensitive: "MoTEC" is found, "motec" gives nullopt.
std::optional<RaceDataProviders> provider_from_display_text(const QString& text) {
    for (const auto& row : kProviderRows)
        if (text == QLatin1String(row.display)) return row.provider;
    return std::nullopt;
}

// Each entry must equal a display text in the table, or provider_from_display_text cannot resolve
// the chosen row.
QStringList provider_menu_texts() {
    return {QStringLiteral("Quorvane CSV"), QStringLiteral("AIM CSV"), QStringLiteral("MoTEC"), QStringLiteral("VBox")};
}

QStringList get_log_formats(RaceDataProviders p) {
    const QString ext = QString::fromLatin1(provider_row(p).extension);
    return {ext, ext.toUpper()};
}

// For AIM_CSV this builds {"AIM CSV log files", "*.csv", "*.CSV"}; both cases are listed for
// choosers that match case-sensitively.
QStringList get_wildcard_file_filter(RaceDataProviders p) {
    QStringList filter{QString::fromLatin1(provider_row(p).filter)};
    for (const QString& ext : get_log_formats(p)) filter << QStringLiteral("*.") + ext;
    return filter;
}

std::unique_ptr<BaseTelemetryConverter> make_provider_converter(RaceDataProviders p) {
    switch (p) {
    case RaceDataProviders::Quorvane_CSV: return std::make_unique<VexacordCsvConverter>();
    case RaceDataProviders::VBox: return std::make_unique<VBoxTelemetryConverter>();
    case RaceDataProviders::AIM_CSV: return std::make_unique<AimTelemetryConverter>();
    case RaceDataProviders::MoTEC: return std::make_unique<MotecTelemetryConverter>();
    }
    // Reached only by a value outside the enumerators, for which there is no fallback converter.
    return nullptr;
}

QString get_telemetry_integration_version() {
    const QString version = QString::fromLatin1(TELEMETRY_INTEGRATION_VERSION).trimmed();
    // A blank version, also one of spaces only, is reported as "0.0.0", so the result is never
    // empty.
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

}  // namespace velmor::screens
