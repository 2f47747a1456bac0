/*
 * Checks that an on-demand list built from base plug-ins follows the priorities stored in an XML
 * settings document. It also checks that an instance is created only on first use, is configured
 * from its entry's sub-section, and has its changed setting saved back. ConfigurablePage is the
 * instance each of the three records creates; its single Colour setting shows which sub-section
 * configured it.
 */
#include "broadcaster/plugins/IConfigurable.h"
#include "broadcaster/plugins/TBasePlugin.h"
#include "broadcaster/plugins/TOnDemandList.h"
#include "broadcaster/plugins/TPluginList.h"
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "testsupport/TestEnvironment.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A page that keeps one setting of its own.
class ConfigurablePage final : public PluginInstance, public IConfigurable
{
public:
    void LoadConfig(IConfigDoc& section) override
    {
        colour = section.ReadString(QStringLiteral("Colour"), colour);
    }
    void SaveConfig(IConfigDoc& section) override
    {
        section.WriteString(QStringLiteral("Colour"), colour);
    }
    QString colour = QStringLiteral("none");
};

// The second argument is unused; createFrom passes 0.
void createPage(PluginInstancePtr* instance, std::intptr_t)
{
    *instance = std::make_shared<ConfigurablePage>();
}

const PluginInfo kPages[] = {
    {"First", "", 0x100, "{A}", &createPage},
    {"Second", "", 0x100, "{B}", &createPage},
    {"Third", "", 0x100, "{C}", &createPage},
};
const PluginInfo* first()
{
    return &kPages[0];
}
const PluginInfo* second()
{
    return &kPages[1];
}
const PluginInfo* third()
{
    return &kPages[2];
}

TEST(OnDemandListTest, SortsByPriorityAndConfiguresTheInstanceOnFirstUse)
{
    // Scan is never called, so the list holds only the three base plug-ins added next.
    TPluginList plugins(test::suiteRoot(), QStringLiteral("cfg_config_*"));
    for (PluginInfoProc proc : {&first, &second, &third})
        plugins.Add(std::make_shared<TBasePlugin>(proc));
    TOnDemandList list;
    CopyPluginsToOnDemandList(plugins, list);

    TConfigDoc_XML doc(test::suiteRoot() + QStringLiteral("/od.xml"));
    // These priorities go to First, Second and Third in turn, so the sorted order is Second (10),
    // Third (128), First (255).
    const int priorities[] = {255, 10, 128};
    for (int i = 0; i < 3; ++i) {
        const ConfigDocPtr section = doc.GetSection(plugins.GetItem(i)->GetKey());
        section->WriteInteger(QStringLiteral("od_Priority"), priorities[i]);
        section->WriteString(QStringLiteral("Colour"), QStringLiteral("colour %1").arg(i));
    }
    // Third is selected; after sorting it sits at index 1.
    doc.GetSection(plugins.GetItem(2)->GetKey())->WriteBool(QStringLiteral("od_Selected"), true);
    list.Load(doc);

    QStringList order;
    for (int i = 0; i < list.Count(); ++i)
        order << list.GetItem(i)->GetPlugin()->GetName();
    EXPECT_EQ(order, (QStringList{"Second", "Third", "First"}));
    EXPECT_TRUE(list.GetItem(1)->GetSelected());
    // Load alone must not create an instance.
    EXPECT_FALSE(list.GetItem(0)->HasInstance());

    auto page = std::dynamic_pointer_cast<ConfigurablePage>(list.GetItem(0)->GetInstance());
    ASSERT_TRUE(page);
    // Second's section was written with "colour 1", which shows the instance read the sub-section
    // kept by Load.
    EXPECT_EQ(page->colour, QStringLiteral("colour 1"));
    EXPECT_EQ(list.GetItem(0)->GetInstance(), page) << "created once";

    page->colour = QStringLiteral("green");
    list.Save(doc);
    // Save reaches the instance through SaveConfig and writes into the same sub-section it was
    // loaded from.
    EXPECT_EQ(doc.GetSection(plugins.GetItem(1)->GetKey())->ReadString("Colour", {}),
              QStringLiteral("green"));
    // Removing by plug-in drops the single entry for it.
    list.RemovePlugin(plugins.GetItem(1));
    EXPECT_EQ(list.Count(), 2);
}

} // namespace
} // namespace kelvo
