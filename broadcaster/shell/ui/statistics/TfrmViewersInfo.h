#pragma once

#include <QFrame>

class QLabel;

namespace kelvo {

class TRelayList;

// The small white panel with the current and peak listener totals.
class TfrmViewersInfo final : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmViewersInfo(QWidget* parent = nullptr);

    void SetRelays(TRelayList* relays) { m_relays = relays; }
    void Attach() { Refresh(); }
    void Detach() {}
    void Refresh();

    QString shownViewers() const;
    QString shownViewersHigh() const;

private:
    TRelayList* m_relays = nullptr;
    QLabel* m_eViewers;
    QLabel* m_eViewersHigh;
};

} // namespace kelvo
