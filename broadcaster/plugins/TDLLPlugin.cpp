/*
 * Wraps one library file as a plug-in. LoadDLL opens the file, looks up GetPluginInfo and takes
 * name, description, GUID and version from the record it returns. LoadInfo opens the library only
 * when the settings say the info must be read. CreateInstance opens it when no record is held yet.
 */
#include "broadcaster/plugins/TDLLPlugin.h"

#include "broadcaster/plugins/PluginFiles.h"
#include "platform/core/Error.h"

#include <QFileInfo>

namespace kelvo {

TDLLPlugin::TDLLPlugin(QString fileName) : m_fileName(std::move(fileName))
{
    m_key = PluginKeyFromFileName(m_fileName);
}

void TDLLPlugin::LoadInfo(IConfigDoc& section)
{
    TCustomPlugin::LoadInfo(section);
    if (!m_mustReadInfo)
        return;
    if (m_library)
        ReadInfoRecord(*m_info);
    else
        LoadDLL();
}

void TDLLPlugin::LoadDLL()
{
    const QString name = QFileInfo(m_fileName).fileName();
    if (m_library)
        throw Error(QStringLiteral("Plugin: DLL already open (%1)").arg(name));
    SharedLibraryPtr library;
    try {
        library = std::make_shared<SharedLibrary>(m_fileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Plugin: Unable to load %1: %2").arg(name, e.text()));
    }
    // When the symbol or the record is missing, the throw comes before m_library is set, so the
    // local pointer releases the library and the plug-in stays unloaded.
    auto proc = reinterpret_cast<PluginInfoProc>(library->symbol("GetPluginInfo"));
    if (!proc)
        throw Error(QStringLiteral("Plugin: Unable to find plugin info procedure in %1").arg(name));
    const PluginInfo* record = proc();
    if (!record)
        throw Error(QStringLiteral("Plugin: Invalid plugin record in %1").arg(name));
    m_library = std::move(library);
    m_info = record;
    ReadInfoRecord(*m_info);
}

void TDLLPlugin::UnloadDLL()
{
    // The record lives in the library's memory, so it is dropped together with the library;
    // instances made earlier keep their own reference.
    m_info = nullptr;
    m_library.reset();
}

PluginInstancePtr TDLLPlugin::CreateInstance()
{
    if (!m_info)
        LoadDLL();
    return keepLoaded(m_library, createFrom(m_info));
}

} // namespace kelvo
