/*
 * Holds the fixed plug-in records of the four built-in settings pages, each with a name, a
 * description, a version, an identifier and a create function that refuses, and hands out pointers
 * to them.
 */
#include "broadcaster/shell/settings/ConfigPageRecords.h"

#include "platform/core/Error.h"

namespace kelvo {
namespace {

// The create function of every record: the pages are made by the program, so any plug-in style
// creation throws.
void refuse(PluginInstancePtr*, std::intptr_t)
{
    throw Error(QStringLiteral("Plugin: configuration pages are created by the program only"));
}

// The one version shared by all four records.
constexpr std::uint16_t kVersion = 0x100;

constexpr PluginInfo kGeneral{
    "General options",
    "Wox overlay options.\r\n\r\nStarting, logging and the sound device to capture from.", kVersion,
    "{14A8197A-1C22-469E-BFF3-A053943AC588}", &refuse};

constexpr PluginInfo kMember{
    "Member configuration plugin",
    "Plugin to configure member details.\r\n\r\nThe login under which the station is announced.",
    kVersion, "{8173EEA1-DFAF-4073-85F2-C0970CA94C94}", &refuse};

constexpr PluginInfo kStation{
    "Station configuration plugin",
    "Plugin to configure station details.\r\n\r\nThe listing shown by the directory service.",
    kVersion, "{A4265B00-7E75-4FDB-85D1-27FD0284872D}", &refuse};

constexpr PluginInfo kStatistics{
    "Statistic relays configuration plugin",
    "Plugin to configure statistic relays.\r\n\r\nThe servers whose listeners are counted.",
    kVersion, "{7D16A38A-4157-4858-8735-F4D45E231437}", &refuse};

} // namespace

// The records are constexpr statics, so the pointers stay valid for the whole run.
const PluginInfo* generalPageInfo()
{
    return &kGeneral;
}

const PluginInfo* memberPageInfo()
{
    return &kMember;
}

const PluginInfo* stationPageInfo()
{
    return &kStation;
}

const PluginInfo* statisticsPageInfo()
{
    return &kStatistics;
}

} // namespace kelvo
