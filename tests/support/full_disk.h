#pragma once
// A small tmpfs mounted on a folder for the life of the object, to stand for a full disk. It needs
// root to mount: mounted() is false elsewhere, and the case skips.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velmor::testing {

class FullDisk {
public:
    // size as mount takes it ("64k").
    explicit FullDisk(const QString& path, const QString& size = QStringLiteral("64k")) : path_(path) {
        QDir().mkpath(path_);
        mounted_ = QProcess::execute(QStringLiteral("mount"),
                                     {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", path_}) == 0;
    }
    ~FullDisk() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {"-l", path_});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& path() const { return path_; }

    // Writes one file until the disk takes no more: after it, a write of a byte more fails.
    void fill() const {
        QFile fill(QDir(path_).filePath(QStringLiteral("fill")));
        if (!fill.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        const QByteArray block(4096, '\0');
        while (fill.write(block) == block.size() && fill.flush()) {}
        const QByteArray byte(1, '\0');
        while (fill.write(byte) == 1 && fill.flush()) {}
    }

private:
    QString path_;
    bool mounted_ = false;
};

}  // namespace velmor::testing
