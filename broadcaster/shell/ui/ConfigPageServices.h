#pragma once

#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/streaming/HttpLimits.h"

#include <QString>
#include <functional>
#include <vector>

namespace kelvo {

class MainLoop;

// What the configuration pages need of the program.
struct ConfigPageServices
{
    // Where settings plug-in libraries are looked for.
    QString pluginFolder;
    MainLoop* mainLoop = nullptr;
    // The directory service, asked for the member's stations.
    QString directoryAddress = QStringLiteral("http://www.tunefold.example");
    // The station lookup waits for its answer; these bound the wait.
    HttpLimits lookupLimits{5000, 15000, 1024 * 1024};
    QString signupAddress = QStringLiteral("http://www.tunefold.example/broadcasters/signup.html");
    // The settings frames of the relay kinds built into the program.
    std::function<std::vector<BuiltinPlugin>()> relayFrames;
};

} // namespace kelvo
