#pragma once

// The window framework is one shared library per process; its API keeps default
// visibility so that programs and plug-ins meet the same model and backend.
#define UI_API __attribute__((visibility("default")))
