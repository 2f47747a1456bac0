#pragma once

#include "studio_common/BroadcasterLink.h"
#include "studio_common/SingleInstanceGuard.h"

#include <QString>
#include <functional>

class QApplication;

namespace kelvo {

class Notifier;
class SuiteRoot;
class TSplashForm;

// Runs a studio program's composition root and its event loop. An error
// while the program is put together (a suite root that cannot be made, a
// table layer or a player that cannot start) is shown in a box titled with
// the application's name, and the program ends with 1 instead of aborting.
int runStudio(const std::function<int()>& program);

// The start every studio program shares: a second copy ends at once, the
// splash shows while the program is put together, and `title` names the
// message boxes. `program` composes the program and runs its event loop.
int studioMain(int argc, char** argv, StudioProgram which, const QString& title,
               const std::function<int(QApplication&, TSplashForm*)>& program);

// How a studio program reaches the broadcaster: the switch on `switchLine`
// of Plugins.ini, the broadcaster beside this program, over the session bus.
BroadcasterLink::Settings broadcasterLinkSettings(const SuiteRoot& root, int switchLine,
                                                  Notifier& errors,
                                                  std::function<void(bool on)> linkChanged);

} // namespace kelvo
