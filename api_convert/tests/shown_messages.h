#pragma once

// Every notice shown while it lives, for the field format tests (questions are
// answered No).
#include "daxo/messages.h"

#include <string>
#include <vector>

class shown_messages {
  public:
    shown_messages() {
        qor::set_message_hook([this](qor::message_kind, const std::string &text) {
            texts.push_back(text);
            return false;
        });
    }
    ~shown_messages() { qor::set_message_hook(nullptr); }
    shown_messages(const shown_messages &) = delete;
    shown_messages &operator=(const shown_messages &) = delete;
    std::vector<std::string> texts;
};
