#pragma once

#include <QFrame>
#include <array>

class QButtonGroup;
class QRegularExpression;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace kelvo {

class IConfigDoc;

// The archive file settings: the name template and when a new file starts.
class TfrmFileSink : public QFrame
{
    Q_OBJECT
public:
    static constexpr const char* kDefaultFilename = "stream.%yyyy-mm-dd.hhnnss%.mp3";

    explicit TfrmFileSink(QWidget* parent = nullptr);

    void Load(IConfigDoc& section);
    void Save(IConfigDoc& section);

    // For a format whose archive cannot be split while it runs: only the
    // three session options stay.
    void SessionOptionsOnly();
    void setFileFilter(const QString& filter) { m_filter = filter; }
    void replaceInFilename(const QRegularExpression& pattern, const QString& by);

private:
    void browse();

    QLineEdit* m_eFilename;
    QToolButton* m_speedButton1;
    QButtonGroup* m_eSplitType;
    std::array<QRadioButton*, 5> m_splitOptions{};
    QSpinBox* m_eTime;
    QSpinBox* m_eSize;
    QLabel* m_lbMinutes;
    QLabel* m_lbMB;
    QString m_filter;
};

} // namespace kelvo
