#pragma once

#include "broadcaster/shell/ui/statistics/TfrmRelayEdit.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace kelvo {

class Clock;
class TfoKelvoRelays;

// The one statistics window of the program: made on the first show, kept
// with its lists while hidden, freed by Free or with this object.
class RelaysWindow
{
public:
    RelaysWindow(Clock& clock, QString guiIniPath, TfrmRelayEdit::ConfigPages pages);
    ~RelaysWindow();
    RelaysWindow(const RelaysWindow&) = delete;
    RelaysWindow& operator=(const RelaysWindow&) = delete;

    bool Visible() const;
    // Later calls keep the lists of the first.
    void Show(TRelayList& relays, IPluginList& relayKinds, IConfigDoc& config);
    void Hide();
    void Free();

    // Told after every change the user made to the relays in the window.
    std::function<void()> OnSettingsChanged;
    // Told after every show and close, also by the window's own Hide button.
    std::function<void(bool visible)> OnVisibilityChanged;

    TfoKelvoRelays* window() const { return m_window.get(); }
    // The window it first opens beside.
    void setOwner(QWidget* owner) { m_owner = owner; }

private:
    Clock& m_clock;
    QString m_guiIniPath;
    TfrmRelayEdit::ConfigPages m_pages;
    QPointer<QWidget> m_owner;
    std::unique_ptr<TfoKelvoRelays> m_window;
};

} // namespace kelvo
