#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

// The file name less its first four characters and its extension:
// qor_encoder_ogg.so gives encoder_ogg.
QString PluginKeyFromFileName(const QString& fileName);

// Entries of the folder matching the mask, any kind, as folder plus name;
// sub-folders searched after the folder's own matches when recursive.
void FindFiles(QStringList& found, const QString& mask, const QString& folder, bool recursive);

} // namespace kelvo
