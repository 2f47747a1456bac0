#pragma once

#include "broadcaster/shell/ui/TfrmEncoders.h"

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

    TfoKelvoEncoders* window() const { return m_window.get(); }

private:
    EncodersFrameServices m_services;
    QString m_guiIniPath;
    std::unique_ptr<TfoKelvoEncoders> m_window;
};

} // namespace kelvo
