// Quillday: a small desktop reminder. The program itself needs Qt Core only:
// what ends at once (the login start with nothing to show) ends here, and
// the windows are loaded only when one is to show.
#include "DataDir.h"
#include "DateForms.h"
#include "LoginStart.h"
#include "WindowEntry.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList out;
    for (int i = 1; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    // At login (/P /QNM) Quillday mostly quits at once: decide that with the
    // files alone, before the windowing system is loaded or a display is
    // needed. Anything the normal start-up would show or write takes it.
    if (qd::loginStartEnds(qd::dataDirPath(), argumentsOf(argc, argv), QDateTime::currentDateTime(),
                           qd::DateForms::fromLocale(QLocale())))
        return 0;

    return runWindow(argc, argv);
}
