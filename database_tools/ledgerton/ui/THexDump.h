#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

namespace kelvo {

namespace ledgerton {

// A hex dump of a block of bytes: address, hex and character columns, a
// marked current line, keys and clicks to move it. The layout arithmetic is
// HexLayout's; this paints it.
class THexDump final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit THexDump(QWidget* parent = nullptr);

    // Copies the bytes; the current line goes to the first.
    void setData(const QByteArray& bytes);
    void clearData() { setData({}); }
    qsizetype dataSize() const { return m_data.size(); }

    void setShowAddress(bool on);
    bool showAddress() const { return m_showAddress; }
    void setShowCharacters(bool on);
    void setShowLineMarker(bool on);
    // Addresses count from 0 (the only form here: the bytes have no address of their own).
    void setRelativeAddress(bool on) { m_relativeAddress = on; }

    int bytesPerLine() const { return m_bytesPerLine; }
    int lineCount() const { return m_lineCount; }
    int currentLine() const { return m_currentLine; }
    int topLine() const;
    void setCurrentLine(int line);
    // The text of one line as painted: address, hex, characters.
    QString lineText(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    int charWidth() const;
    int lineHeight() const;
    int visibleLines() const;

    QByteArray m_data;
    bool m_showAddress = true;
    bool m_showCharacters = true;
    bool m_showLineMarker = true;
    bool m_relativeAddress = true;
    int m_bytesPerLine = 16;
    int m_lineCount = 0;
    int m_currentLine = 0;
};

} // namespace ledgerton

} // namespace kelvo
