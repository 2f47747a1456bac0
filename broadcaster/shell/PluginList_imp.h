#pragma once

#include "broadcaster/shell/PluginList.h"
#include "broadcaster/shell/SharedLibrary.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace kelvo {

// The common part of every plug-in: the info as cached in the settings or
// read from the record.
class TCustomPlugin : public IPlugin
{
public:
    QString GetDescription() const override { return m_description; }
    QString GetGUID() const override { return m_guid; }
    QString GetName() const override { return m_name; }
    std::uint8_t GetPriority() const override { return m_priority; }
    std::uint16_t GetVersion() const override { return m_version; }
    QString GetKey() const override { return m_key; }
    bool GetMustReadInfo() const override { return m_mustReadInfo; }
    void SaveInfo(IConfigDoc& section) override;
    void LoadInfo(IConfigDoc& section) override;

protected:
    // Name, description, GUID and version; the priority stays.
    void ReadInfoRecord(const PluginInfo& record);

    QString m_name = QStringLiteral("Unknown");
    QString m_description = QStringLiteral("Unknown");
    QString m_guid = QStringLiteral("<none>");
    std::uint16_t m_version = 0;
    std::uint8_t m_priority = 255;
    QString m_key = QStringLiteral("<none>");
    bool m_mustReadInfo = true;
    const PluginInfo* m_info = nullptr;
};

// A kind built into the program: known from construction, never loaded.
// The program may hand it a maker of its own for instances that need what
// the program owns (the clock); otherwise the record's entry makes them.
class TBasePlugin final : public TCustomPlugin
{
public:
    using Maker = std::function<PluginInstancePtr()>;
    explicit TBasePlugin(PluginInfoProc infoProc, Maker maker = {});
    void LoadInfo(IConfigDoc& section) override;
    PluginInstancePtr CreateInstance() override;

private:
    Maker m_maker;
};

// A library of the plugins folder exporting "GetPluginInfo". Loaded when its
// info must be read or an instance is needed; every instance keeps it loaded.
class TDLLPlugin final : public TCustomPlugin
{
public:
    explicit TDLLPlugin(QString fileName);
    void LoadInfo(IConfigDoc& section) override;
    PluginInstancePtr CreateInstance() override;
    void LoadDLL();
    void UnloadDLL();
    bool IsLoaded() const { return m_library != nullptr; }

private:
    QString m_fileName;
    SharedLibraryPtr m_library;
};

// A package: a library that hands its info procedure to the host's slot
// through "RegisterPackage" while it starts. Loaded only for an instance.
class TBPLPlugin final : public TCustomPlugin
{
public:
    explicit TBPLPlugin(QString fileName);
    PluginInstancePtr CreateInstance() override;
    void LoadBPL();
    void UnloadBPL();
    bool IsLoaded() const { return m_package != nullptr; }

private:
    QString m_fileName;
    SharedLibraryPtr m_package;
    PluginInfoProc m_pluginProc = nullptr;
};

class TPluginList final : public IPluginList
{
public:
    using LogHandler = std::function<void(const QString& text)>;

    // An empty or relative folder is taken from the program's own folder.
    TPluginList(const QString& folder, QString mask, LogHandler log = {});

    int Count() const override { return int(m_plugins.size()); }
    IPluginPtr GetItem(int index) const override;
    void Add(IPluginPtr plugin) override;
    void Remove(const IPluginPtr& plugin) override;
    IPluginPtr FindByGUID(const QString& guid) const override;
    void Scan() override;
    void Clear() override { m_plugins.clear(); }
    // A plug-in that cannot be read is logged and left out of the list;
    // the others go on.
    void LoadSettings(IConfigDoc& section) override;
    void SaveSettings(IConfigDoc& section) override;

    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QString m_mask;
    LogHandler m_log;
    std::vector<IPluginPtr> m_plugins;
};

// The file name less its first four characters and its extension:
// qor_encoder_ogg.so gives encoder_ogg.
QString PluginKeyFromFileName(const QString& fileName);

// Entries of the folder matching the mask, any kind, as folder plus name;
// sub-folders searched after the folder's own matches when recursive.
void FindFiles(QStringList& found, const QString& mask, const QString& folder, bool recursive);

} // namespace kelvo
