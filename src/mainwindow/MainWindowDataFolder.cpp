// SPDX-License-Identifier: GPL-3.0-or-later
// "Data folder..." in the page control's popup menu: the user picks the folder
// Quillday keeps its files in from now on (a synced one, for instance). The
// window saves what it holds first, as at the quit, so that the files copied
// into an empty folder carry this run's settings and jotter; then the
// program starts anew on the folder chosen.
#include "MainWindow.h"

#include "DataFolderChoice.h"
#include "JotterEdit.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTimer>

using namespace qd;

void MainWindow::setupDataFolder()
{
    m_dataFolder = new QAction(QStringLiteral("Data folder…"), this);
    m_dataFolder->setObjectName(QStringLiteral("DataFolder"));
    // Beside "Start at login", before the separator and Quit.
    const QList<QAction *> items = m_pagesMenu->actions();
    const qsizetype at = items.indexOf(m_startAtLogin);
    m_pagesMenu->insertAction(at >= 0 && at + 1 < items.size() ? items.at(at + 1) : nullptr, m_dataFolder);
    connect(m_dataFolder, &QAction::triggered, this, [this] { guard([this] { onDataFolderClicked(); }); });
}

void MainWindow::onDataFolderClicked()
{
    const QString current = m_session.paths().dir;
    const std::optional<QString> chosen = prompter().chooseFolder(QStringLiteral("Data folder"), current);
    if (!chosen)
        return;
    if (QDir(*chosen).canonicalPath() == QDir(current).canonicalPath())
        return;
    saveForQuit();
    const DataFolderUse use = useDataFolder(current, *chosen);
    QString text = use.copied.isEmpty()
        ? QStringLiteral("Quillday keeps its files in %1 from now on, and uses the files it holds.")
        : QStringLiteral("Quillday keeps its files in %1 from now on; this folder's files were copied there "
                         "and stay where they were.");
    text = text.arg(QDir::toNativeSeparators(use.folder));
    if (use.nextStart.source == DataDirSource::Environment && use.nextStart.path != use.folder)
        text += QStringLiteral("\nQUILLDAY_DATA_DIR names %1, which a start without --data-dir still takes.")
                    .arg(QDir::toNativeSeparators(use.nextStart.path));
    prompter().notice(text);
    m_quitting = true;
    m_clockTimer->stop();
    hide();
    if (m_services.restartOn)
        m_services.restartOn(use.folder);
}
