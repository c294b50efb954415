#pragma once
// Records the texts that reach qor::message while it lives and answers the
// questions among them (tests only).

#include "daxo/messages.h"

#include <cstddef>
#include <string>
#include <vector>

struct message_recorder {
    std::vector<std::string> texts;
    std::vector<qor::message_kind> kinds;
    bool answer = false; // to every question (Yes when true) once `answers` are used up
    std::vector<bool> answers; // to the first questions, in order
    message_recorder() {
        qor::set_message_hook([this](qor::message_kind kind, const std::string& t) {
            texts.push_back(t);
            kinds.push_back(kind);
            if (kind != qor::message_kind::question)
                return false;
            if (_asked < answers.size())
                return bool(answers[_asked++]);
            return answer;
        });
    }
    ~message_recorder() { qor::set_message_hook(nullptr); }
    message_recorder(const message_recorder&) = delete;
    message_recorder& operator=(const message_recorder&) = delete;

private:
    std::size_t _asked = 0;
};
