#pragma once

#include "broadcaster/shell/settings/IConfigFrame.h"

#include <QFrame>

namespace kelvo {

// The base of every page frame of the configuration dialog; every page
// receives the whole document and finds its own sections below "Qor".
class TfrmBaseConfig : public QFrame, public IConfigFrame
{
    Q_OBJECT
public:
    explicit TfrmBaseConfig(QWidget* parent = nullptr);
    void Load(IConfigDoc&) override {}
    void Save(IConfigDoc&) override {}
    void Init() override {}
    void Done() override {}
};

} // namespace kelvo
