/*
 * Two helpers for a Linux desktop start: one reads the Qt platform and display variables, the
 * other builds an env command line.
 */
#include "broadcaster/shell/core/WindowSystem.h"

namespace kelvo {

QString missingWindowSystem(const QProcessEnvironment& environment)
{
    const QString platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // With a list Qt falls back on the next platform by itself.
    if (platforms.contains(QLatin1Char(';')))
        return {};
    // Only the name before the first colon counts, so "wayland-egl:x" is checked as a Wayland
    // platform.
    const QString platform = platforms.section(QLatin1Char(':'), 0, 0);
    // With no platform named, a display of either kind is enough.
    if (platform.isEmpty() && !x11 && !wayland)
        return QStringLiteral("no display to show its window on (neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set)");
    if (platform == QLatin1String("xcb") && !x11)
        return QStringLiteral("no display to show its window on (DISPLAY is not set)");
    if (platform.startsWith(QLatin1String("wayland")) && !wayland)
        return QStringLiteral("no display to show its window on (WAYLAND_DISPLAY is not set)");
    return {};
}

QStringList activationCommand(const QString& program, const QString& suiteFolder)
{
    // env sets KELVO_ROOT for the program, which is started with /AUTOMATION.
    return {QStringLiteral("/usr/bin/env"), QStringLiteral("KELVO_ROOT=") + suiteFolder, program,
            QStringLiteral("/AUTOMATION")};
}

} // namespace kelvo
