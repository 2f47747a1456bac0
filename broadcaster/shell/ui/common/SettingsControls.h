#pragma once

#include <QString>
#include <QStringList>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace kelvo {

class IConfigDoc;

// The controls the settings frames are built from; each reads its value
// with the control's current one as the default, so a missing key keeps it.
QLineEdit* settingsEdit(QWidget* parent, const char* name, const QString& text);
QLineEdit* passwordEdit(QWidget* parent, const char* name, const QString& text);
// Shows an edit's text as "*" per character, whatever the style's own mask.
void maskAsPassword(QLineEdit* edit);
QCheckBox* settingsCheck(QWidget* parent, const char* name, const QString& caption, bool checked);
QSpinBox* settingsSpin(QWidget* parent, const char* name, int minimum, int maximum, int value);
QComboBox* settingsList(QWidget* parent, const char* name, const QStringList& items);
QComboBox* genreList(QWidget* parent, const char* name, const QString& text);
QLabel* settingsLabel(QWidget* parent, const QString& caption, const char* name = nullptr);

// The song data template the encoder kinds with a data script start with.
QString defaultDataTemplate();

void loadText(QLineEdit* edit, const IConfigDoc& section, const QString& key);
void loadText(QComboBox* editableList, const IConfigDoc& section, const QString& key);
// A check box or a radio button.
void loadCheck(QAbstractButton* box, const IConfigDoc& section, const QString& key);
// A stored number the box cannot show (out of its range, or no number) is
// written back as stored by saveNumber() unless the staff change it.
void loadNumber(QSpinBox* spin, const IConfigDoc& section, const QString& key);
void saveText(const QLineEdit* edit, IConfigDoc& section, const QString& key);
void saveText(const QComboBox* editableList, IConfigDoc& section, const QString& key);
void saveCheck(const QAbstractButton* box, IConfigDoc& section, const QString& key);
void saveNumber(const QSpinBox* spin, IConfigDoc& section, const QString& key);

} // namespace kelvo
