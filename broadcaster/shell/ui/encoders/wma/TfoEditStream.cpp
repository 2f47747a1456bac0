/*
 * Edits one audio stream's codec format in a dialog holding only a codec chooser and OK/Cancel
 * buttons. EditStream fills the chooser from the caller's manager, preselects the stream's current
 * format, and on OK writes the chosen format and a matching name into the caller's stream.
 */
#include "broadcaster/shell/ui/encoders/wma/TfoEditStream.h"

#include "broadcaster/engine/wma/WMUtils.h"
#include "broadcaster/shell/ui/common/TfrmOKCancel.h"
#include "broadcaster/shell/ui/common/WindowPlacement.h"
#include "broadcaster/shell/ui/encoders/wma/TfrmWM9Codecs.h"

#include <QVBoxLayout>

namespace kelvo {

TfoEditStream::TfoEditStream(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("foEditStream"));
    keepOnScreen(*this);
    setWindowTitle(QStringLiteral("Edit Stream"));
    resize(308, 115);
    m_frmWM9Codecs1 = new TfrmWM9Codecs(this);
    m_frmOKCancel1 = new TfrmOKCancel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* codecs = new QVBoxLayout;
    codecs->setContentsMargins(8, 8, 8, 8);
    codecs->addWidget(m_frmWM9Codecs1);
    layout->addLayout(codecs);
    // Keeps the OK/Cancel frame at the bottom when the dialog grows.
    layout->addStretch();
    layout->addWidget(m_frmOKCancel1);
}

bool EditStream(QWidget* parent, WmProfileManager& manager, WmStreamConfig& stream, int restriction)
{
    TfoEditStream dialog(parent);
    // Must come before ShowStream, which does nothing without a manager and can only select codecs
    // already offered.
    dialog.codecs().FillCodecs(manager, restriction);
    dialog.codecs().ShowStream(stream);
    if (dialog.exec() != TfrmOKCancel::kOK)
        return false;
    WMCopyStreamSettings(dialog.codecs().GetSelectedFormat(), stream);
    // The name is format text then codec name; a format "48 kbps" of codec "Codec X" gives "48
    // kbps (Codec X)". It is set only after the settings copy succeeds.
    stream.streamName =
        QStringLiteral("%1 (%2)").arg(dialog.codecs().formatText(), dialog.codecs().codecName());
    return true;
}

} // namespace kelvo
