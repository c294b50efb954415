#pragma once
// Records the texts that the image library shows through qor::message while in scope.

#include "daxo/messages.h"

#include <string>
#include <vector>

struct message_recorder {
    std::vector<std::string> texts;
    message_recorder() {
        qor::set_message_hook([this](qor::message_kind, const std::string &t) {
            texts.push_back(t);
            return false;
        });
    }
    ~message_recorder() { qor::set_message_hook(nullptr); }
    message_recorder(const message_recorder &) = delete;
    message_recorder &operator=(const message_recorder &) = delete;
};
