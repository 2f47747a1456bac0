#pragma once

#include <QString>

namespace kelvo {

// The notices engines show. Each call but notice() returns when the
// operator has dismissed it.
class Notifier
{
public:
    virtual ~Notifier() = default;
    // The connection-error notice that sends the operator to the database
    // connector.
    virtual void connectionError() = 0;
    // Anything unexpected: the error's own text.
    virtual void error(const QString& text) = 0;
    // Something the operator must learn that holds nothing up (a table
    // opened with only its whole rows): returns at once where the program
    // can show it without waiting.
    virtual void notice(const QString& text) { error(text); }
    // A notice of something already put right (the broadcaster started
    // again): it takes neither the keys nor the mouse from the operator on
    // air and goes by itself after a while.
    virtual void passingNotice(const QString& text) { notice(text); }
};

} // namespace kelvo
