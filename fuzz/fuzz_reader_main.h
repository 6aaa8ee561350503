#pragma once
// The body every reader's fuzz target shares: the input becomes a file (the readers take a path),
// the reader converts it twice with a token that is never cancelled and reports progress to
// nowhere: once with a given start time, once without, so that the start comes from the file
// itself (its Utc column or its header date); the errors the reader documents (velmor::Error)
// are expected answers to bad input, anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding.

#include "core/errors.h"
#include "racecalc/converters/base_converter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace velmor::fuzz {

inline void quiet_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

// The input file of this process, in memory-backed storage where there is some.
inline const QString& input_path(const char* extension) {
    static const QString path = [extension] {
        const QString dir = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QStringLiteral("%1/velmor-fuzz-%2.%3").arg(dir).arg(getpid()).arg(QString::fromLatin1(extension));
    }();
    return path;
}

// Also checks the shape of every table the reader returns: rows as wide as the channel list.
inline int run_one(const BaseTelemetryConverter& reader, const char* extension, const uint8_t* data, size_t size) {
    static bool initialised = [] {
        qInstallMessageHandler(quiet_messages);
        return true;
    }();
    (void)initialised;
    const QString& path = input_path(extension);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const std::optional<int64_t> utc0_ms : {std::optional<int64_t>(1000), std::optional<int64_t>()}) {
        try {
            auto table = reader.convert(path, no_callback, utc0_ms, CancellationToken::never());
            if (table && table->data.rows() > 0 && table->data.columns() != table->channels.size()) std::abort();
        } catch (const velmor::Error&) {
        }
    }
    return 0;
}

}  // namespace velmor::fuzz
