/*
 * Finds the shared library that holds the windows, loads it at run time and hands control to its
 * entry function, whose result is passed back to the caller. The candidate paths are tried in
 * order, and the first that loads and has the entry wins. Reasons for failure are gathered on the
 * way and printed only when no candidate has worked.
 */
#include "WindowEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <dlfcn.h>

namespace {

// Beside the program in the build folder; in the library folder once
// installed (QUILLDAY_WINDOW_DIR is that folder relative to the program's).
QStringList candidates()
{
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString name = QStringLiteral(QUILLDAY_WINDOW_MODULE);
    return {QDir(programDir).filePath(name),
            QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(QUILLDAY_WINDOW_DIR) + u'/' + name))};
}

} // namespace

int runWindow(int argc, char *argv[], const char *dataDirOption)
{
    QByteArray errors;
    for (const QString &path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        // Not closed again: the entry's code must stay mapped while it runs.
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
        if (!module) {
            errors += ::dlerror();
            continue;
        }
        if (auto entry = reinterpret_cast<QuilldayWindowMain>(::dlsym(module, QUILLDAY_WINDOW_ENTRY)))
            return entry(argc, argv, dataDirOption);
        errors += ::dlerror();
    }
    if (errors.isEmpty())
        errors = "not found in " + candidates().join(QStringLiteral(", ")).toLocal8Bit();
    std::fprintf(stderr, "quillday: cannot load the windows (%s): %s\n", QUILLDAY_WINDOW_MODULE, errors.constData());
    return 1;
}
