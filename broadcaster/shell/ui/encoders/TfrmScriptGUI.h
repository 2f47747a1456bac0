#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;

namespace kelvo {

class TBoxButton;

// The script panel of the encoders window: a script type and its data,
// sent into every running stream.
class TfrmScriptGUI : public QFrame
{
    Q_OBJECT
public:
    explicit TfrmScriptGUI(QWidget* parent = nullptr);

    QString key() const;
    QString data() const;

signals:
    // Send, or Enter in the data field.
    void sendRequested(const QString& key, const QString& data);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameResize();
    void send();

    QComboBox* m_eKey;
    QLineEdit* m_eData;
    TBoxButton* m_btSend;
};

} // namespace kelvo
