#pragma once

#include "broadcaster/shell/ui/encoders/TfrmEncoders.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace kelvo {

class TfoKelvoEncoders;

// The one encoders window of the program: created on first show for the
// list it is given then, hidden and shown again with its state, freed at
// the main window's shut-down.
class EncodersWindowHost
{
public:
    EncodersWindowHost(EncodersFrameServices services, QString guiIniPath);
    ~EncodersWindowHost();
    EncodersWindowHost(const EncodersWindowHost&) = delete;
    EncodersWindowHost& operator=(const EncodersWindowHost&) = delete;

    bool EncodersWindowVisible() const;
    // Later calls keep the first list.
    void ShowEncodersWindow(TEncoderList& encoders);
    void HideEncodersWindow();
    void FreeEncodersWindow();

    // Told after every show and hide, also by the window's own Hide button.
    std::function<void(bool visible)> OnVisibilityChanged;
    // Told after every change the user made to the encoders in the window.
    std::function<void()> OnSettingsChanged;

    TfoKelvoEncoders* window() const { return m_window.get(); }
    // The window it first opens beside.
    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    EncodersFrameServices m_services;
    QString m_guiIniPath;
    QPointer<QWidget> m_owner;
    std::unique_ptr<TfoKelvoEncoders> m_window;
};

} // namespace kelvo
