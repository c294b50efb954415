#include "daxo/xml_platform.h"
#include "api/log.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace {

bool started = false;

// The parser library is started once, when libDaxo loads, before any module parses.
__attribute__((constructor)) void start_xml() {
    try {
        xercesc::XMLPlatformUtils::Initialize();
        started = true;
    } catch (const xercesc::XMLException&) {
        started = false;
    }
}

} // namespace

namespace qor {

bool xml_platform_ready() { return started; }

} // namespace qor
