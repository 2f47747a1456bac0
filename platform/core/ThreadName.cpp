/*
 * Truncates the UTF-8 bytes, not the characters, before handing them to pthread_setname_np.
 */
#include "platform/core/ThreadName.h"

#include <pthread.h>

namespace kelvo {

void nameCurrentThread(const QString& name)
{
    const QByteArray bytes = name.toUtf8().left(kThreadNameBytes);
    pthread_setname_np(pthread_self(), bytes.constData());
}

} // namespace kelvo
