#include "studio_common/ui/StudioMain.h"

#include "platform/core/Error.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kelvo {

int runStudio(const std::function<int()>& program)
{
    QString failure;
    try {
        return program();
    } catch (const Error& e) {
        failure = e.text();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(), failure);
    return 1;
}

} // namespace kelvo
