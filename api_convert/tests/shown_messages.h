#pragma once

// Every notice shown while it lives, for the field format tests (questions are
// answered No).
#include "daxo/messages.h"

#include <cstddef>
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

    // The texts after their leading path, joined by sep; a text that does not
    // start with path stands whole after a "!".
    std::string after_path(const std::string &path, const std::string &sep = "") const {
        std::string joined;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string &t = texts[i];
            joined += (i ? sep : "") + (t.rfind(path, 0) == 0 ? t.substr(path.size()) : "!" + t);
        }
        return joined;
    }

    std::vector<std::string> texts;
};
