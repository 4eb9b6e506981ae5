#include "QtSeams.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace qd {

namespace {
const QString AppTitle = QStringLiteral("Quillday");
}

QWidget *QtPrompter::owner() const
{
    // Over whichever window is in front: the main window is hidden while the
    // message dialog shows.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_parent;
}

void QtPrompter::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, AppTitle, text + QLatin1Char('.'), QMessageBox::Ok, owner());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtPrompter::notice(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, AppTitle, text, QMessageBox::Ok, owner());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtPrompter::ask(Question kind, const QString &text)
{
    const bool yesNo = kind == Question::YesNo;
    QMessageBox box(yesNo ? QMessageBox::Information : QMessageBox::Question,
                    yesNo ? QStringLiteral("Information") : QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                    owner());
    box.setTextFormat(Qt::PlainText);
    QPushButton *first = box.addButton(yesNo ? QStringLiteral("&Yes") : QStringLiteral("OK"),
                                       yesNo ? QMessageBox::YesRole : QMessageBox::AcceptRole);
    QPushButton *second = box.addButton(yesNo ? QStringLiteral("&No") : QStringLiteral("Cancel"),
                                        yesNo ? QMessageBox::NoRole : QMessageBox::RejectRole);
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    box.exec();
    return box.clickedButton() == first;
}

std::optional<QString> QtPrompter::input(const QString &caption, const QString &prompt, const QString &initial)
{
    QInputDialog dialog(owner());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMaxLength(255);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QColor> QtPrompter::chooseColour(const QColor &initial)
{
    const QColor chosen = QColorDialog::getColor(initial, owner());
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

std::optional<QFont> QtPrompter::chooseFont(const QFont &initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, owner());
    if (!ok)
        return std::nullopt;
    return chosen;
}

} // namespace qd
