/*
 * Turns a model name into the canonical path of a regular file: the name is checked as text first,
 * then resolved on disk, and the result is compared with the folder once links are followed.
 */
#include "uix/imu/model_path.h"

#include "core/errors.h"
#include "core/text.h"

#include <QDir>
#include <QFileInfo>

namespace velmor::uix {

QString resolve_model_file(const QString& models_dir, const QString& name) {
    if (name.trimmed().isEmpty()) throw ValueError("Model: no model file named");
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('\0')) || QDir::isAbsolutePath(name) ||
        (name.size() > 1 && name[1] == QLatin1Char(':')))
        throw ValueError(format("Model: \"{}\" is not a file name inside the models folder", name));
    for (const QString& segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw ValueError(format("Model: \"{}\" is not a file name inside the models folder", name));
    }
    // canonicalFilePath gives an empty string for a path that does not exist.
    const QString root = QFileInfo(models_dir).canonicalFilePath();
    if (root.isEmpty()) throw ValueError(format("Model: no models folder {}", models_dir));
    const QFileInfo file(QDir(root).filePath(name));
    const QString target = file.canonicalFilePath();
    if (target.isEmpty()) throw ValueError(format("Model: no model file \"{}\"", name));
    // The added slash keeps a sibling out: /a/models2/x.obj starts with /a/models too.
    if (!target.startsWith(root + QLatin1Char('/')))
        throw ValueError(format("Model: \"{}\" leads outside the models folder", name));
    if (!QFileInfo(target).isFile()) throw ValueError(format("Model: \"{}\" is not a file", name));
    return target;
}

}  // namespace velmor::uix
