#pragma once

#include <QLabel>

namespace kelvo::tessaly {

// The studio's message line: what the operator is told without a box that
// would wait on air. The whole text is always in view: one line at the
// window's font when it fits, else wrapped over the line's height at the
// largest size that holds it all (the recent lines stay in its tooltip).
class MessageLine : public QLabel
{
public:
    explicit MessageLine(QWidget* parent);

    void setMessage(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    int m_basePixels = 0;
};

} // namespace kelvo::tessaly
