#pragma once

#include "broadcaster/model/PluginInstance.h"

#include <QString>
#include <cstdint>

extern "C" {

// The contract with plug-in libraries. The record and its texts belong to
// the plug-in and stay valid while it is loaded.
struct PluginInfo
{
    const char* Name;
    const char* Description;
    // Shown as major.minor.release from the top byte and the two low nibbles.
    std::uint16_t Version;
    // The plug-in's identity: a GUID in text form with braces.
    const char* GUID;
    // Stores a new instance into *instance; the second argument is always 0.
    void (*CreateInstance)(kelvo::PluginInstancePtr* instance, std::intptr_t reserved);
};

// Exported by a plug-in library as "GetPluginInfo"; handed to a built-in.
typedef const PluginInfo* (*PluginInfoProc)();
// Exported by a package as "RegisterPackage": fills the host's slot with the
// package's info procedure while the package starts.
typedef void (*PackageRegisterProc)(PluginInfoProc* slot);
}

namespace kelvo {

// "%d.%d.%d" of the top byte and the two low nibbles: 291 gives 1.2.3.
QString PluginVersionToStr(std::uint16_t version);

} // namespace kelvo
