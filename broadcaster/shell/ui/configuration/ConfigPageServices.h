#pragma once

#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/plugins/BuiltinPlugin.h"
#include "broadcaster/streaming/http/HttpLimits.h"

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
    QString directoryAddress = kDirectoryAddress;
    // The station lookup waits for its answer; these bound the wait.
    HttpLimits lookupLimits{5000, 15000, 1024 * 1024};
    QString signupAddress = kDirectoryAddress + QStringLiteral("/broadcasters/signup.html");
    // The settings frames of the relay kinds built into the program.
    std::function<std::vector<BuiltinPlugin>()> relayFrames;
};

} // namespace kelvo
