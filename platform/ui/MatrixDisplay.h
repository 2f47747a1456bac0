#pragma once

#include <QColor>
#include <QWidget>

namespace kelvo {

// A dot-matrix LED text display of a fixed number of characters.
class MatrixDisplay final : public QWidget
{
    Q_OBJECT
public:
    MatrixDisplay(const QString& objectName, int characters, QColor lit, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_characters;
    QColor m_lit;
    QString m_text;
};

} // namespace kelvo
