/*
 * Loads a package library on the first instance request, takes its info procedure through
 * RegisterPackage and reads its record. UnloadBPL drops the record, the procedure and this
 * object's hold on the library.
 */
#include "broadcaster/plugins/TBPLPlugin.h"

#include "broadcaster/plugins/PluginFiles.h"
#include "platform/core/Error.h"

#include <QFileInfo>

namespace kelvo {

TBPLPlugin::TBPLPlugin(QString fileName) : m_fileName(std::move(fileName))
{
    m_key = PluginKeyFromFileName(m_fileName);
}

void TBPLPlugin::LoadBPL()
{
    const QString name = QFileInfo(m_fileName).fileName();
    if (m_package)
        throw Error(QStringLiteral("Plugin: Package already open (%1)").arg(name));
    // Cleared so that a procedure from an earlier load cannot pass the check below. A library
    // without RegisterPackage then fails there.
    m_pluginProc = nullptr;
    try {
        m_package = std::make_shared<SharedLibrary>(m_fileName);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Plugin: Unable to load package (%1): %2").arg(name, e.text()));
    }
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
    // Only a complete LoadBPL sets m_info, so later calls reuse the package that is already
    // loaded.
    if (!m_info)
        LoadBPL();
    return keepLoaded(m_package, createFrom(m_info));
}

} // namespace kelvo
