// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayCheck.h"

#include <dlfcn.h>

namespace qd {

namespace {

// The value after one of Qt's own arguments ("-platform offscreen").
QString qtArgument(const QStringList &arguments, const QString &name)
{
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == u'-' + name || arguments.at(i) == QStringLiteral("--") + name)
            return arguments.at(i + 1);
    }
    return {};
}

template <class Function>
Function symbol(void *library, const char *name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// Connects to a display through the library Qt's platform uses, then
// disconnects; nothing when that library cannot be loaded. The library stays
// loaded: the window module would load it again at once.
std::optional<bool> xDisplayOpens(const QByteArray &name)
{
    void *xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return std::nullopt;
    const auto connect = symbol<void *(*)(const char *, int *)>(xcb, "xcb_connect");
    const auto hasError = symbol<int (*)(void *)>(xcb, "xcb_connection_has_error");
    const auto disconnect = symbol<void (*)(void *)>(xcb, "xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return std::nullopt;
    // Always a connection, in an error state when the display did not open.
    void *connection = connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    const bool opened = connection && hasError(connection) == 0;
    if (connection)
        disconnect(connection);
    return opened;
}

std::optional<bool> waylandDisplayOpens(const QByteArray &name)
{
    // A connection handed over in WAYLAND_SOCKET can be taken once only:
    // trying it would take it from Qt.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return std::nullopt;
    void *wayland = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!wayland)
        return std::nullopt;
    const auto connect = symbol<void *(*)(const char *)>(wayland, "wl_display_connect");
    const auto disconnect = symbol<void (*)(void *)>(wayland, "wl_display_disconnect");
    if (!connect || !disconnect)
        return std::nullopt;
    void *display = connect(name.isEmpty() ? nullptr : name.constData());
    if (display)
        disconnect(display);
    return display != nullptr;
}

} // namespace

std::optional<QString> whyNoDisplay(const QStringList &arguments)
{
    QString platform = qtArgument(arguments, QStringLiteral("platform"));
    if (platform.isEmpty())
        platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    QByteArray x = qtArgument(arguments, QStringLiteral("display")).toLocal8Bit();
    if (x.isEmpty())
        x = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");

    // The platforms Qt tries, in its order: Wayland first where it is named.
    QStringList tried;
    if (platform.isEmpty()) {
        if (x.isEmpty() && wayland.isEmpty())
            return QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset");
        if (!wayland.isEmpty())
            tried << QStringLiteral("wayland");
        tried << QStringLiteral("xcb");
    } else {
        // "name:options;name:options..."
        for (const QString &entry : platform.split(u';', Qt::SkipEmptyParts)) {
            const QString name = entry.section(u':', 0, 0);
            if (name != QLatin1String("xcb") && !name.startsWith(QLatin1String("wayland")))
                return std::nullopt;
            tried << name;
        }
    }

    QStringList reasons;
    for (const QString &name : tried) {
        if (name == QLatin1String("xcb") && x.isEmpty()) {
            reasons << QStringLiteral("DISPLAY is unset");
            continue;
        }
        const bool isX = name == QLatin1String("xcb");
        const std::optional<bool> opens = isX ? xDisplayOpens(x) : waylandDisplayOpens(wayland);
        if (!opens || *opens)
            return std::nullopt;
        reasons << (isX ? QStringLiteral("the X display %1 cannot be opened").arg(QString::fromLocal8Bit(x))
                        : QStringLiteral("the Wayland display %1 cannot be opened")
                              .arg(wayland.isEmpty() ? QStringLiteral("wayland-0") : QString::fromLocal8Bit(wayland)));
    }
    if (reasons.isEmpty())
        return std::nullopt;
    reasons.removeDuplicates();
    return reasons.join(QStringLiteral("; "));
}

} // namespace qd
