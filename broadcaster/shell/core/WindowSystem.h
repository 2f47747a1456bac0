#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kelvo {

// Why no window can be shown with this environment, decided as Qt decides
// on its platform; empty when one can. Qt itself would abort.
QString missingWindowSystem(const QProcessEnvironment& environment);

// The command the session bus runs to start the automation server: the
// program on the suite root it was registered from, since the bus starts
// it with the bus's own environment, not the caller's.
QStringList activationCommand(const QString& program, const QString& suiteFolder);

} // namespace kelvo
