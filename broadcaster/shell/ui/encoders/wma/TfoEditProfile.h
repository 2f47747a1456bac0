#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPlainTextEdit;

namespace kelvo {

class StatusWindow;
class TfrmOKCancel;
class TfrmWM9Codecs;
class WmProfileManager;

// The "Edit profile" dialog: a profile's name, description and the codec
// format of its audio stream. OK with an empty name keeps it open.
class TfoEditProfile final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kNoName = "You must give your profile a valid name";
    static constexpr const char* kNoDescription = "No description provided";

    // Throws kelvo::Error.
    explicit TfoEditProfile(WmProfile& profile, QWidget* parent = nullptr);
    ~TfoEditProfile() override;

    // Copies the dialog's choices into the profile. Throws kelvo::Error.
    void Apply();

    void done(int result) override;

private:
    WmProfile& m_profile;
    std::unique_ptr<WmProfileManager> m_manager;
    WmStreamConfig* m_audioStream;
    QLineEdit* m_eName;
    QPlainTextEdit* m_eDescription;
    TfrmWM9Codecs* m_frmWM9Codecs1;
    TfrmOKCancel* m_frmOKCancel1;
};

// Edits the profile in place; the status window goes before the dialog
// shows. Returns whether the user confirmed. Throws kelvo::Error.
bool EditProfile(QWidget* parent, WmProfile& profile, StatusWindow& status);

} // namespace kelvo
