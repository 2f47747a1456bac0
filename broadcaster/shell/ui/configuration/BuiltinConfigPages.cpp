/*
 * Builds the list of pages built into the program, each pairing an info procedure with a maker
 * that returns a fresh node per call. A node hands out whatever frame its stored maker builds, and
 * writes that frame into the document every time the page is left, so leaving a built-in page
 * never fails. Makers that need program services read them through a pointer to the services
 * object, which is why that object must stay alive as long as any page.
 */
#include "broadcaster/shell/ui/configuration/BuiltinConfigPages.h"

#include "broadcaster/shell/directory/StationLookup.h"
#include "broadcaster/shell/settings/ConfigPageRecords.h"
#include "broadcaster/shell/settings/TBaseConfigNode.h"
#include "broadcaster/shell/ui/configuration/TCfgFrmGeneral.h"
#include "broadcaster/shell/ui/configuration/TfrmCfgMember.h"
#include "broadcaster/shell/ui/configuration/TfrmCfgStation.h"
#include "broadcaster/shell/ui/configuration/TfrmCfgStatistics.h"
#include "broadcaster/shell/ui/configuration/TfrmStation.h"

namespace kelvo {
namespace {

// A built-in page: leaving it writes its frame into the document.
class BuiltinConfigNode final : public TBaseConfigNode
{
public:
    using FrameMaker = std::function<std::unique_ptr<IConfigFrame>()>;

    BuiltinConfigNode(QString caption, FrameMaker makeFrame)
        : TBaseConfigNode(std::move(caption)), m_makeFrame(std::move(makeFrame))
    {
    }

    bool CanClose() override
    {
        // Saving on every leave keeps the document current before the tree switches pages or the
        // dialog closes.
        SaveFrame();
        return true;
    }

protected:
    std::unique_ptr<IConfigFrame> CreateFrame() override { return m_makeFrame(); }

private:
    FrameMaker m_makeFrame;
};

// Only the pointer to the caption is captured, so it must point at a string that lives for the
// whole program, as the literals below do.
BuiltinPlugin page(PluginInfoProc info, const char* caption, BuiltinConfigNode::FrameMaker make)
{
    return {info, [caption, make = std::move(make)]() -> PluginInstancePtr {
                return std::make_shared<BuiltinConfigNode>(QLatin1String(caption), make);
            }};
}

} // namespace

std::vector<BuiltinPlugin> builtinConfigPages(const ConfigPageServices& services)
{
    // A pointer is captured rather than a copy, so later changes to the services are seen by
    // frames made afterwards.
    const ConfigPageServices* s = &services;
    return {
        page(&generalPageInfo, "General options",
             [] { return std::make_unique<TCfgFrmGeneral>(); }),
        page(&memberPageInfo, "Member details",
             [s] { return std::make_unique<TfrmCfgMember>(s->signupAddress); }),
        page(&stationPageInfo, "Station details",
             [s] {
                 // Nothing deletes this frame directly: the station page puts it in its layout,
                 // which makes the page its parent and owner.
                 auto* station = new TfrmStation(
                     StationLookup(*s->mainLoop, s->directoryAddress, s->lookupLimits),
                     s->directoryAddress);
                 return std::make_unique<TfrmCfgStation>(station);
             }),
        page(&statisticsPageInfo, "Statistic relays",
             [s] { return std::make_unique<TfrmCfgStatistics>(s->pluginFolder, s->relayFrames); }),
    };
}

} // namespace kelvo
