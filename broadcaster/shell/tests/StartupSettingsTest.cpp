/*
 * Checks how ServiceSettings loads the service addresses from a settings section: missing values
 * are written in as defaults, stored ones have surrounding blanks and a trailing slash removed,
 * and an empty one falls back to the default. Also checks missingWindowSystem's text for
 * combinations of platform and display variables, and the argument list activationCommand builds
 * for the session bus.
 */
#include "broadcaster/model/ServiceAddresses.h"
#include "broadcaster/shell/core/WindowSystem.h"
#include "broadcaster/shell/settings/ServiceSettings.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The service addresses are settings: the defaults are written in for the
// station to see and change, and what it writes is used.
TEST(ServiceSettings, DefaultsAreWrittenInAndStoredAddressesUsed)
{
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection("Services");
    ServiceSettings services = ServiceSettings::Load(*section);
    EXPECT_EQ(services.directory, kDirectoryAddress);
    EXPECT_EQ(services.live365Api, kLive365ApiAddress);
    // Load writes the defaults into the section it reads from.
    EXPECT_EQ(section->ReadString("Directory", {}), kDirectoryAddress);
    EXPECT_EQ(section->ReadString("Live365Api", {}), kLive365ApiAddress);
    EXPECT_EQ(services.directoryHost(), "www.tunefold.example");

    section->WriteString("Directory", "http://127.0.0.1:8123/");
    // Blanks around the value are removed along with any trailing slash.
    section->WriteString("Live365Api", " http://127.0.0.1:8124 ");
    services = ServiceSettings::Load(*section);
    EXPECT_EQ(services.directory, "http://127.0.0.1:8123");
    EXPECT_EQ(services.live365Api, "http://127.0.0.1:8124");
    // directoryHost keeps the port along with the host.
    EXPECT_EQ(services.directoryHost(), "127.0.0.1:8123");

    section->WriteString("Directory", "");
    // An empty value falls back to the default.
    EXPECT_EQ(ServiceSettings::Load(*section).directory, kDirectoryAddress);

    // Blanks before a trailing slash go too: what is written back reads the same.
    section->WriteString("Directory", "http://127.0.0.1:8123 / ");
    EXPECT_EQ(ServiceSettings::Load(*section).directory, "http://127.0.0.1:8123");
    // A second Load of the same stored value gives the same address.
    EXPECT_EQ(ServiceSettings::Load(*section).directory, "http://127.0.0.1:8123");
}

TEST(WindowSystem, AMissingDisplayIsNamedBeforeQtWouldAbort)
{
    struct Case
    {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* missing; // empty when a window can be shown
    };
    // With no platform set, either display variable is enough; xcb needs DISPLAY and wayland needs
    // WAYLAND_DISPLAY; offscreen needs neither, and a list ending in offscreen passes without a
    // display.
    const Case cases[] = {
        {"", "", "", "neither DISPLAY nor WAYLAND_DISPLAY"},
        {"", ":1", "", ""},
        {"", "", "wayland-0", ""},
        {"xcb", "", "wayland-0", "DISPLAY is not set"},
        {"xcb", ":1", "", ""},
        {"wayland", ":1", "", "WAYLAND_DISPLAY is not set"},
        {"offscreen", "", "", ""},
        {"xcb;offscreen", "", "", ""},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        // Only non-empty values are inserted, so an empty field means the variable is unset.
        for (auto [key, value] : {std::pair{"QT_QPA_PLATFORM", c.platform},
                                  {"DISPLAY", c.display},
                                  {"WAYLAND_DISPLAY", c.wayland}})
            if (*value)
                environment.insert(QLatin1String(key), QLatin1String(value));
        const QString missing = missingWindowSystem(environment);
        SCOPED_TRACE(c.platform);
        if (*c.missing) {
            EXPECT_TRUE(missing.startsWith("no display to show its window on"))
                << missing.toStdString();
            EXPECT_TRUE(missing.contains(QLatin1String(c.missing))) << missing.toStdString();
        } else {
            EXPECT_TRUE(missing.isEmpty()) << missing.toStdString();
        }
    }
}

TEST(WindowSystem, TheBusStartsTheProgramOnTheRootItWasRegisteredFrom)
{
    // The root is passed through env as one argument, so a root containing a space stays whole,
    // and the program path comes next, followed by "/AUTOMATION".
    EXPECT_EQ(activationCommand("/opt/kelvo/sendrix", "/srv/station one"),
              (QStringList{"/usr/bin/env", "KELVO_ROOT=/srv/station one", "/opt/kelvo/sendrix",
                           "/AUTOMATION"}));
}

} // namespace
} // namespace kelvo
