/*
 * Unpacks a zip archive into a folder without letting a member land outside it or the whole exceed
 * a byte limit. extract_zipfile first adds up the sizes the archive states, then handles the
 * members in order: name check, link check, check of where the existing folders lead, the optional
 * filter, and last the write. An unfit member is logged and skipped, while a damaged archive, a
 * failed write or an exceeded limit throws and leaves the members already written in place. One
 * byte budget is shared by the writes of a call.
 */
#include "service/util/fileutil.h"

#include "core/errors.h"
#include "core/fileio.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <zip.h>

namespace velmor {

namespace {

struct ZipCloser {
    // Closes without writing changes back, which suits an archive that is only read.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Why a member's name is refused, or "" when it stays inside the destination: absolute paths
// (also in the Windows forms), drive letters and ".." parts.
std::string zip_member_path_problem(const std::string& name) {
    if (name.empty()) return "empty name";
    if (name.front() == '/' || name.front() == '\\') return "absolute path";
    if (name.size() >= 2 && name[1] == ':') return "drive letter";
    if (name.find('\0') != std::string::npos) return "NUL in the name";
    size_t at = 0;
    // Compares whole parts between separators, so "a/../b" is refused and "a..b" passes. When the
    // name ends in a slash, at equals the size once and the last part is empty; the next step ends
    // the loop before compare could be given a position past the end.
    while (at <= name.size()) {
        size_t end = name.find_first_of("/\\", at);
        if (end == std::string::npos) end = name.size();
        if (name.compare(at, end - at, "..") == 0) return "\"..\" in the path";
        at = end + 1;
    }
    return {};
}

bool zip_member_is_symlink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys != ZIP_OPSYS_UNIX) return false;
    // Unix archives keep the file mode in the upper 16 bits: 0xA1FF0000 shifted gives 0xA1FF,
    // whose type bits 0xA000 mean a symbolic link.
    return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// True when `path` (resolved through any links that already exist) lies inside `root`.
bool zip_inside(const QString& root, const QString& path) {
    // The canonical path is empty for something that does not exist, so callers have to pass an
    // existing path.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) return false;
    // The added slash keeps a sibling out: "/data/cache2" starts with "/data/cache" but does not
    // lie inside it.
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

// Writes one member; budget is what the archive may still write, less what this one wrote.
void zip_write_member(zip_t* archive, zip_uint64_t index, const QString& target, const std::string& name,
                      std::int64_t& budget, const QString& zipfile_path) {
    std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive, index, 0));
    if (!member) throw IOError(format("Cannot read {} from the archive: {}", name, zip_strerror(archive)));
    // A link already standing at the target is replaced, never followed.
    if (QFileInfo(target).isSymLink()) QFile::remove(target);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a throw below
    // leaves an older file untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) throw IOError(format("Cannot write {}: {}", target, out.errorString()));
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(member.get(), buffer, sizeof buffer);
        if (n < 0) throw IOError(format("Damaged member {} in the archive: {}", name, zip_file_strerror(member.get())));
        if (n == 0) break;
        // The budget is the caller's variable, so the bytes of earlier members count too. It is
        // tested before the chunk is written.
        budget -= n;
        if (budget < 0) throw IOError(format("The archive {} unpacks to more than its limit", zipfile_path));
        if (out.write(buffer, n) != n) throw IOError(format("Cannot write {}: {}", target, out.errorString()));
    }
    if (const QString error = commit_whole(out); !error.isEmpty()) throw IOError(format("Cannot write {}: {}", target, error));
}

}  // namespace

void extract_zipfile(const QString& zipfile_path, const QString& destination_dir, std::int64_t max_bytes) {
    // An empty filter stands for unpacking without a selection.
    extract_zipfile(zipfile_path, destination_dir, max_bytes, {});
}

void extract_zipfile(const QString& zipfile_path, const QString& destination_dir, std::int64_t max_bytes,
                     const ZipMemberFilter& only) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(zipfile_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t error;
        // There is no archive object to ask after a failed open, so the text is made from the code
        // alone.
        zip_error_init_with_code(&error, code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw IOError(format("Cannot open the archive {}: {}", zipfile_path, text));
    }
    if (!QDir().mkpath(destination_dir)) throw IOError(format("Cannot create the folder {}", destination_dir));
    // Resolved after the folder is made, since a missing one has no canonical path; zip_inside
    // compares against this link-free form.
    const QString root = QFileInfo(destination_dir).canonicalFilePath();
    const QDir dest(root);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // The sizes the archive states are checked before anything is written; the bytes actually
    // unpacked are counted as they come, in case a size lies.
    std::int64_t stated = 0;
    // A member without a stated size keeps 0 here, and that is what the filter gets for it.
    std::vector<std::int64_t> stated_sizes(static_cast<size_t>(std::max<zip_int64_t>(count, 0)), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            // Capped at one byte over the limit, so a huge stated size cannot overflow the sum:
            // with a limit of 100, a stated 5000 counts as 101 and is still refused. Members the
            // filter would leave out count as well.
            const auto size = static_cast<std::int64_t>(std::min<zip_uint64_t>(st.size, zip_uint64_t(max_bytes) + 1));
            stated_sizes[static_cast<size_t>(i)] = size;
            stated += size;
        }
        if (stated > max_bytes)
            throw IOError(format("The archive {} unpacks to more than {} bytes", zipfile_path, max_bytes));
    }
    std::int64_t budget = max_bytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw_name) throw IOError(format("Damaged archive {}: {}", zipfile_path, zip_strerror(archive.get())));
        const std::string name = raw_name;
        std::string problem = zip_member_path_problem(name);
        if (problem.empty() && zip_member_is_symlink(archive.get(), index)) problem = "symbolic link";
        if (!problem.empty()) {
            log_warning("extract_zipfile: refused member \"{}\" of {} ({})", name, zipfile_path, problem);
            continue;
        }
        QString relative = QString::fromStdString(name);
        // Turns the backslashes of some Windows-made archives into folder separators; the name
        // check above has already split at both kinds.
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool is_dir = relative.endsWith(QLatin1Char('/'));
        const QString target = QDir::cleanPath(dest.filePath(relative));
        const QString parent = is_dir ? target : QFileInfo(target).path();
        // A folder on the way may be a link (left there before, or made by no member of ours):
        // where it leads decides, before anything is made below it.
        QString existing = parent;
        while (!QFileInfo::exists(existing) && existing.size() > root.size()) existing = QFileInfo(existing).path();
        // existing is now the deepest folder on the way that exists: with only "a" present under
        // the root, a member "a/b/x.json" is judged by where "a" leads.
        if (!zip_inside(root, existing)) {
            log_warning("extract_zipfile: refused member \"{}\" of {} (leads outside {})", name, zipfile_path,
                        destination_dir);
            continue;
        }
        // With a filter, folder entries are skipped. It is asked after the path checks, so its
        // target leads inside the root, and before mkpath, so a member it declines leaves no empty
        // folder.
        if (only && (is_dir || !only(target, stated_sizes[static_cast<size_t>(i)]))) continue;
        // Archives need not list their folders, so the parent is made for file members too.
        if (!QDir().mkpath(parent)) throw IOError(format("Cannot create the folder {}", parent));
        if (!is_dir) zip_write_member(archive.get(), index, target, name, budget, zipfile_path);
    }
}

}  // namespace velmor
