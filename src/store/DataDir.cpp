// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataDir.h"

#include "SaveFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace qd {

namespace {

const QString DataFolderKey = QStringLiteral("DataFolder");

// Most tries to store a setting while another program keeps changing the
// file.
constexpr int MostTries = 3;

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) ? home : QString();
}

// A per-user folder by the XDG base directory rules: the variable when it is
// an absolute path, else the fallback below the home folder; empty when none
// is known. Read here rather than through QStandardPaths, which takes the
// root for an unset HOME and the current folder for a relative path.
QString userFolder(const char *variable, const char *belowHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(set))
        return set;
    const QString home = homeFolder();
    return home.isEmpty() ? QString() : QDir(home).filePath(QLatin1StringView(belowHome));
}

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The settings file is read by QSettings, which would wait on a FIFO and
// read a device without end: only a regular file is read.
void checkReadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw readError(path, QStringLiteral("it is not a regular file"));
    if (!info.isReadable())
        throw readError(path, QStringLiteral("Permission denied"));
}

QByteArray settingsBytesWith(const QByteArray &old, const QString &folder)
{
    // QSettings writes its own format (quoting, escapes) into a scratch
    // copy; the save routine then puts those bytes in place.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw QuilldayError(QStringLiteral("Could not store the data folder: no temporary folder could be made"));
    const QString path = scratch.filePath(QStringLiteral("quillday.conf"));
    saveFile(path, old);
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(DataFolderKey, folder);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw QuilldayError(QStringLiteral("Could not store the data folder in %1: its settings could not be read")
                                    .arg(shown(settingsFilePath())));
    }
    return readFileBytes(path);
}

} // namespace

QString settingsFilePath()
{
    const QString config = userFolder("XDG_CONFIG_HOME", ".config");
    return config.isEmpty() ? QString() : QDir(config).filePath(QStringLiteral("quillday/quillday.conf"));
}

namespace {

// A path the settings file gives under key, as written there.
std::optional<QString> storedPath(const QString &key)
{
    const QString path = settingsFilePath();
    if (path.isEmpty() || (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()))
        return std::nullopt;
    checkReadable(path);
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        throw readError(path, QStringLiteral("it is not a settings file Quillday can read"));
    const QVariant value = settings.value(key);
    // An unquoted comma makes a list of the value.
    const QString folder = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace

std::optional<QString> storedDataDir() { return storedPath(DataFolderKey); }

std::optional<QString> storedSyncFile()
{
    std::optional<QString> file = storedPath(QStringLiteral("SyncFile"));
    if (!file)
        return file;
    if (file->startsWith(QStringLiteral("~/"))) {
        const QString home = homeFolder();
        if (home.isEmpty())
            throw QuilldayError(QStringLiteral("The sync file in %1 is \"%2\", but no home folder is known: "
                                               "set HOME, or write the whole path there")
                                    .arg(shown(settingsFilePath()), *file));
        *file = home + file->mid(1);
    }
    if (!QDir::isAbsolutePath(*file))
        throw QuilldayError(QStringLiteral("The sync file in %1 is \"%2\", which is not an absolute path: "
                                           "write the whole path, beginning with / or ~/")
                                .arg(shown(settingsFilePath()), *file));
    return QDir::cleanPath(*file);
}

void storeDataDir(const QString &folder)
{
    const QString path = settingsFilePath();
    if (path.isEmpty())
        throw QuilldayError(QStringLiteral("Could not store the data folder: no folder for the settings is known; "
                                           "set HOME or XDG_CONFIG_HOME"));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw QuilldayError(QStringLiteral("Could not create the folder %1").arg(shown(QFileInfo(path).absolutePath())));
    for (int attempt = 1;; ++attempt) {
        FileStamp stamp;
        QByteArray old;
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            checkReadable(path);
            old = readFileBytes(path, &stamp);
        }
        try {
            saveFile(path, settingsBytesWith(old, folder), stamp);
            return;
        } catch (const FileChangedElsewhere &) {
            if (attempt == MostTries)
                throw;
        }
    }
}

DataDirChoice chooseDataDir(const std::optional<QString> &commandLine)
{
    if (commandLine && !commandLine->isEmpty())
        return {QDir(*commandLine).absolutePath(), DataDirSource::CommandLine};
    const QString variable = qEnvironmentVariable("QUILLDAY_DATA_DIR");
    if (!variable.isEmpty())
        return {QDir(variable).absolutePath(), DataDirSource::Environment};
    if (std::optional<QString> stored = storedDataDir()) {
        QString folder = *stored;
        if (folder == u'~' || folder.startsWith(QStringLiteral("~/"))) {
            const QString home = homeFolder();
            if (home.isEmpty())
                throw QuilldayError(QStringLiteral("The data folder in %1 is \"%2\", but no home folder is known: "
                                                   "set HOME, or write the whole path there")
                                        .arg(shown(settingsFilePath()), folder));
            folder = home + folder.mid(1);
        }
        if (!QDir::isAbsolutePath(folder))
            throw QuilldayError(QStringLiteral("The data folder in %1 is \"%2\", which is not an absolute path: "
                                               "write the whole path, beginning with / or ~/")
                                    .arg(shown(settingsFilePath()), folder));
        return {QDir::cleanPath(folder), DataDirSource::SettingsFile};
    }
    const QString base = userFolder("XDG_DATA_HOME", ".local/share");
    if (base.isEmpty())
        return {};
    // Named here rather than through the application's name, so that it is
    // the same folder before any QCoreApplication exists.
    return {QDir(base).filePath(QStringLiteral("Quillday")), DataDirSource::Default};
}

QString dataDirPath(const std::optional<QString> &commandLine)
{
    return chooseDataDir(commandLine).path;
}

QuilldayError noDataDirError()
{
    const QString why = qEnvironmentVariable("HOME").isEmpty() ? QStringLiteral("HOME is not set")
                                                                : QStringLiteral("HOME is not an absolute path");
    return QuilldayError(QStringLiteral("No folder for the data files could be found: %1; "
                                        "set HOME, or QUILLDAY_DATA_DIR to the folder to use")
                             .arg(why));
}

QString configHomePath()
{
    const QString config = userFolder("XDG_CONFIG_HOME", ".config");
    if (config.isEmpty())
        throw QuilldayError(QStringLiteral("No home folder is known: HOME is not set to an absolute path, "
                                           "and XDG_CONFIG_HOME is not one either"));
    return QDir::cleanPath(config);
}

QString dataDir(const std::optional<QString> &commandLine)
{
    const QString dir = dataDirPath(commandLine);
    if (dir.isEmpty())
        throw noDataDirError();
    if (!QDir().mkpath(dir))
        throw QuilldayError(QStringLiteral("Could not create the data folder %1").arg(shown(dir)));
    return dir;
}

} // namespace qd
