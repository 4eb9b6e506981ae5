// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramModule.h"
#include "WindowEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <dlfcn.h>

namespace {

// Beside the program in the build folder; in the module folder once
// installed (QUILLDAY_MODULE_DIR_FROM_PROGRAM is that folder relative to the
// program's).
QStringList candidates(const QString &name)
{
    // The link is resolved to the real binary, so the folder is right even when the program was
    // started through a symbolic link.
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // The order matters: a module beside the program wins over an installed one.
    return {QDir(programDir).filePath(name),
            QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(QUILLDAY_MODULE_DIR_FROM_PROGRAM) + u'/' + name))};
}

} // namespace

void *programModuleEntry(const char *fileName, const char *entry, QByteArray &why)
{
    const QString name = QString::fromUtf8(fileName);
    QByteArray errors;
    for (const QString &path : candidates(name)) {
        // A missing file adds nothing to errors, so why tells of a module that exists but failed,
        // and lists the paths tried only when there was no such failure.
        if (!QFileInfo::exists(path))
            continue;
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!module) {
            errors += ::dlerror();
            continue;
        }
        // The module is not closed, so the address stays valid for the caller.
        if (void *found = ::dlsym(module, entry))
            return found;
        // A module without the entry does not end the search; the next candidate is still tried.
        errors += ::dlerror();
    }
    why = errors.isEmpty() ? "not found in " + candidates(name).join(QStringLiteral(", ")).toLocal8Bit() : errors;
    return nullptr;
}

int runWindow(int argc, char *argv[], const char *dataDirOption, const char *syncFileOption)
{
    QByteArray why;
    if (auto entry = reinterpret_cast<QuilldayWindowMain>(programModuleEntry(QUILLDAY_WINDOW_MODULE, QUILLDAY_WINDOW_ENTRY, why)))
        return entry(argc, argv, dataDirOption, syncFileOption);
    std::fprintf(stderr, "quillday: cannot load the windows (%s): %s\n", QUILLDAY_WINDOW_MODULE, why.constData());
    return 1;
}
