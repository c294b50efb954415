/*
 * Sends text to qor::message, with report staying silent while the global quiet_mode is nonzero.
 */
#include "algorithms/core/quiet_mode.h"

#include "daxo/messages.h"

int quiet_mode = 0;

namespace algo {

void report(const std::string& text)
{
    if (quiet_mode == 0) qor::message(text, false);
}

void report_always(const std::string& text)
{
    qor::message(text, false);
}

}  // namespace algo
