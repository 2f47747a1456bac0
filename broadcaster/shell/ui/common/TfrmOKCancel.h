#pragma once

#include <QFrame>

class QDialog;
class QPushButton;

namespace kelvo {

// The OK and Cancel bar at the foot of every modal dialog. OK ends the
// dialog with 1, Cancel with 2; Enter counts as OK except where the focused
// control takes Enter itself (a text box or a button), Escape as Cancel.
class TfrmOKCancel final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHeight = 39;
    static constexpr int kOK = 1;
    static constexpr int kCancel = 2;

    // A dialog as parent becomes the host whose keys the bar handles.
    explicit TfrmOKCancel(QWidget* parent);

    QPushButton* btOK() const { return m_btOK; }
    QPushButton* btClose() const { return m_btClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(int tag);

    QDialog* m_host;
    QPushButton* m_btOK;
    QPushButton* m_btClose;
};

} // namespace kelvo
