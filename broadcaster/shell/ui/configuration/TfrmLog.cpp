/*
 * The log options frame: whether to write a log file, its name and its size limit in KB. Load and
 * Save read and write three keys of the section they are given, and the browse button fills the
 * name field from a save dialog.
 */
#include "broadcaster/shell/ui/configuration/TfrmLog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace kelvo {

TfrmLog::TfrmLog(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("frmLog1"));
    m_eLogFile = new QCheckBox(QStringLiteral("Save log to file"), this);
    m_eLogFile->setObjectName(QStringLiteral("eLogFile"));
    // These constructor values are the defaults that Load keeps when keys are missing.
    m_eLogFile->setChecked(true);
    m_eFilename = new QLineEdit(QStringLiteral("Wox_log.log"), this);
    m_eFilename->setObjectName(QStringLiteral("eFilename"));
    auto* btBrowse = new QToolButton(this);
    btBrowse->setObjectName(QStringLiteral("btFilename"));
    btBrowse->setText(QStringLiteral("..."));
    connect(btBrowse, &QToolButton::clicked, this, &TfrmLog::chooseFile);
    m_eMaxSize = new QSpinBox(this);
    m_eMaxSize->setObjectName(QStringLiteral("eMaxSize"));
    // The spin box clamps every value to this range, including values from Load, so a stored 50
    // becomes 100.
    m_eMaxSize->setRange(100, 99999999);
    m_eMaxSize->setValue(5000);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_eLogFile, 0, 0, 1, 3);
    layout->addWidget(m_eFilename, 1, 0, 1, 2);
    layout->addWidget(btBrowse, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Maximum log size"), this), 2, 0);
    layout->addWidget(m_eMaxSize, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("KB"), this), 2, 2);
}

void TfrmLog::Load(IConfigDoc& section)
{
    // Each current control value is the fallback, so missing keys keep the constructor defaults.
    m_eLogFile->setChecked(section.ReadBool(QStringLiteral("LogToFile"), m_eLogFile->isChecked()));
    m_eFilename->setText(section.ReadString(QStringLiteral("Filename"), m_eFilename->text()));
    // The stored integer is narrowed to int before the spin box clamps it.
    m_eMaxSize->setValue(int(section.ReadInteger(QStringLiteral("MaxSize"), m_eMaxSize->value())));
}

void TfrmLog::Save(IConfigDoc& section)
{
    section.WriteBool(QStringLiteral("LogToFile"), m_eLogFile->isChecked());
    section.WriteString(QStringLiteral("Filename"), m_eFilename->text());
    section.WriteInteger(QStringLiteral("MaxSize"), m_eMaxSize->value());
}

void TfrmLog::chooseFile()
{
    const QString chosen = QFileDialog::getSaveFileName(
        this, QString(), m_eFilename->text(),
        QStringLiteral("Log files (*.log);;Text files (*.txt);;All files (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    // An empty result means the user cancelled; the field is left unchanged.
    if (chosen.isEmpty())
        return;
    // A name without a suffix gets ".log" added, so "run" becomes "run.log" while "run.txt" is
    // kept as chosen.
    m_eFilename->setText(QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".log")
                                                              : chosen);
}

} // namespace kelvo
