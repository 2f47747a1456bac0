#pragma once

#include "broadcaster/shell/core/SendrixShell.h"
#include "broadcaster/shell/ui/common/TfoBaseKelvoSkin.h"
#include "broadcaster/shell/ui/configuration/ConfigPageServices.h"
#include "broadcaster/shell/ui/statistics/TfrmRelayEdit.h"

#include <QAction>
#include <QTimer>
#include <memory>
#include <optional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace kelvo {

class EncodersWindowHost;
class RelaysWindow;
class TfoKelvoHelp;
class SkinButton;
class TfrmStatsWox;
class TfrmVUMeterBase;

// The main window: shows the broadcaster's state and forwards the buttons,
// the tray menu and the close to the shell.
class TfoKelvoSendrix : public TfoBaseKelvoSkin
{
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Kelvo Internet Broadcaster";

    // Whether the windows shown at the start take the focus: those of a
    // program the bus started leave it with the studio on air.
    enum class StartFocus
    {
        Take,
        Leave
    };

    // The relay settings pages come from the program, which owns what
    // they need.
    TfoKelvoSendrix(SendrixShell& shell, const QString& guiIniPath,
                    TfrmRelayEdit::ConfigPages relayPages = {},
                    StartFocus startFocus = StartFocus::Take, QWidget* parent = nullptr);

    // Shows the window as the start does; shows later take the focus again.
    void showAtStart();
    ~TfoKelvoSendrix() override;

    // The automation server's Visible property.
    bool broadcasterVisible() const { return isVisible(); }
    void setBroadcasterVisible(bool visible);

    // The system ends the program (log-out, service stop): settings and the
    // window's place are saved even while modules are connected.
    void terminate();

    TfrmStatsWox& statsFrame() { return *m_frmStatsWox1; }

    // What the configuration dialog's pages need; Config stays disabled
    // until it is given.
    void setConfigPages(ConfigPageServices services);
    // The Config command: the modal configuration dialog; returns when it
    // closes, at once while it is already open.
    void configure();
    // The automation server's Encoders_visible property.
    bool encodersWindowVisible() const;
    // Throws kelvo::Error while there is no encoder list.
    void setEncodersWindowVisible(bool visible);
    EncodersWindowHost& encodersWindow() { return *m_encodersWindow; }
    // The statistics window, for the Relays button and the automation server.
    bool relaysWindowVisible() const;
    void setRelaysWindowVisible(bool visible);
    RelaysWindow& relaysWindow() { return *m_relaysWindow; }

    // Runs on every change of the seconds: lamps and the running light.
    void UpdateIndicators();
    // A lasting notice on the display, for a state staff must know of;
    // the details when the pointer rests on it.
    void showNotice(const QString& text, const QString& details);

signals:
    // The window closed for good; the program ends.
    void shutDown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption);
    void buildSideWindows(const QString& guiIniPath);
    // The window's own widgets, then its following of the broadcaster.
    void buildWindow();
    void followShell();
    void buildActions();
    QGridLayout* buildButtons();
    QFrame* buildDisplay();
    QHBoxLayout* buildBrand();
    void buildTray();
    void CoreStateChanged();
    void ClientsChanged();
    void startStop();
    void hideShow();
    void finish();
    // The encoders or statistics window was shown or closed: kept at once,
    // so a start after a kill opens what staff left open, and only that.
    void sideWindowShown(void (SendrixShell::*keep)(bool), bool visible);
    void RefreshLevels();
    void alEncodersExecute();
    void UpdateDisplay();

    SendrixShell& m_shell;
    std::optional<ConfigPageServices> m_configPages;
    bool m_configuring = false;
    bool m_finishing = false;
    QAction* m_alExit;
    QAction* m_alHideShow;
    QAction* m_alConfig;
    QAction* m_alEncoders;
    QAction* m_alRelays;
    QAction* m_alStartStop;
    QAction* m_alAbout;
    SkinButton* m_btStart;
    SkinButton* m_btEncoders;
    SkinButton* m_btRelays;
    SkinButton* m_btHideExit;
    QFrame* m_indicators[3];
    int m_litIndicator = -2; // none yet: the first update sets every dot
    QLabel* m_lbSong;
    QLabel* m_lbEncoderStates;
    QLabel* m_lbNotice;
    std::unique_ptr<EncodersWindowHost> m_encodersWindow;
    TfrmVUMeterBase* m_frmVUMeterBase1;
    TfrmStatsWox* m_frmStatsWox1;
    QTimer m_secondsTimer;
    std::unique_ptr<RelaysWindow> m_relaysWindow;
    std::unique_ptr<TfoKelvoHelp> m_help;
    QMenu* m_trayMenu = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
};

} // namespace kelvo
