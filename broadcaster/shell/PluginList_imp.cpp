/*
 * Implements the plug-in kinds and the list that holds them. Every plug-in keeps its name,
 * description, GUID, version and priority in a settings sub-section named by its key. A built-in
 * reads its record at construction. A library (.so) or package (.bpl) opens its file only when its
 * info must be read or an instance is made, and each instance made from a file holds a reference
 * to that file's library object. TPluginList::Scan appends the matching files of the folder,
 * libraries before packages; LoadSettings then lets each plug-in read its sub-section, dropping
 * any that throws, and SaveSettings writes every plug-in's info back.
 */
#include "broadcaster/shell/PluginList_imp.h"

#include "platform/core/Error.h"
#include "platform/core/SuiteRoot.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kelvo {
namespace {

QString fileNameOnly(const QString& fileName)
{
    // Only used for error texts: "/opt/app/plugins/qor_a.so" gives "qor_a.so".
    return QFileInfo(fileName).fileName();
}

// An instance holds its library, so the code behind it stays mapped.
PluginInstancePtr keepLoaded(const SharedLibraryPtr& library, PluginInstancePtr instance)
{
    // A null instance is returned as is, so the caller still sees null when the record's entry
    // made nothing.
    if (!instance)
        return instance;
    // The returned pointer aliases the instance but owns the pair, so the library object lives as
    // long as any copy of the instance pointer; the pair drops its instance reference before its
    // library reference.
    auto holder =
        std::make_shared<std::pair<SharedLibraryPtr, PluginInstancePtr>>(library, instance);
    return PluginInstancePtr(holder, instance.get());
}

// A null record or a record without a CreateInstance entry gives a null instance rather than an
// error.
PluginInstancePtr createFrom(const PluginInfo* record)
{
    PluginInstancePtr instance;
    if (record && record->CreateInstance)
        record->CreateInstance(&instance, 0);
    return instance;
}

} // namespace

// Bits 8 to 15, 4 to 7 and 0 to 3 make the three parts: 0x0123 gives "1.2.3", 0x01A5 gives
// "1.10.5".
QString PluginVersionToStr(std::uint16_t version)
{
    return QStringLiteral("%1.%2.%3")
        .arg((version >> 8) & 255)
        .arg((version >> 4) & 15)
        .arg(version & 15);
}

// The key is not written; it is the name of the section itself.
void TCustomPlugin::SaveInfo(IConfigDoc& section)
{
    section.WriteBool(QStringLiteral("MustReadInfo"), m_mustReadInfo);
    section.WriteString(QStringLiteral("Name"), m_name);
    section.WriteString(QStringLiteral("Description"), m_description);
    section.WriteString(QStringLiteral("GUID"), m_guid);
    section.WriteInteger(QStringLiteral("Version"), m_version);
    section.WriteInteger(QStringLiteral("Priority"), m_priority);
}

void TCustomPlugin::LoadInfo(IConfigDoc& section)
{
    // Each read falls back to the current value, so a plug-in with no saved section keeps
    // MustReadInfo true and its library is read.
    m_mustReadInfo = section.ReadBool(QStringLiteral("MustReadInfo"), m_mustReadInfo);
    m_name = section.ReadString(QStringLiteral("Name"), m_name);
    m_description = section.ReadString(QStringLiteral("Description"), m_description);
    m_guid = section.ReadString(QStringLiteral("GUID"), m_guid);
    // The casts keep the low bits only: a stored priority of 300 becomes 44.
    m_version = std::uint16_t(section.ReadInteger(QStringLiteral("Version"), m_version));
    m_priority = std::uint8_t(section.ReadInteger(QStringLiteral("Priority"), m_priority));
}

// The priority is left as it is, and clearing MustReadInfo lets the next save record that the
// cached info is current.
void TCustomPlugin::ReadInfoRecord(const PluginInfo& record)
{
    m_name = QString::fromLatin1(record.Name);
    m_description = QString::fromLatin1(record.Description);
    m_guid = QString::fromLatin1(record.GUID);
    m_version = record.Version;
    m_mustReadInfo = false;
}

