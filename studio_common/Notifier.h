#pragma once

#include <QString>

namespace kelvo {

// The notices engines show. Each call returns when the operator has
// dismissed it.
class Notifier
{
public:
    virtual ~Notifier() = default;
    // The connection-error notice that sends the operator to the database
    // connector.
    virtual void connectionError() = 0;
    // Anything unexpected: the error's own text.
    virtual void error(const QString& text) = 0;
};

} // namespace kelvo
