#pragma once

#include <QString>

namespace kelvo {

// Whether a host text from settings or a service's answer may go into a
// connection or a request address: not empty, and free of "/", "@", "?",
// "#", blanks and control characters, which would change what the address
// means.
bool IsSafeHostText(const QString& host);

} // namespace kelvo