TBasePlugin::TBasePlugin(PluginInfoProc infoProc, Maker maker) : m_maker(std::move(maker))
{
    // The info procedure is called once; its record pointer is kept for making instances.
    m_info = infoProc();
    ReadInfoRecord(*m_info);
    // The Base64 of the GUID, with '%' and '=' removed, is the settings section name the list uses
    // for this plug-in.
    m_key = QString::fromLatin1(m_guid.toLatin1().toBase64())
                .remove(QLatin1Char('%'))
                .remove(QLatin1Char('='));
}

void TBasePlugin::LoadInfo(IConfigDoc& section)
{
    TCustomPlugin::LoadInfo(section);
    // The record is applied after the settings, so only the priority read from the settings
    // survives for a built-in.
    ReadInfoRecord(*m_info);
}

PluginInstancePtr TBasePlugin::CreateInstance()
{
    // A maker given at construction takes precedence over the record's entry; built-in instances
    // are not wrapped with a library.
    return m_maker ? m_maker() : createFrom(m_info);
}

TDLLPlugin::TDLLPlugin(QString fileName) : m_fileName(std::move(fileName))
{
    m_key = PluginKeyFromFileName(m_fileName);
}

void TDLLPlugin::LoadInfo(IConfigDoc& section)
{
    TCustomPlugin::LoadInfo(section);
    if (!m_mustReadInfo)
        return;
    // A library that is already open has its record read again instead of being opened twice;
    // otherwise LoadDLL may throw, and TPluginList::LoadSettings then drops this plug-in.
    if (m_library)
        ReadInfoRecord(*m_info);
    else
        LoadDLL();
}

