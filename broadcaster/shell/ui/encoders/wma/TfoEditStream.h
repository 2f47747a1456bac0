#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QDialog>

namespace kelvo {

class TfrmOKCancel;
class TfrmWM9Codecs;
class WmProfileManager;

// The "Edit Stream" dialog: the codec and format of one audio stream.
class TfoEditStream final : public QDialog
{
    Q_OBJECT
public:
    explicit TfoEditStream(QWidget* parent = nullptr);

    TfrmWM9Codecs& codecs() { return *m_frmWM9Codecs1; }

private:
    TfrmWM9Codecs* m_frmWM9Codecs1;
    TfrmOKCancel* m_frmOKCancel1;
};

// Lets the user choose the stream's codec format, from the codec of that
// index only when the restriction is 0 or more. On OK the format is copied
// into the stream, which is named after it; returns whether it was.
// Throws kelvo::Error.
bool EditStream(QWidget* parent, WmProfileManager& manager, WmStreamConfig& stream,
                int restriction);

} // namespace kelvo