void TDLLPlugin::LoadDLL()
{
    const QString name = fileNameOnly(m_fileName);
    // LoadDLL must not be called on an open library; callers check m_library or m_info first.
    if (m_library)
        throw Error(QStringLiteral("Plugin: DLL already open (%1)").arg(name));
    SharedLibraryPtr library;
    try {
        // The loader's error is rethrown with the file name added.
        library = std::make_shared<SharedLibrary>(m_fileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Plugin: Unable to load %1: %2").arg(name, e.text()));
    }
    auto proc = reinterpret_cast<PluginInfoProc>(library->symbol("GetPluginInfo"));
    if (!proc)
        throw Error(QStringLiteral("Plugin: Unable to find plugin info procedure in %1").arg(name));
    const PluginInfo* record = proc();
    if (!record)
        throw Error(QStringLiteral("Plugin: Invalid plugin record in %1").arg(name));
    // State is set only after every check has passed: on a throw m_library and m_info stay null,
    // and the local library object is released.
    m_library = std::move(library);
    m_info = record;
    ReadInfoRecord(*m_info);
}

void TDLLPlugin::UnloadDLL()
{
    // The record pointer is cleared along with the library it came from; instances already made
    // keep their own reference to the library object.
    m_info = nullptr;
    m_library.reset();
}

PluginInstancePtr TDLLPlugin::CreateInstance()
{
    // The file is opened on the first instance and reused after that; cached info alone leaves
    // m_info null, so this is where such a plug-in gets loaded.
    if (!m_info)
        LoadDLL();
    return keepLoaded(m_library, createFrom(m_info));
}

TBPLPlugin::TBPLPlugin(QString fileName) : m_fileName(std::move(fileName))
{
    m_key = PluginKeyFromFileName(m_fileName);
}

void TBPLPlugin::LoadBPL()
{
    const QString name = fileNameOnly(m_fileName);
    if (m_package)
        throw Error(QStringLiteral("Plugin: Package already open (%1)").arg(name));
    // The slot is cleared first, so a package that does not register leaves it null and fails the
    // check below.
    m_pluginProc = nullptr;
    try {
        m_package = std::make_shared<SharedLibrary>(m_fileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Plugin: Unable to load package (%1): %2").arg(name, e.text()));
    }
    // "RegisterPackage" is optional to find; without it the slot stays null and the load throws.
    if (auto registerPackage =
            reinterpret_cast<PackageRegisterProc>(m_package->symbol("RegisterPackage")))
        registerPackage(&m_pluginProc);
    const PluginInfo* record = m_pluginProc ? m_pluginProc() : nullptr;
    if (!record)
        throw Error(QStringLiteral("Plugin: PluginProc was not properly filled by (%1)").arg(name));
    m_info = record;
    ReadInfoRecord(*m_info);
}

void TBPLPlugin::UnloadBPL()
{
    m_info = nullptr;
    m_pluginProc = nullptr;
    m_package.reset();
}

PluginInstancePtr TBPLPlugin::CreateInstance()
{
    // Packages do not override LoadInfo, so until an instance is made their info comes only from
    // the settings.
    if (!m_info)
        LoadBPL();
    return keepLoaded(m_package, createFrom(m_info));
}

// A relative folder such as "plugins" becomes "<program folder>/plugins"; QDir::absoluteFilePath
// returns an absolute folder unchanged.
TPluginList::TPluginList(const QString& folder, QString mask, LogHandler log)
    : m_folder(folder.isEmpty() ? programFolder() : QDir(programFolder()).absoluteFilePath(folder)),
      m_mask(std::move(mask)), m_log(std::move(log))
{
}

IPluginPtr TPluginList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_plugins[std::size_t(index)];
}

void TPluginList::Add(IPluginPtr plugin)
{
    // There is no check for duplicates; the same plug-in can be added twice.
    m_plugins.push_back(std::move(plugin));
}

void TPluginList::Remove(const IPluginPtr& plugin)
{
    // Matches by pointer identity and removes the first match only.
    const auto it = std::find(m_plugins.begin(), m_plugins.end(), plugin);
    if (it != m_plugins.end())
        m_plugins.erase(it);
}

IPluginPtr TPluginList::FindByGUID(const QString& guid) const
{
    // The first plug-in in list order with that GUID wins.
    for (const IPluginPtr& plugin : m_plugins) {
        if (plugin->GetGUID() == guid)
            return plugin;
    }
    return nullptr;
}

// Scan appends without clearing, so a second Scan lists every file again. With the mask "qor_*"
// the patterns are "qor_*.so" and "qor_*.bpl".
void TPluginList::Scan()
{
    QStringList libraries;
    FindFiles(libraries, m_mask + QStringLiteral(".so"), m_folder, false);
    for (const QString& file : libraries)
        Add(std::make_shared<TDLLPlugin>(file));
    QStringList packages;
    FindFiles(packages, m_mask + QStringLiteral(".bpl"), m_folder, false);
    for (const QString& file : packages)
        Add(std::make_shared<TBPLPlugin>(file));
}

void TPluginList::LoadSettings(IConfigDoc& section)
{
    // A copy is iterated because Remove erases from m_plugins inside the loop.
    const std::vector<IPluginPtr> plugins = m_plugins;
    for (const IPluginPtr& plugin : plugins) {
        try {
            // Only kelvo::Error is caught; any other exception leaves the loop with the remaining
            // plug-ins unread.
            plugin->LoadInfo(*section.GetSection(plugin->GetKey()));
        } catch (const Error& e) {
            if (m_log)
                m_log(e.text());
            Remove(plugin);
        }
    }
}

void TPluginList::SaveSettings(IConfigDoc& section)
{
    for (const IPluginPtr& plugin : m_plugins)
        plugin->SaveInfo(*section.GetSection(plugin->GetKey()));
}

QString PluginKeyFromFileName(const QString& fileName)
{
    // Only the last extension is removed: "qor_a.b.so" gives "a.b", and a name of four characters
    // or fewer gives an empty key.
    return QFileInfo(fileName).completeBaseName().mid(4);
}

void FindFiles(QStringList& found, const QString& mask, const QString& folder, bool recursive)
{
    const QDir dir(folder);
    // Found names are joined to the absolute folder path, so the entries are absolute even for a
    // relative folder.
    const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
    // The mask also matches folders, hidden entries and system entries, not only files.
    const auto kinds = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QString& name : dir.entryList({mask}, kinds, QDir::Name))
        found.append(prefix + name);
    if (!recursive)
        return;
    // Only folders are listed here, in name order, and each one is searched with the same mask
    // after the matches of the current folder.
    for (const QString& sub :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        FindFiles(found, mask, prefix + sub, true);
}

} // namespace kelvo
